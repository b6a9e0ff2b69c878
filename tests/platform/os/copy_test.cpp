/*
 * Tests os::CopyFile against a real temporary folder. Each test starts from one file holding
 * "Buchungen" and calls CopyFile with backslash paths in mixed letter case. It then checks the
 * native files directly: their content, and the full sorted list of names, so that a leftover
 * temporary file would show. The cases are a copy refused because it targets the source itself,
 * kept mode bits and modification time, the overwrite choice, failures injected through the
 * kill-point counters at each step, and error codes for missing paths and folders.
 */
#include "platform/os/copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/os/kill_point.h"
#include "platform/os/path.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/temp_dir.h"

namespace os = platform::os;
using ostest::Win;

namespace {

class CopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // root is the temporary folder in the backslash form the os functions take; the native checks
    // use dir.path() instead.
    root = Win(dir.path());
    ostest::WriteNative(dir.path() + "/fall.dbf", "Buchungen");
  }

  std::vector<std::string> NamesOnDisk() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      names.push_back(entry.path().filename().string());
    // Sorted so the expectations do not depend on directory order; byte order puts uppercase names
    // first, so "Kopie.DBF" comes before "fall.dbf".
    std::sort(names.begin(), names.end());
    return names;
  }

  qvtest::TempDir dir;
  std::string root;
};

TEST_F(CopyTest, CopyOntoItselfIsRefusedAndTheSourceStaysIntact) {
  // The hard link gives the source a second name that still refers to the same file.
  std::filesystem::create_hard_link(dir.path() + "/fall.dbf", dir.path() + "/link.dbf");
  // Q: is mapped onto the same folder, so "Q:\\Fall.Dbf" also reaches the source, through a drive
  // letter.
  ASSERT_TRUE(os::MapDrive('Q', dir.path()));
  // All four targets name the source: two by case variants, one through Q: and one through the
  // hard link. Each must be refused under both overwrite modes.
  for (const std::string& target : {root + "\\FALL.DBF", root + "\\fall.dbf", std::string("Q:\\Fall.Dbf"),
                                    root + "\\LINK.dbf"}) {
    for (auto overwrite : {os::Overwrite::kYes, os::Overwrite::kNo}) {
      os::Status copied = os::CopyFile(root + "\\fall.dbf", target, overwrite);
      ASSERT_FALSE(copied) << target;
      EXPECT_EQ(copied.code(), os::ErrorCode::kSharingViolation) << target;
      EXPECT_NE(copied.message().find("auf sich selbst"), std::string::npos);
    }
  }
  os::UnmapDrive('Q');
  EXPECT_EQ(ostest::ReadNative(dir.path() + "/fall.dbf"), "Buchungen");
  // Besides the link made above, no file was created, so none of the refused copies left a
  // temporary file behind.
  EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"fall.dbf", "link.dbf"}));
}

TEST_F(CopyTest, CopiesKeepContentPermissionsAndTime) {
  const std::string source = dir.path() + "/fall.dbf";
  // A non-default mode and a fixed modification time make it visible whether the copy carried them
  // over.
  ASSERT_EQ(chmod(source.c_str(), 0640), 0);
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

  // The source name differs in case from the file on disk, while the target's case is kept as
  // given, so the copy lands as "Kopie.DBF".
  ASSERT_TRUE(os::CopyFile(root + "\\FALL.dbf", root + "\\Kopie.DBF"));
  struct stat copy {};
  ASSERT_EQ(stat((dir.path() + "/Kopie.DBF").c_str(), &copy), 0);
  EXPECT_EQ(ostest::ReadNative(dir.path() + "/Kopie.DBF"), "Buchungen");
  // Masking with 07777 compares the permission, setuid, setgid and sticky bits but not the file
  // type.
  EXPECT_EQ(copy.st_mode & 07777, 0640u);
  EXPECT_EQ(copy.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"Kopie.DBF", "fall.dbf"}));  // nothing left behind
}

TEST_F(CopyTest, AnExistingTargetIsReplacedUnderItsOwnName) {
  ostest::WriteNative(dir.path() + "/ziel.dbf", "alt und lang");
  // With kNo, an existing target named in another case is found and refused with kFileExists, and
  // it stays unchanged.
  EXPECT_EQ(os::CopyFile(root + "\\fall.dbf", root + "\\ZIEL.DBF", os::Overwrite::kNo).code(),
            os::ErrorCode::kFileExists);
  EXPECT_EQ(ostest::ReadNative(dir.path() + "/ziel.dbf"), "alt und lang");

  ASSERT_TRUE(os::CopyFile(root + "\\fall.dbf", root + "\\ZIEL.DBF"));
  // The old content was longer than "Buchungen", so an exact match shows the target was replaced
  // as a whole rather than overwritten in place. Its lowercase name stays.
  EXPECT_EQ(ostest::ReadNative(dir.path() + "/ziel.dbf"), "Buchungen");
  EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"fall.dbf", "ziel.dbf"}));
}

// A copy's steps are the file layer's steps (kill_point.h): a full disk or
// a failing read at each of them leaves the target as it was and no
// temporary file; a step that does not fail completes the copy.
TEST_F(CopyTest, AFullDiskOrAReadErrorAtEachStepLeavesTheTargetAsItWas) {
  // The first pass arms the failure at the nth file step, the second at the nth read.
  for (bool reads : {false, true}) {
    int failed = 0;
    for (std::uint64_t n = 1; n < 20; ++n) {
      SCOPED_TRACE((reads ? "read " : "step ") + std::to_string(n));
      // The target is reset to "alt" each round, so every round can check that a failed copy left
      // it as it was.
      ostest::WriteNative(dir.path() + "/ziel.dbf", "alt");
      if (reads) {
        os::FailAtRead(n);
      } else {
        os::FailAtFileStep(n);
      }
      const os::Status copied = os::CopyFile(root + "\\fall.dbf", root + "\\ziel.dbf");
      // Whether the copy got as far as the armed step is read from the counters before they are
      // cleared below.
      const bool reached = reads ? os::ReadsTaken() >= n : os::FileStepsTaken() >= n;
      // Passing 0 clears both injectors, so later rounds and tests run without an armed failure.
      os::FailAtRead(0);
      os::FailAtFileStep(0);
      EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"fall.dbf", "ziel.dbf"}));
      // A copy that took fewer than n steps never met the injected failure, so it must have
      // succeeded. Higher n would change nothing, so the loop ends here.
      if (!reached) {
        EXPECT_TRUE(copied) << copied.message();
        EXPECT_EQ(ostest::ReadNative(dir.path() + "/ziel.dbf"), "Buchungen");
        break;
      }
      ++failed;
      EXPECT_FALSE(copied);
      EXPECT_EQ(ostest::ReadNative(dir.path() + "/ziel.dbf"), "alt");
    }
    // Step injection must have broken the copy at four or more steps, for example at n = 1 to 4;
    // read injection must have broken it at least once.
    EXPECT_GT(failed, reads ? 0 : 3);
  }
}

TEST_F(CopyTest, Failures) {
  std::filesystem::create_directory(dir.path() + "/Ordner");
  const struct {
    std::string from, to;
    os::ErrorCode code;
  } cases[] = {
      {root + "\\fehlt.dbf", root + "\\x.dbf", os::ErrorCode::kFileNotFound},
      {root + "\\fall.dbf", root + "\\fehlt\\x.dbf", os::ErrorCode::kPathNotFound},
      {root + "\\ordner", root + "\\x.dbf", os::ErrorCode::kAccessDenied},
      {root + "\\fall.dbf", root + "\\ORDNER", os::ErrorCode::kAccessDenied},
  };
  // A missing source gives kFileNotFound, and a missing target folder gives kPathNotFound. A
  // folder on either side gives kAccessDenied; "ordner" and "ORDNER" find "Ordner" regardless of
  // case.
  for (const auto& c : cases) EXPECT_EQ(os::CopyFile(c.from, c.to).code(), c.code) << c.from << " -> " << c.to;
  // No failed copy created x.dbf or any other file.
  EXPECT_EQ(NamesOnDisk(), (std::vector<std::string>{"Ordner", "fall.dbf"}));
}

}  // namespace
