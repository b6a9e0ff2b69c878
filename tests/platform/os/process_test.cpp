#include "platform/os/process.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/file.h"
#include "platform/os/launcher.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/temp_dir.h"

namespace os = platform::os;
using ostest::Win;

namespace {

TEST(SplitCommandLine, WindowsRules) {
  using Args = std::vector<std::string>;
  const struct {
    std::string line;
    Args args;
  } cases[] = {
      {"", {}},
      {"  notepad.exe  ", {"notepad.exe"}},
      {"C:\\Programme\\x.exe a  b\tc", {"C:\\Programme\\x.exe", "a", "b", "c"}},
      {"\"C:\\Program Files\\x\\\" \"zwei Worte\"", {"C:\\Program Files\\x\\", "zwei Worte"}},
      {"p a\\\\b \"c\\\\\" d", {"p", "a\\\\b", "c\\", "d"}},     // backslashes before no quote stay
      {"p \\\"x\\\" \"a\\\"b\"", {"p", "\"x\"", "a\"b"}},         // odd run: a literal quote
      {"p \"\" \"a\"\"b\" x\"y z\"", {"p", "", "a\"b", "xy z"}},  // "" inside quotes is a quote
  };
  for (const auto& c : cases) EXPECT_EQ(os::SplitCommandLine(c.line), c.args) << c.line;
}

TEST(JoinCommandLine, SplitsBackIntoTheSameArguments) {
  using Args = std::vector<std::string>;
  const struct {
    Args args;
    std::string line;
  } cases[] = {
      {{"notepad.exe", "a", "b"}, "notepad.exe a b"},
      {{"C:\\Program Files\\x.exe", "zwei Worte"}, "\"C:\\Program Files\\x.exe\" \"zwei Worte\""},
      {{"p", ""}, "p \"\""},
      {{"p", "a\"b"}, "p \"a\\\"b\""},              // a quote inside: escaped
      {{"p", "a\\\"b"}, "p \"a\\\\\\\"b\""},      // backslashes before a quote: doubled
      {{"p", "C:\\Ordner mit Blank\\"}, "p \"C:\\Ordner mit Blank\\\\\""},  // before the closing quote
      {{"p", "a\\\\b"}, "p a\\\\b"},              // backslashes before no quote stay
      {{"\"x\".exe", "t\tab"}, "x.exe \"t\tab\""},      // the program name loses its quotes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(os::JoinCommandLine(c.args), c.line) << c.line;
    Args back = c.args;
    if (back[0] == "\"x\".exe") back[0] = "x.exe";
    EXPECT_EQ(os::SplitCommandLine(os::JoinCommandLine(c.args)), back) << c.line;
  }
}

TEST(CommandLine, NamesThisProgram) {
  const std::vector<std::string> args = os::SplitCommandLine(os::CommandLine());
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(std::filesystem::path(args[0]).filename(), "test_platform_os");
}

class ProcessTest : public ::testing::Test {
 protected:
  qvtest::TempDir dir;
};

TEST_F(ProcessTest, ChildHoldsNoDescriptorOfOurFiles) {
  ostest::WriteNative(dir.path() + "/tabelle.dbf", "x");
  const std::string root = Win(dir.path());
  auto table = os::File::Open(root + "\\TABELLE.DBF", os::Access::kReadWrite);
  ASSERT_TRUE(table);
  ASSERT_TRUE(table->Lock(1'000'000'000, 1, os::LockKind::kExclusive));
  auto index = os::File::Create(root + "\\tabelle.ntx");
  ASSERT_TRUE(index);

  // The child lists its own descriptors with what they point to.
  const std::string listing = dir.path() + "/fds.txt";
  ASSERT_TRUE(os::SystemLauncher().StartProcess(
      {"/bin/sh", "-c", "ls -l /proc/$$/fd > " + listing}, os::Wait::kUntilEnd));
  const std::string fds = ostest::ReadNative(listing);
  EXPECT_NE(fds.find("fds.txt"), std::string::npos) << fds;  // the listing saw its own output
  EXPECT_EQ(fds.find("tabelle"), std::string::npos) << fds;
}

TEST_F(ProcessTest, ProgramsStartWithoutAShell) {
  // Every character reaches the program as it stands: nothing expands.
  const std::string out = dir.path() + "/args.txt";
  const std::string argument = "$HOME `id` ; > * 'q' \"d\"";
  ASSERT_TRUE(os::SystemLauncher().StartProcess(
      {"sh", "-c", "printf '%s' \"$1\" > " + out, "sh", argument}, os::Wait::kUntilEnd));
  EXPECT_EQ(ostest::ReadNative(out), argument);

  // A program named by a Windows path is found without regard to case.
  ASSERT_TRUE(os::SystemLauncher().StartProcess(
      {"Z:\\BIN\\SH", "-c", "printf ok > " + out}, os::Wait::kUntilEnd));
  EXPECT_EQ(ostest::ReadNative(out), "ok");

  // Windows-1252 arguments arrive as UTF-8.
  ASSERT_TRUE(os::SystemLauncher().StartProcess(
      {"sh", "-c", "printf '%s' \"$1\" > " + out, "sh", "M\xFCller"}, os::Wait::kUntilEnd));
  EXPECT_EQ(ostest::ReadNative(out), "M\xC3\xBCller");

  EXPECT_EQ(os::SystemLauncher().StartProcess({"qv-kein-solches-programm"}, os::Wait::kNo).code(),
            os::ErrorCode::kFileNotFound);
  EXPECT_EQ(os::SystemLauncher().StartProcess({Win(dir.path()) + "\\fehlt.exe"}, os::Wait::kNo).code(),
            os::ErrorCode::kFileNotFound);
  EXPECT_EQ(os::SystemLauncher().StartProcess({}, os::Wait::kNo).code(), os::ErrorCode::kInvalidParameter);
}

TEST_F(ProcessTest, StartProcessGoesThroughTheInstalledLauncher) {
  os::RecordingLauncher recorder;
  os::ScopedLauncher scoped(recorder);
  recorder.startResult = os::Status(os::ErrorCode::kAccessDenied, "nein");
  EXPECT_EQ(os::StartProcess({"viewer", "a b"}, os::Wait::kUntilEnd).code(), os::ErrorCode::kAccessDenied);
  ASSERT_EQ(recorder.started.size(), 1u);
  EXPECT_EQ(recorder.started[0].argv, (std::vector<std::string>{"viewer", "a b"}));
  EXPECT_EQ(recorder.started[0].wait, os::Wait::kUntilEnd);
}

}  // namespace
