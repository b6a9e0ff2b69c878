#pragma once
// What the index orders (NTX files and CDX bags) share about their files'
// locks in shared use: another station holds an update lock only for one
// operation, so a refused lock is waited for — a few quick further
// attempts, then one a millisecond — before the file counts as stuck
// ("Indexdatei bleibt gesperrt"). The limit is half a minute of waiting by
// the clock (runtime/clock.h) for one call of the engine in all, however
// many locks the call waits for (LockWaitCall).

#include <cstdint>
#include <functional>
#include <string>

#include "platform/os/error.h"
#include "platform/os/file.h"

namespace platform::dbf {

// Takes the one-byte lock at `offset` of the file, waiting as above; a
// failure that is no lock conflict, or a lock still held when the call's
// waiting reached the limit, raises an engine error. `rebuildLock`: the
// byte a station holds while it rebuilds the file in place (0: none);
// while another holds it, the time waited does not count: the rebuild
// takes as long as the index is large, and ends.
void WaitForLock(os::File& file, std::uint64_t offset, os::LockKind kind, std::uint64_t rebuildLock = 0);

// The same for a lock another station holds while it builds a file (a
// table's new structural bag): the time waited does not count while
// `atWork` answers true (the builder is seen to make progress), so a
// builder that stopped keeps nobody beyond the limit; there `refuse`
// raises the refusal (RefusedError).
void WaitForLock(os::File& file, std::uint64_t offset, os::LockKind kind, const std::function<bool()>& atWork,
                 const std::function<void()>& refuse);

// A one-byte lock of a file (an index file's, or one of a table's beside
// its records, table_locks.h) held for a span and let go when the span
// ends: taken at once by the first constructor (WaitForLock), or later,
// when at all, by Wait or Try.
class HeldByteLock {
 public:
  HeldByteLock(os::File& file, std::uint64_t offset, os::LockKind kind, std::uint64_t rebuildLock = 0);
  // Holds nothing yet.
  HeldByteLock(os::File& file, std::uint64_t offset) : file_(file), offset_(offset) {}
  ~HeldByteLock();
  HeldByteLock(const HeldByteLock&) = delete;
  HeldByteLock& operator=(const HeldByteLock&) = delete;

  // Takes the lock, waiting as WaitForLock does.
  void Wait(os::LockKind kind, std::uint64_t rebuildLock = 0);
  // Takes the lock shared, waiting as for a lock while its holder builds a
  // file (the WaitForLock above with `atWork` and `refuse`).
  void WaitBesideBuilder(const std::function<bool()>& atWork, const std::function<void()>& refuse);
  // Takes the lock exclusively without waiting; false when another holds it.
  bool Try();

 private:
  os::File& file_;
  std::uint64_t offset_;
  bool held_ = false;
};

// Whether another area has the index file open: holds the one-byte open
// lock at `openLock` (which every area holds while it has the file open).
bool OpenElsewhere(os::File& file, std::uint64_t openLock);

// Takes an area's one-byte open lock at `openLock` of an index file it
// opens: shared in shared use, and without the right to write the file
// (only a shared lock can be taken then; such an area never changes the
// index), exclusively otherwise. False, with the network-error flag set,
// when another area's lock refuses it; another failure raises the engine
// error of the file system.
bool TakeOpenLock(os::File& file, std::uint64_t openLock, bool shared, bool readOnly);

// One call of the engine (a positioning, a walk, an append, a lock, an
// unlock, a commit, a close): every wait for an index lock while it stands
// counts toward the one limit. Calls nest on a thread; the outermost one
// keeps the account. A wait outside any call has the limit for itself.
class LockWaitCall {
 public:
  LockWaitCall();
  ~LockWaitCall();
  LockWaitCall(const LockWaitCall&) = delete;
  LockWaitCall& operator=(const LockWaitCall&) = delete;
};

// A wait for another station that is no wait for a lock (a call of
// another station that must end first), counted toward the same limit as
// the call's lock waits: the time since the wait began, by the clock.
class CountedWait {
 public:
  // `subject`: what is waited for, as the watcher is told (above).
  explicit CountedWait(std::string subject = {});
  ~CountedWait();
  CountedWait(const CountedWait&) = delete;
  CountedWait& operator=(const CountedWait&) = delete;
  // Counts the time waited so far; false once the limit is reached (and
  // the watcher, if any, wants no further wait) or the watcher stops it.
  bool Within();

 private:
  std::uint32_t before_;
  std::uint32_t start_;
  std::string subject_;
  bool told_ = false;
  std::uint32_t toldAt_ = 0;
};

// What the station that waits is told of a wait for another station.
struct StationWait {
  enum class Stage {
    kLasting,  // the wait goes on; told about every tenth of a second once it lasted kStationWaitNoticeMs
    kAtLimit,  // the wait reached the limit
    kEnded,    // a wait told of before ended, whichever way
  };
  Stage stage = Stage::kLasting;
  std::string subject;         // what is waited for: a file's Windows path
  std::uint32_t waitedMs = 0;  // waited so far
};

// How long a wait lasts before the watcher is told of it.
inline constexpr std::uint32_t kStationWaitNoticeMs = 1000;

// The watcher of waits for another station (index locks, a placing another
// station has not finished). Its answer to kLasting: false stops the wait
// at once, refused as at the limit; to kAtLimit: true waits once more, for
// the whole limit; to kEnded it is not asked. Empty (the default): nobody is
// told, and a wait ends, refused, at the limit. The program's watcher shows
// the wait and asks at its end whether to try again.
using StationWaitWatcher = std::function<bool(const StationWait&)>;
void SetStationWaitWatcher(StationWaitWatcher watcher);

// A seam for the tests: the limit in milliseconds (0: the half minute).
void SetLockWaitLimit(std::uint32_t milliseconds);
// The limit in milliseconds.
std::uint32_t LockWaitLimit();

// Reads without the update lock (NTX files and CDX bags alike): a change
// writes its pages and then the raised update counter, so a reading
// operation that finds the counter as it last saw it may run on the pages
// it keeps from then, without the lock; for a page it does not keep it
// takes the lock and reads the header again. When another station changed
// the index meanwhile, the pages kept are no longer current: the operation
// throws IndexChangedMeanwhile and runs again under the lock
// (ReadKeptFirst).
struct IndexChangedMeanwhile {};

// Runs a reading operation first under an `Access` of kind `kept` (which
// takes no lock while the index is as last seen) and, when it finds the
// index changed meanwhile, once more under one of kind `locked`.
template <typename Access, typename Owner, typename Kind, typename Operation>
auto ReadKeptFirst(Owner& owner, Kind kept, Kind locked, Operation operation) {
  try {
    Access access(owner, kept);
    return operation();
  } catch (const IndexChangedMeanwhile&) {
    // The lock was released with the access; the operation runs again
    // under a fresh one, on the pages as they are now.
  }
  Access access(owner, locked);
  return operation();
}

// A seam for the tests of the reads without the lock: `hook` is called
// each time a reading operation has found the index as it last saw it,
// before it goes on to read or walk the pages kept, and each time a walk's
// step that checks the header after it (with the records of the leaf it
// enters) goes on to walk the pages (so a test can have another station
// change the index exactly there). Empty (the default): nothing is called.
void SetAfterLockFreeCheck(std::function<void()> hook);
// Calls the hook above, if any.
void AfterLockFreeCheck();

}  // namespace platform::dbf
