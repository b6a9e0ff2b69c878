#include "platform/dbf/build_file.h"

#include <chrono>
#include <optional>
#include <utility>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/placing_error.h"
#include "platform/dbf/placing_record.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/os/folder.h"
#include "platform/os/path.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

namespace {

// A number to begin the names of a new build file at: the clock's, so that
// stations seldom try the same names.
std::uint32_t NewBuildNumber() {
  return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() >> 10);
}

// The name of a build file (prefix, four hexadecimal digits, ".TMP").
std::string BuildFileName(std::string_view prefix, std::uint32_t number) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string name(prefix);
  for (int shift = 12; shift >= 0; shift -= 4) name += kDigits[(number >> shift) & 0xF];
  return name + ".TMP";
}

// The folder of a file, with its closing "\\".
std::string FolderOf(std::string_view path) {
  auto slash = path.find_last_of("\\/:");
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

}  // namespace

void EraseIfWriterStopped(const std::string& path, std::uint64_t lock, const std::function<bool()>& mayErase) {
  auto file = os::File::Open(path, os::Access::kReadWrite);
  if (!file) return;
  if (!file->Lock(lock, 1, os::LockKind::kExclusive)) return;
  if (StillNamed(*file) && (!mayErase || mayErase())) (void)os::EraseFile(file->path());
}

BuildFile BuildFile::Create(const std::string& indexPath, std::string_view prefix) {
  ClearStaleBuildFilesBeside(indexPath);
  const std::string folder = FolderOf(indexPath);
  PlacingRecord record = PlacingRecord::Hold(indexPath);
  // A name on the record before the file is made: one that no file has.
  // Another station that clears the folder may take the lock of a file just
  // made before its maker does, and erase it: a new name then.
  std::uint32_t number = NewBuildNumber();
  for (int attempt = 0;; ++attempt, ++number) {
    const std::string name = BuildFileName(prefix, number);
    if (os::FileExists(folder + name)) continue;
    record.Add({{RecordedFile::Kind::kBuild, name, {}}});
    // Its entry reaches the disk with the step that places it: one a power
    // cut takes before is listed, and nothing was in it.
    auto file = os::File::Create(folder + name, os::Creation::kNew, os::EntrySync::kUnsynced);
    os::Status locked = file ? file->Lock(kBuildFileLock, 1, os::LockKind::kExclusive) : file.status();
    if (locked && StillNamed(*file)) {
      BuildFile built;
      built.path_ = folder + name;
      built.lock_ = std::move(file).value();
      built.record_ = std::move(record);
      return built;
    }
    if (!locked && !os::IsLockConflict(locked) && locked.code() != os::ErrorCode::kFileNotFound &&
        locked.code() != os::ErrorCode::kFileExists)
      FileFailure(locked);
    if (attempt == 16) ThrowEngineError("Indexdatei kann nicht angelegt werden: " + folder + name);
  }
}

BuildFile& BuildFile::operator=(BuildFile&& other) noexcept {
  if (this != &other) {
    Discard();
    path_ = std::exchange(other.path_, {});
    lock_ = std::move(other.lock_);
    record_ = std::move(other.record_);
  }
  return *this;
}

BuildFile::~BuildFile() { Discard(); }

void BuildFile::Place(const std::string& target) {
  const os::Status replaced = os::ReplaceFile(path_, target);
  // A failure after the move (the folder's sync) leaves the file placed.
  if (replaced || !os::FileExists(path_)) {
    path_.clear();
    lock_.Close();
    record_.Release();
  }
  if (!replaced) FileFailure(replaced);
}

void PlaceIndex(BuildFile built, const std::string& target, const std::function<void()>& reopen) {
  PlacingError placing;
  placing.Place([&] { built.Place(target); }, [&] { return built.empty(); });
  placing.GoOn(reopen);
  placing.Report();
}

void LockPlacedIndex(os::File& file, std::uint64_t openLock, bool shared, bool readOnly) {
  if (!TakeOpenLock(file, openLock, shared, readOnly))
    ThrowEngineError("Indexdatei ist von einem anderen Benutzer geöffnet: "_a + file.path());
}

void BuildFile::Discard() {
  if (!path_.empty()) (void)os::EraseFile(path_);
  path_.clear();
  lock_.Close();
  record_.Release();
}

void ClearStaleBuildFilesBeside(const std::string& indexPath) {
  const std::string folder = FolderOf(indexPath);
  auto entries = os::ListFolder(folder, PlacingRecordsPattern());
  if (!entries) return;
  for (const os::FolderEntry& entry : *entries) {
    const std::optional<std::string> target = RecordTarget(entry.name);
    if (entry.isFolder || !target) continue;
    const std::vector<RecordedFile> files = RecordedFiles(folder + *target);
    // A record a writer left before its first entry goes too.
    bool builds = files.empty();
    for (const RecordedFile& file : files) {
      if (file.kind != RecordedFile::Kind::kBuild) continue;
      builds = true;
      if (os::FileExists(folder + file.name)) EraseIfWriterStopped(folder + file.name, kBuildFileLock);
    }
    if (builds) EraseRecordIfDone(folder + *target);
  }
}

}  // namespace platform::dbf
