/*
 * Takes or skips the index's update lock for one operation, chosen at construction by use and
 * kind; Lock waits, rereads the header and meets a stopped writer's mark, while a lock-free read
 * installs a hook that locks late. The destructor releases whatever was taken, unhooking first.
 */
#include "platform/dbf/index_access.h"

#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/index_rebuild.h"
#include "platform/dbf/table_file.h"

namespace platform::dbf {

IndexAccess::IndexAccess(Subject& index, Kind kind) : index_(index), file_(index.UpdateLockFile()) {
  IndexUnit& unit = index.Unit();
  // Held back, or a batch being stored, the index holds the lock already.
  if (!index.SharedUse() || unit.operationsLocked()) {
    unit.RequireInStep();
    return;
  }
  // Lock-free only when no stopped writer's mark calls for a rebuild and the header shows the
  // index unchanged; the hook locks at the first page not kept.
  if (!StoppedWritersMarkMet() && index.KeptStillCurrent(kind)) {
    AfterLockFreeCheck();
    unit.RequireInStep();
    index.SetBeforeUncachedRead([this] { LockForPage(); });
    hooked_ = true;
    return;
  }
  // A batch's changes stay in memory: they read the file as a reader does.
  const bool exclusive = !index.ReadOnlyUse() && (kind == kStore || (kind == kChange && !unit.inBatch()));
  Lock(exclusive ? os::LockKind::kExclusive : os::LockKind::kShared);
}

void IndexAccess::Lock(os::LockKind kind) {
  WaitForLock(file_, index_.UpdateLockOffset(), kind, Rebuilder(file_, index_.RebuildLockOffset()));
  locked_ = true;
  // A failure here releases the lock before rethrowing, since the destructor does not run for a
  // throwing constructor.
  try {
    index_.Reread();
    if (StoppedWritersMarkMet()) {
      Subject& index = index_;
      MeetStoppedWritersMark(file_, index.UpdateLockOffset(), index.RebuildLockOffset(), kind,
                             {[this] { return MayRebuild(); }, [&index] { index.Reread(); },
                              [&index] { index.RebuildInPlace(); }, [this] { return WaitsForAnotherCall(); }});
    }
    index_.Unit().RequireInStep();
  } catch (...) {
    Release();
    throw;
  }
}

bool IndexAccess::StoppedWritersMarkMet() const {
  return index_.SharedUse() && !index_.ReadOnlyUse() && index_.RebuildSource() != nullptr &&
         index_.Unit().MarkedByAnother();
}

bool IndexAccess::MayRebuild() const { return StoppedWritersMarkMet() && index_.RebuildSource()->StoredAsIs(); }

bool IndexAccess::WaitsForAnotherCall() const {
  return StoppedWritersMarkMet() && index_.RebuildSource()->InsideAnotherCall();
}

void IndexAccess::LockForPage() {
  Unhook();
  WaitForLock(file_, index_.UpdateLockOffset(), os::LockKind::kShared, Rebuilder(file_, index_.RebuildLockOffset()));
  locked_ = true;
  // The kept pages are stale; the throw makes ReadKeptFirst rerun the operation under the lock.
  if (index_.Reread()) throw IndexChangedMeanwhile{};
  index_.Unit().RequireInStep();
}

void IndexAccess::Unhook() {
  if (hooked_) index_.SetBeforeUncachedRead({});
  hooked_ = false;
}

void IndexAccess::Release() {
  Unhook();
  // Releasing cannot fail on an open file; closing it would release too.
  if (locked_) (void)file_.Unlock(index_.UpdateLockOffset(), 1);
  locked_ = false;
}

}  // namespace platform::dbf
