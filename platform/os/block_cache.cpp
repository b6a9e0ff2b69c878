/*
 * Keeps the bytes of one file in fixed-size blocks, indexed by block number, so that reads can be
 * served from memory instead of the file. Block memory comes from anonymous 1 MiB mappings that
 * are carved block by block, and freed blocks go onto a free list for reuse. A count shared by all
 * caches of the process holds the total below one budget, so NewBlock can refuse and callers must
 * cope with blocks not being held. ReadBefore decides when a range is worth holding, Keep or Open
 * then Filled store the bytes, Serve reads them back, and Wrote, Forget and Cut keep them in step
 * with changes to the file.
 */
#include "platform/os/block_cache.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform::os::internal {

namespace {

constexpr std::size_t kBlock = BlockCache::kBlockBytes;

// Blocks held by all caches of the process (each counts kBlock bytes).
std::atomic<std::size_t> heldInProcess{0};
// Zero means no budget was set, and BlockBudget falls back to MachineBudget.
std::atomic<std::size_t> budgetSet{0};

std::size_t MachineBudget() {
  // Computed once per process: an eighth of physical memory, at most 1 GiB. For example, 4 GiB of
  // memory gives 512 MiB and 16 GiB is capped at 1 GiB; 128 MiB is used when sysconf cannot tell.
  static const std::size_t budget = [] {
    constexpr std::size_t kMost = std::size_t{1} << 30;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return kMost / 8;
    return std::min(kMost, static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize) / 8);
  }();
  return budget;
}

// Blocks of a chunk (1 MiB).
constexpr std::size_t kChunkBlocks = 256;
constexpr std::size_t kChunkBytes = kChunkBlocks * kBlock;

}  // namespace

void BlockCache::ChunkFree::operator()(char* chunk) const { ::munmap(chunk, kChunkBytes); }

char* BlockCache::NewBlock() {
  // A place in the budget first.
  const std::size_t budget = BlockBudget() / kBlock;
  std::size_t inProcess = heldInProcess.load(std::memory_order_relaxed);
  // The compare-exchange takes a slot only while the count is still below the budget, so caches
  // racing for the last slot cannot both pass. A failed exchange reloads inProcess and tries
  // again.
  do {
    if (inProcess >= budget) return nullptr;
  } while (!heldInProcess.compare_exchange_weak(inProcess, inProcess + 1, std::memory_order_relaxed));
  if (!free_.empty()) {
    char* bytes = free_.back();
    free_.pop_back();
    return bytes;
  }
  if (chunks_.empty() || chunkUsed_ == kChunkBlocks) {
    void* chunk = ::mmap(nullptr, kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (chunk == MAP_FAILED) {
      // Gives back the slot taken above, because no block was handed out.
      heldInProcess.fetch_sub(1, std::memory_order_relaxed);
      return nullptr;
    }
    chunks_.emplace_back(static_cast<char*>(chunk));
    chunkUsed_ = 0;
  }
  // Hands out the next unused block of the newest chunk; after 256 blocks a new chunk is mapped.
  return chunks_.back().get() + kBlock * chunkUsed_++;
}

void BlockCache::FreeBlock(char* bytes) {
  free_.push_back(bytes);
  heldInProcess.fetch_sub(1, std::memory_order_relaxed);
}

std::size_t BlockBudget() {
  const std::size_t set = budgetSet.load(std::memory_order_relaxed);
  return set != 0 ? set : MachineBudget();
}

void SetBlockBudget(std::size_t bytes) { budgetSet.store(bytes, std::memory_order_relaxed); }

bool BlockCache::ReadBefore(std::uint64_t offset, std::size_t length) {
  if (length == 0) return true;
  const std::uint64_t first = offset / kBlock;
  const std::uint64_t last = (offset + length - 1) / kBlock;
  if (last >= read_.size()) read_.resize(static_cast<std::size_t>(last) + 1);
  bool before = true;
  for (std::uint64_t n = first; n <= last; ++n) {
    // Counts each block of the range up to kReadsBeforeHeld. The result is true only when every
    // block had already reached that count before this call.
    if (read_[n] < kReadsBeforeHeld) {
      before = false;
      ++read_[n];
    }
  }
  return before;
}

bool BlockCache::Serve(std::uint64_t offset, std::span<char> into) const {
  if (into.empty()) return true;
  const std::uint64_t first = offset / kBlock;
  const std::uint64_t last = (offset + into.size() - 1) / kBlock;
  // The check runs before anything is copied, so `into` is left untouched when any block is
  // missing or too short. Every block but the last must be full. With offset kBlock-10 and 20
  // bytes, block 0 must be full, block 1 must hold at least 10 bytes, and 10 bytes are copied from
  // each.
  if (last >= blocks_.size()) return false;
  for (std::uint64_t n = first; n <= last; ++n) {
    const std::size_t needed = n == last ? static_cast<std::size_t>((offset + into.size() - 1) % kBlock) + 1 : kBlock;
    if (!blocks_[n].bytes || blocks_[n].length < needed) return false;
  }
  std::size_t done = 0;
  for (std::uint64_t n = first; n <= last; ++n) {
    const std::size_t at = n == first ? static_cast<std::size_t>(offset % kBlock) : 0;
    const std::size_t take = std::min(kBlock - at, into.size() - done);
    std::memcpy(into.data() + done, blocks_[n].bytes + at, take);
    done += take;
  }
  return true;
}

void BlockCache::Prefetch(std::uint64_t offset, std::size_t length) const {
  constexpr std::size_t kLine = 64;
  const std::uint64_t end = offset + length;
  // Starts at the 64-byte line that holds offset and touches each line up to end, skipping blocks
  // not held.
  for (std::uint64_t at = offset / kLine * kLine; at < end; at += kLine) {
    const std::uint64_t n = at / kBlock;
    if (n >= blocks_.size() || !blocks_[n].bytes) continue;
    __builtin_prefetch(blocks_[n].bytes + at % kBlock);
  }
}

void BlockCache::Keep(std::uint64_t offset, std::string_view bytes) {
  const std::uint64_t first = offset / kBlock;
  for (std::size_t i = 0; i * kBlock < bytes.size(); ++i) {
    const std::uint64_t n = first + i;
    const std::size_t length = std::min(kBlock, bytes.size() - i * kBlock);
    if (n < blocks_.size() && blocks_[n].bytes) {
      // Held already; a block held short takes what the file holds now.
      Block& block = blocks_[n];
      if (length > block.length) {
        std::memcpy(block.bytes + block.length, bytes.data() + i * kBlock + block.length, length - block.length);
        block.length = length;
      }
      continue;
    }
    // No place left in the budget: the block is not held.
    char* place = NewBlock();
    // Stops at the first block that gets no place, so the blocks after it stay unheld as well.
    if (place == nullptr) return;
    if (n >= blocks_.size()) blocks_.resize(static_cast<std::size_t>(n) + 1);
    Block& block = blocks_[n];
    block.bytes = place;
    block.length = length;
    std::memcpy(block.bytes, bytes.data() + i * kBlock, length);
    ++held_;
  }
}

char* BlockCache::Open(std::uint64_t n) {
  // Null when the block is held already or the budget is spent. Otherwise the block is held with
  // length 0 until Filled sets it.
  if (n < blocks_.size() && blocks_[n].bytes) return nullptr;
  char* place = NewBlock();
  if (place == nullptr) return nullptr;
  if (n >= blocks_.size()) blocks_.resize(static_cast<std::size_t>(n) + 1);
  blocks_[n] = Block{place, 0};
  ++held_;
  return place;
}

void BlockCache::Filled(std::uint64_t n, std::size_t length) {
  if (n >= blocks_.size() || !blocks_[n].bytes) return;
  // A length of 0 means nothing was read, and the block opened by Open is released.
  if (length > 0) {
    blocks_[n].length = std::min(length, kBlock);
    return;
  }
  FreeBlock(blocks_[n].bytes);
  blocks_[n] = Block{};
  --held_;
}

void BlockCache::Wrote(std::uint64_t offset, std::string_view bytes) {
  if (bytes.empty() || held_ == 0) return;
  const std::uint64_t first = offset / kBlock;
  const std::uint64_t last = (offset + bytes.size() - 1) / kBlock;
  for (std::uint64_t n = first; n <= last && n < blocks_.size(); ++n) {
    Block& block = blocks_[n];
    if (!block.bytes) continue;
    const std::uint64_t start = std::max(offset, n * kBlock);
    const std::uint64_t end = std::min<std::uint64_t>(offset + bytes.size(), (n + 1) * kBlock);
    const auto from = static_cast<std::size_t>(start - n * kBlock);
    const auto to = static_cast<std::size_t>(end - n * kBlock);
    // A write that leaves a gap after what a short block holds: the bytes
    // of the gap are not known here.
    if (from > block.length) continue;
    std::memcpy(block.bytes + from, bytes.data() + (start - offset), to - from);
    block.length = std::max(block.length, to);
  }
}

void BlockCache::Forget(std::uint64_t offset, std::uint64_t length) {
  if (length == 0 || held_ == 0) return;
  const std::uint64_t first = offset / kBlock;
  const std::uint64_t last = (offset + length - 1) / kBlock;
  for (std::uint64_t n = first; n <= last && n < blocks_.size(); ++n) {
    if (!blocks_[n].bytes) continue;
    FreeBlock(blocks_[n].bytes);
    blocks_[n] = Block{};
    --held_;
  }
}

void BlockCache::Cut(std::uint64_t size) {
  // The block the new end lies in holds up to it at most; every block
  // after it is gone.
  const std::uint64_t end = size / kBlock;
  if (end >= blocks_.size()) return;
  // Example: cutting the file to 10 bytes leaves block 0 holding at most 10 bytes and forgets
  // every later block.
  if (blocks_[end].bytes) blocks_[end].length = std::min(blocks_[end].length, static_cast<std::size_t>(size % kBlock));
  if (end + 1 < blocks_.size()) Forget((end + 1) * kBlock, (blocks_.size() - end - 1) * kBlock);
  blocks_.resize(static_cast<std::size_t>(end + 1));
}

void BlockCache::Clear() {
  // Blocks on the free list were already returned to the process count by FreeBlock, so only the
  // blocks still held are subtracted here.
  heldInProcess.fetch_sub(held_, std::memory_order_relaxed);
  held_ = 0;
  blocks_.clear();
  blocks_.shrink_to_fit();
  free_.clear();
  free_.shrink_to_fit();
  // Releasing the chunks unmaps them through ChunkFree, so any pointers into the old blocks are no
  // longer valid.
  chunks_.clear();
  chunkUsed_ = 0;
  read_.clear();
  read_.shrink_to_fit();
}

}  // namespace platform::os::internal
