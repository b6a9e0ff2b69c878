/*
 * Converts between the bytes of a compact index file and in-memory headers and nodes. It covers
 * tag headers with their expression pool, interior nodes with fixed-width entries, and leaves. A
 * leaf's keys are compressed against the key before them, and its record numbers and counts are
 * packed into bit fields. Decoding checks offsets, counts and bit widths against the file size and
 * the block, and raises a damaged-file error naming the file when one is wrong. Leaf entry width
 * comes from the key length and the largest record number (LayoutFor). LeafBytes gives the same
 * size EncodeLeaf checks, so callers can test whether a leaf fits without encoding it.
 */
#include "platform/dbf/cdx_format.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/dbf/dbf_error.h"
#include "platform/runtime/text.h"

namespace platform::dbf::cdx {

namespace {

// Unsigned, so bytes above 0x7F are not sign-extended when they are shifted and or-ed together.
unsigned Byte(std::string_view b, std::size_t at) { return static_cast<unsigned char>(b[at]); }

std::uint16_t Le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(Byte(b, at) | (Byte(b, at + 1) << 8));
}

// Interior entries keep their record number and child offset big-endian, unlike every other field
// here.
std::uint32_t Be32(std::string_view b, std::size_t at) {
  return (static_cast<std::uint32_t>(Byte(b, at)) << 24) | (Byte(b, at + 1) << 16) | (Byte(b, at + 2) << 8) |
         Byte(b, at + 3);
}

// Writes the low `bytes` bytes of v, least significant first; higher bits are dropped. Leaf
// entries use up to 8 bytes.
void PutLe(std::string& b, std::size_t at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutBe32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// The bits v needs: 0 for 0, 1 for 1, 3 for 5 (5 >> 3 is 0), at most 64.
int BitsFor(std::uint64_t v) {
  int bits = 0;
  while (bits < 64 && (v >> bits) != 0) ++bits;
  return bits;
}

std::string NodeName(std::uint32_t offset) { return "Knoten bei " + std::to_string(offset); }

}  // namespace

std::uint32_t ReadLe32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(Le16(b, at)) | (static_cast<std::uint32_t>(Le16(b, at + 2)) << 16);
}

// A node starts on a block boundary, never in the first block, lies whole inside the file and is
// not kNone; offset 0 always fails.
bool IsNodeOffset(std::uint64_t offset, std::uint64_t fileSize) {
  return offset >= kBlock && offset % kBlock == 0 && offset + kBlock <= fileSize && offset < kNone;
}

// Fixed fields are written at their places; the pool from 512 holds the key expression, a NUL and
// then the FOR expression. The zero-filled string supplies both NULs. Example: key "NAME" gives
// keyPool 5, so the FOR expression starts at 517.
std::string EncodeHeader(const Header& h) {
  std::string b(kHeaderSize, '\0');
  PutLe(b, 0, h.root, 4);
  PutLe(b, 4, h.freeList, 4);
  PutLe(b, 8, h.counter, 4);
  PutLe(b, 12, h.keyLength, 2);
  b[14] = static_cast<char>(h.options);
  b[15] = static_cast<char>(h.signature);
  PutLe(b, 502, h.descending ? 1 : 0, 2);
  const std::size_t keyPool = h.keyExpression.size() + 1;
  const std::size_t forPool = h.forExpression.size() + 1;
  PutLe(b, 504, keyPool, 2);
  PutLe(b, 506, forPool, 2);
  PutLe(b, 510, keyPool, 2);
  std::memcpy(b.data() + 512, h.keyExpression.data(), h.keyExpression.size());
  std::memcpy(b.data() + 512 + keyPool, h.forExpression.data(), h.forExpression.size());
  return b;
}

// When `marked` is set, the root and the free list are taken without checking them against the
// file size; the other checks still apply.
Header DecodeHeader(std::string_view b, std::uint32_t offset, std::uint64_t fileSize, std::string_view path,
                    bool marked) {
  const std::string where = "Kopf bei " + std::to_string(offset);
  if (b.size() < kHeaderSize) ThrowDamaged(path, where + " unvollständig"_a);
  Header h;
  h.root = ReadLe32(b, 0);
  h.freeList = ReadLe32(b, 4);
  h.counter = ReadLe32(b, 8);
  h.keyLength = Le16(b, 12);
  h.options = static_cast<std::uint8_t>(Byte(b, 14));
  h.signature = static_cast<std::uint8_t>(Byte(b, 15));
  h.descending = Le16(b, 502) != 0;
  if ((h.options & kCompact) == 0) ThrowDamaged(path, where + ": kein kompakter Index");
  if (h.keyLength < 1 || h.keyLength > kMaxKeyLength) {
    ThrowDamaged(path, where + ": Schlüssellänge "_a + std::to_string(h.keyLength));
  }
  if (!marked && !IsNodeOffset(h.root, fileSize)) ThrowDamaged(path, where + ": Wurzel bei " + std::to_string(h.root));
  // Other engines leave the free list at 0 or at -1 when it is empty.
  if (h.freeList == 0) h.freeList = kNone;
  if (!marked && h.freeList != kNone && !IsNodeOffset(h.freeList, fileSize)) {
    ThrowDamaged(path, where + ": freier Knoten bei " + std::to_string(h.freeList));
  }
  // The pool: the key expression and the FOR expression, each up to its NUL.
  const std::string_view pool = b.substr(512, kPoolSize);
  const std::size_t keyEnd = pool.find('\0');
  if (keyEnd == std::string_view::npos) ThrowDamaged(path, where + ": Schlüsselausdruck ohne Ende"_a);
  h.keyExpression = std::string(pool.substr(0, keyEnd));
  if ((h.options & kHasFor) != 0) {
    const std::size_t forEnd = pool.find('\0', keyEnd + 1);
    if (forEnd == std::string_view::npos) ThrowDamaged(path, where + ": FOR-Ausdruck ohne Ende");
    h.forExpression = std::string(pool.substr(keyEnd + 1, forEnd - keyEnd - 1));
  }
  return h;
}

// Each interior entry takes the key, a 4-byte record number and a 4-byte child offset; key length
// 10 gives kInteriorArea / 18 entries.
std::size_t InteriorCapacity(int keyLength) { return kInteriorArea / (static_cast<std::size_t>(keyLength) + 8); }

// Duplicate and trailing counts each get enough bits to hold the key length. The record field gets
// the rest of a whole number of bytes, at least 3 bytes and at most 32 bits. Example: key length
// 10 and largest record 1000 give countBits 4 and need 4+4+10=18, so 3 bytes and recnoBits min(32,
// 24-8)=16.
LeafLayout LayoutFor(int keyLength, std::uint32_t largestRecno) {
  LeafLayout layout;
  layout.countBits = std::max(1, BitsFor(static_cast<std::uint64_t>(keyLength)));
  const int need = 2 * layout.countBits + std::max(1, BitsFor(largestRecno));
  layout.bytes = std::max(3, (need + 7) / 8);
  layout.recnoBits = std::min(32, 8 * layout.bytes - 2 * layout.countBits);
  return layout;
}

// The shared prefix is counted only within the part before the trailing pad, so duplicate +
// trailing never exceeds the key size. Example: previous "ABCD  " and key "ABX   " with pad ' '
// give end 3, trailing 3, duplicate 2, so one byte "X" is stored.
Compression Compress(std::string_view previous, std::string_view key, char pad) {
  Compression c;
  const char* bytes = key.data();
  std::size_t end = key.size();
  while (end > 0 && bytes[end - 1] == pad) --end;
  c.trailing = static_cast<int>(key.size() - end);
  const std::size_t limit = std::min(previous.size(), end);
  std::size_t same = 0;
  // Eight bytes at a time while they agree, then byte by byte.
  while (same + 8 <= limit) {
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, previous.data() + same, 8);
    std::memcpy(&b, bytes + same, 8);
    if (a != b) break;
    same += 8;
  }
  while (same < limit && previous[same] == bytes[same]) ++same;
  c.duplicate = static_cast<int>(same);
  return c;
}

std::size_t StoredBytes(std::string_view previous, std::string_view key, char pad) {
  const Compression c = Compress(previous, key, pad);
  return key.size() - static_cast<std::size_t>(c.duplicate + c.trailing);
}

// The first key is compared against an empty key, so it shares nothing and is stored whole apart
// from its trailing pad.
std::size_t LeafKeyBytes(const Node& leaf, int keyLength, char pad) {
  std::size_t stored = 0;
  for (std::size_t i = 0; i < leaf.count(); ++i) {
    stored += StoredBytes(i == 0 ? std::string_view() : leaf.keys[i - 1], leaf.keys[i], pad);
  }
  return stored;
}

// Counts exactly what EncodeLeaf totals as `used`, so a leaf whose LeafBytes stays within
// kLeafArea encodes without length_error.
std::size_t LeafBytes(const Node& leaf, int keyLength, char pad) {
  std::uint32_t largest = 0;
  for (std::uint32_t r : leaf.recnos) largest = std::max(largest, r);
  return LeafKeyBytes(leaf, keyLength, pad) + leaf.count() * static_cast<std::size_t>(LayoutFor(keyLength, largest).bytes);
}

// Interior layout: root flag, count, left and right neighbours, then entries from byte 12, each
// holding the key, the record number and the child. Keys are expected to hold keyLength bytes
// each.
std::string EncodeNode(const Node& node, int keyLength, char pad) {
  if (node.leaf) {
    std::vector<std::string_view> keys;
    keys.reserve(node.count());
    for (std::size_t i = 0; i < node.count(); ++i) keys.push_back(node.keys[i]);
    return EncodeLeaf(node.root, node.left, node.right, keys, node.recnos, keyLength, pad);
  }
  std::string b(kBlock, '\0');
  PutLe(b, 0, node.root ? 1u : 0u, 2);
  PutLe(b, 2, node.count(), 2);
  PutLe(b, 4, node.left, 4);
  PutLe(b, 8, node.right, 4);
  const auto size = static_cast<std::size_t>(keyLength);
  for (std::size_t i = 0; i < node.count(); ++i) {
    const std::size_t at = 12 + i * (size + 8);
    std::memcpy(b.data() + at, node.keys[i].data(), size);
    PutBe32(b, at + size, node.recnos[i]);
    PutBe32(b, at + size + 4, node.children[i]);
  }
  return b;
}

// All compressions are computed first to total the space, so an overfull leaf throws before any
// byte is laid out. The attribute bit 2 marks a leaf.
std::string EncodeLeaf(bool root, std::uint32_t left, std::uint32_t right, std::span<const std::string_view> keys,
                       std::span<const std::uint32_t> recnos, int keyLength, char pad) {
  const auto size = static_cast<std::size_t>(keyLength);
  const std::size_t count = keys.size();
  std::uint32_t largest = 0;
  for (std::uint32_t r : recnos) largest = std::max(largest, r);
  const LeafLayout layout = LayoutFor(keyLength, largest);
  std::vector<Compression> compressed(count);
  std::size_t used = count * static_cast<std::size_t>(layout.bytes);
  for (std::size_t i = 0; i < count; ++i) {
    compressed[i] = Compress(i == 0 ? std::string_view() : keys[i - 1], keys[i], pad);
    used += size - static_cast<std::size_t>(compressed[i].duplicate + compressed[i].trailing);
  }
  if (used > kLeafArea) throw std::length_error("leaf overfull");
  std::string b(kBlock, '\0');
  PutLe(b, 0, (root ? 1u : 0u) | 2u, 2);
  PutLe(b, 2, count, 2);
  PutLe(b, 4, left, 4);
  PutLe(b, 8, right, 4);
  PutLe(b, 12, kLeafArea - used, 2);
  // The masks stored beside the widths must match them; DecodeNode rejects a leaf where they
  // differ. Duplicate and trailing counts share countBits.
  PutLe(b, 14, (1ull << layout.recnoBits) - 1, 4);
  b[18] = static_cast<char>((1u << layout.countBits) - 1);
  b[19] = static_cast<char>((1u << layout.countBits) - 1);
  b[20] = static_cast<char>(layout.recnoBits);
  b[21] = static_cast<char>(layout.countBits);
  b[22] = static_cast<char>(layout.countBits);
  b[23] = static_cast<char>(layout.bytes);
  // Key bytes are packed downward from the end of the block in entry order, while the entry array
  // grows upward from byte 24.
  std::size_t end = kBlock;
  for (std::size_t i = 0; i < count; ++i) {
    const Compression c = compressed[i];
    // Record number in the low bits, then the duplicate count, then the trailing count. The record
    // number fits because the layout was sized from the largest one.
    const std::uint64_t entry = static_cast<std::uint64_t>(recnos[i]) |
                                (static_cast<std::uint64_t>(c.duplicate) << layout.recnoBits) |
                                (static_cast<std::uint64_t>(c.trailing) << (layout.recnoBits + layout.countBits));
    PutLe(b, 24 + i * static_cast<std::size_t>(layout.bytes), entry, layout.bytes);
    const std::size_t stored = size - static_cast<std::size_t>(c.duplicate + c.trailing);
    end -= stored;
    std::memcpy(b.data() + end, keys[i].data() + c.duplicate, stored);
  }
  return b;
}

// Every error names the node's offset. Attributes above 3 are rejected, and a neighbour must be
// kNone or a valid node other than this one.
Node DecodeNode(std::string_view b, std::uint32_t offset, int keyLength, char pad, std::uint64_t fileSize,
                std::string_view path) {
  auto damaged = [&](const std::string& detail) { ThrowDamaged(path, NodeName(offset) + ": " + detail); };
  if (b.size() < kBlock) damaged("unvollständig"_a);
  const unsigned attributes = Le16(b, 0);
  if (attributes > 3) damaged("Art " + std::to_string(attributes));
  Node node;
  node.root = (attributes & 1) != 0;
  node.leaf = (attributes & 2) != 0;
  node.left = ReadLe32(b, 4);
  node.right = ReadLe32(b, 8);
  for (std::uint32_t neighbour : {node.left, node.right}) {
    if (neighbour != kNone && (!IsNodeOffset(neighbour, fileSize) || neighbour == offset)) {
      damaged("Nachbar bei " + std::to_string(neighbour));
    }
  }
  const std::size_t count = Le16(b, 2);
  const auto size = static_cast<std::size_t>(keyLength);
  node.keys.reserve(count, size);
  node.recnos.reserve(count);
  if (!node.leaf) {
    // The count is checked against the capacity before any entry is read, so the entries stay
    // inside the block.
    if (count > InteriorCapacity(keyLength)) damaged(std::to_string(count) + " Schlüssel"_a);
    node.children.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = 12 + i * (size + 8);
      node.keys.push_back(b.substr(at, size));
      node.recnos.push_back(Be32(b, at + size));
      const std::uint32_t child = Be32(b, at + size + 4);
      if (!IsNodeOffset(child, fileSize) || child == offset) damaged("Verweis auf Knoten bei " + std::to_string(child));
      node.children.push_back(child);
    }
    return node;
  }
  const std::uint32_t recnoMask = ReadLe32(b, 14);
  const unsigned duplicateMask = Byte(b, 18), trailingMask = Byte(b, 19);
  const int recnoBits = static_cast<int>(Byte(b, 20)), duplicateBits = static_cast<int>(Byte(b, 21));
  const int trailingBits = static_cast<int>(Byte(b, 22)), bytes = static_cast<int>(Byte(b, 23));
  // The widths must fit their bytes and agree with the masks, so an entry cannot spill into the
  // next one or read bits beyond its field.
  if (bytes < 1 || bytes > 8 || recnoBits < 1 || recnoBits > 32 || duplicateBits > 8 || trailingBits > 8 ||
      recnoBits + duplicateBits + trailingBits > 8 * bytes ||
      recnoMask != static_cast<std::uint32_t>((1ull << recnoBits) - 1) ||
      duplicateMask != (1u << duplicateBits) - 1 || trailingMask != (1u << trailingBits) - 1) {
    damaged("Bitfelder "_a + std::to_string(recnoBits) + "/" + std::to_string(duplicateBits) + "/" +
            std::to_string(trailingBits) + " in " + std::to_string(bytes) + " Bytes");
  }
  // The entry array must fit the leaf area before the key bytes behind it are located.
  if (count * static_cast<std::size_t>(bytes) > kLeafArea) damaged(std::to_string(count) + " Schlüssel"_a);
  std::size_t end = kBlock;
  const std::size_t entriesEnd = 24 + count * static_cast<std::size_t>(bytes);
  // Each key starts with the bytes it shares with the one before.
  std::string key;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t entry = 0;
    const std::size_t at = 24 + i * static_cast<std::size_t>(bytes);
    for (int k = bytes - 1; k >= 0; --k) entry = (entry << 8) | Byte(b, at + static_cast<std::size_t>(k));
    const auto recno = static_cast<std::uint32_t>(entry & recnoMask);
    const auto duplicate = static_cast<std::size_t>((entry >> recnoBits) & duplicateMask);
    const auto trailing = static_cast<std::size_t>((entry >> (recnoBits + duplicateBits)) & trailingMask);
    if (recno == 0) damaged("Satznummer 0");
    if ((i == 0 && duplicate != 0) || duplicate + trailing > size) {
      damaged("Schlüssel "_a + std::to_string(i + 1) + ": " + std::to_string(duplicate) + " gleiche, " +
              std::to_string(trailing) + " leere Bytes");
    }
    const std::size_t stored = size - duplicate - trailing;
    // Checked before the subtraction, so `end` cannot wrap below the entry array and no key byte
    // is taken from the entries.
    if (end < entriesEnd + stored) damaged("Schlüssel "_a + std::to_string(i + 1) + " außerhalb des Knotens"_a);
    end -= stored;
    key.resize(duplicate);
    key.append(b.substr(end, stored));
    key.append(trailing, pad);
    node.recnos.push_back(recno);
    node.keys.push_back(key);
  }
  // Bytes of the key area in use, counted from the block's end.
  node.keyBytes = kBlock - end;
  return node;
}

// A free block holds only the offset of the next free block in its first four bytes; the rest is
// zero.
std::string EncodeFreeNode(std::uint32_t next) {
  std::string b(kBlock, '\0');
  PutLe(b, 0, next, 4);
  return b;
}

}  // namespace platform::dbf::cdx
