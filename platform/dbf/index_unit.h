#pragma once
// An index's part in its area's unit of work (order.h gives the steps,
// work_area.h the rule): the marks and the lock an index holds for the
// writes of a unit, and when they go. NTX files (ntx_order.h) and CDX bags
// (cdx_order.h) keep to the same steps; each gives only the operations on
// its file (IndexUnit::File).
//
// What the part holds:
//   - whether the change mark on the file is its own (set for a write under
//     way, and in exclusive use until Commit or Close): only then does it take
//     the mark away again; a mark that is not its own says the index is out
//     of step, and every operation raises (RequireInStep);
//   - whether a zap, pack or sort marked the index (when it fails, the
//     mark stays);
//   - in shared use the update lock, held from BeforeWrite to AfterWrite, or
//     from the unit's first write to UnitStored while the index holds its
//     keys back (TableFile::HoldsBackKeys); or, under the table's file lock,
//     a batch whose keys wait in memory without the lock, which takes the
//     lock and the mark at PrepareStore.
// The mark is written and taken away only under the lock: a station that
// reads the index under the lock and finds the mark knows it was left by a
// writer that stopped.
//
// The marks in an index file's header, and when they are set, alike for
// both kinds of file ("pages": an NTX file's pages, a bag's nodes; what
// each kind adds: ntx_order.h, cdx_order.h).
//
// The change mark says that the table may hold changes whose keys are not
// all in the index yet, so that an index is never out of step with its
// table without saying so, wherever a process is stopped:
//   - Shared use: before the table is written for a change that touches
//     the index's keys (a record whose key changes, an append), the index
//     takes its update lock exclusively, sets the mark and writes the
//     header. It keeps the lock while the table and then the keys are
//     written; the header without the mark is the last write of the
//     change. Every other station reads the index only under the update
//     lock, so a mark it finds there was left by a writer that stopped
//     half-way.
//   - Exclusive use: the mark goes on disk before the first such write to
//     the table and stays until Commit or Close has written the table and
//     then every page of the index.
//   - Shared use while the area holds the table's file lock (nobody else
//     writes the table, TableFile::SoleWriter): the batch's changed pages
//     wait in memory without the update lock; each of its operations takes
//     the lock shared, as a reader does, and its own reads see its waiting
//     pages. Other stations read on meanwhile and find the index as before
//     the batch. When the unit is stored (PrepareStore, order.h) the index
//     takes the lock exclusively; when another station changed the file
//     since the batch's pages were read (a rebuild), it makes the batch's
//     changes again on the file as it is now; then the header with the mark
//     goes to the file, before the table is written. WriteHeldBack writes
//     the pages while the table's journal stands, and the mark and the lock
//     go once the table holds the unit for good (UnitStored).
//   - Shared use for a changed record while the table's changes wait for
//     their unit (TableFile::HoldsBackKeys): from the first such write on
//     the index keeps the update lock and the mark, and the changed pages
//     in memory, until WriteHeldBack (or Close) has written the table and
//     then the pages; the mark goes once the table holds the unit for good
//     (UnitStored). Other stations' reads wait for the lock meanwhile, so
//     none reads a key of a record the table does not count yet.
// An index found marked is out of step. Opening it rebuilds it from the
// table when the area can hold the table exclusively for the moment
// (nobody else has it open; a shared area takes the table's open lock
// exclusively while it rebuilds); otherwise the open raises "Datei
// beschädigt" naming the index file, and the next open tries again
// (index_marks.h). A shared area that finds the mark under the update lock
// while it has the index open rebuilds it in the same file (other stations
// hold it open and their locks sit on it): it takes the lock exclusively,
// reads the header again, and only when the mark still stands (under the
// exclusive lock it can only be a stopped writer's) rebuilds it there
// (index_rebuild.h); the others' operations wait for the lock as for any
// change and go on with the rebuilt file. It does so only while its table
// holds nothing of its own waiting and no stopped writer's unit
// (TableFile::StoredAsIs); while another station's call stands in the
// table it waits for that call to end as for a lock
// (MeetStoppedWritersMark, index_rebuild.h). Otherwise, read-only, and for
// an index that could not write its keys, every operation raises the same
// error until it can.
//
// The sync mark covers what a power cut takes besides what a kill does:
// pages written but not yet on the disk. A station sets it, and hands the
// file to the disk, before its first change to the table while the header
// does not carry it (shared use: under the update lock). It stays while
// anyone has the index open; the last area to close the index (nobody else
// holds its open lock) hands the table (its memo file first:
// TableFile::SyncFiles) and then the pages to the disk and only then takes
// the mark away, releasing its open lock under the update lock so that two
// closing areas never leave it to each other (index_marks.h). So a Commit
// hands only the table to the disk. A sync mark found at open while nobody
// holds the open lock was left by stations that stopped without closing
// the index, perhaps by a power cut: the index counts as out of step as
// above, and is rebuilt even where the pages its header names did not
// reach the disk.

#include <memory>
#include <string>

#include "platform/dbf/order.h"

namespace platform::dbf {

class TableFile;

// The update lock of an index file held for a write: released when it goes.
class HeldUpdateLock {
 public:
  virtual ~HeldUpdateLock() = default;
};

class IndexUnit {
 public:
  // The operations on an index's file the steps are made of.
  class File {
   public:
    virtual ~File() = default;
    virtual std::string Path() const = 0;
    // The update lock, exclusively, for a write (`forStore`: the write of a
    // batch, PrepareStore).
    virtual std::unique_ptr<HeldUpdateLock> LockForWrite(bool forStore) = 0;
    // The change mark of the header as last read or written.
    virtual bool ChangeMarked() const = 0;
    // Setting the mark writes it at once (with what waits before it);
    // taking it away writes the header without it after the pages the
    // change wrote (in write-through use: at once).
    virtual void SetChangeMark(bool on) = 0;
    // Sets the sync mark where the header does not carry it yet.
    virtual void MarkUnsynced() = 0;
    // Writes the pages that wait in memory, and then, with `unmark`, the
    // header without the change mark.
    virtual void WriteWaiting(bool unmark) = 0;
    // Whether writing the table's current record moves one of its keys.
    virtual bool KeyChanges(TableFile& table) = 0;
    // Keeps changed pages in memory while the keys are held back (on), or
    // writes them and writes through again (off).
    virtual void HoldBack(bool on) = 0;
    // A batch: false where the file cannot keep a batch's changes in
    // memory (the lock is then held from the first write instead).
    virtual bool BeginBatch() = 0;
    // Under the lock, before the table is written: the header with the
    // change mark (and the sync mark) goes to the file.
    virtual void MarkBatch() = 0;
    // The batch ends, written or given up; false where the file lacks keys
    // of the written batch (a tag another station added meanwhile).
    virtual bool EndBatch(bool written) = 0;
    // The keys of a record appended blank that wait in memory go in now, or
    // are forgotten (the unit went).
    virtual void InsertPendingAppend() = 0;
    virtual void ForgetPendingAppend() = 0;
    // Changes that wait in memory are given up; the file is read again.
    virtual void GiveUpChanges() = 0;
    // In exclusive use: the keys built again from the table as it is now.
    virtual void Rebuild() = 0;
  };

  IndexUnit(File& file, bool shared, bool readOnly) : file_(file), shared_(shared), readOnly_(readOnly) {}
  IndexUnit(const IndexUnit&) = delete;
  IndexUnit& operator=(const IndexUnit&) = delete;

  // The steps (order.h).
  void BeforeWrite(TableFile& table, Order::TableWrite kind);
  void AfterWrite();
  void PrepareStore();
  void WriteHeldBack();
  void UnitStored();
  void LeaveOutOfStep();
  void UnitDropped();
  void Commit();
  void Close();
  // The order leaves its list without writing (order.h, Abandon): what it
  // holds goes, and its marks stay on the file.
  void Abandon();
  // The index's file is replaced by one built for the table as it is now
  // (a zap, pack or sort, a rebuild): the lock held lies on the file that goes,
  // and the new file carries no mark; the old one keeps its mark should the
  // new one not take its place.
  void FileReplaced();
  // The zap, pack or sort failed before the table changed, or the index
  // built for it did not take the old one's place: the lock goes; a mark
  // set for it stays.
  void RewriteDropped();

  // Runs a change of the keys; when it fails, the mark stays on the file
  // and is no longer this index's to take away.
  template <typename Change>
  void ChangeKeys(Change change) {
    try {
      change();
    } catch (...) {
      marked_ = false;
      throw;
    }
  }
  // Raises "Datei beschädigt" while the file carries a change mark that
  // is not this index's own.
  void RequireInStep() const;
  // The lock goes (it lies on a file that is replaced).
  void ReleaseLock() { held_.reset(); }
  // The batch's waiting changes are given up.
  void DropBatch();

  bool marked() const { return marked_; }
  // The file as last read carries a change mark that is not this index's
  // own while nothing of its unit is under way (a stopped writer's, where
  // read under the update lock).
  bool MarkedByAnother() const { return file_.ChangeMarked() && idle(); }
  // The index holds the update lock now.
  bool holdsLock() const { return held_ != nullptr; }
  // Shared use: the index keeps its keys until the unit is stored (held
  // back under the lock, or a batch).
  bool heldBack() const { return heldBack_; }
  bool inBatch() const { return batch_; }
  // Every operation finds the lock held already (held back, or a batch
  // being stored).
  bool operationsLocked() const { return heldBack_ || (batch_ && held_); }
  // No write of the unit under way: the index may be rebuilt in place.
  bool idle() const { return !marked_ && !heldBack_ && !batch_; }

 private:
  // Takes the change mark away where it is this index's own.
  void Unmark();
  // The keys waiting go to the file, then the header without this index's
  // mark.
  void WriteKeys();

  File& file_;
  bool shared_;
  bool readOnly_;
  // The change mark on the file is this index's own.
  bool marked_ = false;
  // A zap, pack or sort marked the index.
  bool rewriting_ = false;
  // Shared use: the update lock held for a write, a held-back unit or a
  // batch being stored.
  std::unique_ptr<HeldUpdateLock> held_;
  bool heldBack_ = false;
  // Shared use under the table's file lock: the keys of the batch wait in
  // memory without the lock; from PrepareStore to UnitStored `held_` holds
  // the lock for their write.
  bool batch_ = false;
};

}  // namespace platform::dbf
