#pragma once
// Decoded index pages (NTX pages, CDX nodes) held by their offset in the
// file. Offsets of pages are whole multiples of the page size, so a page is
// found by its number in a table of pointers: one load, where a hash map
// reads a bucket and walks a chain first, and an index descent looks a page
// up at every level. An offset off the page grid is never held.
//
// Pages stay where they are until erased (the table holds pointers), so a
// reference to one stays good while others come and go.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace platform::dbf {

template <class Page, std::uint32_t kPageBytes>
class PageCache {
  static_assert((kPageBytes & (kPageBytes - 1)) == 0, "page sizes are powers of two");

 public:
  Page* find(std::uint32_t offset) {
    const std::size_t n = offset / kPageBytes;
    return offset % kPageBytes == 0 && n < slots_.size() ? slots_[n].get() : nullptr;
  }
  const Page* find(std::uint32_t offset) const { return const_cast<PageCache*>(this)->find(offset); }
  bool contains(std::uint32_t offset) const { return find(offset) != nullptr; }
  Page& at(std::uint32_t offset) {
    Page* page = find(offset);
    if (page == nullptr) throw std::out_of_range("index page not held");
    return *page;
  }

  // The page held at `offset`; `page` goes in only where none is held.
  Page& emplace(std::uint32_t offset, Page page) {
    std::unique_ptr<Page>& slot = Slot(offset);
    if (!slot) {
      slot = std::make_unique<Page>(std::move(page));
      ++count_;
    }
    return *slot;
  }
  // Puts `page` at `offset`, in place of one held there.
  Page& put(std::uint32_t offset, Page page) {
    std::unique_ptr<Page>& slot = Slot(offset);
    if (slot) {
      *slot = std::move(page);
    } else {
      slot = std::make_unique<Page>(std::move(page));
      ++count_;
    }
    return *slot;
  }
  void erase(std::uint32_t offset) {
    const std::size_t n = offset / kPageBytes;
    if (offset % kPageBytes != 0 || n >= slots_.size() || !slots_[n]) return;
    slots_[n].reset();
    --count_;
  }
  void clear() {
    slots_.clear();
    count_ = 0;
  }
  std::size_t size() const { return count_; }

  // Drops every page for which keep(offset, page) is false.
  template <class Keep>
  void retain(const Keep& keep) {
    for (std::size_t n = 0; n < slots_.size(); ++n) {
      if (slots_[n] && !keep(static_cast<std::uint32_t>(n * kPageBytes), *slots_[n])) {
        slots_[n].reset();
        --count_;
      }
    }
  }

 private:
  std::unique_ptr<Page>& Slot(std::uint32_t offset) {
    if (offset % kPageBytes != 0) throw std::invalid_argument("index page offset off the page grid");
    const std::size_t n = offset / kPageBytes;
    if (n >= slots_.size()) slots_.resize(n + 1);
    return slots_[n];
  }

  std::vector<std::unique_ptr<Page>> slots_;
  std::size_t count_ = 0;
};

}  // namespace platform::dbf
