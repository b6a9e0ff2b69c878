#include "platform/dbf/placing_record.h"

#include <utility>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/named_file.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

namespace rt = platform::runtime;

namespace {

constexpr std::string_view kRecordExtension = ".qvp";
// The record's locks: its writers hold the first shared, a station that
// erases it exclusively; the second is held while an entry is added.
constexpr std::uint64_t kRecordHoldLock = 0x7FFFFFFF00000000ull;
constexpr std::uint64_t kRecordAddLock = kRecordHoldLock + 1;
// The record's locks are held for a moment only (an entry added, a record
// looked at before it goes): a second of attempts, a millisecond apart.
constexpr int kMomentAttempts = 1000;

// The folder of a path, with its closing separator.
std::string FolderOfTarget(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/:");
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string EntryChecksum(std::string_view body) {
  // FNV-1a over the entry's text.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : body) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
  return text;
}

std::string EntryLine(const RecordedFile& file) {
  std::string body(1, static_cast<char>(file.kind));
  body += '\t' + file.name + '\t' + file.takes;
  return body + '\t' + EntryChecksum(body) + '\n';
}

bool IsRecordedKind(char kind) {
  for (const char known : {'S', 'P', 'F', 'G', 'B'})
    if (kind == known) return true;
  return false;
}

// Whether a record's text holds no more than a part of its first line: the
// file is empty, or its maker stopped (a kill, a full disk, a power cut)
// while it wrote that line, which leaves a beginning of it, or zeros where
// the disk kept the file's size but not its bytes.
bool BeforeFirstLine(std::string_view text) {
  if (text.size() < kPlacingRecordMagic.size() && kPlacingRecordMagic.starts_with(text)) return true;
  return text.find_first_not_of('\0') == std::string_view::npos;
}

// The entries of a record's text; none when it is no record. A line torn
// or damaged is passed over. A record whose maker stopped before its first
// line was whole (BeforeFirstLine) lists nothing.
std::optional<std::vector<RecordedFile>> ParseRecord(std::string_view text) {
  if (BeforeFirstLine(text)) return std::vector<RecordedFile>{};
  if (!text.starts_with(kPlacingRecordMagic)) return std::nullopt;
  std::vector<RecordedFile> files;
  text.remove_prefix(kPlacingRecordMagic.size());
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    const std::size_t first = line.find('\t');
    const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    const std::size_t last = line.rfind('\t');
    if (first != 1 || second == std::string_view::npos || last <= second) continue;
    const std::string_view body = line.substr(0, last);
    if (line.substr(last + 1) != EntryChecksum(body) || !IsRecordedKind(line[0])) continue;
    RecordedFile file;
    file.kind = static_cast<RecordedFile::Kind>(line[0]);
    file.name = std::string(line.substr(first + 1, second - first - 1));
    file.takes = std::string(body.substr(second + 1));
    if (file.name.empty() || file.takes.find('\t') != std::string::npos) continue;
    files.push_back(std::move(file));
  }
  return files;
}

os::Result<std::string> ReadRecordFile(os::File& file) {
  auto size = file.Size();
  if (!size) return size.status();
  std::string text(static_cast<std::size_t>(*size), '\0');
  auto read = file.ReadAt(0, text);
  if (!read) return read.status();
  text.resize(*read);
  return text;
}

// Takes a lock of the record that is held for a moment only.
os::Status TakeMomentLock(os::File& file, std::uint64_t offset, os::LockKind kind) {
  for (int attempt = 1;; ++attempt) {
    const os::Status status = file.Lock(offset, 1, kind);
    if (status || !os::IsLockConflict(status) || attempt == kMomentAttempts) return status;
    rt::SleepMilliseconds(1);
  }
}

bool AnyFileStands(const std::string& folder, const std::vector<RecordedFile>& files) {
  for (const RecordedFile& file : files)
    if (os::FileExists(folder + file.name)) return true;
  return false;
}

[[noreturn]] void ThrowNoRecord(const std::string& path) { ThrowForeignFile(path); }

// Erases the record open as `file` (its hold lock taken exclusively) when
// it is one and none of its files stands.
void EraseIfDone(os::File& file, const std::string& folder) {
  if (!StillNamed(file)) return;
  auto text = ReadRecordFile(file);
  if (!text) return;
  const auto files = ParseRecord(*text);
  if (!files || AnyFileStands(folder, *files)) return;
  // Its entry goes without a sync of the folder: a record that a power cut
  // brings back lists only files that are gone, and goes with the next
  // clean-up (as one whose writer stopped before it let it go).
  (void)os::EraseFile(file.path(), os::EntrySync::kUnsynced);
}

}  // namespace

std::string PlacingRecordPath(std::string_view targetPath) { return std::string(targetPath) + ".qvp"; }

std::string_view PlacingRecordsPattern() { return "*.qvp"; }

std::optional<std::string> RecordTarget(std::string_view recordName) {
  if (recordName.size() <= kRecordExtension.size()) return std::nullopt;
  const std::string_view target = recordName.substr(0, recordName.size() - kRecordExtension.size());
  if (rt::Upper(recordName.substr(target.size())) != rt::Upper(kRecordExtension)) return std::nullopt;
  return std::string(target);
}

std::vector<RecordedFile> RecordedFiles(std::string_view targetPath) {
  auto file = os::File::Open(PlacingRecordPath(targetPath), os::Access::kRead);
  if (!file) return {};
  auto text = ReadRecordFile(*file);
  if (!text) return {};
  return ParseRecord(*text).value_or(std::vector<RecordedFile>{});
}

bool ListsName(const std::vector<RecordedFile>& files, std::string_view name) {
  const std::string upper = rt::Upper(name);
  for (const RecordedFile& file : files)
    if (rt::Upper(file.name) == upper) return true;
  return false;
}

PlacingRecord PlacingRecord::Hold(std::string_view targetPath) {
  PlacingRecord record;
  record.target_ = std::string(targetPath);
  const std::string path = PlacingRecordPath(targetPath);
  for (int attempt = 1;; ++attempt) {
    // A record made here is empty until its first entries (Add), which
    // hand its entry in the folder to the disk with them.
    auto file = os::File::Open(path, os::Access::kReadWrite);
    if (!file && file.status().code() == os::ErrorCode::kFileNotFound)
      file = os::File::Create(path, os::Creation::kNew, os::EntrySync::kUnsynced);
    os::Status status = file ? file->Lock(kRecordHoldLock, 1, os::LockKind::kShared) : file.status();
    if (status && StillNamed(*file)) {
      if (os::Status added = TakeMomentLock(*file, kRecordAddLock, os::LockKind::kExclusive); !added)
        FileFailure(added);
      auto text = ReadRecordFile(*file);
      if (!text) FileFailure(text.status());
      // Made just now, here or by another station before its first
      // entries, or left by a maker that stopped before its first line was
      // whole: nothing in it to lose, and the first Add writes it anew.
      // Anything else that does not begin with the record's line is
      // another program's file.
      if (!BeforeFirstLine(*text) && !text->starts_with(kPlacingRecordMagic)) ThrowNoRecord(path);
      (void)file->Unlock(kRecordAddLock, 1);
      record.file_ = std::move(file).value();
      return record;
    } else if (!status && !os::IsLockConflict(status) && status.code() != os::ErrorCode::kFileExists &&
               status.code() != os::ErrorCode::kFileNotFound) {
      FileFailure(status);
    }
    // A station erasing the record holds it for a moment; a record made
    // or erased in between is looked at again.
    if (attempt == kMomentAttempts) ThrowEngineError("Datei kann nicht angelegt werden: " + path);
    rt::SleepMilliseconds(1);
  }
}

PlacingRecord& PlacingRecord::operator=(PlacingRecord&& other) noexcept {
  if (this != &other) {
    Release();
    target_ = std::move(other.target_);
    file_ = std::move(other.file_);
    entrySynced_ = other.entrySynced_;
  }
  return *this;
}

PlacingRecord::~PlacingRecord() { Release(); }

std::string PlacingRecord::Folder() const { return FolderOfTarget(target_); }

std::vector<RecordedFile> PlacingRecord::Files() {
  auto text = ReadRecordFile(file_);
  if (!text) FileFailure(text.status());
  return ParseRecord(*text).value_or(std::vector<RecordedFile>{});
}

void PlacingRecord::Add(const std::vector<RecordedFile>& files) {
  if (os::Status locked = TakeMomentLock(file_, kRecordAddLock, os::LockKind::kExclusive); !locked)
    FileFailure(locked);
  struct Unlock {
    os::File& file;
    ~Unlock() { (void)file.Unlock(kRecordAddLock, 1); }
  } unlock{file_};
  auto text = ReadRecordFile(file_);
  if (!text) FileFailure(text.status());
  const std::vector<RecordedFile> listed = ParseRecord(*text).value_or(std::vector<RecordedFile>{});
  // A record without its first line whole (BeforeFirstLine) is written
  // anew from its beginning: the line, then the entries.
  const bool first = BeforeFirstLine(*text);
  std::string lines;
  if (first) {
    lines = kPlacingRecordMagic;
  } else if (!text->empty() && text->back() != '\n') {
    // After a torn entry the next one begins on a line of its own.
    lines += '\n';
  }
  const std::size_t start = lines.size();
  for (const RecordedFile& file : files) {
    if (file.name.find_first_of("\t\n") != std::string::npos || file.takes.find_first_of("\t\n") != std::string::npos)
      ThrowEngineError("Datei kann nicht angelegt werden: " + Folder() + file.name);
    bool known = false;
    for (const RecordedFile& entry : listed) known = known || entry == file;
    if (known) continue;
    // A file under the name already that the record does not list is none
    // of the engine's (a user's, another program's): it is left as it is.
    if (os::FileExists(Folder() + file.name)) ThrowNoRecord(Folder() + file.name);
    lines += EntryLine(file);
  }
  if (lines.size() == start) return;
  // All of them in one write and one sync; the first that this writer adds
  // hands the record's entry in the folder to the disk too (it may have
  // made the record, or another station may have that has not yet), so
  // that a power cut never leaves a file it lists without it.
  os::Status written = first && !text->empty() ? file_.Truncate(0) : os::Status();
  if (written) written = file_.WriteAt(first ? 0 : text->size(), lines);
  if (written) written = file_.Flush();
  if (written && !entrySynced_) written = os::SyncFolderEntries(file_.path());
  if (!written) FileFailure(written);
  entrySynced_ = true;
}

void PlacingRecord::Release() {
  if (!file_.isOpen()) return;
  if (file_.Lock(kRecordHoldLock, 1, os::LockKind::kExclusive)) EraseIfDone(file_, Folder());
  file_.Close();
}

void EraseRecordIfDone(std::string_view targetPath) {
  auto file = os::File::Open(PlacingRecordPath(targetPath), os::Access::kReadWrite);
  if (!file) return;
  if (!file->Lock(kRecordHoldLock, 1, os::LockKind::kExclusive)) return;
  EraseIfDone(*file, FolderOfTarget(targetPath));
}

}  // namespace platform::dbf
