#include "platform/dbf/index_marks.h"

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/index_rebuild.h"
#include "platform/dbf/table_file.h"

namespace platform::dbf {

void RebuildAtOpen(bool outOfStep, bool shared, bool readOnly, const std::function<bool()>& holdExclusively,
                   std::string_view path, const std::function<void()>& inPlace, const std::function<void()>& anew) {
  if (!outOfStep) return;
  // In place, as the stations that have it open do: holding the table
  // exclusively for a rebuild would refuse the stations that open it at the same
  // moment.
  if (shared && !readOnly) return inPlace();
  if (readOnly || !holdExclusively || !holdExclusively()) ThrowOutOfStep(path);
  anew();
}

bool OutOfStepAtOpen(bool changeMarked, bool syncMarked, os::File& file, std::uint64_t openLock) {
  return changeMarked || (syncMarked && !OpenElsewhere(file, openLock));
}

bool OutOfStepAtOpen(const IndexAtOpen& index) {
  return OutOfStepAtOpen(index.changeMarked(), index.syncMarked(), index.file, index.openLock);
}

void RebuildInPlaceAtOpen(const IndexAtOpen& index) {
  RebuildWhereStillMarked(index.file, index.updateLock, index.rebuildLock, os::LockKind::kShared,
                          {[&index] { return OutOfStepAtOpen(index); }, index.reread, index.rebuild, {}});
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
