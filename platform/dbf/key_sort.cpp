#include "platform/dbf/key_sort.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace platform::dbf {

std::vector<std::uint32_t> SortedKeyOrder(std::string_view keys, std::size_t keyLength,
                                          std::span<const std::uint32_t> recnos, bool recnoFalling) {
  const std::size_t n = recnos.size();
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  if (n < 2) return order;
  const std::size_t size = keyLength;
  // Already in order (records appended in key order): nothing to do.
  bool sorted = true;
  for (std::size_t i = 1; i < n && sorted; ++i) {
    const int c = std::memcmp(keys.data() + (i - 1) * size, keys.data() + i * size, size);
    sorted = c < 0 || (c == 0 && (recnoFalling ? recnos[i - 1] > recnos[i] : recnos[i - 1] < recnos[i]));
  }
  if (sorted) return order;
  // The bytes every key begins with decide nothing. Of the rest, the first
  // eight are compared as one number; only keys equal there are compared
  // further, byte by byte.
  std::size_t shared = size;
  const char* first = keys.data();
  for (std::size_t i = 1; i < n && shared > 0; ++i) {
    const char* key = keys.data() + i * size;
    std::size_t k = 0;
    while (k < shared && key[k] == first[k]) ++k;
    shared = k;
  }
  const std::size_t tail = size - shared > 8 ? shared + 8 : size;
  struct Item {
    std::uint64_t head;
    std::uint32_t recno;
    std::uint32_t entry;
  };
  std::vector<Item> items(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto* key = reinterpret_cast<const unsigned char*>(keys.data() + i * size);
    std::uint64_t head = 0;
    for (std::size_t k = shared; k < shared + 8; ++k) head = (head << 8) | (k < size ? key[k] : 0u);
    // Falling record numbers sort as their complements rise.
    items[i] = {head, recnoFalling ? ~recnos[i] : recnos[i], static_cast<std::uint32_t>(i)};
  }
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.head != b.head ? a.head < b.head : a.recno < b.recno;
  });
  // Keys equal in that number (duplicates above all) are then put in order
  // among themselves by the rest of their bytes. Sorting each such run on
  // its own touches the rest of a key a few times while it is at hand,
  // where one sort over all keys would fetch it from memory at every
  // comparison of two equal heads.
  if (tail < size) {
    auto run = items.begin();
    while (run != items.end()) {
      auto end = run + 1;
      while (end != items.end() && end->head == run->head) ++end;
      if (end - run > 1) {
        std::sort(run, end, [&](const Item& a, const Item& b) {
          const int c = std::memcmp(keys.data() + std::size_t{a.entry} * size + tail,
                                    keys.data() + std::size_t{b.entry} * size + tail, size - tail);
          return c != 0 ? c < 0 : a.recno < b.recno;
        });
      }
      run = end;
    }
  }
  for (std::size_t i = 0; i < n; ++i) order[i] = items[i].entry;
  return order;
}

}  // namespace platform::dbf
