#include "platform/os/private_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "platform/os/file.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/text.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace os = platform::os;
namespace rt = platform::runtime;
using ostest::ReadNative;
using ostest::Win;
using ostest::WriteNative;

namespace {

// Mixed case, padding, quotes, comments, a duplicate key and section, a
// line without "=", LF-only line ends and a last line without one.
std::string Fixture() {
  return "; Einstellungen\r\n"
         "Vorspann=ohne Abschnitt\r\n"
         "[System]\r\n"
         "PathSys = c:\\daten\\sys \t\r\n"
         "  Quoted=\"  mit Blanks  \"\r\n"
         "Single='einfach'\r\n"
         "Half=\"offen\r\n"
         "Inner=a \"b\" c\r\n"
         "Empty=\r\n"
         ";Commented=1\r\n"
         "pathsys=zweiter\r\n"
         "Zeile ohne Gleichheitszeichen\r\n"
         "\r\n"
         "[ Leer ]\r\n"
         "\r\n"
         "[system]\r\n"
         "Hidden=1\r\n"
         "[Data]\n"
         "LetzteHNR=12\n"
         "Neg=-1\n"
         "Hex=0x1F\n"
         "Umlaut=Größe"_a;
}

class PrivateProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    native = dir.path() + "/app.ini";
    ini = Win(native);
  }

  void WriteFixture() { WriteNative(native, Fixture()); }

  std::string Read(os::ProfileText section, os::ProfileText key, os::ProfileText def = std::nullopt) {
    std::vector<char> buffer(4096);
    const std::size_t n = os::GetPrivateProfileString(section, key, def, buffer, ini);
    return std::string(buffer.data(), n);
  }

  // The fixture with one piece replaced.
  static std::string FixtureWith(const std::string& from, const std::string& to) {
    std::string text = Fixture();
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  }

  qvtest::TempDir dir;
  std::string native;
  std::string ini;
};

TEST_F(PrivateProfileTest, ReadsTheWindowsWay) {
  WriteFixture();
  struct Case {
    const char* section;
    const char* key;
    std::string expected;
  } cases[] = {
      {"system", "PATHSYS", "c:\\daten\\sys"},       // case, padding; first of two keys
      {" SYSTEM ", " quoted ", "  mit Blanks  "},    // names trimmed; one pair of quotes
      {"System", "Single", "einfach"},
      {"System", "Half", "\"offen"},                 // no pair: the quote stays
      {"System", "Inner", "a \"b\" c"},
      {"System", "Empty", ""},
      {"System", ";Commented", ""},                  // a comment is no entry
      {"System", "Zeile ohne Gleichheitszeichen", ""},
      {"System", "Hidden", ""},                      // the second [system] is never reached
      {"System", "Vorspann", ""},                    // lines before the first header
      {"Data", "LetzteHNR", "12"},                   // LF line ends
      {"data", "UMLAUT", "Größe"_a},                 // last line without line end
      {"Fehlt", "PathSys", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.section, c.key), c.expected) << c.section << "/" << c.key;

  // The default loses its trailing blanks, and only when the key is missing.
  EXPECT_EQ(Read("System", "Fehlt", " x  "), " x");
  EXPECT_EQ(Read("System", "Empty", "x"), "");
}

TEST_F(PrivateProfileTest, ListsNamesAsWindowsDoes) {
  WriteFixture();
  using namespace std::string_literals;
  EXPECT_EQ(Read(std::nullopt, std::nullopt), "System\0Leer\0Data\0"s);
  EXPECT_EQ(Read("SYSTEM", std::nullopt), "PathSys\0Quoted\0Single\0Half\0Inner\0Empty\0"s);
  EXPECT_EQ(Read("Leer", std::nullopt, "nichts"), "nichts");  // an empty list gives the default
  EXPECT_EQ(Read("Fehlt", std::nullopt), "");

  // The list ends in a second zero byte; a cut list in two.
  std::vector<char> buffer(64, 'x');
  ASSERT_EQ(os::GetPrivateProfileString("Data", std::nullopt, std::nullopt, buffer, ini), 25u);
  EXPECT_EQ(std::string(buffer.data(), 26), "LetzteHNR\0Neg\0Hex\0Umlaut\0\0"s);
  std::vector<char> small(12, 'x');
  ASSERT_EQ(os::GetPrivateProfileString("Data", std::nullopt, std::nullopt, small, ini), 10u);
  EXPECT_EQ(std::string(small.data(), 12), "LetzteHNR\0\0\0"s);

  // A value is cut to the buffer, less its zero byte.
  std::vector<char> four(4, 'x');
  ASSERT_EQ(os::GetPrivateProfileString("Data", "Umlaut", std::nullopt, four, ini), 3u);
  EXPECT_EQ(std::string(four.data(), 4), "Gr\xF6\0"s);
}

TEST_F(PrivateProfileTest, ReadsNumbersUnsigned) {
  WriteFixture();
  EXPECT_EQ(os::GetPrivateProfileInt("Data", "LetzteHNR", 0, ini), 12u);
  EXPECT_EQ(os::GetPrivateProfileInt("Data", "Neg", 0, ini), 4294967295u);
  EXPECT_EQ(os::GetPrivateProfileInt("Data", "Hex", 0, ini), 31u);
  EXPECT_EQ(os::GetPrivateProfileInt("Data", "Umlaut", 5, ini), 0u);  // no digits
  EXPECT_EQ(os::GetPrivateProfileInt("System", "Empty", 7, ini), 7u);
  EXPECT_EQ(os::GetPrivateProfileInt("Data", "Fehlt", 7, ini), 7u);
}

TEST_F(PrivateProfileTest, WritingChangesOnlyTheLineConcerned) {
  struct Case {
    const char* what;
    os::ProfileText section, key, value;
    std::string expected;
  } cases[] = {
      {"existing key keeps its spelling", "SYSTEM", "pathSYS", "D:\\NEU",
       FixtureWith("PathSys = c:\\daten\\sys \t\r\n", "PathSys=D:\\NEU\r\n")},
      {"new key after the section's last line", "system", "Neu", "1",
       FixtureWith("Gleichheitszeichen\r\n", "Gleichheitszeichen\r\nNeu=1\r\n")},
      {"new key into an empty section", "leer", "K", "v", FixtureWith("[ Leer ]\r\n", "[ Leer ]\r\nK=v\r\n")},
      {"new key after a last line without line end", "Data", "Neu", "2", Fixture() + "\r\nNeu=2\r\n"},
      {"new section at the end", "Anhang", "A", "x y", Fixture() + "\r\n[Anhang]\r\nA=x y\r\n"},
      {"key removed", "System", "single", std::nullopt, FixtureWith("Single='einfach'\r\n", "")},
      {"LF line removed", "Data", "Neg", std::nullopt, FixtureWith("Neg=-1\n", "")},
      {"section removed up to the next header", "LEER", std::nullopt, std::nullopt,
       FixtureWith("[ Leer ]\r\n\r\n", "")},
      {"missing key: nothing to remove", "System", "Fehlt", std::nullopt, Fixture()},
      {"missing section: nothing to remove", "Fehlt", std::nullopt, std::nullopt, Fixture()},
      {"absent section: nothing at all", std::nullopt, "A", "1", Fixture()},
  };
  for (const Case& c : cases) {
    WriteFixture();
    EXPECT_TRUE(os::WritePrivateProfileString(c.section, c.key, c.value, ini)) << c.what;
    EXPECT_EQ(ReadNative(native), c.expected) << c.what;
  }
}

TEST_F(PrivateProfileTest, CreatesTheFileOnTheFirstWriteOnly) {
  EXPECT_EQ(Read("System", "A", "leer"), "leer");
  ASSERT_TRUE(os::WritePrivateProfileString("System", "A", std::nullopt, ini));
  ASSERT_TRUE(os::WritePrivateProfileString("System", std::nullopt, std::nullopt, ini));
  EXPECT_FALSE(ostest::NativeExists(native));

  ASSERT_TRUE(os::WritePrivateProfileString("System", "A", "1", ini));
  ASSERT_TRUE(os::WritePrivateProfileString("System", "B", "2", ini));
  ASSERT_TRUE(os::WritePrivateProfileString("App", "C", "3", ini));
  EXPECT_EQ(ReadNative(native), "[System]\r\nA=1\r\nB=2\r\n[App]\r\nC=3\r\n");

  // The same file under another letter case.
  ASSERT_TRUE(os::WritePrivateProfileString("App", "C", "4", Win(dir.path() + "/APP.INI")));
  EXPECT_EQ(Read("app", "c"), "4");

  const auto missingFolder = os::WritePrivateProfileString("S", "K", "V", Win(dir.path() + "/fehlt/x.ini"));
  EXPECT_EQ(missingFolder.code(), os::ErrorCode::kPathNotFound);
}

TEST_F(PrivateProfileTest, RewritingTheSameValueLeavesTheFileAlone) {
  WriteFixture();
  struct stat before {};
  ASSERT_EQ(stat(native.c_str(), &before), 0);
  ASSERT_TRUE(os::WritePrivateProfileString("System", "Single", "'einfach'", ini));
  struct stat after {};
  ASSERT_EQ(stat(native.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(ReadNative(native), Fixture());
}

TEST_F(PrivateProfileTest, RefusesWhatTheFileCannotHold) {
  WriteFixture();
  struct Case {
    const char* what;
    os::ProfileText section, key, value;
  } cases[] = {
      {"value with a line break", "System", "A", "1\r\n[Boese]\r\nB=2"},
      {"value with a line feed", "System", "A", "1\nB=2"},
      {"value with a zero byte", "System", "A", std::string_view("1\0", 2)},
      {"key with =", "System", "A=B", "1"},
      {"key like a header", "System", "[A]", "1"},
      {"key like a comment", "System", ";A", "1"},
      {"empty key", "System", "  ", "1"},
      {"section with ]", "Sys]tem", "A", "1"},
      {"section with a line break", "Sys\ntem", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const os::Status status = os::WritePrivateProfileString(c.section, c.key, c.value, ini);
    EXPECT_EQ(status.code(), os::ErrorCode::kInvalidParameter) << c.what;
    EXPECT_EQ(ReadNative(native), Fixture()) << c.what;
  }
}

TEST_F(PrivateProfileTest, StorableValuesReadBackUnchanged) {
  const std::string values[] = {"", "a", "a b", "\"a", "a'", "\"a'", "x\"y\"", "/\xFF"};
  for (const std::string& value : values) {
    ASSERT_TRUE(os::IsStorableProfileValue(value)) << value;
    ASSERT_TRUE(os::WritePrivateProfileString("S", "K", value, ini));
    EXPECT_EQ(Read("S", "K"), value);
  }
  for (const char* value : {" a", "a ", "a\t", "\"a\"", "'a'", "a\rb", "a\nb"}) {
    EXPECT_FALSE(os::IsStorableProfileValue(value)) << value;
  }
}

// A clock whose first sleep lets go of a lock held elsewhere.
class ReleasingClock : public rt::ManualClock {
 public:
  explicit ReleasingClock(os::File& holder) : ManualClock(rt::LocalTime{}), holder_(holder) {}
  void Sleep(std::uint32_t ms) override {
    ManualClock::Sleep(ms);
    holder_.Close();
  }

 private:
  os::File& holder_;
};

// On a full disk a write that needs more room fails before any byte of
// the file changes, and names the file; one that needs less goes through.
TEST_F(PrivateProfileTest, FullDiskNeverCutsTheFile) {
  struct Case {
    const char* name;
    os::ProfileText section, key, value;
    bool fits;
    std::string expected;  // after a write that fits
  };
  const Case cases[] = {
      {"longer value in the middle", "System", "Single", "ein viel laengerer Wert", false, {}},
      {"new key in the first section", "System", "Neu", "1", false, {}},
      {"new section at the end", "Neu", "Key", "1", false, {}},
      {"shorter value", "System", "PathSys", "c:", true, FixtureWith("PathSys = c:\\daten\\sys \t", "PathSys=c:")},
      {"removed key", "Data", "Neg", std::nullopt, true, FixtureWith("Neg=-1\n", "")},
      {"removed section", "System", std::nullopt, std::nullopt, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFixture();
    os::Status status;
    {
      qvtest::FileSizeLimit full(Fixture().size());
      status = os::WritePrivateProfileString(c.section, c.key, c.value, ini);
    }
    if (!c.fits) {
      EXPECT_FALSE(status.ok());
      EXPECT_NE(status.message().find("app.ini"), std::string::npos) << status.message();
      EXPECT_EQ(ReadNative(native), Fixture());
      continue;
    }
    EXPECT_TRUE(status.ok()) << status.message();
    if (!c.expected.empty()) {
      EXPECT_EQ(ReadNative(native), c.expected);
    }
    EXPECT_EQ(Read("Data", "Umlaut"), "Größe"_a);
  }
}

TEST_F(PrivateProfileTest, WaitsForALockHeldElsewhereButNotForever) {
  WriteFixture();
  auto holder = os::File::Open(ini, os::Access::kReadWrite);
  ASSERT_TRUE(holder);
  ASSERT_TRUE(holder->Lock(os::kProfileLockOffset, 1, os::LockKind::kExclusive));

  rt::ManualClock clock(rt::LocalTime{});
  rt::ScopedClock scoped(clock);
  const os::Status refused = os::WritePrivateProfileString("System", "A", "1", ini);
  EXPECT_EQ(refused.code(), os::ErrorCode::kLockViolation);
  EXPECT_EQ(clock.TotalSlept(), os::kProfileLockWaitMs);
  EXPECT_EQ(ReadNative(native), Fixture());

  // A reader waits as long, then reads all the same.
  EXPECT_EQ(Read("Data", "LetzteHNR"), "12");
  EXPECT_EQ(clock.TotalSlept(), 2 * os::kProfileLockWaitMs);

  // Readers share the lock: no wait.
  ASSERT_TRUE(holder->Lock(os::kProfileLockOffset, 1, os::LockKind::kShared));
  EXPECT_EQ(Read("Data", "LetzteHNR"), "12");
  EXPECT_EQ(clock.TotalSlept(), 2 * os::kProfileLockWaitMs);
}

TEST_F(PrivateProfileTest, RetriesUntilTheLockIsFree) {
  WriteFixture();
  auto holder = os::File::Open(ini, os::Access::kRead);
  ASSERT_TRUE(holder);
  ASSERT_TRUE(holder->Lock(os::kProfileLockOffset, 1, os::LockKind::kShared));
  ReleasingClock clock(*holder);
  rt::ScopedClock scoped(clock);
  ASSERT_TRUE(os::WritePrivateProfileString("System", "A", "1", ini));
  EXPECT_EQ(clock.TotalSlept(), 1u);
  EXPECT_EQ(Read("System", "A"), "1");
}

TEST_F(PrivateProfileTest, TwoProcessesWritingAtOnceLoseNothing) {
  const std::string before = "; Kopf\r\n[Vorher]\r\nA = 1 \r\n\r\n[Gemeinsam]\r\nX=0\r\n";
  const std::string after = "\r\n[Nachher]\r\nB=\"2\"\r\n";
  WriteNative(native, before + after);
  constexpr int kKeys = 200;

  std::vector<pid_t> children;
  for (int process = 1; process <= 2; ++process) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int i = 0; i < kKeys; ++i) {
        const std::string key = "P" + std::to_string(process) + "_" + std::to_string(i);
        ok = os::WritePrivateProfileString("gemeinsam", key, std::to_string(i * process), ini).ok() && ok;
      }
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const std::string content = ReadNative(native);
  ASSERT_GE(content.size(), before.size() + after.size());
  EXPECT_EQ(content.substr(0, before.size()), before);
  EXPECT_EQ(content.substr(content.size() - after.size()), after);
  std::set<std::string> lines;
  std::string middle = content.substr(before.size(), content.size() - before.size() - after.size());
  for (std::size_t at = 0; at < middle.size();) {
    const std::size_t end = middle.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    lines.insert(middle.substr(at, end - at));
    at = end + 2;
  }
  EXPECT_EQ(lines.size(), 2u * kKeys);
  for (int process = 1; process <= 2; ++process) {
    for (int i = 0; i < kKeys; ++i) {
      const std::string key = "P" + std::to_string(process) + "_" + std::to_string(i);
      EXPECT_EQ(lines.count(key + "=" + std::to_string(i * process)), 1u) << key;
    }
  }
}

}  // namespace
