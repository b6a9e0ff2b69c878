#pragma once
// The files a whole write of a table stages beside it (table_ops.cpp): the
// new table and its new memo file, written under their names with "~"
// added until they take their places. Their writer holds a lock on each for
// as long as the file is its own: a staged file whose lock is free was left
// by a writer that stopped (a kill, a lost machine) before placing it, and
// nobody will ever use it. Such a file is never taken for a table of its
// own; the next write of the table takes it over, and the next write or
// writable open of the table erases what is left.
//
// The lock lies beyond every lock of a table and of a memo file
// (table_locks.h, dbt_memo.h): a staged file takes the place of a table or
// memo file with its lock still held.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/file.h"

namespace platform::dbf {

inline constexpr std::uint64_t kStagedFileLock = 0x7FFFFFFF80000000ull;

// The name the file at `path` is staged under.
std::string StagedPath(std::string_view path);

// Whether a file name (without folder) is that of a staged file.
bool IsStagedName(std::string_view name);

// A writer's hold on the staged file of one path.
class StagedFile {
 public:
  StagedFile() = default;
  // Holds the staged file of `path` for this writer: a file a stopped
  // writer left there is taken over as it is, a missing one is made empty.
  // The writer then writes it anew (os::File::Create empties the held file)
  // or makes it again (Rehold). Raises the engine error when another
  // writer holds it (a write of the same table under way) or on a failure.
  static StagedFile Hold(std::string_view path);
  StagedFile(StagedFile&& other) noexcept = default;
  StagedFile& operator=(StagedFile&& other) noexcept = default;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  const std::string& path() const { return path_; }
  bool held() const { return lock_.isOpen(); }
  // Holds the file that stands at the staged name now, after the writer
  // made it again under that name; false when it is gone.
  bool Rehold();
  // Lets the lock go: the file took its place, or is erased.
  void Release() { lock_.Close(); }

 private:
  std::string path_;
  os::File lock_;
};

// Erases the staged files of the table at `tablePath` and of its memo file
// whose writers stopped. A pair whose placing had begun is placed first
// (CompleteTableReplacement).
void ClearStaleStagedFiles(std::string_view tablePath);

}  // namespace platform::dbf
