#include "platform/dbf/index_file_locks.h"

#include <thread>

#include "platform/dbf/dbf_error.h"
#include "platform/runtime/clock.h"

namespace platform::dbf {

namespace {

constexpr int kLockSpins = 64;
constexpr int kLockWaitMs = 30000;

}  // namespace

void FileFailure(const os::Status& status) { ThrowEngineError(status.message()); }

void WaitForLock(os::File& file, std::uint64_t offset, os::LockKind kind) {
  for (int attempt = 0;; ++attempt) {
    const os::Status status = file.Lock(offset, 1, kind);
    if (status) return;
    if (!IsLockConflict(status)) FileFailure(status);
    if (attempt < kLockSpins) {
      std::this_thread::yield();
    } else if (attempt < kLockSpins + kLockWaitMs) {
      runtime::SleepMilliseconds(1);
    } else {
      ThrowEngineError("Indexdatei bleibt gesperrt: " + file.path());
    }
  }
}

}  // namespace platform::dbf
