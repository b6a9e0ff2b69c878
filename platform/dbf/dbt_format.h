#pragma once
// The layout of a dBASE III memo file (.dbt):
//
//   block 0 (512 bytes): 0..3 the next free block, 32-bit little-endian;
//                        16 the version 0x03; every other byte zero
//   blocks 1..: memo texts, each starting at a block boundary and ending in
//               0x1A 0x1A; the rest of its last block is zero
//
// The table's memo field holds the number of a text's first block. Texts
// are never marked free: a text that is replaced by a longer one is written
// anew at the end, and only copying the table leaves the unused blocks
// behind.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::dbf {

inline constexpr std::size_t kMemoBlockSize = 512;
inline constexpr char kMemoEnd = 0x1A;
inline constexpr std::uint8_t kDbtVersion = 0x03;
// Longest memo text the engine reads or writes.
inline constexpr std::size_t kMaxMemoLength = 16u * 1024 * 1024;

std::string EncodeDbtHeader(std::uint32_t nextFreeBlock);

// The next free block named by a memo file's first bytes; raises a "damaged
// file" error when the file is shorter than its header block or names block
// 0 as free.
std::uint32_t ParseDbtHeader(std::string_view bytes, std::string_view path);

// Number of blocks a text of this length occupies with its end mark.
std::uint32_t MemoBlocksFor(std::size_t textLength);

// A text with its end mark, padded with zeros to whole blocks.
std::string EncodeMemoBlocks(std::string_view text);

}  // namespace platform::dbf
