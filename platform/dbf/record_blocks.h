#pragma once
// The records of a table kept in memory in their order from the first on
// (a private table's). They lie in blocks of a fixed number of records, so
// the store grows without moving what it holds: one buffer grown by
// doubling would hold the records twice while it is copied, and keep room
// for up to twice their bytes afterwards.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dbf {

class RecordBlocks {
 public:
  RecordBlocks() = default;
  // Empty, for records of `length` bytes (above 0).
  explicit RecordBlocks(std::size_t length);

  std::uint32_t Count() const { return count_; }
  // Adds whole records after the last one.
  void Append(std::string_view records);
  // Record recno, 1 .. Count().
  std::string_view Get(std::uint32_t recno) const;
  void Put(std::uint32_t recno, std::string_view bytes);
  // Drops every record and gives their memory back.
  void Clear();

 private:
  std::size_t length_ = 0;
  std::size_t perBlock_ = 1;  // records in a block
  std::uint32_t count_ = 0;
  std::vector<std::string> blocks_;
};

}  // namespace platform::dbf
