#pragma once
// The sort of a new index's entries: keys of one width, one after the other
// in one buffer, each with its record number.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dbf {

// Entries in key order: their keys one after the other, and the record
// number of each, so that a writer reads both straight through.
struct SortedEntries {
  std::string keys;
  std::vector<std::uint32_t> recnos;
  std::size_t keyLength = 0;

  std::size_t size() const { return recnos.size(); }
  std::string_view key(std::size_t at) const { return std::string_view(keys).substr(at * keyLength, keyLength); }
};

// Puts the entries in key order (by their bytes); equal keys by record
// number, rising, or falling with `recnoFalling`. Takes the buffers over and
// lets them go as soon as their bytes are no longer needed.
SortedEntries SortEntries(std::string keys, std::size_t keyLength, std::vector<std::uint32_t> recnos,
                          bool recnoFalling = false);

// A seam for the tests: `seam` is called as a sort begins, with every key
// of the build gathered in memory (so a test can hold a build there, or
// stop its station). Empty (the default): nothing is called.
void SetKeySortSeam(std::function<void()> seam);

// Keeps only the first entry of each key (a unique index).
void KeepFirstOfEachKey(SortedEntries& entries);

}  // namespace platform::dbf
