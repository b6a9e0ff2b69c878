#pragma once
// The locks by which stations share a table (.dbf).
//
// Every lock is an open-file-description lock on the table file (see
// platform/os/file.h), so two work areas of one process exclude each other
// as two programs do, and closing one never drops the other's locks. All of
// them lie far beyond any data a table can hold (a header of at most 64 KB
// and 2^32 - 1 records of at most 64 KB each stay below 2^49), so they never
// hinder reading or writing:
//
//   kOpenModeLock            one byte: every open table holds it, shared by
//                            a shared open, exclusively by an exclusive one;
//                            so an exclusive open is refused while anyone
//                            else has the table open, and the other way round
//   kAppendLock              one byte, held for the moment in which a station
//                            reads the record count, writes its new record
//                            and the new count
//   kNewBagLock              one byte: a CDX area that has the table open
//                            shared and writable without its structural
//                            bag (.cdx) holds it shared from before a write
//                            to the table until it has looked for that bag
//                            after it (a close that writes nothing takes it
//                            not; an NTX area, or one that only reads,
//                            never takes it); a station making that bag
//                            anew in shared use holds it exclusively from
//                            before it reads the table until it has the new
//                            bag open, so that every write of such an area
//                            is either in the new bag or followed by its
//                            writer finding the bag (work_area_cdx.cpp)
//   kNewBagBuildLock         one byte held beside kNewBagLock while the new
//                            bag is built: a wait for kNewBagLock meanwhile
//                            does not count toward its limit while the
//                            builder is seen at work (HolderWork,
//                            index_file_locks.h); a builder whose work
//                            stands still keeps nobody beyond the limit
//   kWorkProgressLocks       16 bytes (+0x10 .. +0x1F): the builder's count
//                            of progress beside kNewBagBuildLock
//                            (work_progress.h)
//   kRecordLockBase + recno  one byte per record: the record lock
//   the record range         kRecordLockBase + 1 .. + 2^32 - 1: the file
//                            lock, which thus conflicts with every record
//                            lock of another station and they with it
//
// Every program that writes these tables must keep to this layout; the memo
// file (.dbt) has its own lock, see dbt_memo.h.

#include <cstdint>
#include <string_view>

#include "platform/os/file.h"

namespace platform::dbf {

inline constexpr std::uint64_t kOpenModeLock = 0x4000000000000000ull;
inline constexpr std::uint64_t kAppendLock = kOpenModeLock + 1;
inline constexpr std::uint64_t kNewBagLock = kOpenModeLock + 4;
inline constexpr std::uint64_t kNewBagBuildLock = kOpenModeLock + 5;
inline constexpr std::uint64_t kRecordLockBase = kOpenModeLock + 0x100000000ull;
inline constexpr std::uint64_t kFileLockLength = 0xFFFFFFFFull;

// The lock calls on one open table file. Every call is one attempt: 33 (lock
// violation) when another holder is in the way. Locks of one File never
// conflict with each other.
class TableLocks {
 public:
  TableLocks() = default;
  // `exclusiveLocks`: the File is open for writing, so that record and file
  // locks exclude everyone; a table only open for reading takes them shared
  // (they then keep writers out, but not other readers, who cannot write).
  TableLocks(platform::os::File& file, bool exclusiveLocks) : file_(&file), exclusiveLocks_(exclusiveLocks) {}

  platform::os::Status LockOpenMode(bool exclusive);
  platform::os::Status LockAppend();
  // The append lock, waited for as the engine waits for another station
  // (index_file_locks.h): its time counted toward the limit of the call,
  // the watcher told of a wait that lasts; at the limit (the watcher
  // waiting no further) the conflict is answered.
  platform::os::Status LockAppendCounted();
  // The append lock, waited for as LockAppendCounted waits, for a caller
  // that cannot go on without it (the store of a unit under its journal, a
  // read of every record): at the limit (the watcher waiting no further)
  // the refusal "Tabelle bleibt gesperrt: <table>" is raised (RefusedError,
  // answered where the watcher gave the wait up), as every wait for
  // another station ends; another failure raises the engine error.
  void LockAppendOrRefuse();
  void UnlockAppend();
  platform::os::Status LockRecord(std::uint32_t recno);
  void UnlockRecord(std::uint32_t recno);
  platform::os::Status LockFile();
  void UnlockFile();
  // Releases the file lock but for one record, whose lock stays without a
  // moment's gap.
  void UnlockFileExcept(std::uint32_t recno);

 private:
  platform::os::LockKind Kind() const;

  platform::os::File* file_ = nullptr;
  bool exclusiveLocks_ = true;
};

// A whole write or a move is about to replace the table at `path` (or, for
// a move's source, take it away): holds it against replacement until the
// answer closes, its open lock taken exclusively, so that no station opens
// it meanwhile. A table another station has open is refused, as an
// exclusive open is, with an engine error naming it: "Die Datei <path> kann
// nicht ersetzt werden, da sie von einem anderen Benutzer verwendet wird"
// (for a move's source: "verschoben"), of code kSharingViolation
// (CodedError). A path where no file stands gives a closed file: nothing to
// hold. A file that cannot be opened to look (no right to write it, too
// many open files, a failing device) is refused too, naming it and the
// reason, with the code of that failure: whether another station has it
// open cannot be known.
enum class TableFate { kReplaced, kMoved };
platform::os::File HoldAgainstReplacement(std::string_view path, TableFate fate);

// A copy is about to read the table at `path` (CopyTableOnto,
// ReplaceTableWith): holds its open lock shared, as a shared open does,
// until the answer closes, so that no station opens it exclusively (to
// zap, pack or sort it, or to put another table in its place) while the
// copy reads it; the lock lies on the file under the name (OpenAsNamed).
// A table another station holds exclusively is refused as a shared open
// is: "Die Datei <path> kann nicht kopiert werden, da sie von einem
// anderen Benutzer verwendet wird." of code kSharingViolation; a file that
// cannot be opened answers its failure.
platform::os::Result<platform::os::File> HoldForCopy(std::string_view path);

// Holds a table exclusively for a while: an index found out of step is
// rebuilt only while nobody else has the table open. A shared open takes its
// open mode lock exclusively for that moment and shares it again when this
// goes; an exclusive open holds the table so already.
class TableHeldExclusively {
 public:
  TableHeldExclusively(TableLocks& locks, bool shared) : locks_(locks), shared_(shared) {}
  ~TableHeldExclusively();
  TableHeldExclusively(const TableHeldExclusively&) = delete;
  TableHeldExclusively& operator=(const TableHeldExclusively&) = delete;

  // Whether the table is held exclusively now; takes it so when nobody
  // else has it open.
  bool Hold();

 private:
  TableLocks& locks_;
  bool shared_;
  bool taken_ = false;
};

}  // namespace platform::dbf
