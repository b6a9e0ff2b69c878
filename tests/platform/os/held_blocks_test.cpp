// A file that holds its blocks (File::HoldBlocks): bytes read a few times
// come from memory without a system call from then on, stay in step with
// what the File itself writes and cuts, and the memory held keeps to the
// process's budget.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/block_cache.h"
#include "platform/os/file.h"
#include "platform/os/io_ring.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/temp_dir.h"

namespace os = platform::os;
using ostest::Win;

namespace {

constexpr std::size_t kBlock = os::internal::BlockCache::kBlockBytes;
constexpr std::size_t kFileBytes = 10 * kBlock + 100;

char ByteAt(std::size_t i) { return static_cast<char>(i * 13 % 251); }

std::uint64_t Reads() { return os::CountedFileCalls().reads; }

class HeldBlocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = Win(dir.path()) + "\\daten.dbf";
    auto created = os::File::Create(path);
    ASSERT_TRUE(created);
    std::string bytes(kFileBytes, '\0');
    for (std::size_t i = 0; i < kFileBytes; ++i) bytes[i] = ByteAt(i);
    ASSERT_TRUE(created->WriteAt(0, bytes));
    auto opened = os::File::Open(path, os::Access::kReadWrite);
    ASSERT_TRUE(opened);
    file = std::move(*opened);
    file.HoldBlocks(true);
  }
  void TearDown() override { os::internal::SetBlockBudget(0); }

  // Reads the bytes as often as it takes for their blocks to be held.
  std::string Warm(std::uint64_t offset, std::size_t length) {
    for (int i = 0; i < os::internal::BlockCache::kReadsBeforeHeld; ++i) Read(offset, length);
    return Read(offset, length);
  }
  std::string Read(std::uint64_t offset, std::size_t length) {
    std::string bytes(length, '\x55');
    auto read = file.ReadAt(offset, bytes);
    EXPECT_TRUE(read);
    bytes.resize(read ? *read : 0);
    return bytes;
  }
  static std::string Expected(std::uint64_t offset, std::size_t length) {
    std::string bytes;
    for (std::size_t i = offset; i < offset + length && i < kFileBytes; ++i) bytes += ByteAt(i);
    return bytes;
  }

  qvtest::TempDir dir;
  std::string path;
  os::File file;
};

TEST_F(HeldBlocksTest, BytesReadAgainComeFromMemory) {
  // A record across a block boundary: read from the file until its blocks
  // were read often enough, then from memory.
  const std::uint64_t at = 3 * kBlock - 200;
  std::uint64_t before = Reads();
  for (int i = 0; i <= os::internal::BlockCache::kReadsBeforeHeld; ++i) EXPECT_EQ(Read(at, 523), Expected(at, 523));
  EXPECT_EQ(Reads(), before + os::internal::BlockCache::kReadsBeforeHeld + 1);
  before = Reads();
  EXPECT_EQ(Read(at, 523), Expected(at, 523));
  EXPECT_EQ(Read(2 * kBlock, 2 * kBlock), Expected(2 * kBlock, 2 * kBlock));
  EXPECT_EQ(Read(at + 600, 10), Expected(at + 600, 10));
  EXPECT_EQ(Reads(), before);

  // The last block, cut short by the end of the file, is held as far as
  // it goes; a read past the end goes to the file.
  EXPECT_EQ(Warm(kFileBytes - 50, 50), Expected(kFileBytes - 50, 50));
  before = Reads();
  EXPECT_EQ(Read(kFileBytes - 60, 60), Expected(kFileBytes - 60, 60));
  EXPECT_EQ(Reads(), before);
  EXPECT_EQ(Read(kFileBytes - 50, 100), Expected(kFileBytes - 50, 100));
  EXPECT_GT(Reads(), before);
  // A long read (a scan's) is read as it is and holds nothing.
  before = Reads();
  EXPECT_EQ(Read(kBlock / 2, 9 * kBlock), Expected(kBlock / 2, 9 * kBlock));
  EXPECT_EQ(Read(6 * kBlock, 10), Expected(6 * kBlock, 10));
  EXPECT_EQ(Reads(), before + 2);
}

TEST_F(HeldBlocksTest, WritesAndCutsOfTheFileItselfAreSeen) {
  EXPECT_EQ(Warm(0, 3 * kBlock), Expected(0, 3 * kBlock));
  ASSERT_TRUE(file.WriteAt(kBlock - 3, "neuer Satz"));
  const std::uint64_t before = Reads();
  EXPECT_EQ(Read(kBlock - 5, 14), Expected(kBlock - 5, 2) + "neuer Satz" + Expected(kBlock + 7, 2));
  EXPECT_EQ(Reads(), before);

  // Cut inside the second block: what lies past the cut is gone, and the
  // bytes before it are still right.
  ASSERT_TRUE(file.Truncate(kBlock + 4));
  EXPECT_EQ(Read(kBlock - 5, 14), Expected(kBlock - 5, 2) + "neuer S");
  EXPECT_EQ(Read(2 * kBlock, 10), "");
  // Grown again by a write of its own.
  ASSERT_TRUE(file.WriteAt(2 * kBlock, std::string(kBlock, 'x')));
  EXPECT_EQ(Warm(2 * kBlock + 10, 4), "xxxx");
  EXPECT_EQ(Warm(kBlock + 4, 4), std::string(4, '\0'));

  // The last block, held short, grows with a write that goes on from its
  // end.
  ASSERT_TRUE(file.WriteAt(3 * kBlock, std::string(50, 'y')));
  EXPECT_EQ(Warm(3 * kBlock, 50), std::string(50, 'y'));
  ASSERT_TRUE(file.WriteAt(3 * kBlock + 50, std::string(50, 'z')));
  const std::uint64_t grown = Reads();
  EXPECT_EQ(Read(3 * kBlock - 2, 102), "xx" + std::string(50, 'y') + std::string(50, 'z'));
  EXPECT_EQ(Reads(), grown);

  // Off, every read goes to the file again.
  file.HoldBlocks(false);
  const std::uint64_t off = Reads();
  EXPECT_EQ(Read(0, 10), Expected(0, 10));
  EXPECT_EQ(Reads(), off + 1);
}

// Blocks are copies, not a view of the file: another program that cuts the
// file does not end this one.
TEST_F(HeldBlocksTest, AFileCutByAnotherProgramIsNoDanger) {
  EXPECT_EQ(Warm(kBlock, 100), Expected(kBlock, 100));
  {
    auto other = os::File::Open(path, os::Access::kReadWrite);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->Truncate(0));
  }
  EXPECT_EQ(Read(kBlock, 100), Expected(kBlock, 100));
  EXPECT_EQ(Read(4 * kBlock, 100), "");
}

TEST_F(HeldBlocksTest, MemoryKeepsToTheBudget) {
  os::internal::SetBlockBudget(2 * kBlock);
  for (std::uint64_t n = 0; n < 4; ++n) Warm(n * kBlock, 10);
  // The first two are held, the others are read again.
  const std::uint64_t before = Reads();
  Read(10, 10);
  Read(kBlock + 10, 10);
  EXPECT_EQ(Reads(), before);
  Read(2 * kBlock + 10, 10);
  Read(3 * kBlock + 10, 10);
  EXPECT_EQ(Reads(), before + 2);
  // Closed, the file gives its blocks back.
  file.Close();
  auto again = os::File::Open(path, os::Access::kRead);
  ASSERT_TRUE(again);
  again->HoldBlocks(true);
  std::string bytes(10, '\0');
  for (int i = 0; i <= os::internal::BlockCache::kReadsBeforeHeld; ++i) ASSERT_TRUE(again->ReadAt(3 * kBlock, bytes));
  const std::uint64_t held = Reads();
  ASSERT_TRUE(again->ReadAt(3 * kBlock, bytes));
  EXPECT_EQ(Reads(), held);
}

// Pieces read at once (a walk's batch): those in held blocks come from
// memory, also pieces of another file that holds blocks; the others are
// read in one batch as the whole blocks they lie in, which are held from
// then on, so the walk that comes back to them makes no system call.
TEST_F(HeldBlocksTest, APiecesBatchHoldsTheBlocksItReads) {
  for (bool ring : {true, false}) {
    SCOPED_TRACE(ring ? "ring" : "piece by piece");
    os::internal::SetIoRingAllowed(ring);
    file.HoldBlocks(false);
    file.HoldBlocks(true);
    const std::string otherPath = Win(dir.path()) + "\\index.ntx";
    auto created = os::File::Create(otherPath);
    ASSERT_TRUE(created);
    ASSERT_TRUE(created->WriteAt(0, std::string(2 * kBlock, 'i')));
    created->HoldBlocks(true);
    // Across a block boundary, two in one block, the last block (held as
    // far as the file goes), and one of the other file.
    const std::vector<std::uint64_t> offsets = {100, 5 * kBlock - 7, 9 * kBlock + 1, 2 * kBlock + 30, 9 * kBlock + 900,
                                                kFileBytes - 40};
    std::vector<std::string> buffers(offsets.size() + 1, std::string(40, '\x55'));
    std::vector<os::File::Piece> pieces;
    for (std::size_t i = 0; i < offsets.size(); ++i) pieces.push_back({offsets[i], buffers[i]});
    pieces.push_back({kBlock - 20, buffers.back(), 0, &*created});
    auto check = [&] {
      for (std::size_t i = 0; i < offsets.size(); ++i) {
        EXPECT_EQ(std::string(buffers[i].data(), pieces[i].got), Expected(offsets[i], 40)) << i;
      }
      EXPECT_EQ(std::string(buffers.back().data(), pieces.back().got), std::string(40, 'i'));
    };
    std::uint64_t before = Reads();
    ASSERT_TRUE(file.ReadPieces(pieces));
    check();
    if (ring) {
      EXPECT_EQ(Reads(), before + 1);
    }
    for (std::string& buffer : buffers) buffer.assign(40, '\x55');
    before = Reads();
    ASSERT_TRUE(file.ReadPieces(pieces));
    check();
    EXPECT_EQ(Reads(), before);
    // What the File writes itself is what the next batch reads.
    ASSERT_TRUE(file.WriteAt(5 * kBlock - 3, "neu"));
    ASSERT_TRUE(file.ReadPieces(pieces));
    EXPECT_EQ(std::string(buffers[1].data(), pieces[1].got), Expected(5 * kBlock - 7, 4) + "neu" + Expected(5 * kBlock, 33));
    EXPECT_EQ(Read(2 * kBlock + 30, 40), Expected(2 * kBlock + 30, 40));
    EXPECT_EQ(Reads(), before);
    ASSERT_TRUE(file.WriteAt(5 * kBlock - 3, Expected(5 * kBlock - 3, 3)));
    os::internal::SetIoRingAllowed(true);
  }
}

// Beyond the budget a batch reads its pieces as they are, right all the
// same, and holds what the budget leaves room for.
TEST_F(HeldBlocksTest, ABatchBeyondTheBudgetReadsItsPiecesAsTheyAre) {
  os::internal::SetBlockBudget(2 * kBlock);
  const std::vector<std::uint64_t> offsets = {10, kBlock + 10, 2 * kBlock + 10, 3 * kBlock + 10};
  std::vector<std::string> buffers(offsets.size(), std::string(20, '\x55'));
  std::vector<os::File::Piece> pieces;
  for (std::size_t i = 0; i < offsets.size(); ++i) pieces.push_back({offsets[i], buffers[i]});
  for (int pass = 0; pass < 2; ++pass) {
    const std::uint64_t before = Reads();
    ASSERT_TRUE(file.ReadPieces(pieces));
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      EXPECT_EQ(std::string(buffers[i].data(), pieces[i].got), Expected(offsets[i], 20)) << pass << " " << i;
    }
    EXPECT_EQ(Reads(), before + 1) << pass;
  }
  // The first two are held.
  const std::uint64_t before = Reads();
  EXPECT_EQ(Read(kBlock + 5, 30), Expected(kBlock + 5, 30));
  EXPECT_EQ(Reads(), before);
}

}  // namespace
