#pragma once
// Helpers of the compound index tests, written from the published
// description of the compact compound index layout and sharing no code with
// the engine: blocks laid out by hand, and a small reader of whole bags that
// follows the leaves' neighbour links instead of the engine's descents.
//
// The layout in short: blocks of 512 bytes. A header (1024 bytes): root
// (u32), free list (u32), counter (u32), key length (u16), options (u8:
// 1 unique, 8 FOR, 32 compact, 64 compound, 128 directory), signature (u8),
// at 502 the descending flag (u16), at 506 and 510 the lengths of the FOR
// and key expressions with their NUL, at 512 the key expression and the FOR
// expression, each closed by NUL. A node: attributes (u16: 1 root, 2 leaf),
// key count (u16), left and right neighbour (u32, -1 for none); interior
// entries from 12 (key, record number and child big-endian); leaves from 12:
// free bytes (u16), record mask (u32), duplicate and trailing masks (u8),
// the three bit counts (u8), bytes per entry (u8), the entries from 24 and
// the key bytes from the end of the node backwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbf/cdx_bag.h"
#include "platform/dbf/key_expr.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace cdxtest {

using Entry = std::pair<std::string, std::uint32_t>;

using dbftest::ReadNative;
using dbftest::Win;
using dbftest::WriteNative;

inline constexpr std::uint32_t kNone = 0xFFFFFFFF;

inline std::string Le(std::uint64_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

inline std::string Be32(std::uint32_t v) {
  std::string out;
  for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

inline std::uint64_t GetLe(const std::string& b, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<std::size_t>(i)));
  return v;
}

inline std::uint32_t GetBe32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<std::size_t>(i)));
  return v;
}

// A header block laid out by hand. The pool holds the key expression at 0
// and the FOR expression right after the key's NUL (offset key length + 1,
// also when it is empty), each with its NUL.
inline std::string HeaderBlock(std::uint32_t root, std::uint32_t freeList, unsigned keyLength, unsigned options,
                               bool descending, const std::string& key, const std::string& forExpr,
                               std::uint32_t counter = 0) {
  std::string b = Le(root, 4) + Le(freeList, 4) + Le(counter, 4) + Le(keyLength, 2);
  b += static_cast<char>(options);
  b += '\x01';
  b.resize(502, '\0');
  b += Le(descending ? 1 : 0, 2) + Le(key.size() + 1, 2) + Le(forExpr.size() + 1, 2) + Le(0, 2) + Le(key.size() + 1, 2);
  b += key + '\0' + forExpr + '\0';
  b.resize(1024, '\0');
  return b;
}

// One leaf entry as stored: record number, duplicate and trailing counts and
// the bytes of the key that are not shared or padding.
struct LeafItem {
  std::uint32_t recno;
  unsigned duplicate;
  unsigned trailing;
  std::string stored;
};

inline std::string LeafBlock(unsigned attributes, std::uint32_t left, std::uint32_t right, unsigned recnoBits,
                             unsigned countBits, unsigned bytes, const std::vector<LeafItem>& items) {
  std::string b = Le(attributes, 2) + Le(items.size(), 2) + Le(left, 4) + Le(right, 4);
  std::size_t used = 0;
  for (const auto& item : items) used += bytes + item.stored.size();
  b += Le(488 - used, 2) + Le((1ull << recnoBits) - 1, 4);
  b += static_cast<char>((1u << countBits) - 1);
  b += static_cast<char>((1u << countBits) - 1);
  b += static_cast<char>(recnoBits);
  b += static_cast<char>(countBits);
  b += static_cast<char>(countBits);
  b += static_cast<char>(bytes);
  std::string tail;
  for (const auto& item : items) {
    b += Le(item.recno | (static_cast<std::uint64_t>(item.duplicate) << recnoBits) |
                (static_cast<std::uint64_t>(item.trailing) << (recnoBits + countBits)),
            static_cast<int>(bytes));
    tail = item.stored + tail;
  }
  b.resize(512 - tail.size(), '\0');
  return b + tail;
}

// A leaf of whole keys, compressed here: shared leading bytes and trailing
// pad bytes left out.
inline std::string LeafOfKeys(unsigned attributes, std::uint32_t left, std::uint32_t right, unsigned recnoBits,
                              unsigned countBits, unsigned bytes, const std::vector<Entry>& entries, char pad) {
  std::vector<LeafItem> items;
  std::string previous;
  for (const auto& [key, recno] : entries) {
    unsigned trailing = 0;
    while (trailing < key.size() && key[key.size() - 1 - trailing] == pad) ++trailing;
    unsigned duplicate = 0;
    while (duplicate + trailing < key.size() && duplicate < previous.size() && previous[duplicate] == key[duplicate]) {
      ++duplicate;
    }
    items.push_back({recno, duplicate, trailing, key.substr(duplicate, key.size() - duplicate - trailing)});
    previous = key;
  }
  return LeafBlock(attributes, left, right, recnoBits, countBits, bytes, items);
}

struct InteriorItem {
  std::string key;
  std::uint32_t recno;
  std::uint32_t child;
};

inline std::string InteriorBlock(unsigned attributes, std::uint32_t left, std::uint32_t right,
                                 const std::vector<InteriorItem>& items) {
  std::string b = Le(attributes, 2) + Le(items.size(), 2) + Le(left, 4) + Le(right, 4);
  for (const auto& item : items) b += item.key + Be32(item.recno) + Be32(item.child);
  b.resize(512, '\0');
  return b;
}

// A number key as the description gives it: the IEEE double big-endian,
// sign bit set for values not below zero, all bits inverted for negative.
inline std::string NumberKey(double v) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  bits = (bits >> 63) ? ~bits : (bits | (1ull << 63));
  std::string out;
  for (int i = 7; i >= 0; --i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
  return out;
}

// What the independent reader finds in a bag.
struct ReadTag {
  std::string keyExpression;
  std::string forExpression;
  unsigned keyLength = 0;
  bool unique = false;
  bool descending = false;
  std::vector<Entry> entries;  // in the order of the leaves
};

// Reads every tag of a bag: the directory's leaves give the tags, each tag's
// leftmost leaf and the right-neighbour links its entries. `pads` gives the
// pad byte of each tag by name (a blank when missing).
class IndependentReader {
 public:
  explicit IndependentReader(std::string bytes) : b_(std::move(bytes)) {}

  std::map<std::string, ReadTag> ReadAll(const std::map<std::string, char>& pads) {
    std::map<std::string, ReadTag> tags;
    EXPECT_EQ(b_.size() % 512, 0u);
    const unsigned options = static_cast<unsigned char>(b_.at(14));
    EXPECT_EQ(options & 0x60u, 0x60u);
    for (const auto& [name, offset] : Walk(0, ' ')) {
      std::string trimmed = name.substr(0, name.find_last_not_of(' ') + 1);
      auto pad = pads.find(trimmed);
      ReadTag tag;
      tag.keyLength = static_cast<unsigned>(GetLe(b_, offset + 12, 2));
      const unsigned tagOptions = static_cast<unsigned char>(b_.at(offset + 14));
      tag.unique = (tagOptions & 1) != 0;
      tag.descending = GetLe(b_, offset + 502, 2) != 0;
      tag.keyExpression = std::string(b_.c_str() + offset + 512);
      const std::size_t keyPool = GetLe(b_, offset + 510, 2);
      EXPECT_EQ(keyPool, tag.keyExpression.size() + 1);
      // The FOR expression is the text at the offset and of the length its
      // entry states: an empty text where the tag has none.
      const std::size_t forOffset = GetLe(b_, offset + 504, 2);
      EXPECT_EQ(forOffset, keyPool);
      tag.forExpression = std::string(b_.c_str() + offset + 512 + forOffset);
      EXPECT_EQ(GetLe(b_, offset + 506, 2), tag.forExpression.size() + 1);
      EXPECT_EQ((tagOptions & 8) != 0, !tag.forExpression.empty());
      tag.entries = Walk(offset, pad == pads.end() ? ' ' : pad->second);
      tags[trimmed] = std::move(tag);
    }
    return tags;
  }

  // The entries of the tree whose header lies at `header`.
  std::vector<Entry> Walk(std::size_t header, char pad) {
    const unsigned keyLength = static_cast<unsigned>(GetLe(b_, header + 12, 2));
    std::uint32_t node = static_cast<std::uint32_t>(GetLe(b_, header, 4));
    // Down the first children to the leftmost leaf.
    for (int depth = 0; (GetLe(b_, node, 2) & 2) == 0; ++depth) {
      if (depth > 40) {
        ADD_FAILURE() << "too deep";
        return {};
      }
      node = GetBe32(b_, node + 12 + keyLength + 4);
    }
    std::vector<Entry> out;
    std::uint32_t left = kNone;
    for (int leaves = 0; node != kNone; ++leaves) {
      if (leaves > 100000) {
        ADD_FAILURE() << "leaf chain too long";
        break;
      }
      EXPECT_EQ(GetLe(b_, node + 4, 4), left) << "left link of leaf " << node;
      ReadLeaf(node, keyLength, pad, out);
      left = node;
      node = static_cast<std::uint32_t>(GetLe(b_, node + 8, 4));
    }
    return out;
  }

 private:
  void ReadLeaf(std::size_t node, unsigned keyLength, char pad, std::vector<Entry>& out) {
    const unsigned count = static_cast<unsigned>(GetLe(b_, node + 2, 2));
    const std::uint32_t recnoMask = static_cast<std::uint32_t>(GetLe(b_, node + 14, 4));
    const unsigned duplicateMask = static_cast<unsigned char>(b_[node + 18]);
    const unsigned trailingMask = static_cast<unsigned char>(b_[node + 19]);
    const unsigned recnoBits = static_cast<unsigned char>(b_[node + 20]);
    const unsigned duplicateBits = static_cast<unsigned char>(b_[node + 21]);
    const unsigned bytes = static_cast<unsigned char>(b_[node + 23]);
    std::size_t end = node + 512;
    std::string previous;
    std::size_t used = 0;
    for (unsigned i = 0; i < count; ++i) {
      const std::uint64_t v = GetLe(b_, node + 24 + i * bytes, static_cast<int>(bytes));
      const std::uint32_t recno = static_cast<std::uint32_t>(v & recnoMask);
      const unsigned duplicate = static_cast<unsigned>((v >> recnoBits) & duplicateMask);
      const unsigned trailing = static_cast<unsigned>((v >> (recnoBits + duplicateBits)) & trailingMask);
      const std::size_t stored = keyLength - duplicate - trailing;
      end -= stored;
      std::string key = previous.substr(0, duplicate) + b_.substr(end, stored) + std::string(trailing, pad);
      out.emplace_back(key, recno);
      previous = key;
      used += bytes + stored;
    }
    EXPECT_EQ(GetLe(b_, node + 12, 2), 488 - used) << "free bytes of leaf " << node;
  }

  std::string b_;
};

// A table in memory for building tags.
class MemoryTable : public platform::dbf::RecordAccessor {
 public:
  std::vector<std::vector<platform::runtime::Value>> rows;
  std::size_t current = 0;
  platform::runtime::Value FieldValue(std::size_t position) const override { return rows.at(current).at(position); }

  std::function<const platform::dbf::RecordAccessor&(std::uint32_t)> Reader() {
    return [this](std::uint32_t recno) -> const platform::dbf::RecordAccessor& {
      current = recno - 1;
      return *this;
    };
  }
  std::uint32_t count() const { return static_cast<std::uint32_t>(rows.size()); }
};

// Every entry of a tag in its order, read forwards / backwards.
inline std::vector<Entry> Forward(platform::dbf::CdxTag& tag) {
  std::vector<Entry> out;
  for (bool on = tag.First(); on; on = tag.Next()) out.emplace_back(tag.currentKey(), tag.currentRecno());
  return out;
}

inline std::vector<Entry> Backward(platform::dbf::CdxTag& tag) {
  std::vector<Entry> out;
  for (bool on = tag.Last(); on; on = tag.Prev()) out.emplace_back(tag.currentKey(), tag.currentRecno());
  std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace cdxtest
