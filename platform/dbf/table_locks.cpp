/*
 * Implements the byte-range lock calls of one open table file and the holds built on them.
 * TableLocks turns each lock of the header's layout into a Lock or Unlock call on the File it
 * points to. HoldAgainstReplacement and HoldForCopy open a file and take its open-mode lock. The
 * File they return keeps that lock for as long as it stays open. TableHeldExclusively raises a
 * shared open's open-mode lock to exclusive and lowers it again when it goes.
 */
#include "platform/dbf/table_locks.h"

#include <string>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/named_file.h"
#include "platform/runtime/text.h"

namespace platform::dbf {
namespace os = platform::os;

// Append, record and file locks follow the writability given at construction; only LockOpenMode
// picks its kind per call.
os::LockKind TableLocks::Kind() const { return exclusiveLocks_ ? os::LockKind::kExclusive : os::LockKind::kShared; }

os::Status TableLocks::LockOpenMode(bool exclusive) {
  return file_->Lock(kOpenModeLock, 1, exclusive ? os::LockKind::kExclusive : os::LockKind::kShared);
}

os::Status TableLocks::LockAppend() { return file_->Lock(kAppendLock, 1, Kind()); }

// TakeLockWaiting does the counted waiting; a conflict comes back only once the limit is reached.
os::Status TableLocks::LockAppendCounted() { return TakeLockWaiting(*file_, kAppendLock, Kind()); }

void TableLocks::LockAppendOrRefuse() {
  const os::Status status = LockAppendCounted();
  if (status) return;
  // A failure other than a conflict goes to FileFailure; only a conflict reaches the refusal.
  if (!os::IsLockConflict(status)) FileFailure(status);
  ThrowRefused("Tabelle bleibt gesperrt: " + file_->path());
}

// Releasing a lock cannot fail on an open file with a valid range; should it
// fail all the same, closing the file releases everything.
void TableLocks::UnlockAppend() { (void)file_->Unlock(kAppendLock, 1); }

os::Status TableLocks::LockRecord(std::uint32_t recno) { return file_->Lock(kRecordLockBase + recno, 1, Kind()); }

void TableLocks::UnlockRecord(std::uint32_t recno) { (void)file_->Unlock(kRecordLockBase + recno, 1); }

// Offsets +1 through +0xFFFFFFFF cover every record number, so this range overlaps each record
// lock.
os::Status TableLocks::LockFile() { return file_->Lock(kRecordLockBase + 1, kFileLockLength, Kind()); }

void TableLocks::UnlockFile() { (void)file_->Unlock(kRecordLockBase + 1, kFileLockLength); }

// For recno 5, records 1..4 (length 4) and then 6..0xFFFFFFFF (length 0xFFFFFFFF - 5) are
// released. The bounds checks skip an empty range when recno is 1 or 0xFFFFFFFF.
void TableLocks::UnlockFileExcept(std::uint32_t recno) {
  if (recno > 1) (void)file_->Unlock(kRecordLockBase + 1, recno - 1ull);
  if (recno < 0xFFFFFFFFu) (void)file_->Unlock(kRecordLockBase + recno + 1, 0xFFFFFFFFull - recno);
}

os::File HoldAgainstReplacement(std::string_view path, TableFate fate) {
  const std::string verb = fate == TableFate::kMoved ? "verschoben" : "ersetzt";
  auto file = os::File::Open(path, os::Access::kReadWrite);
  if (!file) {
    // Nothing to hold where no table stands; any other failure leaves it
    // unknown whether another station has the table open.
    const os::ErrorCode code = file.status().code();
    if (code == os::ErrorCode::kFileNotFound || code == os::ErrorCode::kPathNotFound) return {};
    throw CodedError(code, "Die Datei " + std::string(path) + " kann nicht " + verb +
                               " werden, da sie sich nicht prüfen lässt: "_a + file.status().message());
  }
  // The lock belongs to the open file, so returning the file keeps the table held.
  const os::Status status = TableLocks(*file, true).LockOpenMode(true);
  if (os::IsLockConflict(status)) {
    throw CodedError(os::ErrorCode::kSharingViolation,
                     "Die Datei " + file->path() + " kann nicht " + verb +
                         " werden, da sie von einem anderen Benutzer verwendet wird.");
  }
  if (!status) FileFailure(status);
  return std::move(file).value();
}

os::Result<os::File> HoldForCopy(std::string_view path) {
  return OpenAsNamed(path, [&]() -> os::Result<os::File> {
    auto file = os::File::Open(path, os::Access::kRead);
    if (!file) return file.status();
    const os::Status status = TableLocks(*file, false).LockOpenMode(false);
    if (os::IsLockConflict(status)) {
      return os::Status(os::ErrorCode::kSharingViolation,
                        "Die Datei " + file->path() +
                            " kann nicht kopiert werden, da sie von einem anderen Benutzer verwendet wird.");
    }
    if (!status) return status;
    // Checked after the lock, so the held file is the one still standing under that name.
    RequireStillNamed(*file);
    return file;
  });
}

bool TableHeldExclusively::Hold() {
  // An exclusive open, or a hold already taken, needs no new lock.
  if (!shared_ || taken_) return true;
  taken_ = static_cast<bool>(locks_.LockOpenMode(true));
  return taken_;
}

TableHeldExclusively::~TableHeldExclusively() {
  if (taken_) (void)locks_.LockOpenMode(false);
}

}  // namespace platform::dbf
