/*
 * Creates temporary files in two ways: TempFilename asks the platform for a "qv" file in
 * TempDirectory(), and TMPNAME tries time-stamped "~T" names beside a given file until it can
 * create one.
 */
#include "library/util/temp_names.h"

#include <cstdio>

#include "library/util/file_names.h"
#include "library/util/folders.h"
#include "platform/os/temp.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/strings.h"

namespace tessaral {
namespace {

namespace os = platform::os;
namespace rt = platform::runtime;

std::string TimeDigits() {
  const rt::LocalTime now = rt::Now();
  char digits[8];
  // Each field takes two digits, so 14:05:09 gives "140509"; eight bytes hold the six digits and
  // the terminator.
  std::snprintf(digits, sizeof digits, "%02d%02d%02d", now.hour, now.minute, now.second);
  return digits;
}

}  // namespace

std::string TempFilename() {
  auto name = os::CreateTempFile(TempDirectory(), "qv");
  return name ? rt::RTrim(*name) : std::string();
}

os::Result<os::File> TMPNAME(std::string& fileName) {
  std::string stem = QVPath(fileName) + "~T";
  os::Status last;
  int failures = 0;
  for (int tries = 0; tries < kTmpNameTries && failures < kTmpNameFailures; ++tries) {
    fileName = stem + TimeDigits() + ".tmp";
    if (!os::FileExists(fileName)) {
      auto created = os::File::Create(fileName, os::Creation::kNew);
      if (created) return created;
      last = created.status();
      if (last.code() != os::ErrorCode::kFileExists) {
        ++failures;
        // A missing folder switches the stem to a bare "~T", which is relative to the current
        // folder, for every later try.
        if (last.code() == os::ErrorCode::kPathNotFound) stem = "~T";
        continue;
      }
    }
    // The name of this second is taken: the next second brings a new one.
    last = os::Status(os::ErrorCode::kFileExists, os::ErrorText(os::ErrorCode::kFileExists) + ": " + fileName);
    rt::SleepMilliseconds(kTmpNamePauseMs);
  }
  return last;
}

}  // namespace tessaral
