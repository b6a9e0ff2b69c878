// The sort of a new index's entries puts them in the order of a plain sort
// by all key bytes and then record number (rising, or falling), whatever
// the keys share (a common beginning, equal first bytes past it, whole
// duplicates, or nothing) and however the record numbers came in.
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

// The entries as a plain sort over the whole keys and then the record
// numbers puts them.
dbf::SortedEntries PlainSort(const std::string& keys, std::size_t size, const std::vector<std::uint32_t>& recnos,
                             bool falling) {
  std::vector<std::uint32_t> order(recnos.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int c = std::memcmp(keys.data() + a * size, keys.data() + b * size, size);
    if (c != 0) return c < 0;
    return falling ? recnos[a] > recnos[b] : recnos[a] < recnos[b];
  });
  dbf::SortedEntries sorted;
  sorted.keyLength = size;
  for (std::uint32_t entry : order) {
    sorted.keys.append(keys, entry * size, size);
    sorted.recnos.push_back(recnos[entry]);
  }
  return sorted;
}

struct Shape {
  const char* name;
  std::size_t keyLength;
  std::string prefix;     // every key begins with it
  int middleBytes;        // then this many bytes taken from few values (equal heads)
  int distinctTails;      // then the rest from this many values (duplicates when small)
  bool digits = false;    // the rest in digits only, as in dates
};

// How the record numbers lie among the entries as they are added.
enum class Records { kRising, kFalling, kScattered, kRisingWithGaps };

std::uint32_t RecnoOf(Records records, std::size_t i, std::size_t n) {
  switch (records) {
    case Records::kRising: return static_cast<std::uint32_t>(i + 1);
    case Records::kFalling: return static_cast<std::uint32_t>(n - i);
    case Records::kScattered: return static_cast<std::uint32_t>((i * 7919) % n + 1);
    case Records::kRisingWithGaps: break;
  }
  return static_cast<std::uint32_t>(3 * i + 1 + i % 2);
}

TEST(KeySortTest, GivesTheOrderOfAPlainSortByKeyAndRecordNumber) {
  const Shape shapes[] = {
      {"short keys, no common beginning", 8, "", 0, 50},
      {"one-byte keys", 1, "", 0, 3},
      {"a common beginning, the rest within eight bytes", 10, "AB", 0, 40},
      {"dates: a common beginning, then digits", 8, "20", 0, 300, true},
      {"equal eight bytes past the beginning, different tails", 30, "ZAHLUNG ", 8, 500},
      {"equal eight bytes past the beginning, duplicate keys", 30, "ZAHLUNG ", 8, 7},
      {"equal heads of few values, long tails", 50, "X", 9, 1000},
      {"long keys of any bytes", 20, "", 0, 2500},
      {"long keys, numbers of few values, then the same text", 40, "Zahlung Nr. ", 0, 60, true},
      {"every key the same", 20, "SAME", 0, 1},
  };
  const Records recordOrders[] = {Records::kRising, Records::kFalling, Records::kScattered,
                                  Records::kRisingWithGaps};
  std::mt19937 random(7);
  for (const Shape& shape : shapes) {
    for (Records records : recordOrders) {
      for (bool falling : {false, true}) {
        const std::size_t n = 2000;
        std::string keys;
        std::vector<std::uint32_t> recnos;
        for (std::size_t i = 0; i < n; ++i) {
          std::string key = shape.prefix;
          for (int k = 0; k < shape.middleBytes && key.size() < shape.keyLength; ++k)
            key += static_cast<char>('a' + random() % 2);
          const std::uint32_t tail = random() % static_cast<std::uint32_t>(shape.distinctTails);
          std::mt19937 bytes(tail);
          if (shape.digits) {
            key += std::to_string(bytes() % 100000);
            key += " des Schuldners";
          }
          while (key.size() < shape.keyLength) key += static_cast<char>(bytes() % 256);
          key.resize(shape.keyLength);
          keys += key;
          recnos.push_back(RecnoOf(records, i, n));
        }
        const dbf::SortedEntries expected = PlainSort(keys, shape.keyLength, recnos, falling);
        const dbf::SortedEntries sorted = dbf::SortEntries(keys, shape.keyLength, recnos, falling);
        const std::string context = std::string(shape.name) + ", record numbers " +
                                    std::to_string(static_cast<int>(records)) + (falling ? ", falling ties" : "");
        EXPECT_EQ(sorted.keyLength, shape.keyLength) << context;
        EXPECT_TRUE(sorted.keys == expected.keys) << context;
        EXPECT_EQ(sorted.recnos, expected.recnos) << context;
        // Sorted once more, they stay as they are.
        EXPECT_EQ(dbf::SortEntries(sorted.keys, shape.keyLength, sorted.recnos, falling).recnos, expected.recnos)
            << context;
      }
    }
  }
}

// Runs of many thousand keys that share their first eight bytes (two runs
// here, of about 10,000 keys each, with duplicates among their tails) are
// sorted in stretches and merged: still the order of a plain sort.
TEST(KeySortTest, LongRunsOfOneHeadGiveTheOrderOfAPlainSort) {
  constexpr std::size_t kLength = 14;
  constexpr std::size_t kEntries = 20011;
  std::mt19937 random(17);
  for (bool falling : {false, true}) {
    std::string keys;
    std::vector<std::uint32_t> recnos;
    for (std::size_t i = 0; i < kEntries; ++i) {
      std::string key(8, random() % 2 == 0 ? 'A' : 'B');
      while (key.size() < kLength) key += static_cast<char>('a' + random() % 3);
      keys += key;
      recnos.push_back(static_cast<std::uint32_t>((i * 7919) % kEntries + 1));
    }
    const dbf::SortedEntries expected = PlainSort(keys, kLength, recnos, falling);
    const dbf::SortedEntries sorted = dbf::SortEntries(keys, kLength, recnos, falling);
    EXPECT_TRUE(sorted.keys == expected.keys) << falling;
    EXPECT_EQ(sorted.recnos, expected.recnos) << falling;
  }
}

// Equal keys: ties go by record number whichever way the entries came in,
// and a unique index keeps the lowest record of each key.
TEST(KeySortTest, TiesByRecordNumberAndTheFirstOfEachKey) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    std::vector<std::uint32_t> recnos;
    bool falling;
    std::vector<std::uint32_t> expected;
    std::vector<std::uint32_t> firstOfEach;
  };
  const Case cases[] = {
      {"equal short keys, rising", {"B", "A", "B", "A"}, {1, 2, 3, 4}, false, {2, 4, 1, 3}, {2, 1}},
      {"equal short keys, falling ties", {"B", "A", "B", "A"}, {1, 2, 3, 4}, true, {4, 2, 3, 1}, {4, 3}},
      {"added backwards", {"B", "A", "B", "A"}, {4, 3, 2, 1}, false, {1, 3, 2, 4}, {1, 2}},
      {"scattered records", {"B", "A", "B", "A", "A"}, {5, 1, 2, 9, 3}, false, {1, 3, 9, 2, 5}, {1, 2}},
      {"scattered records, falling ties", {"B", "A", "B", "A", "A"}, {5, 1, 2, 9, 3}, true, {9, 3, 1, 5, 2}, {9, 5}},
      {"equal heads, different tails", {"xHEADHEAD2", "xHEADHEAD1", "xHEADHEAD2", "yHEADHEAD1"}, {1, 2, 3, 4},
       false, {2, 1, 3, 4}, {2, 1, 4}},
      {"equal heads, different tails, falling ties", {"xHEADHEAD2", "xHEADHEAD1", "xHEADHEAD2", "yHEADHEAD1"},
       {1, 2, 3, 4}, true, {2, 3, 1, 4}, {2, 3, 4}},
      {"tails that differ only in their last byte", {"0123456789ab", "0123456789aa", "0123456789ab", "x123456789aa"},
       {7, 8, 9, 10}, false, {8, 7, 9, 10}, {8, 7, 10}},
  };
  for (const Case& c : cases) {
    const std::size_t size = c.keys.front().size();
    std::string keys;
    for (const std::string& key : c.keys) keys += key;
    dbf::SortedEntries sorted = dbf::SortEntries(keys, size, c.recnos, c.falling);
    EXPECT_EQ(sorted.recnos, c.expected) << c.name;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      const auto entry = std::find(c.recnos.begin(), c.recnos.end(), sorted.recnos[i]) - c.recnos.begin();
      EXPECT_EQ(sorted.key(i), c.keys[static_cast<std::size_t>(entry)]) << c.name << ", entry " << i;
    }
    dbf::KeepFirstOfEachKey(sorted);
    EXPECT_EQ(sorted.recnos, c.firstOfEach) << c.name;
    EXPECT_EQ(sorted.keys.size(), c.firstOfEach.size() * size) << c.name;
  }
}

}  // namespace
