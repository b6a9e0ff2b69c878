/*
 * Test helpers for NTX indexes. Forward and Backward collect every (key, record number) pair by
 * walking an index with First/Next or Last/Prev, so a test can check that both directions give the
 * same order. Le16 and Le32 write little-endian integers, and HeaderPage and TreePage use them to
 * build 1024-byte pages by hand. Build adds the given entries to an NtxBuilder and returns the
 * finished index written at the path.
 */
#pragma once
// Helpers of the NTX tests.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbf/ntx_index.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace ntxtest {

using Entry = std::pair<std::string, std::uint32_t>;

using dbftest::ReadNative;
using dbftest::Win;
using dbftest::WriteNative;

// Every entry of the index in key order, read forwards.
inline std::vector<Entry> Forward(platform::dbf::NtxIndex& index) {
  std::vector<Entry> out;
  for (bool on = index.First(); on; on = index.Next()) out.emplace_back(index.currentKey(), index.currentRecno());
  return out;
}

// Every entry read backwards, returned in key order.
inline std::vector<Entry> Backward(platform::dbf::NtxIndex& index) {
  std::vector<Entry> out;
  for (bool on = index.Last(); on; on = index.Prev()) out.emplace_back(index.currentKey(), index.currentRecno());
  // The walk ran from the last key to the first, so reversing puts the result in Forward's order
  // and the two vectors can be compared directly.
  std::reverse(out.begin(), out.end());
  return out;
}

// Pages laid out by hand from the published description of the format.
inline std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
inline std::string Le32(unsigned v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

inline std::string HeaderPage(unsigned root, unsigned keySize, unsigned maxItems, unsigned half, const std::string& expr) {
  // The item size of keySize + 8 matches TreePage's items: a 4-byte child, a 4-byte record number,
  // then the key.
  std::string page = Le16(6) + Le16(1) + Le32(root) + Le32(0) + Le16(keySize + 8) + Le16(keySize) + Le16(0) +
                     Le16(maxItems) + Le16(half);
  page += expr + std::string(256 - expr.size(), '\0');
  page += '\0';  // not unique
  page.resize(1024, '\0');
  return page;
}

inline std::string TreePage(unsigned keySize, unsigned maxItems, const std::vector<unsigned>& children,
                     const std::vector<Entry>& entries) {
  // The first item starts after a 2-byte count and maxItems + 1 two-byte offsets. For example,
  // with keySize 10 and maxItems 4, base is 12 and the slots sit at 12, 30, 48 and so on.
  const unsigned base = 2 + 2 * (maxItems + 1);
  std::string page = Le16(static_cast<unsigned>(entries.size()));
  for (unsigned slot = 0; slot <= maxItems; ++slot) page += Le16(base + slot * (keySize + 8));
  // The loop writes one item more than there are entries. The extra item holds only the rightmost
  // child, with its record number and key zeroed. An empty children vector makes every child 0, a
  // leaf; otherwise it needs entries.size() + 1 values.
  for (std::size_t i = 0; i <= entries.size(); ++i) {
    page += Le32(children.empty() ? 0 : children[i]);
    if (i < entries.size()) {
      page += Le32(entries[i].second) + entries[i].first;
    } else {
      page += std::string(4 + keySize, '\0');
    }
  }
  page.resize(1024, '\0');
  return page;
}

inline platform::dbf::NtxIndex Build(const std::string& path, const platform::dbf::NtxDefinition& definition,
                                     const std::vector<Entry>& entries) {
  platform::dbf::NtxBuilder builder(definition);
  for (const auto& [key, recno] : entries) builder.Add(key, recno);
  return std::move(*builder.Finish(path));
}

}  // namespace ntxtest
