/*
 * Tests os::ErrnoStatus, which turns an errno value into an ErrorCode and a German message. The
 * message is always followed by ": " and the path it was given. A second test arms a sync failure
 * with FailAtSync and checks that File::Flush reports it in the same form, naming the file's
 * backslash path.
 */
#include "platform/os/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/os/file.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/text.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/temp_dir.h"

namespace os = platform::os;

namespace {

// Every error a file call can meet has its German text, and the file it
// concerns follows it.
TEST(ErrnoStatusTest, EveryErrorOfAFileCallIsNamedInGerman) {
  struct Case {
    int error;
    os::ErrorCode code;
    std::string text;
  };
  // Several errno values share a code and a text, so the shared texts are built once here.
  const std::string device = "Ein an das System angeschlossenes Gerät funktioniert nicht"_a;
  const std::string full = "Auf dem Datenträger ist nicht genügend Speicherplatz vorhanden"_a;
  const std::string net = "Der Netzwerkpfad wurde nicht gefunden";
  const std::vector<Case> cases = {
      {EIO, os::ErrorCode::kGeneralFailure, device},
      {EFAULT, os::ErrorCode::kGeneralFailure, device},
      {ENXIO, os::ErrorCode::kGeneralFailure, device},
      {ENODEV, os::ErrorCode::kGeneralFailure, device},
      {ENOSPC, os::ErrorCode::kDiskFull, full},
      {EDQUOT, os::ErrorCode::kDiskFull, full},
      {EFBIG, os::ErrorCode::kDiskFull, full},
      {ESTALE, os::ErrorCode::kBadNetPath, net},
      {ETIMEDOUT, os::ErrorCode::kBadNetPath, net},
      {ENOMEM, os::ErrorCode::kNotEnoughMemory, "Nicht genügend Speicher verfügbar, um diesen Befehl zu verarbeiten"_a},
      {EOVERFLOW, os::ErrorCode::kInvalidParameter, "Falscher Parameter"},
      {ELOOP, os::ErrorCode::kPathNotFound, "Das System kann den angegebenen Pfad nicht finden"},
      {EROFS, os::ErrorCode::kAccessDenied, "Zugriff verweigert"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // The path is passed in backslash form and must appear verbatim after ": ".
    const os::Status status = os::ErrnoStatus(c.error, "C:\\DATEN\\T.DBF");
    EXPECT_EQ(status.code(), c.code);
    EXPECT_EQ(status.message(), c.text + ": C:\\DATEN\\T.DBF");
  }
}

// A sync that the device fails is reported, naming the file.
TEST(ErrnoStatusTest, AFailedSyncNamesItsFile) {
  qvtest::TempDir dir;
  const std::string path = ostest::Win(dir.path()) + "\\T.DBF";
  auto file = os::File::Create(path);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->WriteAt(0, "abc"));
  // FailAtSync(1) makes the next sync fail; FailAtSync(0) clears it again before the checks.
  os::FailAtSync(1);
  const os::Status failed = file->Flush();
  os::FailAtSync(0);
  EXPECT_EQ(failed.code(), os::ErrorCode::kGeneralFailure);
  EXPECT_EQ(failed.message(), "Ein an das System angeschlossenes Gerät funktioniert nicht: "_a + path);
  // Once the injector is cleared, a second flush succeeds, so the earlier failure is not kept by
  // the File.
  EXPECT_TRUE(file->Flush());
}

}  // namespace
