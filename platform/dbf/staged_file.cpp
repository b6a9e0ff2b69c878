#include "platform/dbf/staged_file.h"

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dbf/build_file.h"
#include "platform/dbf/cdx_order.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/named_file.h"
#include "platform/dbf/table_file.h"
#include "platform/dbf/table_locks.h"
#include "platform/os/folder.h"
#include "platform/os/path.h"
#include "platform/runtime/clock.h"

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
// renamed onto `to`, or erased when `to` is empty. Only the writer, or one
// station at a time under the lock of a writer that stopped, makes it; a
// file that is gone had taken its place before (a finisher that stopped
// too made the step). A step that fails is tried once more (a full disk or a device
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

// A file that follows the placing of the table at `table` (StagedTable):
// its staged name (without the "~" that StagedFile::Hold adds), the file
// it places, and whether that file goes.
struct Follower {
  std::string staged;
  std::string path;
  bool goes = false;
};

// The followers staged beside the table at `table`, found by their names.
std::vector<Follower> FollowersOf(const std::string& table) {
  // Where its name begins (after the folder's "\\", else at 0).
  const std::size_t nameStart = table.find_last_of('\\') + 1;
  const std::string folder = table.substr(0, nameStart);
  const std::string prefix = StagedPath(table.substr(nameStart));
  std::vector<Follower> found;
  auto entries = os::ListFolder(folder, prefix + "*");
  if (!entries) return found;
  for (const os::FolderEntry& entry : *entries) {
    if (entry.isFolder || entry.name.size() <= prefix.size() + 1 || !IsStagedName(entry.name)) continue;
    std::string name = entry.name.substr(prefix.size(), entry.name.size() - prefix.size() - 1);
    Follower follower;
    follower.staged = folder + entry.name.substr(0, entry.name.size() - 1);
    follower.goes = IsStagedName(name);
    if (follower.goes) name.pop_back();
    if (name.empty()) continue;
    follower.path = folder + name;
    found.push_back(std::move(follower));
  }
  return found;
}

// The steps after the one that placed the files of a new table, made by
// their writer or, under its lock, for a writer that stopped: the staged
// table takes its place (`tableToo`: it is not placed yet), the bag of the
// records that were there goes, the files that follow the table take their
// places (or go), and the placed file at `placed` takes `name`. The bag and
// the followers go before the last step, so that a stop leaves them for
// the next open to finish. `openLock`, the writer's hold on the new
// table's open lock, goes before the last step: from there on an open that
// takes the table waits for the placing under the placed file's lock
// (CompleteTableReplacement, which every open runs once it holds the open
// lock), so it is never refused for the moment of the last step.
void FinishPlacing(const std::string& table, const std::string& placed, const std::string& name, bool tableToo,
                   os::File* openLock = nullptr) {
  if (tableToo) FinishPlacingStep(StagedPath(table), table);
  FinishPlacingStep(StructuralBagPath(table), {});
  for (const Follower& follower : FollowersOf(table)) {
    if (follower.goes) FinishPlacingStep(follower.path, {});
    FinishPlacingStep(StagedPath(follower.staged), follower.goes ? std::string() : follower.path);
  }
  if (openLock) openLock->Close();
  FinishPlacingStep(placed, name);
}

// The placed file at `placed` held with its writer's lock, when the
// placing it belongs to stopped: its writer's lock free, and the file still
// under that name once the lock is taken. A writer still placing holds the
// lock until its last step: it is waited for as for a lock, within the
// lock-wait limit of the call (index_file_locks.h), and once it let go the
// file is gone (a closed file is returned). A station that cannot open the
// file for writing (read rights only) cannot finish a stopped placing, and
// what stands then is the new table with the earlier memo texts or bag:
// its open is refused, naming the table, as beyond the wait.
os::File HoldStoppedPlacing(const std::string& placed, const std::string& table) {
  const std::string refusal = "Die Tabelle " + table + " wird von einem anderen Benutzer ersetzt und bleibt gesperrt.";
  CountedWait wait(table);
  for (;;) {
    auto file = os::File::Open(placed, os::Access::kReadWrite);
    bool mayFinish = true;
    if (!file && file.status().code() == os::ErrorCode::kAccessDenied) {
      file = os::File::Open(placed, os::Access::kRead);
      mayFinish = false;
    }
    if (!file) {
      if (file.status().code() == os::ErrorCode::kFileNotFound) return {};
      FileFailure(file.status());
    }
    const os::Status status =
        file->Lock(kStagedFileLock, 1, mayFinish ? os::LockKind::kExclusive : os::LockKind::kShared);
    if (status) {
      // Placed meanwhile: its writer made the last step and let go.
      if (!StillNamed(*file)) continue;
      if (!mayFinish) ThrowRefused(refusal);
      return std::move(file).value();
    }
    if (!os::IsLockConflict(status)) FileFailure(status);
    if (!wait.Within()) ThrowRefused(refusal);
    runtime::SleepMilliseconds(1);
  }
}

}  // namespace

StagedFile StagedFile::HoldForTable(std::string_view tablePath) {
  for (;;) {
    StagedFile staged = Hold(tablePath);
    // Held, the staged name stays this writer's: a placing left by a
    // stopped writer is finished before anything is written here. When that
    // placed the file held (it was the stopped writer's table), the name
    // is held again.
    CompleteTableReplacement(tablePath);
    if (StillNamed(staged.lock_)) return staged;
  }
}

StagedTable::StagedTable(std::string tablePath, bool withMemo) : tablePath_(std::move(tablePath)) {
  table_ = StagedFile::HoldForTable(tablePath_);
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
  // The followers first: a staged follower stands only beside the staged
  // table (ClearStaleStagedFiles).
  for (const StagedFile& staged : followers_)
    if (staged.held()) (void)os::EraseFile(staged.path());
  for (const StagedFile* staged : {&table_, &memo_})
    if (staged->held()) (void)os::EraseFile(staged->path());
}

void StagedTable::Follow(const std::vector<FollowingFile>& files) {
  const std::size_t nameStart = tablePath_.find_last_of('\\') + 1;
  for (const FollowingFile& file : files) {
    auto resolved = os::ResolvePath(file.path);
    if (!resolved) FileFailure(resolved.status());
    const std::string& path = resolved->windows;
    const std::size_t fileNameStart = path.find_last_of('\\') + 1;
    const std::string name = path.substr(fileNameStart);
    if (path.compare(0, fileNameStart, tablePath_, 0, nameStart) != 0 || name.empty() || IsStagedName(name))
      ThrowEngineError("Die Datei " + file.path + " liegt nicht neben der Tabelle " + tablePath_);
    std::string staged = StagedPath(tablePath_) + name;
    if (file.from.empty()) staged = StagedPath(staged);
    followers_.push_back(StagedFile::Hold(staged));
    // A file that goes: its staged name says so, and the placing step
    // hands that name to the disk with the table's.
    if (file.from.empty()) continue;
    auto from = os::File::Open(file.from, os::Access::kRead);
    if (!from) FileFailure(from.status());
    CopyIntoStaged(*from, followers_.back().path());
  }
}

void PlaceStagedFile(const std::string& staged, const std::string& path) {
  os::Status status = os::ReplaceFile(staged, path);
  if (status) return;
  if (os::FileExists(staged)) FileFailure(status);
  if (status = os::SyncFolderEntries(path); !status) FileFailure(status);
}

void CopyIntoStaged(os::File& from, const std::string& to) {
  auto target = os::File::Create(to);
  if (!target) FileFailure(target.status());
  std::string buffer(1 << 20, '\0');
  for (std::uint64_t at = 0;;) {
    auto read = from.ReadAt(at, buffer);
    if (!read) FileFailure(read.status());
    if (*read == 0) break;
    if (os::Status status = target->WriteAt(at, std::string_view(buffer.data(), *read)); !status) FileFailure(status);
    at += *read;
  }
  if (os::Status status = target->Flush(); !status) FileFailure(status);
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
  FinishPlacing(tablePath_, placed, memo_.held() ? MemoPathFor(tablePath_) : tablePath_, memo_.held(), &*lock);
}

void CompleteTableReplacement(std::string_view tablePath) {
  const std::string table(tablePath);
  const std::string memo = MemoPathFor(tablePath);
  for (const std::string* name : {&memo, &table}) {
    const std::string placed = PlacedPath(*name);
    if (!os::FileExists(placed)) continue;
    const os::File stopped = HoldStoppedPlacing(placed, table);
    if (!stopped.isOpen()) continue;
    // The staged table of this placing stands under its staged name as
    // long as it is not placed, and it is whole then; any other file of
    // that name is empty (see above).
    bool tableToo = false;
    if (name == &memo) {
      auto size = os::FileSize(StagedPath(table));
      tableToo = size && *size > 0;
    }
    FinishPlacing(table, placed, *name, tableToo);
  }
}

void ClearStaleStagedFiles(std::string_view tablePath) {
  CompleteTableReplacement(tablePath);
  const std::string table(tablePath);
  const std::string memo = MemoPathFor(tablePath);
  // A staged table goes only while no placing stands whose table it may be
  // (one whose writer stopped after this one's step was looked at).
  const auto noPlacing = [&] {
    return !os::FileExists(PlacedPath(memo)) && !os::FileExists(PlacedPath(table));
  };
  if (const std::string staged = StagedPath(table); os::FileExists(staged)) {
    // Followers are staged after the staged table and go before it, so
    // that they are looked for only where it stands.
    for (const Follower& follower : FollowersOf(table))
      EraseIfWriterStopped(StagedPath(follower.staged), kStagedFileLock, noPlacing);
    EraseIfWriterStopped(staged, kStagedFileLock, noPlacing);
  }
  if (const std::string staged = StagedPath(memo); os::FileExists(staged))
    EraseIfWriterStopped(staged, kStagedFileLock);
}

}  // namespace platform::dbf
