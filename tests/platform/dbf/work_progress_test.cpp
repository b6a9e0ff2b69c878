// The count of progress a station at work shows on its file, as another
// station's look reads it: every step moves it on, and it comes back to a
// value only after all the others (so a look a few steps later never finds
// it where it was), also across its wrap. Shown from a thread of its own,
// the count moves only while the work moves the mark of its thread on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <thread>

#include "platform/dbf/table_locks.h"
#include "platform/dbf/work_mark.h"
#include "platform/dbf/work_progress.h"
#include "platform/os/file.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;

namespace {

// A file with two opens of it: the working station's and the one that
// looks at its work.
struct WorkedFile {
  dbftest::Folder folder;
  const std::string path = folder.win("T.DBF");
  const bool created = static_cast<bool>(os::File::Create(path));
  os::Result<os::File> worker = os::File::Open(path, os::Access::kReadWrite);
  os::Result<os::File> looker = os::File::Open(path, os::Access::kRead);
};

TEST(WorkProgressTest, EveryStepMovesTheCountOnAndNoValueComesBackBeforeAllOthers) {
  WorkedFile file;
  auto& worker = file.worker;
  auto& looker = file.looker;
  ASSERT_TRUE(file.created);
  ASSERT_TRUE(worker);
  ASSERT_TRUE(looker);
  dbf::WorkProgress progress(*worker);
  // Without the work lock nothing is at work, whatever the count.
  progress.Advance();
  EXPECT_EQ(dbf::LookAtWork(*looker, dbf::kNewBagBuildLock), dbf::WorkSeen{});
  ASSERT_TRUE(worker->Lock(dbf::kNewBagBuildLock, 1, os::LockKind::kExclusive));
  constexpr std::uint32_t kValues = 1u << dbf::kWorkProgressBits;
  std::set<std::uint32_t> seen;
  dbf::WorkSeen last = dbf::LookAtWork(*looker, dbf::kNewBagBuildLock);
  ASSERT_TRUE(last.held);
  seen.insert(last.count);
  // Once around and on past the wrap.
  for (std::uint32_t step = 1; step <= kValues + 8; ++step) {
    progress.Advance();
    const dbf::WorkSeen now = dbf::LookAtWork(*looker, dbf::kNewBagBuildLock);
    ASSERT_TRUE(now.held);
    ASSERT_NE(now.count, last.count) << "step " << step;
    if (step < kValues) ASSERT_TRUE(seen.insert(now.count).second) << "step " << step;
    last = now;
  }
}

// Work shown while its thread stands in one call (here: a sleep) keeps the
// count where it was, many of the thread's steps long; once the thread
// moves its mark on again, the count moves too.
TEST(WorkProgressTest, ShownWorkMovesTheCountOnlyWhileItsThreadMovesItsMarkOn) {
  using namespace std::chrono_literals;
  WorkedFile file;
  auto& worker = file.worker;
  auto& looker = file.looker;
  ASSERT_TRUE(file.created);
  ASSERT_TRUE(worker);
  ASSERT_TRUE(looker);
  ASSERT_TRUE(worker->Lock(dbf::kNewBagBuildLock, 1, os::LockKind::kExclusive));
  auto look = [&] { return dbf::LookAtWork(*looker, dbf::kNewBagBuildLock); };
  const dbf::ShownWork shown(*worker);
  // The work moves on; a look finds the count moved within a while, even
  // on a busy machine.
  auto movesWhileMarked = [&] {
    const dbf::WorkSeen before = look();
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < until) {
      dbf::MarkWorkMoved();
      std::this_thread::sleep_for(5ms);
      if (look() != before) return true;
    }
    return false;
  };
  EXPECT_TRUE(movesWhileMarked());
  // The work stands: the count stays where it is, but for the one step
  // that shows the last mark (late on a busy machine), for many steps.
  dbf::WorkSeen last = look();
  int moves = 0;
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(dbf::ShownWork::kWorkProgressStepMs));
    const dbf::WorkSeen now = look();
    EXPECT_TRUE(now.held);
    if (now != last) ++moves;
    last = now;
  }
  EXPECT_LE(moves, 1);
  EXPECT_TRUE(movesWhileMarked());
}

}  // namespace
