/*
 * Opens a file and retries only while the platform's net-error flag marks the failure as a lock or
 * sharing conflict.
 */
#include "library/util/net_open.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/net_error.h"

namespace tessaral {

namespace os = platform::os;
namespace rt = platform::runtime;

os::Result<os::File> NetOpen__(std::string_view fileName, os::Access mode, const FileOpener& open) {
  for (int attempt = 1;; ++attempt) {
    rt::SetNetErr(false);
    auto file = open ? open(fileName, mode) : os::File::Open(fileName, mode);
    if (file) return file;
    if (os::IsLockConflict(file.status())) rt::SetNetErr(true);
    // A conflict on the last try returns its status with the flag still set.
    if (!rt::NetErr() || attempt >= kNetOpenTries) return file.status();
    rt::SleepMilliseconds(kNetOpenPauseMs);
  }
}

}  // namespace tessaral
