#include "platform/dbf/staged_file.h"

#include <chrono>
#include <thread>
#include <utility>

#include "platform/dbf/build_file.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/table_file.h"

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
    if (!again) ThrowEngineError(status.message());
    if (attempt == kHoldAttempts)
      ThrowEngineError(status ? "Datei kann nicht angelegt werden: " + staged.path_ : status.message());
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

void ClearStaleStagedFiles(std::string_view tablePath) {
  CompleteTableReplacement(tablePath);
  for (const std::string& path : {std::string(tablePath), MemoPathFor(tablePath)}) {
    const std::string staged = StagedPath(path);
    if (os::FileExists(staged)) EraseIfWriterStopped(staged, kStagedFileLock);
  }
}

}  // namespace platform::dbf
