#include "platform/dbf/staged_file.h"

#include <chrono>
#include <thread>
#include <utility>

#include "platform/dbf/build_file.h"
#include "platform/dbf/cdx_order.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/table_file.h"
#include "platform/dbf/table_locks.h"

namespace platform::dbf {

namespace {

// A station clearing stale staged files holds a file's lock for a moment:
// the attempts to take it span a second before its writer counts as alive.
constexpr int kHoldAttempts = 100;
constexpr auto kHoldPause = std::chrono::milliseconds(10);

}  // namespace

std::string StagedPath(std::string_view path) { return std::string(path) + "~"; }

bool IsStagedName(std::string_view name) { return !name.empty() && name.back() == '~'; }

StagedFile StagedFile::Hold(std::string_view path) {
  StagedFile staged;
  staged.path_ = StagedPath(path);
  for (int attempt = 1;; ++attempt) {
    auto file = os::File::Open(staged.path_, os::Access::kReadWrite);
    if (!file && file.status().code() == os::ErrorCode::kFileNotFound)
      file = os::File::Create(staged.path_, os::Creation::kNew);
    os::Status status = file ? file->Lock(kStagedFileLock, 1, os::LockKind::kExclusive) : file.status();
    if (status && StillNamed(*file)) {
      staged.lock_ = std::move(file).value();
      return staged;
    }
    // Otherwise another writer holds the file, or a station that clears it
    // for a moment, or it was made or erased in between: look again.
    const bool again = status || os::IsLockConflict(status) || status.code() == os::ErrorCode::kFileExists ||
                       status.code() == os::ErrorCode::kFileNotFound;
    if (!again) FileFailure(status);
    if (attempt == kHoldAttempts) {
      if (!status) FileFailure(status);
      ThrowEngineError("Datei kann nicht angelegt werden: " + staged.path_);
    }
    if (os::IsLockConflict(status)) std::this_thread::sleep_for(kHoldPause);
  }
}

bool StagedFile::Rehold() {
  lock_.Close();
  auto file = os::File::Open(path_, os::Access::kReadWrite);
  if (!file) return false;
  if (!file->Lock(kStagedFileLock, 1, os::LockKind::kExclusive) || !StillNamed(*file)) return false;
  lock_ = std::move(file).value();
  return true;
}

std::string PlacedPath(std::string_view path) { return std::string(path) + "~~"; }

namespace {

// One step of placing a new table after the step that placed it: `from`
// renamed onto `to`, or erased when `to` is empty. Another station may
// make the same step at the same moment: a file that is gone has taken its
// place. A step that fails is tried once more (a full disk or a device
// error of a moment); where it was made but its folder did not reach the
// disk, the folder is handed to the disk again.
void FinishPlacingStep(const std::string& from, const std::string& to) {
  os::Status status;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    if (os::FileExists(from)) {
      status = to.empty() ? os::EraseFile(from) : os::ReplaceFile(from, to);
    } else if (attempt == 1) {
      return;
    } else {
      status = os::SyncFolderEntries(to.empty() ? from : to);
    }
    if (status) return;
  }
  FileFailure(status);
}

}  // namespace

StagedTable::StagedTable(std::string tablePath, bool withMemo) : tablePath_(std::move(tablePath)) {
  table_ = StagedFile::Hold(tablePath_);
  if (!withMemo) return;
  try {
    memo_ = StagedFile::Hold(MemoPathFor(tablePath_));
  } catch (...) {
    (void)os::EraseFile(table_.path());
    throw;
  }
}

StagedTable::~StagedTable() {
  if (placed_) return;
  for (const StagedFile* staged : {&table_, &memo_})
    if (staged->held()) (void)os::EraseFile(staged->path());
}

void PlaceStagedFile(const std::string& staged, const std::string& path) {
  os::Status status = os::ReplaceFile(staged, path);
  if (status) return;
  if (os::FileExists(staged)) FileFailure(status);
  if (status = os::SyncFolderEntries(path); !status) FileFailure(status);
}

void StagedTable::Place() {
  auto lock = os::File::Open(table(), os::Access::kReadWrite);
  if (!lock) FileFailure(lock.status());
  if (os::Status status = TableLocks(*lock, true).LockOpenMode(true); !status) FileFailure(status);
  // The memo file, else the table, makes the step that places them; from
  // there on they count as placed, also where it raises.
  const std::string& last = memo_.held() ? memo() : table();
  const std::string placed = PlacedPath(memo_.held() ? MemoPathFor(tablePath_) : tablePath_);
  try {
    PlaceStagedFile(last, placed);
  } catch (...) {
    placed_ = !os::FileExists(last);
    throw;
  }
  placed_ = true;
  CompleteTableReplacement(tablePath_);
}

void CompleteTableReplacement(std::string_view tablePath) {
  const std::string table(tablePath);
  const std::string memo = MemoPathFor(tablePath);
  std::string placed = PlacedPath(memo);
  std::string name = memo;
  if (os::FileExists(placed)) {
    FinishPlacingStep(StagedPath(table), table);
  } else {
    placed = PlacedPath(table);
    name = table;
    if (!os::FileExists(placed)) return;
  }
  // The bag holds keys of the records that were there; it goes before the
  // last step, so that a stop leaves it for the next open to take away.
  FinishPlacingStep(StructuralBagPath(table), {});
  FinishPlacingStep(placed, name);
}

void ClearStaleStagedFiles(std::string_view tablePath) {
  CompleteTableReplacement(tablePath);
  for (const std::string& path : {std::string(tablePath), MemoPathFor(tablePath)}) {
    const std::string staged = StagedPath(path);
    if (os::FileExists(staged)) EraseIfWriterStopped(staged, kStagedFileLock);
  }
}

}  // namespace platform::dbf
