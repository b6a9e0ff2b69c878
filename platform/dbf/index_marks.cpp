#include "platform/dbf/index_marks.h"

#include "platform/dbf/table_file.h"

namespace platform::dbf {

void DropUnitOfIndex(const DroppedUnit& unit, const std::function<void()>& dropBatch,
                     const std::function<void()>& leaveOutOfStep, const std::function<void()>& rebuild) {
  if (unit.batchUnwritten) {
    dropBatch();
    return;
  }
  if (!unit.holdsKeys) return;
  leaveOutOfStep();
  if (!unit.heldAlone) return;
  try {
    rebuild();
  } catch (...) {
    // The index keeps its change mark: the next open rebuilds it.
  }
}

void TakeSyncMarkAway(TableFile* table, const std::function<bool()>& lastWithMark,
                      const std::function<void()>& unmark) {
  try {
    if (!lastWithMark() || table == nullptr || !table->IsOpen() || table->SyncFailed()) return;
    table->SyncFiles();
    unmark();
  } catch (...) {
    // The index is out of step, or could not be handed to the disk: the
    // mark stays for the next open to find.
  }
}

}  // namespace platform::dbf
