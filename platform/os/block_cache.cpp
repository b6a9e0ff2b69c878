#include "platform/os/block_cache.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform::os::internal {

namespace {

constexpr std::size_t kBlock = BlockCache::kBlockBytes;

// Blocks held by all caches of the process (each counts kBlock bytes).
std::atomic<std::size_t> heldInProcess{0};
std::atomic<std::size_t> budgetSet{0};

std::size_t MachineBudget() {
  static const std::size_t budget = [] {
    constexpr std::size_t kMost = std::size_t{1} << 30;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return kMost / 8;
    return std::min(kMost, static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize) / 8);
  }();
  return budget;
}

}  // namespace

std::size_t BlockBudget() {
  const std::size_t set = budgetSet.load(std::memory_order_relaxed);
  return set != 0 ? set : MachineBudget();
}

void SetBlockBudget(std::size_t bytes) { budgetSet.store(bytes, std::memory_order_relaxed); }

bool BlockCache::Serve(std::uint64_t offset, std::span<char> into) const {
  if (into.empty()) return true;
  const std::uint64_t first = offset / kBlock;
  const std::uint64_t last = (offset + into.size() - 1) / kBlock;
  if (last >= blocks_.size()) return false;
  for (std::uint64_t n = first; n <= last; ++n) {
    if (!blocks_[n]) return false;
  }
  std::size_t done = 0;
  for (std::uint64_t n = first; n <= last; ++n) {
    const std::size_t at = n == first ? static_cast<std::size_t>(offset % kBlock) : 0;
    const std::size_t take = std::min(kBlock - at, into.size() - done);
    std::memcpy(into.data() + done, blocks_[n].get() + at, take);
    done += take;
  }
  return true;
}

void BlockCache::Keep(std::uint64_t offset, std::string_view bytes) {
  const std::uint64_t first = offset / kBlock;
  const std::size_t whole = bytes.size() / kBlock;
  const std::size_t budget = BlockBudget() / kBlock;
  for (std::size_t i = 0; i < whole; ++i) {
    const std::uint64_t n = first + i;
    if (n < blocks_.size() && blocks_[n]) continue;
    // A place in the budget first; none left: the block is not held.
    std::size_t held = heldInProcess.load(std::memory_order_relaxed);
    do {
      if (held >= budget) return;
    } while (!heldInProcess.compare_exchange_weak(held, held + 1, std::memory_order_relaxed));
    if (n >= blocks_.size()) blocks_.resize(static_cast<std::size_t>(n) + 1);
    blocks_[n].reset(new char[kBlock]);
    std::memcpy(blocks_[n].get(), bytes.data() + i * kBlock, kBlock);
    ++held_;
  }
}

void BlockCache::Wrote(std::uint64_t offset, std::string_view bytes) {
  if (bytes.empty() || held_ == 0) return;
  const std::uint64_t first = offset / kBlock;
  const std::uint64_t last = std::min<std::uint64_t>((offset + bytes.size() - 1) / kBlock, blocks_.size() - 1);
  for (std::uint64_t n = first; n <= last && n < blocks_.size(); ++n) {
    if (!blocks_[n]) continue;
    const std::uint64_t start = std::max(offset, n * kBlock);
    const std::uint64_t end = std::min<std::uint64_t>(offset + bytes.size(), (n + 1) * kBlock);
    std::memcpy(blocks_[n].get() + (start - n * kBlock), bytes.data() + (start - offset), end - start);
  }
}

void BlockCache::Forget(std::uint64_t offset, std::uint64_t length) {
  if (length == 0 || held_ == 0) return;
  const std::uint64_t first = offset / kBlock;
  const std::uint64_t last = (offset + length - 1) / kBlock;
  for (std::uint64_t n = first; n <= last && n < blocks_.size(); ++n) {
    if (!blocks_[n]) continue;
    blocks_[n].reset();
    --held_;
    heldInProcess.fetch_sub(1, std::memory_order_relaxed);
  }
}

void BlockCache::Cut(std::uint64_t size) {
  // The block the new end lies in is no longer whole (unless the end is a
  // block boundary), and every block after it is gone.
  const std::uint64_t keep = size / kBlock;
  if (keep >= blocks_.size()) return;
  Forget(keep * kBlock, (blocks_.size() - keep) * kBlock);
  blocks_.resize(static_cast<std::size_t>(keep));
}

void BlockCache::Clear() {
  heldInProcess.fetch_sub(held_, std::memory_order_relaxed);
  held_ = 0;
  blocks_.clear();
  blocks_.shrink_to_fit();
}

}  // namespace platform::os::internal
