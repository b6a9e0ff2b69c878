/*
 * Keeps fixed-length records in strings of up to perBlock_ records each, so appending never moves
 * stored bytes; Get and Put turn a 1-based record number into a block and an offset by division.
 */
#include "platform/dbf/record_blocks.h"

#include <algorithm>

namespace platform::dbf {

namespace {

// The bytes of a block: small beside a table worth keeping, large enough
// that the blocks' list stays short.
constexpr std::size_t kBlockBytes = 1024 * 1024;

}  // namespace

// For 4000-byte records, perBlock_ is 1048576 / 4000 = 262; a record above a megabyte still gets a
// block of its own.
RecordBlocks::RecordBlocks(std::size_t length)
    : length_(length), perBlock_(length == 0 ? 1 : std::max<std::size_t>(1, kBlockBytes / length)) {}

void RecordBlocks::Append(std::string_view records) {
  if (length_ == 0) return;
  while (records.size() >= length_) {
    const std::size_t inLast = count_ % perBlock_;
    if (inLast == 0) {
      blocks_.emplace_back();
      blocks_.back().reserve(perBlock_ * length_);
    }
    // Bytes left after the last whole record are dropped.
    const std::size_t take = std::min(records.size() / length_, perBlock_ - inLast);
    blocks_.back().append(records.substr(0, take * length_));
    records.remove_prefix(take * length_);
    count_ += static_cast<std::uint32_t>(take);
  }
}

std::string_view RecordBlocks::Get(std::uint32_t recno) const {
  const std::size_t index = recno - 1u;
  // With 262 per block, recno 263 gives index 262, which is block 1 at offset 0.
  return std::string_view(blocks_[index / perBlock_]).substr(index % perBlock_ * length_, length_);
}

void RecordBlocks::Put(std::uint32_t recno, std::string_view bytes) {
  const std::size_t index = recno - 1u;
  blocks_[index / perBlock_].replace(index % perBlock_ * length_, length_, bytes);
}

void RecordBlocks::Clear() {
  blocks_ = {};
  count_ = 0;
}

}  // namespace platform::dbf
