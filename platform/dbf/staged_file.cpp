#include "platform/dbf/staged_file.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/dbf/build_file.h"
#include "platform/dbf/cdx_order.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/named_file.h"
#include "platform/dbf/placing_record.h"
#include "platform/dbf/table_file.h"
#include "platform/dbf/table_locks.h"
#include "platform/os/folder.h"
#include "platform/os/path.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/strings.h"

namespace platform::dbf {

namespace rt = platform::runtime;

namespace {

// The name of the file at a Windows path, without its folder.
std::string StagedFileName(std::string_view path) {
  return std::string(path.substr(path.find_last_of("\\/:") + 1));
}

}  // namespace

StagedFile StagedFile::Hold(std::string_view path, PlacingRecord& record) {
  return HoldAt(record, {RecordedFile::Kind::kStaged, StagedFileName(StagedPath(path)), {}});
}

StagedFile StagedFile::HoldAt(PlacingRecord& record, const RecordedFile& entry) {
  StagedFile staged;
  staged.path_ = record.Folder() + entry.name;
  // On the record before the file is made (a file of the name that no
  // record lists is refused there).
  record.Add({entry});
  CountedWait wait(staged.path_);
  for (int attempt = 1;; ++attempt) {
    auto file = os::File::Open(staged.path_, os::Access::kReadWrite);
    // Its entry reaches the disk before the step that places it
    // (StagedTable::Place), or with the rename that does (a staged table
    // renamed onto the table): a file a power cut takes before is listed,
    // and nothing that stands needs it.
    if (!file && file.status().code() == os::ErrorCode::kFileNotFound)
      file = os::File::Create(staged.path_, os::Creation::kNew, os::EntrySync::kUnsynced);
    os::Status status = file ? file->Lock(kStagedFileLock, 1, os::LockKind::kExclusive) : file.status();
    if (status && StillNamed(*file)) {
      staged.lock_ = std::move(file).value();
      return staged;
    }
    // Otherwise another writer holds the file (waited for as for another
    // station), or a station that clears it for a moment, or it was made
    // or erased in between: look again.
    if (os::IsLockConflict(status)) {
      if (!wait.Within()) ThrowRefused("Datei bleibt gesperrt: " + staged.path_);
      runtime::SleepMilliseconds(1);
      continue;
    }
    const bool again =
        status || status.code() == os::ErrorCode::kFileExists || status.code() == os::ErrorCode::kFileNotFound;
    if (!again) FileFailure(status);
    if (attempt == kNamedOpenAttempts * 100) ThrowEngineError("Datei kann nicht angelegt werden: " + staged.path_);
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

// The followers of placings onto the table at `table` that its record
// lists (`recorded`) and that stand.
std::vector<Follower> FollowersOf(const std::string& table, const std::vector<RecordedFile>& recorded) {
  const std::string folder = FolderOfTable(table);
  std::vector<Follower> found;
  for (const RecordedFile& file : recorded) {
    const bool goes = file.kind == RecordedFile::Kind::kFollowerGoes;
    if (!goes && file.kind != RecordedFile::Kind::kFollower) continue;
    if (!os::FileExists(folder + file.name)) continue;
    found.push_back({folder + file.name, folder + file.takes, goes});
  }
  return found;
}

// Whether the record `recorded` lists the file at `path` (in its folder).
bool RecordLists(const std::vector<RecordedFile>& recorded, std::string_view path) {
  return ListsName(recorded, StagedFileName(path));
}

// Holds the table at `table` against every open (its open lock taken
// exclusively, as a whole write does) while a stopped placing onto it is
// finished by a station that does not open it; false when another station
// has it open (the table is then left as it stands, for its own next open
// to finish). Nothing to hold where no table stands.
bool HoldTableUnopened(const std::string& table, os::File& held) {
  auto file = os::File::Open(table, os::Access::kReadWrite);
  if (!file) return file.status().code() == os::ErrorCode::kFileNotFound;
  if (!TableLocks(*file, true).LockOpenMode(true)) return false;
  held = std::move(file).value();
  return true;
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

// CompleteTableReplacement for the table at `table`, of the placings its
// record lists; without `wait` a placing under way, or one this station
// cannot finish, is passed over (HoldStoppedPlacing), and so is one onto a
// table another station has open (HoldTableUnopened).
void FinishStoppedPlacings(const std::string& table, bool wait) {
  const std::vector<RecordedFile> recorded = RecordedFiles(table);
  if (recorded.empty()) return;
  const std::string memo = MemoPathFor(table);
  for (const std::string* name : {&memo, &table}) {
    const std::string placed = PlacedPath(*name);
    if (!RecordLists(recorded, placed) || !os::FileExists(placed)) continue;
    const os::File stopped = HoldStoppedPlacing(placed, table, wait);
    if (!stopped.isOpen()) continue;
    os::File unopened;
    if (!wait && !HoldTableUnopened(table, unopened)) continue;
    // The staged table of this placing stands under its staged name as
    // long as it is not placed, and it is whole then; any other file of
    // that name is empty (see above). The followers that stand are the
    // placing's own (see above).
    bool tableToo = false;
    if (name == &memo && RecordLists(recorded, StagedPath(table))) {
      auto size = os::FileSize(StagedPath(table));
      tableToo = size && *size > 0;
    }
    FinishPlacing(table, placed, *name, tableToo, FollowersOf(table, recorded));
  }
}

// ClearStaleStagedFiles for the table at `table`, waiting for a placing
// under way onto it only with `wait` (FinishStoppedPlacings): only files
// its record lists, and the record once none of them stands.
void ClearStoppedWriters(const std::string& table, bool wait) {
  const std::vector<RecordedFile> recorded = RecordedFiles(table);
  if (recorded.empty()) {
    // A record a writer left before its first entry.
    EraseRecordIfDone(table);
    return;
  }
  FinishStoppedPlacings(table, wait);
  const std::string memo = MemoPathFor(table);
  // A staged table or follower goes only while no placing stands whose
  // file it may be (one whose writer stopped after this one's step was
  // looked at).
  const auto placingStands = [&](const std::string& name) {
    return RecordLists(recorded, PlacedPath(name)) && os::FileExists(PlacedPath(name));
  };
  const auto noPlacing = [&] { return !placingStands(memo) && !placingStands(table); };
  // Followers first: staged after the staged table, they go before it.
  // Those of a writer whose clean-up failed stand without it.
  for (const Follower& follower : FollowersOf(table, recorded))
    EraseIfWriterStopped(follower.staged, kStagedFileLock, noPlacing);
  if (const std::string staged = StagedPath(table); RecordLists(recorded, staged) && os::FileExists(staged))
    EraseIfWriterStopped(staged, kStagedFileLock, noPlacing);
  if (const std::string staged = StagedPath(memo); RecordLists(recorded, staged) && os::FileExists(staged))
    EraseIfWriterStopped(staged, kStagedFileLock);
  EraseRecordIfDone(table);
}

// Erases the followers that stand beside the table at `table` for a writer
// that holds its staged table's name and has staged none yet: each was left
// by another writer that stopped or failed to erase it (followers are
// staged only under that hold, and let go before it), so that what the
// writer places, or a finisher of its placing finds, is its own. Only those
// the record lists: another program's file stays. Raises the engine error
// of an erasure that failed, before anything is written.
void ClearForeignFollowers(const std::string& table, PlacingRecord& record) {
  for (const Follower& follower : FollowersOf(table, record.Files())) {
    const os::Status erased = os::EraseFile(follower.staged);
    if (!erased && os::FileExists(follower.staged)) FileFailure(erased);
  }
}

}  // namespace

StagedFile StagedFile::HoldForTable(std::string_view tablePath, PlacingRecord& record) {
  for (;;) {
    StagedFile staged = Hold(tablePath, record);
    // Held, the staged name stays this writer's: a placing left by a
    // stopped writer is finished before anything is written here. When that
    // placed the file held (it was the stopped writer's table), the name
    // is held again.
    CompleteTableReplacement(tablePath);
    if (StillNamed(staged.lock_)) return staged;
  }
}

StagedTable::StagedTable(std::string tablePath, bool withMemo, const std::vector<FollowingFile>& following)
    : tablePath_(std::move(tablePath)), record_(PlacingRecord::Hold(tablePath_)) {
  // Each name on the record before anything is made, all in one append:
  // the staged files, the placed name and the followers'.
  const std::string placed = PlacedPath(withMemo ? MemoPathFor(tablePath_) : tablePath_);
  std::vector<RecordedFile> names = {{RecordedFile::Kind::kStaged, StagedFileName(StagedPath(tablePath_)), {}},
                                     {RecordedFile::Kind::kPlaced, StagedFileName(placed), {}}};
  if (withMemo)
    names.push_back({RecordedFile::Kind::kStaged, StagedFileName(StagedPath(MemoPathFor(tablePath_))), {}});
  for (const FollowingFile& file : following) names.push_back(FollowerOf(file).entry);
  record_.Add(names);
  table_ = StagedFile::HoldForTable(tablePath_, record_);
  try {
    ClearForeignFollowers(tablePath_, record_);
    if (withMemo) memo_ = StagedFile::Hold(MemoPathFor(tablePath_), record_);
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

StagedTable::Following StagedTable::FollowerOf(const FollowingFile& file) const {
  const std::size_t nameStart = tablePath_.find_last_of('\\') + 1;
  auto resolved = os::ResolvePath(file.path);
  if (!resolved) FileFailure(resolved.status());
  const std::string& path = resolved->windows;
  const std::size_t fileNameStart = path.find_last_of('\\') + 1;
  const std::string name = path.substr(fileNameStart);
  if (path.compare(0, fileNameStart, tablePath_, 0, nameStart) != 0 || name.empty() || IsStagedName(name))
    ThrowEngineError("Die Datei " + file.path + " liegt nicht neben der Tabelle " + tablePath_);
  const bool goes = file.from.empty();
  return {{goes ? RecordedFile::Kind::kFollowerGoes : RecordedFile::Kind::kFollower,
           StagedFileName(FollowerPath(tablePath_, name, goes)), name},
          path};
}

void StagedTable::Follow(const std::vector<FollowingFile>& files) {
  std::vector<Following> following;
  std::vector<RecordedFile> entries;
  for (const FollowingFile& file : files) {
    following.push_back(FollowerOf(file));
    entries.push_back(following.back().entry);
  }
  // On the record in one append (none when the constructor listed them).
  record_.Add(entries);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const bool goes = files[i].from.empty();
    followers_.push_back({StagedFile::HoldAt(record_, following[i].entry), following[i].path, goes});
    // A file that goes: its staged name says so, and Place hands that
    // name to the disk with the table's before the placing step.
    if (goes) continue;
    auto from = os::File::Open(files[i].from, os::Access::kRead);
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
  // Held, it stands already: its entry reaches the disk before its placing.
  auto target = os::File::Create(to, os::Creation::kAlways, os::EntrySync::kUnsynced);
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
  // The staged files were made without a sync of their folder: their
  // entries reach the disk together before the step that places them, so
  // that a placed file a power cut leaves stands with its staged table and
  // followers (a finisher tells the placing's table by it, and places what
  // follows it).
  if (os::Status synced = os::SyncFolderEntries(last); !synced) FileFailure(synced);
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

namespace {

// ClearStoppedWriters, without waiting, for every table of the folder
// `folder` (with its closing "\\") whose record stands there but the table
// named `except`.
void ClearStoppedWritersIn(const std::string& folder, std::string_view except) {
  auto entries = os::ListFolder(folder, PlacingRecordsPattern());
  if (!entries) return;
  for (const os::FolderEntry& entry : *entries) {
    const std::optional<std::string> target = RecordTarget(entry.name);
    if (entry.isFolder || !target || SameFileName(*target, except)) continue;
    try {
      ClearStoppedWriters(folder + *target, false);
    } catch (const rt::RuntimeError&) {
      // Another table's files: its own next open or write meets them.
    }
  }
}

}  // namespace

void ClearStaleStagedFilesBeside(std::string_view tablePath) {
  const std::string table(tablePath);
  const std::string folder = FolderOfTable(table);
  ClearStoppedWritersIn(folder, table.substr(folder.size()));
  ClearStaleStagedFiles(table);
}

namespace {
std::function<void(const std::string&)>& PlacingsLookSeen() {
  static std::function<void(const std::string&)> seen;
  return seen;
}
}  // namespace

void SetPlacingsLookSeen(std::function<void(const std::string& folder)> seen) { PlacingsLookSeen() = std::move(seen); }

void FinishStoppedPlacingsIn(std::string_view folder) {
  auto resolved = os::ResolvePath(folder);
  if (!resolved) return;
  std::string windows = resolved->windows;
  if (!windows.empty() && windows.back() != '\\') windows += '\\';
  if (PlacingsLookSeen()) PlacingsLookSeen()(windows);
  ClearStoppedWritersIn(windows, {});
}

}  // namespace platform::dbf
