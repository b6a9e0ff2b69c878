#pragma once
// What the index orders (NTX files and CDX bags) share about their files'
// locks in shared use, and the waits of the engine for another station.
//
// Another station holds an update lock only for one operation, so a
// refused lock is waited for: a few quick further attempts, then one a
// millisecond. The time waited counts toward a limit of half a minute by
// the clock (runtime/clock.h), shared by the waits of one call of the
// engine (LockWaitCall); at the limit the wait is refused (an index lock:
// "Indexdatei bleibt gesperrt"; a table's append lock, which a station
// holds while it appends or stores a unit: an append answers false, a
// unit's store and a read of every record are refused with "Tabelle
// bleibt gesperrt"; a memo file's append lock: "Memodatei bleibt gesperrt"),
// unless the watcher has it wait once more, for the whole limit.
//
// Only while the holder is seen at work on the file the wait is for
// (HolderWork: it rebuilds the index in place, or builds the table's new
// bag, and its count of progress moves on, which it does only as its work
// moves on, work_progress.h) does the time not count: such work takes as
// long as the table is large, while a holder whose work stands still (a
// stopped or frozen machine, or a call into a share that stopped
// answering) keeps nobody beyond the limit. Each wait looks at its holder
// on its own, at its start and then every quarter of a second at most; the
// time since its last look counts, and the time since the holder's work
// was first seen is given back when a look finds that the holder's count
// moved on meanwhile (or that it let its work go): a holder whose work
// stands inside one step longer than the limit keeps its waiters no
// longer, one whose steps each end sooner keeps them however long.
// The watcher (SetStationWaitWatcher) is told of every wait that lasts a
// second by the clock, whether its time counts or not.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/os/error.h"
#include "platform/os/file.h"

namespace platform::dbf {

// How a wait sees whether the station that holds the lock waited for is at
// work on the file the wait is for: it holds `workLock` of `file` while it
// works, and shows its progress there (work_progress.h). Empty (no
// `file`): the holder is never seen at work.
struct HolderWork {
  os::File* file = nullptr;
  std::uint64_t workLock = 0;
};

// The holder of an index file's update lock that rebuilds the index in
// place (index_rebuild.h): it holds the rebuild lock at `rebuildLock` of
// that file while it works.
inline HolderWork Rebuilder(os::File& index, std::uint64_t rebuildLock) { return {&index, rebuildLock}; }

// Takes the one-byte lock at `offset` of `file` as `kind`, waiting as above
// while another station holds it, its time not counted while `holder` is
// seen at work. A failure that is no lock conflict raises the engine
// error; at the limit (the watcher waiting no further) `refuse` raises the
// refusal, by default the engine's "Indexdatei bleibt gesperrt: <file>".
void WaitForLock(os::File& file, std::uint64_t offset, os::LockKind kind, const HolderWork& holder = {},
                 const std::function<void()>& refuse = {});

// Takes the one-byte lock at `offset` of `file` as `kind`, waiting as
// WaitForLock does (the holder never seen at work), but answers instead of
// raising: ok once taken, a failure that is no lock conflict as it came,
// and at the limit (the watcher waiting no further) the lock conflict
// itself, for a caller whose refusal is that conflict (a table's append
// lock, TableLocks::LockAppendCounted).
os::Status TakeLockWaiting(os::File& file, std::uint64_t offset, os::LockKind kind);

// A one-byte lock of a file (an index file's, or one of a table's beside
// its records, table_locks.h), held from Wait or Try until the span ends.
class HeldByteLock {
 public:
  // Holds nothing yet.
  HeldByteLock(os::File& file, std::uint64_t offset) : file_(file), offset_(offset) {}
  ~HeldByteLock();
  HeldByteLock(const HeldByteLock&) = delete;
  HeldByteLock& operator=(const HeldByteLock&) = delete;

  // Takes the lock as `kind`, waiting as WaitForLock does.
  void Wait(os::LockKind kind, const HolderWork& holder = {}, const std::function<void()>& refuse = {});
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
// unlock, a commit, a close): the time of every wait for another station
// while it stands counts toward the one limit (as far as it counts, above).
// Calls nest on a thread; the outermost one keeps the account. A wait
// outside any call has the limit for itself.
class LockWaitCall {
 public:
  LockWaitCall();
  ~LockWaitCall();
  LockWaitCall(const LockWaitCall&) = delete;
  LockWaitCall& operator=(const LockWaitCall&) = delete;
};

// A wait for another station, counted toward the limit of the call it
// stands in (a wait outside any call has the limit for itself), with the
// watcher told as above: WaitForLock waits so, and so does a wait that is
// no wait for a lock (a call of another station that must end first).
class CountedWait {
 public:
  // `subject`: what is waited for, as the watcher is told (below).
  explicit CountedWait(std::string subject = {});
  // Tells the watcher of the end of a wait it was told of.
  ~CountedWait();
  CountedWait(const CountedWait&) = delete;
  CountedWait& operator=(const CountedWait&) = delete;
  // Counts the time since the last look (not while `holderAtWork`) and
  // tells the watcher; false once the limit is reached and the watcher
  // waits no further, or when the watcher gives the wait up.
  bool Within(bool holderAtWork = false);
  // Counts the time since the last look (not while `holderAtWork`) toward
  // the call's limit, asking nothing: the wait ended.
  void Settle(bool holderAtWork = false);
  // A look at the holder of what is waited for, now, which finds it holding
  // its work (`holdsWork`) or not: where it was seen at work since the look
  // before (`atWorkSince`), the time counted since its work was first seen
  // held does not count after all. So only a holder's stand since its
  // work last moved on counts, with the time no work was held.
  void HolderLooked(bool holdsWork, bool atWorkSince);

 private:
  std::uint32_t before_;       // the call's counted time before this wait
  std::uint32_t start_;        // when the wait (or its once more) began
  std::uint32_t last_;         // the last look
  std::uint32_t counted_ = 0;  // this wait's time counted toward the limit
  std::uint32_t countedAtWork_ = 0;  // of it, what counted when the holder's work was first seen
  bool workHeld_ = false;            // the holder held its work at the last look
  std::string subject_;
  bool told_ = false;
  std::uint32_t toldAt_ = 0;  // the time since `start_` when last told
};

// Whether the latest wait for another station on this thread ended because
// the watcher gave it up when asked at its limit, or left its step out
// (StationWaitAnswer::kLeaveStepOut); reading it forgets it,
// and each wait begins without it (as does each outermost call), so it
// marks only the refusal raised for that wait (ThrowRefused,
// RefusedError::answered).
bool TakeWaitGivenUpAtLimit();

// What the station that waits is told of a wait for another station.
struct StationWait {
  enum class Stage {
    kLasting,  // the wait goes on; told about every tenth of a second once it lasted kStationWaitNoticeMs
    kAtLimit,  // the wait reached the limit
    kEnded,    // a wait told of before ended, whichever way
  };
  Stage stage = Stage::kLasting;
  std::string subject;         // what is waited for: a file's Windows path
  std::uint32_t waitedMs = 0;  // of the time waited so far, what counts toward the limit
};

// How long a wait lasts by the clock before the watcher is told of it.
inline constexpr std::uint32_t kStationWaitNoticeMs = 1000;

// The watcher's answer to kLasting and kAtLimit: go on waiting (at the
// limit: once more, for the whole limit), give the wait up (refused as at
// the limit; answered, RefusedError::answered, where given at the limit),
// or leave the step out: given up as answered at either stage, the
// watcher having said already that the step is left out (the clerk closed
// the window that showed the wait, and said so at the box that followed).
// Its answer to kEnded is not read.
enum class StationWaitAnswer { kWaitOn, kGiveUp, kLeaveStepOut };

// The watcher of waits for another station (index locks, a table's append
// lock, a placing another station has not finished). Empty (the default):
// nobody is told, and a wait ends, refused, at the limit. The program's
// watcher shows the wait and asks at its end whether to try again.
using StationWaitWatcher = std::function<StationWaitAnswer(const StationWait&)>;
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
