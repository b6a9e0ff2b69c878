/*
 * Holds the counters and armed numbers behind the test seams of kill_point.h. The layer calls
 * FileStep, OpenStep and ReadStep before each change, open and read, and each compares a running
 * count or path with what a test armed. Arming a seam resets its own counter, so its n counts from
 * that call. The counters are relaxed atomics that cost one load when nothing is armed. The
 * strings of the open seams and the recorder sit behind their own mutexes, and each has an atomic
 * flag so that an unarmed call never takes the lock.
 */
#include "platform/os/kill_point.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <utility>

namespace platform::os {
namespace os = platform::os;

namespace {

// 0 disarms; killAt and failAt both compare against the one counter `taken`.
std::atomic<std::uint64_t> killAt{0};
std::atomic<std::uint64_t> failAt{0};
std::atomic<std::uint64_t> taken{0};
std::atomic<std::uint64_t> failSyncAt{0};
std::atomic<std::uint64_t> syncsTaken{0};
std::atomic<std::uint64_t> failReadAt{0};
std::atomic<std::uint64_t> readsTaken{0};
std::atomic<bool> recording{false};
// True while either open seam holds a path, so OpenStep can skip the mutex otherwise.
std::atomic<bool> openFailureArmed{false};
std::mutex openFailureMutex;
std::string openFailurePath;
int openFailureError = 0;
std::string writableFailureFolder;
int writableFailureError = 0;
std::mutex recorderMutex;
// Guarded by recorderMutex; `recording` mirrors whether it is set, so FileStep locks only while a
// recorder is installed.
std::function<void(const FileStep&)> recorder;

// The Linux path of an open descriptor.
std::string PathOf(int fd) {
  // A failed readlink (n of -1) yields the empty text; a target longer than the 4096-byte buffer
  // comes back cut to it.
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string out(4096, '\0');
  const ssize_t n = ::readlink(link.c_str(), out.data(), out.size());
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

}  // namespace

// Both arming calls reset the shared counter, so arming one restarts the count of the other: after
// FailAtFileStep(3) and then KillAtFileStep(5), the failure comes at the third step after the
// second call.
void KillAtFileStep(std::uint64_t n) {
  taken.store(0, std::memory_order_relaxed);
  killAt.store(n, std::memory_order_relaxed);
}

void FailAtFileStep(std::uint64_t n) {
  taken.store(0, std::memory_order_relaxed);
  failAt.store(n, std::memory_order_relaxed);
}

std::uint64_t FileStepsTaken() { return taken.load(std::memory_order_relaxed); }

void FailAtSync(std::uint64_t n) {
  syncsTaken.store(0, std::memory_order_relaxed);
  failSyncAt.store(n, std::memory_order_relaxed);
}

std::uint64_t SyncsTaken() { return syncsTaken.load(std::memory_order_relaxed); }

void FailAtRead(std::uint64_t n) {
  readsTaken.store(0, std::memory_order_relaxed);
  failReadAt.store(n, std::memory_order_relaxed);
}

std::uint64_t ReadsTaken() { return readsTaken.load(std::memory_order_relaxed); }

void FailOpenOf(std::string_view path, int error) {
  std::lock_guard lock(openFailureMutex);
  openFailurePath = std::string(path);
  openFailureError = error;
  // Armed stays true while the other seam still has a path, so disarming one leaves the other in
  // force.
  openFailureArmed.store(!path.empty() || !writableFailureFolder.empty(), std::memory_order_relaxed);
}

void FailWritableOpensIn(std::string_view folder, int error) {
  std::lock_guard lock(openFailureMutex);
  writableFailureFolder = std::string(folder);
  writableFailureError = error;
  openFailureArmed.store(!folder.empty() || !openFailurePath.empty(), std::memory_order_relaxed);
}

void RecordFileSteps(std::function<void(const FileStep&)> record) {
  std::lock_guard lock(recorderMutex);
  recording.store(static_cast<bool>(record), std::memory_order_relaxed);
  recorder = std::move(record);
}

namespace internal {

int FileStep(FileStepKind kind, int fd, std::string_view path, std::uint64_t offset, std::string_view bytes,
             std::string_view target) {
  // Steps are numbered from 1: with killAt at 2, the first call passes and the second never
  // returns.
  const std::uint64_t step = taken.fetch_add(1, std::memory_order_relaxed) + 1;
  const std::uint64_t kill = killAt.load(std::memory_order_relaxed);
  if (kill != 0 && step == kill) {
    ::kill(::getpid(), SIGKILL);
    // SIGKILL cannot be caught; should it not arrive at once, nothing of
    // this step may happen all the same.
    for (;;) ::pause();
  }
  const std::uint64_t fail = failAt.load(std::memory_order_relaxed);
  // A step failed here returns before the sync count and the recorder, so it is neither counted as
  // a sync nor recorded.
  if (fail != 0 && step == fail) return ENOSPC;
  if (kind == FileStepKind::kSync || kind == FileStepKind::kSyncFolder) {
    const std::uint64_t sync = syncsTaken.fetch_add(1, std::memory_order_relaxed) + 1;
    const std::uint64_t failSync = failSyncAt.load(std::memory_order_relaxed);
    if (failSync != 0 && sync == failSync) return EIO;
  }
  if (recording.load(std::memory_order_relaxed)) {
    std::lock_guard lock(recorderMutex);
    if (recorder) {
      os::FileStep seen;
      seen.kind = kind;
      // A step on an open file comes with an empty path and is named through /proc from its
      // descriptor.
      seen.path = path.empty() && fd >= 0 ? PathOf(fd) : std::string(path);
      seen.target = std::string(target);
      seen.offset = offset;
      // A view of the caller's bytes: the recorder may read them only during this call.
      seen.bytes = bytes;
      recorder(seen);
    }
  }
  return 0;
}

int OpenStep(std::string_view path, bool writing) {
  if (!openFailureArmed.load(std::memory_order_relaxed)) return 0;
  std::lock_guard lock(openFailureMutex);
  // An exact path match fails every open, reading or writing; the folder test compares only the
  // text before the last slash, so "/srv/a/x" matches the folder "/srv/a" but "/srv/a/b/x" does
  // not.
  if (!openFailurePath.empty() && path == openFailurePath) return openFailureError;
  const std::size_t slash = path.rfind('/');
  const bool inFolder = slash != std::string_view::npos && !writableFailureFolder.empty() &&
                        path.substr(0, slash) == writableFailureFolder;
  return writing && inFolder ? writableFailureError : 0;
}

int ReadStep() {
  // Counts each read, armed or not; a read fails only when its number equals the armed one.
  const std::uint64_t read = readsTaken.fetch_add(1, std::memory_order_relaxed) + 1;
  const std::uint64_t fail = failReadAt.load(std::memory_order_relaxed);
  return fail != 0 && read == fail ? EIO : 0;
}

bool ReadFailureArmed() { return failReadAt.load(std::memory_order_relaxed) != 0; }

}  // namespace internal

}  // namespace platform::os
