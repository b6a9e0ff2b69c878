#pragma once
// The file an index build writes beside its index (CDXnnnn.TMP or
// NTXnnnn.TMP in the index's folder, os::CreateTempFile) before it takes
// the index's place or has its pages taken over. Its writer holds a lock
// on it for as long as the file is its own: a station that finds such a
// file with the lock free knows that its writer stopped (a kill, a lost
// machine) and that nobody will ever use it, and erases it. Every build,
// every open of an index and every writable open of a table clears its
// folder of such files, so none outlives its writer (a kill, a power cut)
// for longer than until the next build or open there.
//
// The lock lies apart from every lock of the indexes (cdx_order.h,
// ntx_order.h), so that the moment between the file taking the index's
// place and its writer letting the lock go hinders nobody.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dbf/named_file.h"
#include "platform/os/file.h"

namespace platform::dbf {

inline constexpr std::uint64_t kBuildFileLock = 0x4000000000000003ull;

class BuildFile {
 public:
  BuildFile() = default;
  // Creates a new build file in the folder of the index at `indexPath`
  // with the three letters `prefix` ("CDX", "NTX") and takes its lock,
  // once the folder is cleared of stale build files. Raises the engine
  // error of the file system on a failure.
  static BuildFile Create(const std::string& indexPath, std::string_view prefix);
  BuildFile(BuildFile&& other) noexcept = default;
  BuildFile& operator=(BuildFile&& other) noexcept;
  BuildFile(const BuildFile&) = delete;
  BuildFile& operator=(const BuildFile&) = delete;
  // Erases a file still held.
  ~BuildFile();

  bool empty() const { return path_.empty(); }
  const std::string& path() const { return path_; }
  // Moves the file onto `target` in one step; it is no build file then.
  // A failure after the move (its folder could not be handed to the disk)
  // raises with the file placed: empty() then.
  void Place(const std::string& target);
  // Erases the file.
  void Discard();

 private:
  std::string path_;
  os::File lock_;
};

// Puts a file built beside an index in the index's place (`target`) in one
// step, and has the area go on with it: `reopen` opens the placed file and
// takes the area's open lock on it. A failure before the move raises with
// the old index in place and `reopen` not run. A failure after it (the
// folder could not be handed to the disk) raises once `reopen` has run: the
// new file stands, and the area keeps it rather than a file no name gives;
// that error is raised also where `reopen` raises too.
void PlaceIndex(BuildFile built, const std::string& target, const std::function<void()>& reopen);

// The open lock at `openLock` (TakeOpenLock) of an index file that took its
// index's place, taken by the reopen PlaceIndex runs: another area that
// opened the new file in between refuses it, which raises the engine
// error naming the file.
void LockPlacedIndex(os::File& file, std::uint64_t openLock, bool shared, bool readOnly);

// Erases the build files in the folder of the index at `indexPath` whose
// writers stopped: those named as a build names them, whose size is whole
// pages of their kind, and whose lock is free.
void ClearStaleBuildFilesBeside(const std::string& indexPath);

// Erases the file at `path` when nobody holds its writer's lock at `lock`
// (its writer stopped); the lock, taken meanwhile, keeps a writer from
// taking the file up again while it goes. Nothing when the file is gone,
// held or cannot be opened, or when `mayErase` (asked under the lock)
// answers false.
void EraseIfWriterStopped(const std::string& path, std::uint64_t lock,
                          const std::function<bool()>& mayErase = {});

}  // namespace platform::dbf
