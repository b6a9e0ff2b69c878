/*
 * Tests os::DebugOutput two ways. With no sink, the standard error is redirected into a temporary
 * file and its bytes are compared. With a RecordingDebugSink installed through ScopedDebugSink,
 * the sink collects the text.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/os/debug.h"
#include "platform/runtime/text.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/temp_dir.h"

namespace os = platform::os;

namespace {

// Sends the standard error into a file while it lives.
class CapturedStderr {
 public:
  // saved_ keeps a duplicate of the real standard error. The file is then put onto descriptor 2,
  // and its own descriptor is closed.
  explicit CapturedStderr(const std::string& file) : file_(file), saved_(dup(STDERR_FILENO)) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~CapturedStderr() { Restore(); }
  std::string Text() {
    // Restore runs first so the file is complete before it is read. Setting saved_ to -1 makes the
    // destructor's later call do nothing.
    Restore();
    return ostest::ReadNative(file_);
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  std::string file_;
  int saved_;
};

TEST(DebugOutput, WritesUtf8ToStandardErrorUnchanged) {
  qvtest::TempDir dir;
  CapturedStderr captured(dir.path() + "/stderr");
  os::DebugOutput("C      5 Größe\r\n"_a);
  os::DebugOutput("N     5\r\n");
  // The expectation spells out raw UTF-8 bytes, so both texts must reach standard error as UTF-8,
  // with their line ends passed through untouched.
  EXPECT_EQ(captured.Text(), "C      5 Gr\xC3\xB6\xC3\x9F" "e\r\nN     5\r\n");
}

TEST(DebugOutput, TheInstalledSinkReceivesTheText) {
  os::RecordingDebugSink sink;
  {
    os::ScopedDebugSink scoped(sink);
    os::DebugOutput("eins");
    os::DebugOutput("zwei");
  }
  // The scope ends before the check; both texts arrive in order, with no separator added.
  EXPECT_EQ(sink.text, "einszwei");
}


}  // namespace
