// The sort of a new index's entries puts them in the order of a plain sort
// by all key bytes and then record number (rising, or falling), whatever
// the keys share: a common beginning, equal first bytes past it, whole
// duplicates, or nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/dbf/key_sort.h"

namespace dbf = platform::dbf;

namespace {

// The order a plain sort over the whole keys gives.
std::vector<std::uint32_t> PlainOrder(const std::string& keys, std::size_t size, const std::vector<std::uint32_t>& recnos,
                                      bool falling) {
  std::vector<std::uint32_t> order(recnos.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int c = std::memcmp(keys.data() + a * size, keys.data() + b * size, size);
    if (c != 0) return c < 0;
    return falling ? recnos[a] > recnos[b] : recnos[a] < recnos[b];
  });
  return order;
}

struct Shape {
  const char* name;
  std::size_t keyLength;
  std::string prefix;     // every key begins with it
  int middleBytes;        // then this many bytes taken from few values (equal heads)
  int distinctTails;      // then the rest from this many values (duplicates when small)
};

TEST(KeySortTest, GivesTheOrderOfAPlainSortByKeyAndRecordNumber) {
  const Shape shapes[] = {
      {"short keys, no common beginning", 8, "", 0, 50},
      {"one-byte keys", 1, "", 0, 3},
      {"a common beginning, the rest within eight bytes", 10, "AB", 0, 40},
      {"equal eight bytes past the beginning, different tails", 30, "ZAHLUNG ", 8, 500},
      {"equal eight bytes past the beginning, duplicate keys", 30, "ZAHLUNG ", 8, 7},
      {"equal heads of few values, long tails", 50, "X", 9, 1000},
      {"every key the same", 20, "SAME", 0, 1},
  };
  std::mt19937 random(7);
  for (const Shape& shape : shapes) {
    for (bool falling : {false, true}) {
      const std::size_t n = 3000;
      std::string keys;
      std::vector<std::uint32_t> recnos;
      for (std::size_t i = 0; i < n; ++i) {
        std::string key = shape.prefix;
        for (int k = 0; k < shape.middleBytes && key.size() < shape.keyLength; ++k)
          key += static_cast<char>('a' + random() % 2);
        const std::uint32_t tail = random() % static_cast<std::uint32_t>(shape.distinctTails);
        std::mt19937 bytes(tail);
        while (key.size() < shape.keyLength) key += static_cast<char>(bytes() % 256);
        keys += key;
        // Record numbers in no order, each once.
        recnos.push_back(static_cast<std::uint32_t>((i * 7919) % n + 1));
      }
      EXPECT_EQ(dbf::SortedKeyOrder(keys, shape.keyLength, recnos, falling),
                PlainOrder(keys, shape.keyLength, recnos, falling))
          << shape.name << (falling ? ", falling record numbers" : "");
    }
  }
}

}  // namespace
