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

}  // namespace platform::dbf
