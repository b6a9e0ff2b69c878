/*
 * Tests NetOpen__, which opens a file by a Windows-spelled path and retries while the open fails
 * with a sharing or lock violation. A manual clock installed by the fixture records the waits
 * instead of sleeping. An injected opener fails a set number of times and then opens the real
 * file. An immediate success or a missing file costs one try and no wait, each conflict costs a
 * one-second wait, ten tries is the limit, and the net-error flag is set only when the tries run
 * out.
 */
#include "library/util/net_open.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/clock.h"
#include "platform/runtime/net_error.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/temp_dir.h"

namespace tl = tessaral;
namespace os = platform::os;
namespace rt = platform::runtime;
using ostest::Win;

namespace {

class NetOpenTest : public ::testing::Test {
 protected:
  qvtest::TempDir dir;
  rt::ManualClock clock{{}};
  // Declared after clock, so the manual clock exists before it is installed and is uninstalled
  // before it is destroyed.
  rt::ScopedClock scopedClock{clock};
};

// Fails with the given error a number of times, then opens the real file.
tl::FileOpener FailingOpener(os::ErrorCode code, int failures, int& calls) {
  // calls is captured by reference and counts every attempt, so the caller reads the total
  // afterwards; it has to outlive the opener.
  return [code, failures, &calls](std::string_view name, os::Access mode) -> os::Result<os::File> {
    // With failures = 3, attempts 0, 1 and 2 fail, and the fourth attempt opens the file.
    if (calls++ < failures) return os::Status(code, "belegt");
    return os::File::Open(name, mode);
  };
}

TEST_F(NetOpenTest, OpensAtOnce) {
  ostest::WriteNative(dir.path() + "/fall.dbf", "x");
  // Set beforehand, so the test shows that a successful open clears the flag.
  rt::SetNetErr(true);
  // The upper-case Windows name still opens the lower-case native file.
  auto file = tl::NetOpen__(Win(dir.path()) + "\\FALL.DBF", os::Access::kRead);
  ASSERT_TRUE(file) << file.status().message();
  EXPECT_FALSE(rt::NetErr());
  EXPECT_EQ(clock.TotalSlept(), 0u);
}

TEST_F(NetOpenTest, MissingFileFailsAfterOneTry) {
  auto file = tl::NetOpen__(Win(dir.path()) + "\\FEHLT.DBF", os::Access::kReadWrite);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.status().code(), os::ErrorCode::kFileNotFound);
  EXPECT_FALSE(rt::NetErr());
  EXPECT_EQ(clock.TotalSlept(), 0u);
}

TEST_F(NetOpenTest, ConflictsAreRetriedEverySecond) {
  ostest::WriteNative(dir.path() + "/fall.dbf", "x");
  for (os::ErrorCode code : {os::ErrorCode::kSharingViolation, os::ErrorCode::kLockViolation}) {
    int calls = 0;
    // The clock is shared by both loop passes, so each pass measures only its own waits.
    const std::uint64_t before = clock.TotalSlept();
    auto file = tl::NetOpen__(Win(dir.path()) + "\\fall.dbf", os::Access::kRead, FailingOpener(code, 3, calls));
    ASSERT_TRUE(file);
    EXPECT_EQ(calls, 4);
    // Three conflicts give three waits of 1000 ms each.
    EXPECT_EQ(clock.TotalSlept() - before, 3000u);
    EXPECT_FALSE(rt::NetErr());
  }
}

TEST_F(NetOpenTest, TenTriesAndNineWaitsAtMost) {
  int calls = 0;
  auto file = tl::NetOpen__(Win(dir.path()) + "\\fall.dbf", os::Access::kRead,
                            FailingOpener(os::ErrorCode::kSharingViolation, 1000, calls));
  ASSERT_FALSE(file);
  EXPECT_EQ(file.status().code(), os::ErrorCode::kSharingViolation);
  // Ten tries with a wait between each pair gives nine waits, 9000 ms; the last failure is
  // returned without a wait.
  EXPECT_EQ(calls, 10);
  EXPECT_EQ(clock.TotalSlept(), 9000u);
  EXPECT_TRUE(rt::NetErr());
}

}  // namespace
