#include "platform/dbf/index_file_locks.h"

#include <atomic>
#include <thread>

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

// Tells the watcher that a wait goes on (once it lasted long enough, then
// every tenth of a second, also while it waits once more after the limit);
// false when the watcher stops it.
bool TellLasting(const std::string& subject, std::uint32_t waited, bool& told, std::uint32_t& toldAt) {
  if (!Watcher() || (!told && waited < kStationWaitNoticeMs)) return true;
  if (told && waited - toldAt < kStationWaitTellEveryMs) return true;
  told = true;
  toldAt = waited;
  return Watcher()({StationWait::Stage::kLasting, subject, waited});
}

// Asks the watcher at the limit; true: wait once more.
bool TellAtLimit(const std::string& subject, std::uint32_t waited, bool& told, std::uint32_t& toldAt) {
  if (!Watcher()) return false;
  told = true;
  toldAt = 0;
  return Watcher()({StationWait::Stage::kAtLimit, subject, waited});
}

void TellEnded(const std::string& subject, bool told) noexcept {
  if (!told || !Watcher()) return;
  try {
    Watcher()({StationWait::Stage::kEnded, subject, 0});
  } catch (...) {
    // The wait is over; a watcher that fails to say so changes nothing.
  }
}

}  // namespace

void SetStationWaitWatcher(StationWaitWatcher watcher) { Watcher() = std::move(watcher); }

CountedWait::CountedWait(std::string subject)
    : before_(account.depth > 0 ? account.waitedMs : 0), start_(runtime::TickCount()), subject_(std::move(subject)) {}

CountedWait::~CountedWait() { TellEnded(subject_, told_); }

bool CountedWait::Within() {
  // The tick count wraps; the difference does not.
  const std::uint32_t here = runtime::TickCount() - start_;
  const std::uint32_t waited = before_ + here;
  if (account.depth > 0) account.waitedMs = waited;
  if (waited >= LockWaitLimit()) {
    if (!TellAtLimit(subject_, here, told_, toldAt_)) return false;
    // Once more, for the whole limit.
    before_ = 0;
    start_ = runtime::TickCount();
    if (account.depth > 0) account.waitedMs = 0;
    return true;
  }
  return TellLasting(subject_, here, told_, toldAt_);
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

HeldByteLock::HeldByteLock(os::File& file, std::uint64_t offset, os::LockKind kind, std::uint64_t rebuildLock)
    : file_(file), offset_(offset) {
  Wait(kind, rebuildLock);
}

// Releasing cannot fail on an open file; closing it would release too.
HeldByteLock::~HeldByteLock() {
  if (held_) (void)file_.Unlock(offset_, 1);
}

void HeldByteLock::Wait(os::LockKind kind, std::uint64_t rebuildLock) {
  WaitForLock(file_, offset_, kind, rebuildLock);
  held_ = true;
}

void HeldByteLock::WaitBesideBuilder(const std::function<bool()>& atWork, const std::function<void()>& refuse) {
  WaitForLock(file_, offset_, os::LockKind::kShared, atWork, refuse);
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

// The wait of WaitForLock: the time does not count while `rebuilding`
// answers true; beyond the limit `refuse` raises.
template <typename AtWork, typename Refuse>
void WaitCounted(os::File& file, std::uint64_t offset, os::LockKind kind, AtWork rebuilding, Refuse refuse) {
  // Outside a call the wait has the whole limit for itself.
  std::uint32_t before = account.depth > 0 ? account.waitedMs : 0;
  // The watcher learns of a wait that lasts, and of its end.
  struct Told {
    const std::string& subject;
    bool told = false;
    std::uint32_t at = 0;
    ~Told() { TellEnded(subject, told); }
  } told{file.path()};
  const std::uint32_t limit = LockWaitLimit();
  std::uint32_t last = 0;
  std::uint32_t waited = 0;
  // The time since the last look, unless another station rebuilds the
  // file meanwhile (the tick count wraps; the difference does not).
  auto tick = [&](bool counts) {
    const std::uint32_t now = runtime::TickCount();
    if (counts) waited += now - last;
    last = now;
  };
  // Time is counted by the clock, not by the pauses: a pause may last
  // longer than asked on a busy machine.
  auto count = [&] {
    if (account.depth > 0) account.waitedMs = before + waited;
  };
  for (int attempt = 0;; ++attempt) {
    const os::Status status = file.Lock(offset, 1, kind);
    if (status) {
      if (attempt > kLockSpins) tick(true);
      count();
      return;
    }
    if (!IsLockConflict(status)) FileFailure(status);
    if (attempt < kLockSpins) {
      std::this_thread::yield();
      continue;
    }
    if (attempt == kLockSpins) {
      last = runtime::TickCount();
    } else {
      tick(!rebuilding());
    }
    if (before + waited >= limit) {
      count();
      if (!TellAtLimit(file.path(), waited, told.told, told.at)) refuse();
      // Once more, for the whole limit.
      before = 0;
      waited = 0;
      count();
    } else if (!TellLasting(file.path(), waited, told.told, told.at)) {
      count();
      refuse();
    }
    runtime::SleepMilliseconds(1);
  }
}

}  // namespace

void WaitForLock(os::File& file, std::uint64_t offset, os::LockKind kind, std::uint64_t rebuildLock) {
  auto rebuilding = [&] {
    if (rebuildLock == 0) return false;
    const os::Status status = file.TestLock(rebuildLock, 1, os::LockKind::kExclusive);
    if (!status && !IsLockConflict(status)) FileFailure(status);
    return !status;
  };
  WaitCounted(file, offset, kind, rebuilding, [&] { ThrowRefused("Indexdatei bleibt gesperrt: " + file.path()); });
}

void WaitForLock(os::File& file, std::uint64_t offset, os::LockKind kind, const std::function<bool()>& atWork,
                 const std::function<void()>& refuse) {
  WaitCounted(file, offset, kind, atWork, refuse);
}

}  // namespace platform::dbf
