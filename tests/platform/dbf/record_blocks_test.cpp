// The records a private table keeps in memory: appended in pieces of any
// size, they read back whole and in order across the blocks they lie in,
// and a rewrite changes only its own record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/dbf/record_blocks.h"

namespace dbf = platform::dbf;

namespace {

// Record n: `length` bytes of the letter for n, its number at the start.
std::string Record(std::uint32_t n, std::size_t length) {
  std::string bytes(length, static_cast<char>('A' + n % 26));
  const std::string number = std::to_string(n);
  bytes.replace(0, number.size(), number);
  return bytes;
}

std::string Records(std::uint32_t first, std::uint32_t count, std::size_t length) {
  std::string bytes;
  for (std::uint32_t n = first; n < first + count; ++n) bytes += Record(n, length);
  return bytes;
}

struct BlockShape {
  std::size_t length;   // record length
  std::uint32_t piece;  // records appended at once
  std::uint32_t total;  // records in all
};

class RecordBlocksTest : public ::testing::TestWithParam<BlockShape> {};

TEST_P(RecordBlocksTest, ReadsBackAcrossBlocksAndRewritesOneRecord) {
  const BlockShape shape = GetParam();
  dbf::RecordBlocks blocks(shape.length);
  for (std::uint32_t first = 1; first <= shape.total; first += shape.piece)
    blocks.Append(Records(first, std::min(shape.piece, shape.total - first + 1), shape.length));
  ASSERT_EQ(blocks.Count(), shape.total);
  for (std::uint32_t n = 1; n <= shape.total; ++n) ASSERT_EQ(blocks.Get(n), Record(n, shape.length)) << n;

  // Rewrite the first, the last and one in the middle; the others stay.
  for (const std::uint32_t n : {1u, shape.total / 2 + 1, shape.total})
    blocks.Put(n, std::string(shape.length, 'z'));
  for (std::uint32_t n = 1; n <= shape.total; ++n) {
    const bool rewritten = n == 1 || n == shape.total / 2 + 1 || n == shape.total;
    ASSERT_EQ(blocks.Get(n), rewritten ? std::string(shape.length, 'z') : Record(n, shape.length)) << n;
  }

  // Emptied, the store starts again from the first record.
  blocks.Clear();
  EXPECT_EQ(blocks.Count(), 0u);
  blocks.Append(Record(1, shape.length));
  EXPECT_EQ(blocks.Get(1), Record(1, shape.length));
}

INSTANTIATE_TEST_SUITE_P(Shapes, RecordBlocksTest,
                         ::testing::Values(
                             // Small records: one block holds them all.
                             BlockShape{40, 1, 300}, BlockShape{40, 64, 300},
                             // Records of a third of a block, appended one by one and in
                             // pieces that span several blocks.
                             BlockShape{350000, 1, 10}, BlockShape{350000, 4, 10}, BlockShape{350000, 10, 10},
                             // Records larger than a block: one per block.
                             BlockShape{1500000, 2, 5}));

TEST(RecordBlocks, IgnoresBytesShortOfAWholeRecord) {
  dbf::RecordBlocks blocks(10);
  blocks.Append(std::string(25, 'x'));
  EXPECT_EQ(blocks.Count(), 2u);
  dbf::RecordBlocks none;
  none.Append("abc");
  EXPECT_EQ(none.Count(), 0u);
}

}  // namespace
