#include "platform/dbf/staged_file.h"

#include <algorithm>
#include <chrono>
#include <optional>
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
#include "platform/runtime/strings.h"

namespace platform::dbf {

namespace rt = platform::runtime;

namespace {

// A station clearing stale staged files holds a file's lock for a moment:
// the attempts to take it span a second before its writer counts as alive.
constexpr int kHoldAttempts = 100;
constexpr auto kHoldPause = std::chrono::milliseconds(10);

}  // namespace

StagedFile StagedFile::Hold(std::string_view path) { return HoldAt(StagedPath(path)); }

StagedFile StagedFile::HoldAt(std::string stagedPath) {
  StagedFile staged;
  staged.path_ = std::move(stagedPath);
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

// A file that follows a placing onto a table (StagedTable): its staged
// name, the file it places, and whether that file goes.
struct Follower {
  std::string staged;
  std::string path;
  bool goes = false;
};

// The folder of the table at `table`, with its closing "\\" (empty where
// the path names none).
std::string FolderOfTable(const std::string& table) { return table.substr(0, table.find_last_of('\\') + 1); }

// Whether two file names are one on a disk that tells no letter cases apart.
bool SameFileName(std::string_view a, std::string_view b) { return rt::Upper(a) == rt::Upper(b); }

// The followers staged beside the table at `table`, found by their names:
// those of every placing onto it that left them.
std::vector<Follower> FollowersOf(const std::string& table) {
  const std::string folder = FolderOfTable(table);
  const std::string name = table.substr(folder.size());
  std::vector<Follower> found;
  auto entries = os::ListFolder(folder, TableStagedNamesPattern(name));
  if (!entries) return found;
  for (const os::FolderEntry& entry : *entries) {
    const std::optional<StagedName> parsed = ParseStagedName(entry.name);
    if (entry.isFolder || !parsed || !SameFileName(parsed->file, name)) continue;
    const bool goes = parsed->kind == StagedName::Kind::kFollowerGoes;
    if (!goes && parsed->kind != StagedName::Kind::kFollower) continue;
    found.push_back({folder + entry.name, folder + parsed->follower, goes});
  }
  return found;
}

// The steps after the one that placed the files of a new table, made by
// their writer or, under its lock, for a writer that stopped: the staged
// table takes its place (`tableToo`: it is not placed yet), the bag of the
// records that were there goes, the files that follow the table take their
// places (or go), and the placed file at `placed` takes `name`. The bag and
// the followers go before the last step, so that a stop leaves them for
// the next open to finish. `followers` are the placing's own (StagedTable).
// `openLock`, the writer's hold on the new table's open lock, goes before
// the last step: from there on an open that takes the table waits for the
// placing under the placed file's lock (CompleteTableReplacement, which
// every open runs once it holds the open lock), so it is never refused for
// the moment of the last step.
void FinishPlacing(const std::string& table, const std::string& placed, const std::string& name, bool tableToo,
                   const std::vector<Follower>& followers, os::File* openLock = nullptr) {
  if (tableToo) FinishPlacingStep(StagedPath(table), table);
  FinishPlacingStep(StructuralBagPath(table), {});
  for (const Follower& follower : followers) {
    if (follower.goes) FinishPlacingStep(follower.path, {});
    FinishPlacingStep(follower.staged, follower.goes ? std::string() : follower.path);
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
// its open is refused, naming the table, as beyond the wait. Without
// `waitForWriter`, a placing under way, or one this station cannot finish,
// is passed over at once (a closed file is returned).
os::File HoldStoppedPlacing(const std::string& placed, const std::string& table, bool waitForWriter = true) {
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
      if (!mayFinish && !waitForWriter) return {};
      if (!mayFinish) ThrowRefused(refusal);
      return std::move(file).value();
    }
    if (!os::IsLockConflict(status)) FileFailure(status);
    if (!waitForWriter) return {};
    if (!wait.Within()) ThrowRefused(refusal);
    runtime::SleepMilliseconds(1);
  }
}

// CompleteTableReplacement for the table at `table`; without `wait` a
// placing under way, or one this station cannot finish, is passed over
// (HoldStoppedPlacing).
void FinishStoppedPlacings(const std::string& table, bool wait) {
  const std::string memo = MemoPathFor(table);
  for (const std::string* name : {&memo, &table}) {
    const std::string placed = PlacedPath(*name);
    if (!os::FileExists(placed)) continue;
    const os::File stopped = HoldStoppedPlacing(placed, table, wait);
    if (!stopped.isOpen()) continue;
    // The staged table of this placing stands under its staged name as
    // long as it is not placed, and it is whole then; any other file of
    // that name is empty (see above). The followers that stand are the
    // placing's own (see above).
    bool tableToo = false;
    if (name == &memo) {
      auto size = os::FileSize(StagedPath(table));
      tableToo = size && *size > 0;
    }
    FinishPlacing(table, placed, *name, tableToo, FollowersOf(table));
  }
}

// ClearStaleStagedFiles for the table at `table`, waiting for a placing
// under way onto it only with `wait` (FinishStoppedPlacings).
void ClearStoppedWriters(const std::string& table, bool wait) {
  FinishStoppedPlacings(table, wait);
  const std::string memo = MemoPathFor(table);
  // A staged table or follower goes only while no placing stands whose
  // file it may be (one whose writer stopped after this one's step was
  // looked at).
  const auto noPlacing = [&] {
    return !os::FileExists(PlacedPath(memo)) && !os::FileExists(PlacedPath(table));
  };
  // Followers first: staged after the staged table, they go before it.
  // Those of a writer whose clean-up failed stand without it.
  for (const Follower& follower : FollowersOf(table))
    EraseIfWriterStopped(follower.staged, kStagedFileLock, noPlacing);
  if (const std::string staged = StagedPath(table); os::FileExists(staged))
    EraseIfWriterStopped(staged, kStagedFileLock, noPlacing);
  if (const std::string staged = StagedPath(memo); os::FileExists(staged))
    EraseIfWriterStopped(staged, kStagedFileLock);
}

// Erases the followers that stand beside the table at `table` for a writer
// that holds its staged table's name and has staged none yet: each was left
// by another writer that stopped or failed to erase it (followers are
// staged only under that hold, and let go before it), so that what the
// writer places, or a finisher of its placing finds, is its own. Raises
// the engine error of an erasure that failed, before anything is written.
void ClearForeignFollowers(const std::string& table) {
  for (const Follower& follower : FollowersOf(table)) {
    const os::Status erased = os::EraseFile(follower.staged);
    if (!erased && os::FileExists(follower.staged)) FileFailure(erased);
  }
}

// Whether the file named `name` is a memo file (of the table whose memo
// file MemoPathFor names so).
bool IsMemoName(const std::string& name) { return SameFileName(MemoPathFor(name), name); }

// The extension of a file name, upper-cased ("" where it has none).
std::string ExtensionOf(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : rt::Upper(name.substr(dot + 1));
}

// What the staged files of a folder belong to (StagedFilesIn).
struct StagedInFolder {
  // The tables (paths) that staged files stand for.
  std::vector<std::string> tables;
  // Staged memo files (paths) of no table there: a writer that stopped
  // while it erased its staged files left them.
  std::vector<std::string> loneMemos;
};

// What the staged files in the folder `folder` (`staged`, their names read
// back from its listing) belong to: the table of each staged table, placed
// file or follower, and of each memo file the table whose memo file it
// is, among those or, where the table took its place already, standing.
StagedInFolder StagedFilesIn(const std::string& folder, const std::vector<StagedName>& staged) {
  StagedInFolder found;
  const auto add = [&](const std::string& name) {
    for (const std::string& table : found.tables)
      if (SameFileName(table, folder + name)) return;
    found.tables.push_back(folder + name);
  };
  std::vector<const StagedName*> memos;
  for (const StagedName& name : staged) {
    const bool follower = name.kind == StagedName::Kind::kFollower || name.kind == StagedName::Kind::kFollowerGoes;
    if (!follower && IsMemoName(name.file)) {
      memos.push_back(&name);
    } else {
      add(name.file);
    }
  }
  for (const StagedName* memo : memos) {
    const auto ofMemo = [&](const std::string& table) { return SameFileName(MemoPathFor(table), folder + memo->file); };
    if (std::any_of(found.tables.begin(), found.tables.end(), ofMemo)) continue;
    bool standing = false;
    if (auto entries = os::ListFolder(folder, memo->file.substr(0, memo->file.rfind('.')) + ".*")) {
      for (const os::FolderEntry& entry : *entries) {
        if (entry.isFolder || IsStagedName(entry.name) || !ofMemo(folder + entry.name)) continue;
        add(entry.name);
        standing = true;
      }
    }
    if (!standing && memo->kind == StagedName::Kind::kStaged) found.loneMemos.push_back(folder + memo->file);
  }
  return found;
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
  try {
    ClearForeignFollowers(tablePath_);
    if (withMemo) memo_ = StagedFile::Hold(MemoPathFor(tablePath_));
  } catch (...) {
    (void)os::EraseFile(table_.path());
    throw;
  }
}

StagedTable::~StagedTable() {
  if (placed_) return;
  // The followers first: staged after the staged table, they go before it.
  for (const StagedFollower& follower : followers_)
    if (follower.staged.held()) (void)os::EraseFile(follower.staged.path());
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
    const bool goes = file.from.empty();
    followers_.push_back({StagedFile::HoldAt(FollowerPath(tablePath_, name, goes)), path, goes});
    // A file that goes: its staged name says so, and the placing step
    // hands that name to the disk with the table's.
    if (goes) continue;
    auto from = os::File::Open(file.from, os::Access::kRead);
    if (!from) FileFailure(from.status());
    CopyIntoStaged(*from, followers_.back().staged.path());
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
  // Only the followers this writer staged.
  std::vector<Follower> own;
  for (const StagedFollower& follower : followers_)
    own.push_back({follower.staged.path(), follower.path, follower.goes});
  FinishPlacing(tablePath_, placed, memo_.held() ? MemoPathFor(tablePath_) : tablePath_, memo_.held(), own, &*lock);
}

void CompleteTableReplacement(std::string_view tablePath) { FinishStoppedPlacings(std::string(tablePath), true); }

void ClearStaleStagedFiles(std::string_view tablePath) { ClearStoppedWriters(std::string(tablePath), true); }

void ClearStaleStagedFilesBeside(std::string_view tablePath) {
  const std::string table(tablePath);
  const std::string folder = FolderOfTable(table);
  std::vector<StagedName> staged;
  if (auto entries = os::ListFolder(folder, StagedNamesPattern())) {
    for (const os::FolderEntry& entry : *entries) {
      std::optional<StagedName> parsed = ParseStagedName(entry.name);
      if (!entry.isFolder && parsed) staged.push_back(std::move(*parsed));
    }
  }
  const StagedInFolder found = StagedFilesIn(folder, staged);
  for (const std::string& other : found.tables) {
    // Only tables of the kind written here: a file of another kind whose
    // name ends in "~" is none of the engine's.
    if (SameFileName(other, table) || ExtensionOf(other) != ExtensionOf(table)) continue;
    try {
      ClearStoppedWriters(other, false);
    } catch (const rt::RuntimeError&) {
      // Another table's files: its own next open or write meets them.
    }
  }
  for (const std::string& memo : found.loneMemos) EraseIfWriterStopped(StagedPath(memo), kStagedFileLock);
  ClearStaleStagedFiles(table);
}

}  // namespace platform::dbf
