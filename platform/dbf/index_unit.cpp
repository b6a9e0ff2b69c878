#include "platform/dbf/index_unit.h"

#include <utility>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/table_file.h"

namespace platform::dbf {

void IndexUnit::RequireInStep() const {
  if (file_.ChangeMarked() && !marked_) ThrowOutOfStep(file_.Path());
}

void IndexUnit::Unmark() {
  if (!marked_) return;
  marked_ = false;
  file_.SetChangeMark(false);
}

void IndexUnit::BeforeWrite(TableFile& table, Order::TableWrite kind) {
  if (readOnly_) return;
  if (kind == Order::TableWrite::kRewrite) rewriting_ = true;
  if (!shared_) {
    // In exclusive use, the mark stays from the first change to Commit or Close.
    if (marked_) return;
    RequireInStep();
    if (kind == Order::TableWrite::kRecord && !file_.KeyChanges(table)) return;
    file_.SetChangeMark(true);
    marked_ = true;
    file_.MarkUnsynced();
    return;
  }
  if (heldBack_ || batch_) return;
  if (kind == Order::TableWrite::kRecord && !file_.KeyChanges(table)) return;
  if (kind != Order::TableWrite::kRewrite && table.SoleWriter() && file_.BeginBatch()) {
    // Under the file lock the keys wait in memory, without the lock, until
    // the unit is stored (PrepareStore): other stations read on meanwhile.
    batch_ = true;
    return;
  }
  held_ = file_.LockForWrite(false);
  file_.SetChangeMark(true);
  marked_ = true;
  file_.MarkUnsynced();
  if (table.HoldsBackKeys(kind == Order::TableWrite::kRecord)) {
    heldBack_ = true;
    file_.HoldBack(true);
  }
}

void IndexUnit::AfterWrite() {
  if (!held_ || heldBack_) return;
  // The header without the mark; then the lock goes.
  const std::unique_ptr<HeldUpdateLock> held = std::move(held_);
  Unmark();
}

void IndexUnit::PrepareStore() {
  if (!batch_ || held_) return;
  // The lock for the write; under it the file makes the batch's changes
  // again where another station changed it since they were read.
  held_ = file_.LockForWrite(true);
  try {
    file_.MarkBatch();
  } catch (...) {
    // A change mark that reached the file (before its sync mark failed) is
    // this index's own: a store tried again goes on with it.
    marked_ = file_.ChangeMarked();
    held_.reset();
    throw;
  }
  marked_ = true;
}

void IndexUnit::DropBatch() {
  if (!batch_) return;
  batch_ = false;
  try {
    file_.EndBatch(false);
  } catch (...) {
    // The file could not be read again: the next operation reads it.
  }
}

void IndexUnit::WriteHeldBack() {
  if (!heldBack_ && !batch_) return;
  try {
    PrepareStore();
    file_.InsertPendingAppend();
    // The pages, with the mark still in the header (UnitStored takes it
    // away).
    file_.WriteWaiting(false);
    if (heldBack_) file_.HoldBack(false);
  } catch (...) {
    DropBatch();
    if (std::exchange(heldBack_, false)) {
      try {
        file_.HoldBack(false);
      } catch (...) {
        // The mark stays on the file; the first error is the one to report.
      }
    }
    held_.reset();
    throw;
  }
}

void IndexUnit::UnitStored() {
  if (batch_) {
    batch_ = false;
    const std::unique_ptr<HeldUpdateLock> held = std::move(held_);
    if (!file_.EndBatch(true)) {
      // The file lacks keys of the batch: the mark stays, no longer this
      // index's, so that it is rebuilt.
      marked_ = false;
      return;
    }
    // The header without the mark; then the lock goes.
    Unmark();
    return;
  }
  if (!heldBack_) return;
  heldBack_ = false;
  // The header without the mark; then the lock goes.
  const std::unique_ptr<HeldUpdateLock> held = std::move(held_);
  Unmark();
}

// The mark is written while the lock is still held: released first, another
// station could take the lock in between and read the index without the
// mark, or find it and rebuild, and a header written without the lock could
// overwrite what that station wrote. Where the file carries this index's
// own mark already, nothing needs writing.
void IndexUnit::LeaveOutOfStep() {
  if (readOnly_) return;
  DropBatch();
  heldBack_ = false;
  file_.ForgetPendingAppend();
  try {
    if (!marked_ || !file_.ChangeMarked()) file_.SetChangeMark(true);
  } catch (...) {
    // The file refuses even its header: the mark it has stays.
  }
  held_.reset();
  // The mark is no longer this index's to take away.
  marked_ = false;
}

// A batch never written is dropped; an index that may hold keys of the unit
// is left known to be out of step (its change mark), and, in exclusive use, built
// again at once from the table as the drop left it, so that the area goes
// on with it; where the rebuild fails the mark stays for the next open. In
// shared use the next station that meets the mark rebuilds; before the mark
// the index gives up the changed pages that wait in memory and reads its
// file again, so that no key of the dropped unit reaches the file, not even
// where the mark cannot be written: the file carries the mark already from
// the unit's first write to the table (or from its batch's store), and a
// later change or close writes only what it changes itself.
void IndexUnit::UnitDropped() {
  if (readOnly_) return;
  if (batch_ && !held_) {
    DropBatch();
    file_.ForgetPendingAppend();
    return;
  }
  if (!marked_ && !heldBack_ && !batch_) return;
  if (shared_) {
    try {
      file_.GiveUpChanges();
    } catch (...) {
      // The pages went; what could not be read again is read by the next
      // operation, which finds the mark.
    }
  }
  LeaveOutOfStep();
  if (shared_) return;
  try {
    file_.Rebuild();
  } catch (...) {
    // The index keeps its change mark: the next open rebuilds it.
  }
}

void IndexUnit::WriteKeys() {
  file_.InsertPendingAppend();
  // The area wrote the table first: now the pages, then the header without
  // the mark. They reach the disk when the last area closes the index;
  // until then the sync mark stands for them.
  file_.WriteWaiting(marked_);
  marked_ = false;
}

void IndexUnit::Commit() {
  if (readOnly_) return;
  WriteHeldBack();
  // Held back, the mark goes once the table holds the unit (UnitStored).
  if (heldBack_ || batch_) return;
  WriteKeys();
}

void IndexUnit::Close() {
  if (readOnly_) return;
  WriteHeldBack();
  UnitStored();
  WriteKeys();
}

void IndexUnit::Abandon() {
  // The change mark stays on the file for the next open, which rebuilds.
  held_.reset();
  heldBack_ = false;
  batch_ = false;
  marked_ = false;
  file_.ForgetPendingAppend();
}

void IndexUnit::FileReplaced() {
  // The update lock held for the rewrite lies on the file that goes.
  held_.reset();
  heldBack_ = false;
  DropBatch();
  // The file built for the table as it is now carries no mark; the old one
  // keeps its mark should the new one not take its place.
  marked_ = false;
  rewriting_ = false;
}

void IndexUnit::RewriteDropped() {
  if (std::exchange(heldBack_, false)) {
    try {
      file_.HoldBack(false);
    } catch (...) {
      // The rewrite's error is the one to report; the mark stays.
    }
  }
  held_.reset();
  // The table may have changed in part: a mark set for the rewrite stays.
  if (std::exchange(rewriting_, false)) marked_ = false;
}

}  // namespace platform::dbf
