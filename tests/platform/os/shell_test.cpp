#include "platform/os/shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/os/launcher.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/env.h"
#include "tests/support/temp_dir.h"

namespace os = platform::os;
using ostest::Win;

namespace {

// The system launcher against a stand-in desktop: xdg-mime answers from a
// small table and logs its queries, the programs it names have their desktop
// entries in a data folder of the test, xdg-open only reports what it was
// given through a FIFO (and ends with $QV_FAKE_EXIT). No viewer can start.
class ShellOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = Win(dir.path());
    const std::string bin = dir.path() + "/bin";
    std::filesystem::create_directory(bin);
    WriteScript(bin + "/xdg-mime",
                "printf '%s\\n' \"$*\" >> \"$QV_FAKE_LOG\"\n"
                "case \"$2\" in\n"
                "  filetype) case \"$3\" in\n"
                "    *.htm) echo text/html ;;\n"
                "    *.xyz) echo application/x-xyz ;;\n"
                "    *) exit 1 ;;\n"
                "  esac ;;\n"
                "  default) case \"$3\" in\n"
                "    text/html) echo viewer.desktop ;;\n"
                "    x-scheme-handler/mailto) echo mail.desktop ;;\n"
                "    application/x-xyz) [ -n \"$QV_FAKE_VENDOR\" ] && echo kde4-viewer.desktop ;;\n"
                "  esac ;;\n"
                "esac\n");
    WriteScript(bin + "/xdg-open",
                "printf '%s\\n' \"$*\" > \"$QV_FAKE_FIFO\"\n"
                "exit \"${QV_FAKE_EXIT:-0}\"\n");
    // The programs the desktop names: entries in the user's data folder,
    // their commands along PATH; the system's data folder holds none.
    WriteScript(bin + "/viewer", "exit 0\n");
    const std::string applications = dir.path() + "/share/applications";
    std::filesystem::create_directories(applications);
    std::filesystem::create_directories(dir.path() + "/system");
    ostest::WriteNative(applications + "/viewer.desktop",
                        "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\n");
    ostest::WriteNative(applications + "/mail.desktop",
                        "[Desktop Entry]\nType=Application\nName=Mail\nExec=\"" + bin + "/viewer\" %u\n");
    dataHome.emplace("XDG_DATA_HOME", dir.path() + "/share");
    dataDirs.emplace("XDG_DATA_DIRS", dir.path() + "/system");
    const std::string fifoPath = dir.path() + "/opened";
    ASSERT_EQ(mkfifo(fifoPath.c_str(), 0600), 0);
    // Held open for reading and writing, so that it never reports an end.
    fifo = ::open(fifoPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    path.emplace("PATH", bin);
    log.emplace("QV_FAKE_LOG", dir.path() + "/log");
    fifoEnv.emplace("QV_FAKE_FIFO", fifoPath);
    ostest::WriteNative(dir.path() + "/bericht.htm", "<p>");
    ostest::WriteNative(dir.path() + "/bericht.xyz", "?");
  }
  void TearDown() override { ::close(fifo); }

  static void WriteScript(const std::string& file, const std::string& body) {
    ostest::WriteNative(file, "#!/bin/sh\n" + body);
    ASSERT_EQ(chmod(file.c_str(), 0755), 0);
  }

  // What xdg-open was given; waits for it at most ten seconds.
  std::string Opened() {
    pollfd ready{fifo, POLLIN, 0};
    if (poll(&ready, 1, 10000) != 1) return "(nothing)";
    char buffer[4096];
    ssize_t n = ::read(fifo, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "(nothing)";
  }

  std::string Queries() const { return ostest::ReadNative(dir.path() + "/log"); }

  int Open(std::string_view verb, std::string_view target) {
    return os::SystemLauncher().ShellOpen(verb, target, os::kShowNormal);
  }

  qvtest::TempDir dir;
  std::string root;
  int fifo = -1;
  std::optional<qvtest::ScopedEnv> path, log, fifoEnv, dataHome, dataDirs;
};

TEST_F(ShellOpenTest, OpensADocumentWithTheAssociatedProgram) {
  EXPECT_EQ(Open("open", root + "\\BERICHT.HTM"), os::kShellSuccess);
  EXPECT_EQ(Opened(), dir.path() + "/bericht.htm\n");
  EXPECT_EQ(Queries(), "query filetype " + dir.path() + "/bericht.htm\nquery default text/html\n");
  EXPECT_EQ(Open("", root + "\\bericht.htm"), os::kShellSuccess);  // the default verb
  EXPECT_EQ(Opened(), dir.path() + "/bericht.htm\n");
}

TEST_F(ShellOpenTest, OpensAnAddressByItsScheme) {
  EXPECT_EQ(Open("open", "mailto:kanzlei@example.org?subject=QV-Welkarn"), os::kShellSuccess);
  EXPECT_EQ(Opened(), "mailto:kanzlei@example.org?subject=QV-Welkarn\n");
  EXPECT_EQ(Open("open", "https://example.org/"), os::kShellNoAssociation);
}

TEST_F(ShellOpenTest, FailuresGiveTheShellsCodes) {
  const struct {
    std::string verb, target;
    int result;
  } cases[] = {
      {"open", root + "\\bericht.xyz", os::kShellNoAssociation},  // a type without a program
      {"open", root + "\\bericht", os::kShellFileNotFound},
      {"open", root + "\\fehlt\\bericht.htm", os::kShellPathNotFound},
      {"open", "", os::kShellFileNotFound},
      {"print", root + "\\bericht.htm", os::kShellNoAssociation},  // an unknown verb
  };
  for (const auto& c : cases) EXPECT_EQ(Open(c.verb, c.target), c.result) << c.verb << " " << c.target;
  // Only the existing file of an unknown type was asked about.
  EXPECT_EQ(Queries(), "query filetype " + dir.path() + "/bericht.xyz\nquery default application/x-xyz\n");
}

TEST_F(ShellOpenTest, AProgramThatIsNotInstalledOrDoesNotStartIsReported) {
  const std::string applications = dir.path() + "/share/applications/";
  // The desktop names a program whose entry is gone.
  std::filesystem::remove(applications + "viewer.desktop");
  EXPECT_EQ(Open("open", root + "\\bericht.htm"), os::kShellNoAssociation);
  // Its entry starts a command that is not installed, or none.
  ostest::WriteNative(applications + "viewer.desktop", "[Desktop Entry]\nExec=/nirgends/viewer %f\n");
  EXPECT_EQ(Open("open", root + "\\bericht.htm"), os::kShellNoAssociation);
  ostest::WriteNative(applications + "viewer.desktop", "[Desktop Entry]\nName=ohne Befehl\n");
  EXPECT_EQ(Open("open", root + "\\bericht.htm"), os::kShellNoAssociation);
  // An entry in its vendor's subfolder counts.
  std::filesystem::create_directories(applications + "kde4");
  ostest::WriteNative(applications + "kde4/viewer.desktop", "[Desktop Entry]\nExec=viewer %f\n");
  {
    qvtest::ScopedEnv vendor("QV_FAKE_VENDOR", "1");
    EXPECT_EQ(Open("open", root + "\\bericht.xyz"), os::kShellSuccess);
    EXPECT_EQ(Opened(), dir.path() + "/bericht.xyz\n");
  }
  // xdg-open cannot start the program and ends with its failure.
  ostest::WriteNative(applications + "viewer.desktop", "[Desktop Entry]\nExec=viewer %f\n");
  qvtest::ScopedEnv failing("QV_FAKE_EXIT", "4");
  EXPECT_EQ(Open("open", root + "\\bericht.htm"), os::kShellAssociationIncomplete);
  EXPECT_EQ(Opened(), dir.path() + "/bericht.htm\n");
}

TEST_F(ShellOpenTest, WithoutTheDesktopToolsNoProgramIsAssociated) {
  qvtest::ScopedEnv emptyPath("PATH", dir.path() + "/leer");
  EXPECT_EQ(Open("open", root + "\\bericht.htm"), os::kShellNoAssociation);
}

TEST(ShellOpen, GoesThroughTheInstalledLauncher) {
  os::RecordingLauncher recorder;
  os::ScopedLauncher scoped(recorder);
  recorder.shellResult = os::kShellNoAssociation;
  EXPECT_EQ(os::ShellOpen("open", "Z:\\tmp\\4711.HTM", os::kShowNormal), os::kShellNoAssociation);
  ASSERT_EQ(recorder.opened.size(), 1u);
  EXPECT_EQ(recorder.opened[0].verb, "open");
  EXPECT_EQ(recorder.opened[0].target, "Z:\\tmp\\4711.HTM");
  EXPECT_EQ(recorder.opened[0].showMode, os::kShowNormal);
}

}  // namespace
