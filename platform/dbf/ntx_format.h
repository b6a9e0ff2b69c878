#pragma once
// The NTX index file as other xBase engines read and write it: a B-tree of
// 1024-byte pages. Page 0 is the header:
//
//   0  u16  signature, 6 (3 in the oldest files)
//   2  u16  update counter, raised with every change so that other stations
//           know their cached pages are stale
//   4  u32  file offset of the root page
//   8  u32  file offset of the first free page (0: none)
//  12  u16  item size: key size + 8
//  14  u16  key size
//  16  u16  decimals of a numeric key
//  18  u16  most keys on a page
//  20  u16  half of that: the fewest keys on a page other than the root
//  22       key expression, NUL-terminated, 256 bytes
// 278  u8   unique flag
// 279       zero up to the end of the page, but for:
// 1016 u8   1 while a change of the table is under way whose keys may not
//           all be in the index yet (this engine's own mark, see
//           NtxIndex::SetChangeMark; other engines leave the byte alone
//           or zero)
// 1017 u8   1 while changes of the index may not have reached the disk yet
//           (the sync mark, index_unit.h; other engines leave it alone or
//           zero)
//
// Every other page holds a count n, then the page offsets of max + 1 item
// slots (u16 each), then the items: the file offset of the page to the left
// of the key (u32, 0 in a leaf), the record number (u32) and the key. Slot n
// carries only the page to the right of the last key. Every key of the
// index is stored once, in a leaf or in an inner page; keys of equal value
// follow record-number order. A free page holds the offset of the next free
// page in its first four bytes. Numbers are little-endian.
//
// Reading validates every count, offset and size against the header and the
// file size, so that a damaged file gives an engine error, never a crash or
// a read outside the page.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dbf::ntx {

inline constexpr std::uint32_t kPageSize = 1024;
inline constexpr std::uint16_t kSignature = 6;
inline constexpr std::size_t kExpressionOffset = 22;
inline constexpr std::size_t kExpressionSize = 256;  // with the closing NUL
inline constexpr std::size_t kUniqueOffset = 278;
inline constexpr std::size_t kChangeMarkOffset = 1016;
inline constexpr std::size_t kSyncMarkOffset = 1017;
// Longest key a file may declare (the engine itself writes at most 250).
inline constexpr int kMaxFileKeySize = 256;

struct Header {
  std::uint16_t signature = kSignature;
  std::uint16_t version = 0;  // the update counter
  std::uint32_t root = 0;
  std::uint32_t freePage = 0;
  std::uint16_t itemSize = 0;
  std::uint16_t keySize = 0;
  std::uint16_t keyDecimals = 0;
  std::uint16_t maxItems = 0;
  std::uint16_t halfPage = 0;
  std::string keyExpression;
  bool unique = false;
  bool changing = false;  // the change mark
  bool unsynced = false;  // the sync mark

  friend bool operator==(const Header&, const Header&) = default;
};

// Keys on a page for a key size, as other engines compute it: as many items
// with their slot as fit after the count, less one for the right-hand page
// pointer, rounded down to an even number.
std::uint16_t MaxItemsFor(int keySize);

// The header of a new index (no pages yet: root and free page are 0).
Header NewHeader(std::string_view keyExpression, int keySize, int keyDecimals, bool unique);

// The 1024 bytes of a header page.
std::string EncodeHeader(const Header& header);

// Reads and checks a header page. `path` names the file in errors.
Header DecodeHeader(std::string_view bytes, std::uint64_t fileSize, std::string_view path);

// A page, decoded: count + 1 child offsets (all 0 in a leaf), count record
// numbers and count keys of keySize bytes each, one after the other.
struct Page {
  std::vector<std::uint32_t> children{0};
  std::vector<std::uint32_t> recnos;
  std::string keys;

  std::size_t count() const { return recnos.size(); }
  bool leaf() const { return children[0] == 0; }
  std::string_view key(std::size_t i, std::size_t keySize) const {
    return std::string_view(keys).substr(i * keySize, keySize);
  }
};

// The 1024 bytes of a page: the slots in their natural order, the unused
// slots zero.
std::string EncodePage(const Page& page, const Header& header);
// The 1024 bytes of a free page that links to `next`.
std::string EncodeFreePage(std::uint32_t next);

// Reads and checks the page at `offset` against the header and the file.
Page DecodePage(std::string_view bytes, std::uint32_t offset, const Header& header, std::uint64_t fileSize,
                std::string_view path);

// Whether an offset can name a page of a file of this size.
bool IsPageOffset(std::uint64_t offset, std::uint64_t fileSize);

}  // namespace platform::dbf::ntx
