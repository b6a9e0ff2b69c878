// Many pieces of a file read at once: through the kernel's submission ring
// where it offers one, and piece by piece where it does not; both must give
// the bytes ReadAt gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "platform/os/file.h"
#include "platform/os/io_ring.h"
#include "platform/os/kill_point.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/temp_dir.h"

namespace os = platform::os;
using ostest::Win;

namespace {

constexpr std::size_t kPiecesFileBytes = 300000;

char PiecesByteAt(std::size_t i) { return static_cast<char>(i * 7 % 251); }

class ReadPiecesTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    os::internal::SetIoRingAllowed(GetParam());
    path = Win(dir.path()) + "\\daten.dbf";
    auto file = os::File::Create(path);
    ASSERT_TRUE(file);
    std::string bytes(kPiecesFileBytes, '\0');
    for (std::size_t i = 0; i < kPiecesFileBytes; ++i) bytes[i] = PiecesByteAt(i);
    ASSERT_TRUE(file->WriteAt(0, bytes));
  }
  void TearDown() override { os::internal::SetIoRingAllowed(true); }

  qvtest::TempDir dir;
  std::string path;
};

TEST_P(ReadPiecesTest, EachPieceGetsTheBytesAtItsOffset) {
  auto file = os::File::Open(path, os::Access::kRead);
  ASSERT_TRUE(file);
  // More pieces than one submission takes, far apart and out of order, and
  // at the edges: one cut short by the end of the file, one past it, one
  // of no bytes.
  std::mt19937 random(7);
  std::vector<std::size_t> lengths;
  std::vector<std::uint64_t> offsets;
  for (int i = 0; i < 150; ++i) {
    lengths.push_back(1 + random() % 700);
    offsets.push_back(random() % (kPiecesFileBytes - 700));
  }
  offsets.push_back(kPiecesFileBytes - 100), lengths.push_back(300);
  offsets.push_back(kPiecesFileBytes + 50), lengths.push_back(10);
  offsets.push_back(5), lengths.push_back(0);
  std::vector<std::string> buffers;
  for (std::size_t length : lengths) buffers.emplace_back(length, '\x55');
  std::vector<os::File::Piece> pieces;
  for (std::size_t i = 0; i < offsets.size(); ++i) pieces.push_back({offsets[i], buffers[i], 99});

  ASSERT_TRUE(file->ReadPieces(pieces));
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE(i);
    const std::uint64_t offset = offsets[i];
    const std::size_t expected =
        offset >= kPiecesFileBytes ? 0 : std::min<std::size_t>(lengths[i], kPiecesFileBytes - offset);
    ASSERT_EQ(pieces[i].got, expected);
    for (std::size_t b = 0; b < expected; ++b) ASSERT_EQ(buffers[i][b], PiecesByteAt(offset + b)) << "byte " << b;
  }
}

// A piece may come from another open file, in the same batch.
TEST_P(ReadPiecesTest, APieceOfAnotherFileComesFromThatFile) {
  const std::string otherPath = Win(dir.path()) + "\\index.ntx";
  {
    auto created = os::File::Create(otherPath);
    ASSERT_TRUE(created);
    ASSERT_TRUE(created->WriteAt(0, "Kopf des Index"));
  }
  auto file = os::File::Open(path, os::Access::kRead);
  auto other = os::File::Open(otherPath, os::Access::kRead);
  ASSERT_TRUE(file && other);
  char a[6], head[8], b[6], tail[10];
  std::vector<os::File::Piece> pieces = {
      {1000, a}, {0, head, 0, &*other}, {2000, b}, {10, tail, 0, &*other}};
  ASSERT_TRUE(file->ReadPieces(pieces));
  EXPECT_EQ(std::string(head, pieces[1].got), "Kopf des");
  EXPECT_EQ(std::string(tail, pieces[3].got), "ndex");
  ASSERT_EQ(pieces[0].got, sizeof a);
  ASSERT_EQ(pieces[2].got, sizeof b);
  for (std::size_t i = 0; i < sizeof a; ++i) {
    EXPECT_EQ(a[i], PiecesByteAt(1000 + i));
    EXPECT_EQ(b[i], PiecesByteAt(2000 + i));
  }
  // A closed file's piece fails the batch.
  os::File closed;
  pieces[1].from = &closed;
  EXPECT_EQ(file->ReadPieces(pieces).code(), os::ErrorCode::kInvalidHandle);
}

TEST_P(ReadPiecesTest, AFailureIsTheResult) {
  char buffer[16];
  std::vector<os::File::Piece> pieces = {{0, buffer}};
  os::File closed;
  EXPECT_EQ(closed.ReadPieces(pieces).code(), os::ErrorCode::kInvalidHandle);
  auto file = os::File::Open(path, os::Access::kRead);
  ASSERT_TRUE(file);
  pieces.push_back({~std::uint64_t{0} - 4, buffer});
  EXPECT_EQ(file->ReadPieces(pieces).code(), os::ErrorCode::kInvalidParameter);
  std::vector<os::File::Piece> none;
  EXPECT_TRUE(file->ReadPieces(none));
}

// The read seam fails the n-th read with an I/O error, through the ring's
// path too, and the reads after it are made again.
TEST_P(ReadPiecesTest, TheArmedReadFailsWithAnIoErrorAndTheNextOneIsMade) {
  auto file = os::File::Open(path, os::Access::kRead);
  ASSERT_TRUE(file);
  std::vector<std::string> buffers(3, std::string(100, '\0'));
  std::vector<os::File::Piece> pieces;
  for (std::size_t i = 0; i < buffers.size(); ++i) pieces.push_back({i * 50000, buffers[i]});
  for (std::uint64_t n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    os::FailAtRead(n);
    os::Status status;
    for (std::uint64_t k = 0; k < n && status; ++k) status = file->ReadPieces(pieces);
    EXPECT_EQ(status.code(), os::ErrorCode::kGeneralFailure) << status.message();
    EXPECT_TRUE(file->ReadPieces(pieces));
    EXPECT_EQ(buffers[2][0], PiecesByteAt(100000));
    os::FailAtRead(2);
    char byte = 0;
    EXPECT_TRUE(file->ReadAt(7, std::span<char>(&byte, 1)));
    EXPECT_FALSE(file->ReadAt(7, std::span<char>(&byte, 1)));
    os::FailAtRead(0);
  }
}

INSTANTIATE_TEST_SUITE_P(RingAndPieceByPiece, ReadPiecesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "Ring" : "PieceByPiece");
                         });

// Reads `rounds` batches of pieces far apart and checks their bytes; false
// at the first wrong byte or failed read.
bool ReadsRight(os::File& file, unsigned seed, int rounds) {
  std::mt19937 random(seed);
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::string> buffers;
    std::vector<os::File::Piece> pieces;
    for (int i = 0; i < 40; ++i) buffers.emplace_back(1 + random() % 900, '\x55');
    for (std::string& buffer : buffers) pieces.push_back({random() % (kPiecesFileBytes - 900), buffer});
    if (!file.ReadPieces(pieces)) return false;
    for (const os::File::Piece& piece : pieces) {
      if (piece.got != piece.into.size()) return false;
      for (std::size_t b = 0; b < piece.got; ++b)
        if (piece.into[b] != PiecesByteAt(piece.offset + b)) return false;
    }
  }
  return true;
}

// A process that read through its ring and then forks: each child reads
// through a ring of its own (or piece by piece), never the parent's, and
// the parent and its children, reading at once, each get their own bytes.
TEST_P(ReadPiecesTest, ForkedChildrenAndTheirParentEachReadTheirOwnPieces) {
  auto file = os::File::Open(path, os::Access::kRead);
  ASSERT_TRUE(file);
  ASSERT_TRUE(ReadsRight(*file, 1, 3));
  std::vector<pid_t> children;
  for (unsigned child = 0; child < 4; ++child) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(ReadsRight(*file, 100 + child, 300) ? 0 : 1);
    children.push_back(pid);
  }
  EXPECT_TRUE(ReadsRight(*file, 2, 300));
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid << ": " << status;
  }
  EXPECT_TRUE(ReadsRight(*file, 3, 3));
}

// Where this thread has a ring, it answers every piece itself.
TEST(IoRingTest, AWorkingRingAnswersEveryPiece) {
  qvtest::TempDir dir;
  const std::string native = dir.path() + "/ring.dat";
  const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string bytes = "0123456789abcdefghij";
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  char a[4], b[8];
  std::vector<os::internal::RingRead> reads = {{2, a, sizeof a}, {16, b, sizeof b}};
  if (os::internal::IoRingRead(fd, reads)) {
    EXPECT_EQ(reads[0].result, 4);
    EXPECT_EQ(std::string(a, 4), "2345");
    EXPECT_EQ(reads[1].result, 4);  // short: the file ends
    EXPECT_EQ(std::string(b, 4), "ghij");
  } else {
    // No ring here (an old kernel, a sandbox): nothing was answered as read.
    for (const auto& read : reads) EXPECT_LT(read.result, static_cast<long>(read.length));
  }
  ::close(fd);
}

}  // namespace
