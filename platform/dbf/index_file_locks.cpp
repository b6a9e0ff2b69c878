#include "platform/dbf/index_file_locks.h"

#include <atomic>
#include <thread>

#include "platform/dbf/build_file.h"
#include "platform/dbf/dbf_error.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/net_error.h"

namespace platform::dbf {

namespace {

constexpr int kLockSpins = 64;
constexpr std::uint32_t kLockWaitMs = 30000;

std::atomic<std::uint32_t> lockWaitLimit{0};

// The waiting of the call under way on this thread.
struct WaitAccount {
  int depth = 0;
  std::uint32_t waitedMs = 0;
};

thread_local WaitAccount account;

}  // namespace

LockWaitCall::LockWaitCall() {
  if (account.depth++ == 0) account.waitedMs = 0;
}

LockWaitCall::~LockWaitCall() { --account.depth; }

namespace {

StationWaitWatcher& Watcher() {
  static StationWaitWatcher watcher;
  return watcher;
}

constexpr std::uint32_t kStationWaitTellEveryMs = 100;

void TellEnded(const std::string& subject, bool told) noexcept {
  if (!told || !Watcher()) return;
  try {
    (void)Watcher()({StationWait::Stage::kEnded, subject, 0});
  } catch (...) {
    // The wait is over; a watcher that fails to say so changes nothing.
  }
}

}  // namespace

void SetStationWaitWatcher(StationWaitWatcher watcher) { Watcher() = std::move(watcher); }

CountedWait::CountedWait(std::string subject)
    : before_(account.depth > 0 ? account.waitedMs : 0),
      start_(runtime::TickCount()),
      last_(start_),
      subject_(std::move(subject)) {}

CountedWait::~CountedWait() { TellEnded(subject_, told_); }

void CountedWait::Settle(bool holderAtWork) {
  // Time is counted by the clock, not by the pauses: a pause may last
  // longer than asked on a busy machine. The tick count wraps; the
  // difference does not.
  const std::uint32_t now = runtime::TickCount();
  if (!holderAtWork) counted_ += now - last_;
  last_ = now;
  if (account.depth > 0) account.waitedMs = before_ + counted_;
}

bool CountedWait::Within(bool holderAtWork) {
  Settle(holderAtWork);
  if (before_ + counted_ >= LockWaitLimit()) {
    if (!Watcher()) return false;
    told_ = true;
    if (Watcher()({StationWait::Stage::kAtLimit, subject_, counted_}) != StationWaitAnswer::kWaitOn) return false;
    // Once more, for the whole limit, told of from its start.
    before_ = 0;
    counted_ = 0;
    start_ = last_;
    toldAt_ = 0;
    if (account.depth > 0) account.waitedMs = 0;
    return true;
  }
  // The watcher is told once the wait lasted long enough by the clock,
  // then every tenth of a second.
  const std::uint32_t lasted = last_ - start_;
  if (!Watcher() || (!told_ && lasted < kStationWaitNoticeMs)) return true;
  if (told_ && lasted - toldAt_ < kStationWaitTellEveryMs) return true;
  told_ = true;
  toldAt_ = lasted;
  return Watcher()({StationWait::Stage::kLasting, subject_, counted_}) == StationWaitAnswer::kWaitOn;
}

void SetLockWaitLimit(std::uint32_t milliseconds) { lockWaitLimit.store(milliseconds); }

std::uint32_t LockWaitLimit() {
  const std::uint32_t limit = lockWaitLimit.load();
  return limit == 0 ? kLockWaitMs : limit;
}

namespace {
std::function<void()>& LockFreeHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void SetAfterLockFreeCheck(std::function<void()> hook) { LockFreeHook() = std::move(hook); }

void AfterLockFreeCheck() {
  if (LockFreeHook()) LockFreeHook()();
}

bool OpenElsewhere(os::File& file, std::uint64_t openLock) {
  os::Status status = file.TestLock(openLock, 1, os::LockKind::kExclusive);
  if (!status && !IsLockConflict(status)) FileFailure(status);
  return !status;
}

// Releasing cannot fail on an open file; closing it would release too.
HeldByteLock::~HeldByteLock() {
  if (held_) (void)file_.Unlock(offset_, 1);
}

void HeldByteLock::Wait(os::LockKind kind, const HolderWork& holder, const std::function<void()>& refuse) {
  WaitForLock(file_, offset_, kind, holder, refuse);
  held_ = true;
}

bool HeldByteLock::Try() {
  held_ = static_cast<bool>(file_.Lock(offset_, 1, os::LockKind::kExclusive));
  return held_;
}

bool TakeOpenLock(os::File& file, std::uint64_t openLock, bool shared, bool readOnly) {
  const os::LockKind kind = shared || readOnly ? os::LockKind::kShared : os::LockKind::kExclusive;
  os::Status status = file.Lock(openLock, 1, kind);
  if (status) return true;
  if (!IsLockConflict(status)) FileFailure(status);
  runtime::SetNetErr(true);
  return false;
}

namespace {

// Whether the holder of a lock waited for is seen at work (HolderWork):
// looked at every kHolderLookMs at most, the answer of the last look
// holding in between, so that a build file written in pieces shows its
// growth.
class HolderLook {
 public:
  static constexpr std::uint32_t kHolderLookMs = 250;

  explicit HolderLook(const HolderWork& holder) : holder_(holder) {}

  bool AtWork() {
    if (holder_.file == nullptr) return false;
    const std::uint32_t now = runtime::TickCount();
    if (looked_ && now - lookedAt_ < kHolderLookMs) return atWork_;
    const os::Status free = holder_.file->TestLock(holder_.workLock, 1, os::LockKind::kExclusive);
    if (!free && !IsLockConflict(free)) FileFailure(free);
    const std::uint64_t size = free ? 0 : BuildSizeFor(holder_.target);
    atWork_ = !free && looked_ && size != size_;
    looked_ = true;
    lookedAt_ = now;
    size_ = size;
    return atWork_;
  }

 private:
  const HolderWork& holder_;
  bool looked_ = false;
  bool atWork_ = false;
  std::uint32_t lookedAt_ = 0;
  std::uint64_t size_ = 0;
};

// The wait of WaitForLock and TakeLockWaiting: ok once the lock is taken, a
// failure that is no lock conflict, or the conflict once the wait reached
// its limit (the watcher waiting no further).
os::Status LockWaited(os::File& file, std::uint64_t offset, os::LockKind kind, const HolderWork& holder) {
  // A lock that is free, or let go within a few quick attempts, costs no
  // look at the clock.
  for (int attempt = 0; attempt < kLockSpins; ++attempt) {
    os::Status status = file.Lock(offset, 1, kind);
    if (status || !IsLockConflict(status)) return status;
    std::this_thread::yield();
  }
  CountedWait wait(file.path());
  HolderLook look(holder);
  for (;;) {
    os::Status status = file.Lock(offset, 1, kind);
    if (status) {
      wait.Settle();
      return status;
    }
    if (!IsLockConflict(status) || !wait.Within(look.AtWork())) return status;
    runtime::SleepMilliseconds(1);
  }
}

}  // namespace

void WaitForLock(os::File& file, std::uint64_t offset, os::LockKind kind, const HolderWork& holder,
                 const std::function<void()>& refuse) {
  const os::Status status = LockWaited(file, offset, kind, holder);
  if (status) return;
  if (!IsLockConflict(status)) FileFailure(status);
  if (refuse) refuse();
  ThrowRefused("Indexdatei bleibt gesperrt: " + file.path());
}

os::Status TakeLockWaiting(os::File& file, std::uint64_t offset, os::LockKind kind) {
  return LockWaited(file, offset, kind, {});
}

}  // namespace platform::dbf
