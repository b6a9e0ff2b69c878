#pragma once
// The records an index page names (and the key the walk reaches after it),
// read together when a walk entered the page, in the order the walk visits
// them (TableFile::EnterPage). A walk asks for them one after the other, so
// a lookup starts after the record found last.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dbf {

class PageRecords {
 public:
  // Makes room for these records of `length` bytes each, forgetting what
  // was held; Slot(i) is where the i-th one goes.
  void Prepare(std::span<const std::uint32_t> recnos, std::size_t length) {
    recnos_.assign(recnos.begin(), recnos.end());
    length_ = length;
    bytes_.resize(recnos_.size() * length);
    next_ = 0;
  }
  char* Slot(std::size_t i) { return bytes_.data() + i * length_; }
  std::size_t Count() const { return recnos_.size(); }

  void Clear() {
    recnos_.clear();
    next_ = 0;
  }

  // The bytes of a record held, or nullptr.
  const char* Find(std::uint32_t recno) {
    const std::size_t count = recnos_.size();
    for (std::size_t n = 0; n < count; ++n) {
      const std::size_t i = next_ + n < count ? next_ + n : next_ + n - count;
      if (recnos_[i] == recno) {
        next_ = i + 1;
        return Slot(i);
      }
    }
    return nullptr;
  }

  // A record read or written since: what is held of it becomes these bytes.
  void Put(std::uint32_t recno, std::string_view bytes) {
    for (std::size_t i = 0; i < recnos_.size(); ++i) {
      if (recnos_[i] == recno) std::memcpy(Slot(i), bytes.data(), length_);
    }
  }

 private:
  std::vector<std::uint32_t> recnos_;
  std::string bytes_;
  std::size_t length_ = 0;
  std::size_t next_ = 0;
};

}  // namespace platform::dbf
