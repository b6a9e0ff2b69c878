#include "platform/dbf/table_copy_onto.h"

#include <optional>
#include <span>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_header.h"
#include "platform/dbf/staged_file.h"
#include "platform/dbf/table_file.h"
#include "platform/dbf/table_locks.h"
#include "platform/dbf/table_ops.h"
#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"

namespace platform::dbf {

namespace rt = platform::runtime;

namespace {

// An engine error as the answer of a call that reports with a status.
os::Status StatusOfEngineError(const rt::RuntimeError& error) {
  return os::Status(os::ErrorCode::kAccessDenied, error.what());
}

// Which file stands at a path; none when nothing does or it cannot be told.
std::optional<os::FileIdentity> IdentityOf(const std::string& path) {
  auto resolved = os::ResolvePath(path);
  if (!resolved || !resolved->exists) return std::nullopt;
  auto identity = os::IdentityAt(*resolved);
  if (!identity) return std::nullopt;
  return *identity;
}

// Whether the new table written beside `target` (the staged table, whose
// file was `staged`) counts as placed although a later step failed: it
// stands at the target's name, or its last file reached the placed name
// from which the next open finishes the placing (StagedTable).
bool CountsAsPlaced(const std::string& target, const std::optional<os::FileIdentity>& staged) {
  if (os::FileExists(PlacedPath(MemoPathFor(target))) || os::FileExists(PlacedPath(target))) return true;
  return staged && IdentityOf(target) == staged;
}

// A posting another station is saving stands in its table first as a
// counted blank record, locked by that station until its fields follow (the
// append and the fields are two writes): a copy read in between holds it
// blank. How often the copy is made again, a moment apart, before it is
// refused.
constexpr int kCopyAttempts = 50;
constexpr std::uint32_t kCopyPauseMilliseconds = 20;

// Raised inside the copy when it caught such a save; the copy is dropped.
struct SaveUnderWay {};

// The header and the records of a table file as the disk holds them.
struct RawTable {
  DbfHeader header;
  os::File file;
  std::string Record(std::uint32_t recno) {
    std::string bytes(header.recordLength, '\0');
    const std::uint64_t at = header.headerLength + std::uint64_t{recno - 1} * header.recordLength;
    auto read = file.ReadAt(at, std::span<char>(bytes.data(), bytes.size()));
    if (!read) FileFailure(read.status());
    bytes.resize(*read);
    return bytes;
  }
};

RawTable OpenRaw(const std::string& path) {
  auto file = os::File::Open(path, os::Access::kRead);
  if (!file) FileFailure(file.status());
  std::string first(32, '\0');
  auto read = file->ReadAt(0, std::span<char>(first.data(), first.size()));
  if (!read) FileFailure(read.status());
  first.resize(*read);
  std::string header(DeclaredHeaderLength(first, path), '\0');
  read = file->ReadAt(0, std::span<char>(header.data(), header.size()));
  if (!read) FileFailure(read.status());
  header.resize(*read);
  return {ParseDbfHeader(header, path), std::move(file).value()};
}

// A record of nothing but blanks after its deletion flag.
bool BlankRecord(std::string_view record) {
  return record.size() > 1 && record.find_first_not_of(' ', 1) == std::string_view::npos;
}

// Whether the copy written whole at `stagedTable` caught a posting another
// station was saving into the source: a record blank in the copy whose
// record in the source another holder still keeps locked, or that holds
// more than blanks now.
bool CaughtASaveUnderWay(const std::string& sourcePath, const std::string& stagedTable) {
  RawTable copy = OpenRaw(stagedTable);
  std::optional<RawTable> source;
  for (std::uint32_t recno = 1; recno <= copy.header.recordCount; ++recno) {
    if (!BlankRecord(copy.Record(recno))) continue;
    if (!source) source.emplace(OpenRaw(sourcePath));
    if (os::IsLockConflict(source->file.TestLock(kRecordLockBase + recno, 1, os::LockKind::kShared))) return true;
    if (!BlankRecord(source->Record(recno))) return true;
  }
  return false;
}

}  // namespace

os::Status MayReplaceTable(std::string_view path) {
  try {
    // Held for the moment of the question only.
    os::File held = HoldTableAlone(path, TableFate::kReplaced);
  } catch (const rt::RuntimeError& error) {
    return StatusOfEngineError(error);
  }
  return {};
}

os::Status CopyTableOnto(std::string_view sourcePath, std::string_view targetPath, const CopyOntoFiles& files,
                         bool* placed) {
  if (placed != nullptr) *placed = false;
  // The new table's file, known once it stands whole beside the target.
  std::optional<os::FileIdentity> staged;
  bool placing = false;
  try {
    OpenMode mode;
    mode.readOnly = true;
    auto source = TableFile::Open(sourcePath, mode);
    if (!source) return source.status();
    // The copy holds what the file holds, deleted records with their mark.
    rt::ScopedSettings settings;
    rt::ProcessSettings().deletedHidden = false;
    const std::string sourceFile = source->Path();
    for (int attempt = 1;; ++attempt) {
      try {
        (void)CopyTable(*source, targetPath, {}, [&](const std::string& stagedTable) {
          if (CaughtASaveUnderWay(sourceFile, stagedTable)) throw SaveUnderWay{};
          if (files.beforePlace) {
            if (os::Status staged = files.beforePlace(); !staged) FileFailure(staged);
          }
          for (const std::string& index : files.indexFiles) {
            if (os::Status erased = os::EraseFile(index); !erased && os::FileExists(index)) FileFailure(erased);
          }
          staged = IdentityOf(stagedTable);
          placing = true;
        });
        break;
      } catch (const SaveUnderWay&) {
        if (attempt >= kCopyAttempts) {
          ThrowEngineError("Die Datei " + sourceFile +
                           " kann nicht kopiert werden, da an einem anderen Arbeitsplatz gerade eine Buchung in ihr gespeichert wird.");
        }
        rt::SleepMilliseconds(kCopyPauseMilliseconds);
      }
    }
  } catch (const rt::RuntimeError& error) {
    if (placed != nullptr && placing) {
      auto target = os::ResolvePath(targetPath);
      *placed = target && CountsAsPlaced(target->windows, staged);
    }
    return StatusOfEngineError(error);
  }
  if (placed != nullptr) *placed = true;
  return {};
}

}  // namespace platform::dbf
