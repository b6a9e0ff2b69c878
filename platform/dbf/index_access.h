#pragma once
// One operation on an index file (an NTX file, ntx_order.h, or a CDX bag,
// cdx_order.h): in shared use under the file's update lock, with the
// header read again; in exclusive use, or where the index holds the lock for its
// whole write already (IndexUnit::operationsLocked), without a lock. Either
// way the operation raises while the index carries a change mark that is
// not its own (IndexUnit::RequireInStep).
//
// A reading operation in shared use (kReadKept) first checks, without the
// lock, whether the index is as it last saw it (the header's first bytes,
// or the bag's counter): then the pages it keeps are those of the last
// completed change, and the operation runs on them without the lock. Should
// it need a page it does not keep, the lock is taken there and the header
// read again; when another station changed the index meanwhile, the
// operation starts over under the lock (ReadKeptFirst,
// index_file_locks.h). A walk's step that enters a leaf (kReadCheckAfter,
// where the index can) checks the header after the step instead, in one
// batch with the records of the leaf: a step on pages that no longer stand
// is thrown away then and taken again under the lock.
//
// An index whose header, read under the lock, carries a stopped writer's
// change mark is met as index_rebuild.h says (MeetStoppedWritersMark)
// before the operation goes on.

#include <cstdint>
#include <functional>

#include "platform/dbf/index_unit.h"
#include "platform/os/file.h"

namespace platform::dbf {

class TableFile;

class IndexAccess final : public HeldUpdateLock {
 public:
  // kChange: exclusively, to change the keys (shared, as a reader, while a
  // batch's changes wait in memory); kStore: exclusively, to write a batch
  // (PrepareStore).
  enum Kind { kRead, kChange, kReadKept, kReadCheckAfter, kStore };

  // What the access asks of the index it runs an operation on.
  class Subject {
   public:
    virtual ~Subject() = default;
    // The index's part in the unit of work.
    virtual IndexUnit& Unit() = 0;
    // The file the update lock lies on, the lock's byte and the byte of
    // the rebuild lock (index_file_locks.h).
    virtual os::File& UpdateLockFile() = 0;
    virtual std::uint64_t UpdateLockOffset() const = 0;
    virtual std::uint64_t RebuildLockOffset() const = 0;
    virtual bool SharedUse() const = 0;
    virtual bool ReadOnlyUse() const = 0;
    // Whether an operation of `kind` may run without the lock on what the
    // index keeps: the index as last seen (checked now, or, for
    // kReadCheckAfter, after the step).
    virtual bool KeptStillCurrent(Kind kind) = 0;
    // Called before the index reads a page it does not keep (empty: none).
    virtual void SetBeforeUncachedRead(std::function<void()> hook) = 0;
    // Reads the header again; true when another station changed the index
    // since it was last read.
    virtual bool Reread() = 0;
    // The table the index is rebuilt from when a stopped writer's mark is
    // met (nullptr: none; the mark is then not met, and raises).
    virtual TableFile* RebuildSource() const = 0;
    // Under the exclusive update lock, with the mark read again: the index
    // built from the table beside and taken over in place (index_rebuild.h).
    virtual void RebuildInPlace() = 0;
  };

  IndexAccess(Subject& index, Kind kind);
  ~IndexAccess() override { Release(); }
  IndexAccess(const IndexAccess&) = delete;
  IndexAccess& operator=(const IndexAccess&) = delete;

 private:
  // Takes the update lock as `kind`, reads the header again and meets a
  // stopped writer's mark.
  void Lock(os::LockKind kind);
  // Shared, writable use: whether the header as last read carries
  // another's change mark while this index could rebuild it (a table to
  // build from, nothing of its unit under way); MayRebuild and
  // WaitsForAnotherCall tell the rest (index_rebuild.h).
  bool StoppedWritersMarkMet() const;
  // Whether the index may be rebuilt in place now (held under the update
  // lock): the table holds nothing of its own waiting and no stopped
  // writer's unit (TableFile::StoredAsIs).
  bool MayRebuild() const;
  // Whether it could, but for another station's call standing in the table.
  bool WaitsForAnotherCall() const;
  // A reading operation without the lock needs a page it does not keep.
  void LockForPage();
  void Unhook();
  void Release();

  Subject& index_;
  os::File& file_;
  bool locked_ = false;
  bool hooked_ = false;
};

}  // namespace platform::dbf
