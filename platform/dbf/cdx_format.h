#pragma once
// The compact compound index file (a "bag") as other xBase engines read and
// write it. Everything lies in blocks of 512 bytes; numbers in headers and
// node heads are little-endian.
//
// Header (1024 bytes: at offset 0 for the bag's tag directory, anywhere on
// a block boundary for a tag):
//    0  u32  root node
//    4  u32  first free node (0xFFFFFFFF: none); used in the bag header only
//    8  u32  change counter (bag header: raised with every change)
//   12  u16  key length
//   14  u8   options: 1 unique, 8 FOR expression, 32 compact, 64 compound,
//            128 the bag's tag directory
//   15  u8   signature (1)
//  502  u16  1: descending
//  504  u16  offset of the FOR expression in the pool: the key expression's
//            length + 1, also when there is none (its text is then empty);
//            read from the key expression's NUL on, so that bags that left
//            the offset 0 open alike
//  506  u16  length of the FOR expression with its NUL
//  508  u16  offset of the key expression in the pool: 0
//  510  u16  length of the key expression with its NUL
//  512       expression pool: the key expression, NUL, the FOR expression,
//            NUL
// 1016  u8   bag header only (its pool stays empty): 1 while a change of the
//            table is under way whose keys may not all be in the bag's tags
//            yet (index_unit.h); other engines leave the byte zero
// 1017  u8   bag header only: 1 while changes of the bag may not have
//            reached the disk yet (the sync mark, index_unit.h)
// Node (512 bytes):
//    0  u16  attributes: 1 root, 2 leaf (interior nodes 0)
//    2  u16  number of keys
//    4  u32  left neighbour on the same level (0xFFFFFFFF: none)
//    8  u32  right neighbour (0xFFFFFFFF: none)
// Interior node from 12: per key the whole key, then the record number and
// the child node, both big-endian. The key is the last (greatest) key of
// the child's subtree.
// Leaf from 12:
//   12  u16  free bytes in the key area
//   14  u32  record-number mask, 18 u8 duplicate-count mask, 19 u8 trailing-
//            count mask, 20 u8 record-number bits, 21 u8 duplicate-count bits,
//            22 u8 trailing-count bits, 23 u8 bytes per entry
//   24       one entry per key, a little-endian number of that many bytes:
//            record number in the low bits, then the count of leading bytes
//            shared with the previous key, then the count of trailing pad
//            bytes (blanks for character keys, zero bytes for others); the
//            remaining bytes of each key are stored from the node's end
//            backwards, key after key.
// The tag directory is such a tree of the upper-case tag names (10 bytes)
// whose record numbers are the offsets of the tags' headers.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dbf::cdx {

inline constexpr std::uint32_t kBlock = 512;
inline constexpr std::uint32_t kHeaderSize = 1024;
inline constexpr std::uint32_t kNone = 0xFFFFFFFF;
inline constexpr std::size_t kLeafArea = 488;      // bytes 24..511
inline constexpr std::size_t kInteriorArea = 500;  // bytes 12..511
inline constexpr std::size_t kPoolSize = 512;
inline constexpr std::size_t kChangeMarkOffset = 1016;
inline constexpr std::size_t kSyncMarkOffset = 1017;
inline constexpr int kTagNameLength = 10;
// Longest key a tag may declare: two interior entries must fit a node.
inline constexpr int kMaxKeyLength = 240;
// Longest key of a tag this engine builds: any two keys fit one leaf, so
// that a full leaf always splits in two.
inline constexpr int kMaxBuildKeyLength = 238;

enum Option : std::uint8_t {
  kUnique = 1,
  kHasFor = 8,
  kCompact = 32,
  kCompound = 64,
  kDirectory = 128,
};

struct Header {
  std::uint32_t root = 0;
  std::uint32_t freeList = kNone;
  std::uint32_t counter = 0;
  std::uint16_t keyLength = 0;
  std::uint8_t options = kCompact | kCompound;
  std::uint8_t signature = 1;
  bool descending = false;
  std::string keyExpression;
  std::string forExpression;

  bool unique() const { return (options & kUnique) != 0; }
};

// The 1024 bytes of a header.
std::string EncodeHeader(const Header& header);
// Reads and checks a header at `offset` of a file of this size. `path`
// names the file in errors.
// `marked`: the bag carries its change or sync mark, so its nodes may not
// all be on the disk; the root and free list are not checked against the
// file then (the bag is rebuilt, and nodes are checked as they are read).
Header DecodeHeader(std::string_view bytes, std::uint32_t offset, std::uint64_t fileSize, std::string_view path,
                    bool marked = false);

inline constexpr std::size_t kUnknownBytes = static_cast<std::size_t>(-1);

// The keys of a node, all of one length, one after another in one string:
// every descent compares a node's keys in turn, and kept together they are
// read from a few cache lines instead of one allocation each. The length
// is that of the first key put in; a key of another length is refused.
class KeyList {
 public:
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::string_view operator[](std::size_t i) const { return std::string_view(bytes_).substr(i * width_, width_); }
  std::string_view back() const { return (*this)[count_ - 1]; }

  void reserve(std::size_t count, std::size_t width) { bytes_.reserve(count * width); }
  void push_back(std::string_view key) { insert(count_, key); }
  void insert(std::size_t i, std::string_view key) {
    Fit(key);
    bytes_.insert(i * width_, key);
    ++count_;
  }
  void set(std::size_t i, std::string_view key) {
    Fit(key);
    bytes_.replace(i * width_, width_, key);
  }
  void erase(std::size_t i) {
    bytes_.erase(i * width_, width_);
    --count_;
  }
  // Keeps the first `count` keys.
  void truncate(std::size_t count) {
    bytes_.resize(count * width_);
    count_ = count;
  }
  // Keys first..last-1 as a list of their own.
  KeyList slice(std::size_t first, std::size_t last) const {
    KeyList part;
    part.width_ = width_;
    part.bytes_.assign(bytes_, first * width_, (last - first) * width_);
    part.count_ = last - first;
    return part;
  }
  void append(const KeyList& more) {
    if (more.empty()) return;
    Fit(more[0]);
    bytes_ += more.bytes_;
    count_ += more.count_;
  }

 private:
  void Fit(std::string_view key) {
    if (count_ == 0) width_ = key.size();
    if (key.size() != width_) throw std::logic_error("CDX key of another length in a node");
  }

  std::string bytes_;
  std::size_t width_ = 0;
  std::size_t count_ = 0;
};

// A node, decoded: its keys at full length.
struct Node {
  bool leaf = true;
  bool root = false;
  std::uint32_t left = kNone;
  std::uint32_t right = kNone;
  KeyList keys;
  std::vector<std::uint32_t> recnos;
  std::vector<std::uint32_t> children;  // interior nodes only
  // A leaf: the bytes its keys take as stored (LeafKeyBytes), for whoever
  // keeps it up to date as the keys change; kUnknownBytes when not known.
  std::size_t keyBytes = kUnknownBytes;

  std::size_t count() const { return keys.size(); }
};

// How many entries an interior node of this key length holds.
std::size_t InteriorCapacity(int keyLength);

// The bit fields a leaf gets for its largest record number: duplicate and
// trailing counts as wide as the key length needs, the record number in the
// rest of the smallest whole number of bytes (at least 3) that holds it.
struct LeafLayout {
  int recnoBits = 0;
  int countBits = 0;  // duplicate and trailing counts alike
  int bytes = 0;
};
LeafLayout LayoutFor(int keyLength, std::uint32_t largestRecno);

// Leading bytes a key shares with the previous one and its trailing pad
// bytes, as a leaf stores them (their sum never exceeds the key length).
struct Compression {
  int duplicate = 0;
  int trailing = 0;
};
Compression Compress(std::string_view previous, std::string_view key, char pad);

// Bytes a leaf needs in its key area for these keys; more than kLeafArea
// means they do not fit one leaf.
std::size_t LeafBytes(const Node& leaf, int keyLength, char pad);
// Of these, the bytes of the keys alone (without their entries); a key
// after `previous` stores this many of its bytes.
std::size_t LeafKeyBytes(const Node& leaf, int keyLength, char pad);
std::size_t StoredBytes(std::string_view previous, std::string_view key, char pad);

// The 512 bytes of a node. A leaf must fit (LeafBytes <= kLeafArea), an
// interior node must hold at most InteriorCapacity keys.
std::string EncodeNode(const Node& node, int keyLength, char pad);
// The 512 bytes of a leaf of these entries (keys of the key length, in
// order), which must fit.
std::string EncodeLeaf(bool root, std::uint32_t left, std::uint32_t right, std::span<const std::string_view> keys,
                       std::span<const std::uint32_t> recnos, int keyLength, char pad);
// Reads and checks the node at `offset`.
Node DecodeNode(std::string_view bytes, std::uint32_t offset, int keyLength, char pad, std::uint64_t fileSize,
                std::string_view path);

// Whether an offset can name a node of a file of this size.
bool IsNodeOffset(std::uint64_t offset, std::uint64_t fileSize);

// The 512 bytes of a free node that links to `next`.
std::string EncodeFreeNode(std::uint32_t next);

std::uint32_t ReadLe32(std::string_view bytes, std::size_t at);

}  // namespace platform::dbf::cdx
