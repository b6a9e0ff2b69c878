#include "platform/dbf/index_file_locks.h"

#include <atomic>
#include <thread>
#include <utility>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/work_progress.h"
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

// The latest wait on this thread was given up by the watcher at its limit,
// or its step left out by the watcher.
thread_local bool givenUpAtLimit = false;

}  // namespace

LockWaitCall::LockWaitCall() {
  if (account.depth++ == 0) {
    account.waitedMs = 0;
    givenUpAtLimit = false;
  }
}

bool TakeWaitGivenUpAtLimit() { return std::exchange(givenUpAtLimit, false); }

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
      subject_(std::move(subject)) {
  givenUpAtLimit = false;
}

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

void CountedWait::HolderLooked(bool holdsWork, bool atWorkSince) {
  Settle();
  if (atWorkSince && counted_ > countedAtWork_) counted_ = countedAtWork_;
  if (holdsWork && !workHeld_) countedAtWork_ = counted_;
  workHeld_ = holdsWork;
  if (account.depth > 0) account.waitedMs = before_ + counted_;
}

bool CountedWait::Within(bool holderAtWork) {
  Settle(holderAtWork);
  if (before_ + counted_ >= LockWaitLimit()) {
    if (!Watcher()) return false;
    told_ = true;
    if (Watcher()({StationWait::Stage::kAtLimit, subject_, counted_}) != StationWaitAnswer::kWaitOn) {
      givenUpAtLimit = true;
      return false;
    }
    // Once more, for the whole limit, told of from its start.
    before_ = 0;
    counted_ = 0;
    countedAtWork_ = 0;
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
  const StationWaitAnswer answer = Watcher()({StationWait::Stage::kLasting, subject_, counted_});
  if (answer == StationWaitAnswer::kLeaveStepOut) givenUpAtLimit = true;
  return answer == StationWaitAnswer::kWaitOn;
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

// The looks of one wait at the holder of its lock (HolderWork), every
// kHolderLookMs at most: the holder was at work since the look before
// where it held its work lock then and its count moved on since, or it let
// the work go. The time since the look before is counted meanwhile, and
// the time since its work was first seen given back when the look finds
// the holder at work (CountedWait), so a holder that stands still is
// counted from the first moment on, and one at work is not, however its
// work began and however many of its steps took a while.
class HolderLook {
 public:
  static constexpr std::uint32_t kHolderLookMs = 250;

  HolderLook(const HolderWork& holder, CountedWait& wait) : holder_(holder), wait_(wait) {
    if (holder_.file != nullptr) Look();
  }

  // Looks at the holder when the last look is long enough ago.
  void LookWhenDue() {
    if (holder_.file != nullptr && runtime::TickCount() - lookedAt_ >= kHolderLookMs) Look();
  }

  // Looks at the holder once more as the wait ends, the lock taken: a look
  // that fails then leaves the time since the last one counted.
  void LookAtEnd() noexcept {
    if (holder_.file == nullptr) return;
    try {
      Look();
    } catch (...) {
      // The lock is held and must be given to the caller all the same.
    }
  }

 private:
  void Look() {
    const WorkSeen seen = LookAtWork(*holder_.file, holder_.workLock);
    wait_.HolderLooked(seen.held, seen_.held && seen != seen_);
    seen_ = seen;
    lookedAt_ = runtime::TickCount();
  }

  const HolderWork& holder_;
  CountedWait& wait_;
  WorkSeen seen_;
  std::uint32_t lookedAt_ = 0;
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
  HolderLook look(holder, wait);
  for (;;) {
    os::Status status = file.Lock(offset, 1, kind);
    if (status) {
      look.LookAtEnd();
      wait.Settle();
      return status;
    }
    if (!IsLockConflict(status)) return status;
    look.LookWhenDue();
    if (!wait.Within()) return status;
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
