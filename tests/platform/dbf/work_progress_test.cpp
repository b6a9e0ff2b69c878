// The count of progress a station at work shows on its file, as another
// station's look reads it: every step moves it on, and it comes back to a
// value only after all the others (so a look a few steps later never finds
// it where it was), also across its wrap.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "platform/dbf/table_locks.h"
#include "platform/dbf/work_progress.h"
#include "platform/os/file.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;

namespace {

TEST(WorkProgressTest, EveryStepMovesTheCountOnAndNoValueComesBackBeforeAllOthers) {
  dbftest::Folder folder;
  const std::string path = folder.win("T.DBF");
  ASSERT_TRUE(os::File::Create(path));
  auto worker = os::File::Open(path, os::Access::kReadWrite);
  auto looker = os::File::Open(path, os::Access::kRead);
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

}  // namespace
