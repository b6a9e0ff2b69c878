#pragma once
// Files by Windows path (see path.h for how a path is found).
//
// File is an open file for the table engine and everyone else who reads and
// writes at offsets: move-only, closed by its destructor, its descriptor
// close-on-exec so that no started program inherits it (or its locks).
//
// Errors: every operation returns a Status or a Result (error.h) carrying
// the Windows error number and a German message; nothing throws.
//
// Creating, renaming, replacing and deleting a file hand its folder to the
// disk before they return, so that the change stays after a power cut.
//
// Locks are open-file-description locks (F_OFD_SETLK): they belong to this
// File, not to the process, so two Files on one file exclude each other even
// inside one process, as two Windows handles do, and closing some other
// descriptor of the file never drops them. They are advisory: they exclude
// other locks, not reads and writes. A range may lie beyond the end of the
// file. Locks of one File never conflict with each other: locking a range
// it already holds changes the kind of lock. Closing the File releases all.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/os/error.h"
#include "platform/os/path.h"

namespace platform::os {

namespace internal {
class BlockCache;
}

enum class Access { kRead, kReadWrite };

enum class Creation {
  kAlways,  // create the file, or empty an existing one
  kNew,     // create the file; 80 (file exists) when it exists in any case
};

// Whether Create (or EraseFile) hands the folder entry it made (or took
// away) to the disk before it returns. Tables, indexes, journals and
// settings need a durable entry; a document made for a viewer, whose bytes
// are not synced either and which the next run makes again, does not, nor
// does a file whose entry a later step hands to the disk (a staged file
// with the rename that places it).
enum class EntrySync {
  kDurable,   // the folder synced after the creation (the default)
  kUnsynced,  // left to the file system
};

enum class LockKind { kShared, kExclusive };

// Which file an open File, or the entry at a path, is: equal for the same
// file on disk, whatever its names (device and file number).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t number = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

class File {
 public:
  // Opens an existing file: 2 when it is missing, 3 when its folder is.
  static Result<File> Open(std::string_view windowsPath, Access access);
  // Creates a file for reading and writing. An existing file of that name
  // in another letter case is the file meant (and keeps its case).
  static Result<File> Create(std::string_view windowsPath, Creation creation = Creation::kAlways,
                             EntrySync entry = EntrySync::kDurable);
  // As Create, on a path resolved before (ResolvePath), without looking its
  // folders up again: for a file created and erased again and again beside
  // another one. A file made meanwhile under another letter case is not
  // the one meant.
  static Result<File> Create(const HostPath& path, Creation creation = Creation::kAlways,
                             EntrySync entry = EntrySync::kDurable);

  File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool isOpen() const { return fd_ >= 0; }
  // The Windows path as found on disk.
  const std::string& path() const { return path_; }

  // Reads up to into.size() bytes at the offset; fewer only at the end of the
  // file. The result is the number of bytes read.
  Result<std::size_t> ReadAt(std::uint64_t offset, std::span<char> into);
  // One piece of ReadPieces: into.size() bytes at the offset; `got` gets
  // the number of bytes read (fewer only at the end of the file). `from`:
  // another open file to read the piece from in the same batch (nullptr:
  // this one).
  struct Piece {
    std::uint64_t offset = 0;
    std::span<char> into;
    std::size_t got = 0;
    File* from = nullptr;
  };
  // Reads many pieces at once, as ReadAt each: where the kernel offers it,
  // all in one system call (pieces far apart cost little more than one),
  // otherwise one call each. A file that holds blocks reads a piece it
  // does not hold as the whole blocks it lies in and holds them from then
  // on (a batch is a walk's: the records an index leaf names, an index's
  // pages, which the walk comes back to). The first failure is the result.
  Status ReadPieces(std::span<Piece> pieces);
  // Writes all the bytes at the offset, growing the file as needed.
  Status WriteAt(std::uint64_t offset, std::string_view bytes);
  Result<std::uint64_t> Size() const;
  Status Truncate(std::uint64_t size);
  // Hands what was written to the storage device.
  Status Flush();

  // On: whole blocks of the file that ReadAt reads again and again, and
  // those ReadPieces reads, are held in memory, and reads are served from
  // them without a system call (block_cache.h: not a map of the file, bounded by a
  // budget of the process), kept in step with what this File writes and
  // cuts. Only for a file that no other File writes while this one is open
  // (a table or index held alone). Off drops them.
  void HoldBlocks(bool on);
  bool HoldsBlocks() const { return blocks_ != nullptr; }

  // Takes a lock on length bytes at the offset without waiting: 33 (lock
  // violation) while another File holds a conflicting lock. An exclusive
  // lock needs a File opened for writing (5 otherwise). Offset and length
  // must be below 2^63, the length at least 1 (87 otherwise).
  Status Lock(std::uint64_t offset, std::uint64_t length, LockKind kind);
  Status Unlock(std::uint64_t offset, std::uint64_t length);
  // Whether another File holds a lock that would conflict with this one:
  // 33 (lock violation) then, success when the lock could be taken. Takes
  // nothing; works on a File opened only for reading too.
  Status TestLock(std::uint64_t offset, std::uint64_t length, LockKind kind);

  // Which file this is (another program may have put a different one
  // under its name since it was opened: compare IdentityAt).
  Result<FileIdentity> Identity() const;

  void Close();

 private:
  File(int fd, std::string path);

  int fd_ = -1;
  std::string path_;
  std::unique_ptr<internal::BlockCache> blocks_;
};

// The system calls the open Files of this thread have made so far: reads
// (a batch of ReadPieces handed to the kernel at once counts as one), and
// all of them (writes, sizes, syncs, locks, identities, opens and closes
// too). For the tests and benchmarks that show what an operation costs the
// system, by the difference before and after it.
struct FileCalls {
  std::uint64_t reads = 0;
  std::uint64_t all = 0;
};
FileCalls CountedFileCalls();

// True when the path names an existing entry that is not a folder.
bool FileExists(std::string_view windowsPath);
Result<std::uint64_t> FileSize(std::string_view windowsPath);
// Which file stands at a path resolved before: 2 when none does.
Result<FileIdentity> IdentityAt(const HostPath& path);
// Deletes a file (5 for a folder).
Status EraseFile(std::string_view windowsPath, EntrySync entry = EntrySync::kDurable);
// The same on a path resolved before (see File::Create).
Status EraseFile(const HostPath& path, EntrySync entry = EntrySync::kDurable);
// Renames or moves a file or folder; 183 (already exists) when the target
// exists, unless it is the same entry under another letter case, which then
// takes the new case.
Status RenameFile(std::string_view fromPath, std::string_view toPath);
// Moves a file onto a path in one step, replacing the file that stands
// there (a folder there is refused). Both paths must lie on one file
// system; a reader sees either the old file or the new one, never neither.
Status ReplaceFile(std::string_view fromPath, std::string_view toPath);
// Hands the entries of the folder that holds `windowsPath` to the disk: a
// rename or deletion made there stays so after a power cut (for one whose
// own sync of the folder failed).
Status SyncFolderEntries(std::string_view windowsPath);
// The whole content of a file.
Result<std::string> ReadWholeFile(std::string_view windowsPath);
// Writes the bytes at the end of a file, creating the file when it does not
// exist (logs and dumps that grow call by call).
Status AppendToFile(std::string_view windowsPath, std::string_view bytes);

}  // namespace platform::os
