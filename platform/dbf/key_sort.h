#pragma once
// The sort of a new index's entries: keys of one width, one after the other
// in one buffer, each with its record number.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace platform::dbf {

// The positions of the entries (0 .. count-1) in key order (by their bytes);
// equal keys by record number, rising, or falling with `recnoFalling`.
std::vector<std::uint32_t> SortedKeyOrder(std::string_view keys, std::size_t keyLength,
                                          std::span<const std::uint32_t> recnos, bool recnoFalling = false);

// Entries taken in key order lie all over the buffers once they outgrow the
// processor's caches, and each would cost a wait for memory. A writer that
// walks the order asks for the entry kEntriesAhead places ahead of the one
// it takes, so that its bytes arrive while it works on the ones before.
inline constexpr std::size_t kEntriesAhead = 16;

inline void PrefetchEntry(std::string_view keys, std::size_t keyLength, std::span<const std::uint32_t> recnos,
                          std::uint32_t entry) {
  const char* key = keys.data() + std::size_t{entry} * keyLength;
  __builtin_prefetch(key);
  __builtin_prefetch(key + keyLength - 1);
  __builtin_prefetch(recnos.data() + entry);
}

}  // namespace platform::dbf
