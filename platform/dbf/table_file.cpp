#include "platform/dbf/table_file.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>

#include "platform/dbf/build_file.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_field.h"
#include "platform/dbf/dbt_format.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/staged_file.h"
#include "platform/dbf/table_journal.h"
#include "platform/dbf/table_locks.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::dbf {
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {


// Records read ahead at once: the first block of a run in record order,
// and the most a block grows to while the run goes on (each next block
// twice the last): a long scan makes few system calls, a short walk reads
// little in vain.
constexpr std::size_t kReadAheadBytes = 64 * 1024;
constexpr std::size_t kReadAheadMostBytes = 256 * 1024;
// New records gathered before they are written, in exclusive use.
constexpr std::size_t kTailBytes = 256 * 1024;

// A record of zero bytes (after the end mark that stood there, perhaps) was
// never written: a power cut kept the count of its append in shared use,
// and the file's length, but not its blank record (an append's "before",
// which no stored unit had filled: a unit reaches the disk before it counts
// as stored). It reads as blank.
void BlankUnwritten(char* bytes, std::size_t size, std::size_t length) {
  for (std::size_t at = 0; at + length <= size; at += length) {
    if (bytes[at] != '\0' && bytes[at] != kEndOfFile) continue;
    if (std::all_of(bytes + at + 1, bytes + at + length, [](char c) { return c == '\0'; }))
      std::memset(bytes + at, ' ', length);
  }
}

// The bytes after a table's last whole record, from `from` to its end, as
// an append in shared use leaves them when it stopped before its blank
// record was on the disk: the end mark that stood there, and of the blank
// record (written before the count, kEndOfFile after it) its deleted flag,
// spaces, its end mark, or bytes never written (zero). At least one such byte, since the
// table's end mark stood there before the append; nothing at all, or a
// byte of data, is a table cut short, not an append.
bool StoppedAppendTail(os::File& file, std::uint64_t from, std::uint64_t size) {
  if (size <= from) return false;
  std::string tail(static_cast<std::size_t>(size - from), '\0');
  auto read = file.ReadAt(from, tail);
  if (!read || *read != tail.size()) return false;
  return std::all_of(tail.begin(), tail.end(), [](char c) {
    return c == ' ' || c == kDeletedFlag || c == kEndOfFile || c == '\0';
  });
}

// The most records a count may run ahead of the records its file holds
// where stopped appends left it so (a power cut kept the counts of a
// station's last appends in shared use, not their blank records): a few
// appends that no store had made durable yet. A count further ahead is
// damage, refused at every open and write.
constexpr std::uint64_t kStoppedAppendsMost = 64;

// A stopped writer's journal stands, and this station cannot put it back.
[[noreturn]] void RefuseHalfWritten(const std::string& path) {
  ThrowDamaged(path,
               "Tabelle unvollständig geschrieben; sie wird zurückgesetzt, sobald eine Station sie zum Schreiben öffnet"_a);
}

// A journal beside the table (table_journal.h), at open or when an area
// finds the unfinished-call mark: rolled back when the table is open
// exclusively, or, shared and writable, by whoever gets the append lock
// (every journal writer holds it while its journal stands, so holding it
// proves the writer is gone; a writer inside its call keeps it only for
// that call, so the append lock is waited for). A journal refused by the
// rollback (another table's, damaged) stays refused. Read-only, the open is
// refused while a stopped writer's journal stands. True when it put the
// table back.
bool SettleJournal(os::File& file, const OpenMode& mode) {
  const std::string journal = JournalPathFor(file.path());
  if (!os::FileExists(journal)) return false;
  if (!mode.readOnly && mode.exclusive) return RollBackJournal(file);
  if (!mode.readOnly) {
    TableLocks locks(file, true);
    // A writer that goes on holding it is alive: its journal is its own,
    // and the next positioning looks again.
    if (!locks.LockAppendCounted()) return false;
    struct Unlock {
      TableLocks& locks;
      ~Unlock() { locks.UnlockAppend(); }
    } unlock{locks};
    return RollBackJournal(file);
  }
  // A writer holds the append lock for the whole of its call. Held shared
  // here, it keeps the next writer from starting while the journal is
  // looked at again: one found then is a stopped writer's.
  if (!file.Lock(kAppendLock, 1, os::LockKind::kShared)) return false;
  struct Release {
    os::File& file;
    ~Release() { (void)file.Unlock(kAppendLock, 1); }
  } release{file};
  if (!os::FileExists(journal)) return false;  // its writer was done meanwhile
  RefuseHalfWritten(file.path());
}

}  // namespace

std::string MemoPathFor(std::string_view tablePath) {
  auto slash = tablePath.find_last_of("\\/");
  auto dot = tablePath.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return std::string(tablePath) + ".dbt";
  // Other programs look for the memo file in the letter case of the
  // table's extension, letter by letter: T.DBF has T.DBT, t.dbf has t.dbt.
  const std::string_view extension = tablePath.substr(dot + 1);
  std::string memo = std::string(tablePath.substr(0, dot)) + ".dbt";
  for (std::size_t i = 0; i < 3 && i < extension.size(); ++i)
    if (extension[i] >= 'A' && extension[i] <= 'Z') memo[dot + 1 + i] = static_cast<char>(memo[dot + 1 + i] - 'a' + 'A');
  return memo;
}

os::Result<TableFile> TableFile::Open(std::string_view path, OpenMode mode, const std::function<bool()>& holdExclusively) {
  if (mode.readOnly) {
    CompleteTableReplacement(path);
  } else {
    ClearStaleStagedFiles(path);
    // Index builds of the table stopped beside it (its NTX files need not
    // be opened with it).
    ClearStaleBuildFilesBeside(std::string(path));
  }
  auto file = os::File::Open(path, mode.readOnly ? os::Access::kRead : os::Access::kReadWrite);
  if (!file) return file.status();
  SettleJournal(*file, mode);
  TableFile t;
  t.file_ = std::move(file).value();
  t.mode_ = mode;
  const std::string& where = t.file_.path();

  std::string bytes(kFileHeaderSize, '\0');
  auto read = t.file_.ReadAt(0, bytes);
  if (!read) FileFailure(read.status());
  bytes.resize(*read);
  bytes.resize(DeclaredHeaderLength(bytes, where), '\0');
  read = t.file_.ReadAt(0, bytes);
  if (!read) FileFailure(read.status());
  bytes.resize(*read);
  t.header_ = ParseDbfHeader(bytes, where);

  auto size = t.file_.Size();
  if (!size) FileFailure(size.status());
  if (*size < t.RecordOffset(t.header_.recordCount + 1ull)) {
    // A power cut may keep the count of an append in shared use without
    // its blank record, which no unit had filled on the disk yet (a stored
    // unit reaches the disk before its count): held exclusively, the count goes
    // back to the records the file holds. Only where what follows the last
    // whole record is what such an append leaves (StoppedAppendTail): a
    // file cut short otherwise (inside a record, or where its end mark
    // stood) is refused and kept as it is, for no byte of data to go.
    const std::uint64_t held = *size < t.header_.headerLength
                                   ? std::uint64_t{t.header_.recordCount} + 1
                                   : (*size - t.header_.headerLength) / t.header_.recordLength;
    if (held >= t.header_.recordCount || t.header_.recordCount - held > kStoppedAppendsMost || mode.readOnly ||
        !StoppedAppendTail(t.file_, t.RecordOffset(held + 1), *size) ||
        !(mode.exclusive || (holdExclusively && holdExclusively())))
      ThrowDamaged(where, "Datei kürzer als ihre "_a + std::to_string(t.header_.recordCount) + " Datensätze"_a);
    t.header_.recordCount = static_cast<std::uint32_t>(held);
    t.count_ = t.header_.recordCount;
    t.WriteHeaderUpdate(true);
    const std::uint64_t end = t.RecordOffset(held + 1);
    os::Status status = t.file_.Truncate(end);
    if (status) status = t.file_.WriteAt(end, std::string(1, kEndOfFile));
    if (status) status = t.file_.Flush();
    if (!status) FileFailure(status);
  }
  t.count_ = t.header_.recordCount;
  t.diskCount_ = t.count_;
  t.unitCount_ = t.count_;
  // Opened exclusively, the table's blocks read again and again are held in memory.
  if (mode.exclusive) t.file_.HoldBlocks(true);
  // Shared, the file opened and its name, for RequireIntact.
  if (!mode.exclusive) {
    auto identity = t.file_.Identity();
    if (!identity) FileFailure(identity.status());
    auto at = os::ResolvePath(where);
    if (!at) FileFailure(at.status());
    t.identity_ = *identity;
    t.hostPath_ = std::move(at).value();
  }

  for (std::size_t i = 0; i < t.header_.fields.size(); ++i)
    t.positions_.emplace(rt::Upper(t.header_.fields[i].def.name), static_cast<int>(i + 1));

  if (t.header_.HasMemoFields())
    t.memo_ = MemoFile::Open(MemoPathFor(where), !mode.readOnly, !mode.exclusive);

  t.recno_ = 1;
  t.LoadCurrent();
  return t;
}

TableFile::TableFile(TableFile&&) noexcept = default;

TableFile& TableFile::operator=(TableFile&& other) noexcept {
  if (this != &other) {
    // The table being replaced closes as it goes (its destructor reports
    // nothing); then this becomes the other table as a move would make it,
    // every member included.
    std::destroy_at(this);
    std::construct_at(this, std::move(other));
  }
  return *this;
}

TableFile::~TableFile() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; Close() does for callers that ask.
  }
}

void TableFile::Close() {
  if (!file_.isOpen()) return;
  struct CloseFiles {
    TableFile& t;
    ~CloseFiles() {
      t.file_.Close();
      if (t.memo_) {
        try {
          t.memo_->Close();
        } catch (...) {
          // Only reached when writing the table failed already; that error wins.
        }
        t.memo_.reset();
      }
      t.KeepCurrent();
      t.cache_.clear();
      t.kept_.Clear();
    }
  } closeFiles{*this};
  if (!mode_.readOnly) {
    WritePending();
    // A shared table's changed records leave the date waiting until a
    // commit or the close (table_file.h).
    if (changed_) {
      RequireIntact();
      WriteHeaderUpdate(SoleWriter());
    }
    if (memo_) memo_->Close();
  }
}

MemoFile& TableFile::Memo() {
  if (!memo_) ThrowEngineError("Tabelle hat keine Memodatei: " + Path());
  return *memo_;
}

int TableFile::FieldPos(std::string_view name) const {
  auto it = positions_.find(rt::Upper(rt::AllTrim(name)));
  return it == positions_.end() ? 0 : it->second;
}

void TableFile::NoSuchField(int pos) const {
  ThrowEngineError("Feld Nummer " + std::to_string(pos) + " gibt es nicht in " + Path());
}

rt::Value TableFile::StructureRows() const { return StructureToRows(GetStructure()); }

std::uint64_t TableFile::RecordOffset(std::uint64_t recno) const {
  return header_.headerLength + (recno - 1) * header_.recordLength;
}

void TableFile::RefuseWrite() const {
  if (!file_.isOpen()) ThrowEngineError("Tabelle ist geschlossen");
  if (mode_.readOnly) ThrowEngineError("Tabelle ist schreibgeschützt geöffnet: "_a + Path());
  ThrowEngineError("Nach einem Schreibfehler wird die Tabelle erst beim nächsten Öffnen zurückgesetzt: "_a + Path());
}

std::uint32_t TableFile::CountOnDisk() {
  char bytes[4];
  auto read = file_.ReadAt(kRecordCountOffset, std::span<char>(bytes, 4));
  if (!read) FileFailure(read.status());
  if (*read != 4) ThrowDamaged(Path(), "Dateikopf unvollständig"_a);
  return ReadLe32(bytes);
}

std::uint32_t TableFile::RefreshRecordCount() {
  // As sole writer, the count in memory is the truth (the header may lag).
  if (SoleWriter()) return count_;
  const std::uint32_t count = CountOnDisk();
  if (count != count_) {
    auto size = file_.Size();
    if (!size) FileFailure(size.status());
    if (*size < RecordOffset(count + 1ull))
      ThrowDamaged(Path(), "Datei kürzer als ihre "_a + std::to_string(count) + " Datensätze"_a);
    const bool phantom = IsPhantom();
    FlushTail();
    count_ = count;
    diskCount_ = count;
    header_.recordCount = count;
    KeepCurrent();
    cache_.clear();
    pageBlock_.Clear();
    kept_.Clear();
    if (phantom || recno_ > count_) {
      recno_ = count_ + 1;
      if (!recordDirty_) record_ = BlankRecord();
    }
  }
  return count_;
}

void TableFile::ReadUncached(std::uint32_t recno, std::uint32_t records, std::string& out) {
  out.resize(static_cast<std::size_t>(records) * header_.recordLength);
  auto read = file_.ReadAt(RecordOffset(recno), out);
  if (!read) FileFailure(read.status());
  if (*read != out.size()) ThrowDamaged(Path(), "Datensatz " + std::to_string(recno) + " fehlt");
  BlankUnwritten(out.data(), out.size(), header_.recordLength);
}

void TableFile::ReadRecordBytes(std::uint32_t recno, std::string& out) {
  KeepCurrent();
  ReadRecord(recno, out, false);
}

void TableFile::ReadEveryRecord(const std::function<bool(std::string_view records)>& take) {
  KeepCurrent();
  const std::size_t length = header_.recordLength;
  std::string run;
  // Holding the append lock for a journal of its own, nobody else stores.
  if (SoleWriter() || private_ || journalLocked_) {
    std::string record;
    for (std::uint32_t recno = 1; recno <= count_; ++recno) {
      ReadRecordBytes(recno, record);
      run += record;
      if (run.size() >= kReadAheadMostBytes || recno == count_) {
        if (!take(run)) return;
        run.clear();
      }
    }
    return;
  }
  // A stopped writer's journal found under the lock (it stopped after the
  // look before it) sends the reader back to put it back first.
  // The look for a stopped writer and the read wait within one limit: a
  // station that stands inside its unit is waited for once, not twice.
  const LockWaitCall call;
  for (int attempt = 1;; ++attempt) {
    SettleStoppedWriter();
    TableLocks locks(file_, false);
    locks.LockAppendOrRefuse();
    struct Unlock {
      TableLocks& locks;
      ~Unlock() { locks.UnlockAppend(); }
    } unlock{locks};
    if (os::FileExists(JournalPathFor(Path()))) {
      if (attempt < 3) continue;
      RefuseHalfWritten(Path());
    }
    const std::uint32_t count = RefreshRecordCount();
    if (count > 0) ReadWholeRecords(count, run);
    break;
  }
  // This area's own changes that wait for its unit are read as changed.
  for (const auto& [recno, bytes] : waiting_) {
    if (recno <= count_) run.replace(static_cast<std::size_t>(recno - 1) * length, length, bytes);
  }
  if (!run.empty()) take(run);
}

namespace {
std::function<void()>& AfterEveryRecordReadHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void SetAfterEveryRecordRead(std::function<void()> hook) { AfterEveryRecordReadHook() = std::move(hook); }

void TableFile::ReadWholeRecords(std::uint32_t count, std::string& run) {
  ReadUncached(1, count, run);
  if (AfterEveryRecordReadHook()) AfterEveryRecordReadHook()();
  // Once more, a block at a time: a record that reads otherwise now was
  // being written by itself (or in one run with others), and is read again
  // until two reads of it agree. A record that changes between every two
  // reads is taken as its last read gives it after a while.
  constexpr int kAgreeingReadsMost = 100;
  const std::size_t length = header_.recordLength;
  const auto perBlock = static_cast<std::uint32_t>(std::max<std::size_t>(1, kReadAheadMostBytes / length));
  std::string again;
  std::string one;
  std::string next;
  for (std::uint64_t from = 1; from <= count; from += perBlock) {
    const auto first = static_cast<std::uint32_t>(from);
    const auto records = static_cast<std::uint32_t>(std::min<std::uint64_t>(perBlock, count - from + 1));
    const std::size_t start = static_cast<std::size_t>(first - 1) * length;
    ReadUncached(first, records, again);
    if (run.compare(start, again.size(), again) == 0) continue;
    for (std::uint32_t i = 0; i < records; ++i) {
      const std::size_t at = static_cast<std::size_t>(i) * length;
      if (run.compare(start + at, length, again, at, length) == 0) continue;
      ReadUncached(first + i, 1, one);
      for (int read = 2; read <= kAgreeingReadsMost; ++read) {
        ReadUncached(first + i, 1, next);
        if (next == one) break;
        one.swap(next);
      }
      run.replace(start + at, length, one);
    }
  }
}

void TableFile::CopyViewedRecord() {
  record_.assign(cache_, viewAt_, header_.recordLength);
  viewAt_ = kNoView;
}

void TableFile::ReadRecord(std::uint32_t recno, std::string& out, bool mayView) {
  if (recno < 1 || recno > count_)
    ThrowEngineError("Datensatz " + std::to_string(recno) + " gibt es nicht in " + Path());
  const std::size_t length = header_.recordLength;
  if (recno > diskCount_) {
    out.assign(tail_, static_cast<std::size_t>(recno - diskCount_ - 1) * length, length);
    return;
  }
  if (!waiting_.empty()) {
    // A changed record waiting for its unit is read as changed.
    if (auto it = waiting_.find(recno); it != waiting_.end()) {
      lastRead_ = recno;
      out.assign(it->second);
      return;
    }
  }
  // A record this area appended and has not stored stands deleted on the
  // disk (AppendBlank): here it is the blank record it is.
  if (!appended_.empty() && std::binary_search(appended_.begin(), appended_.end(), recno)) {
    lastRead_ = recno;
    out = BlankRecord();
    return;
  }
  if (private_ && recno <= kept_.Count()) {
    lastRead_ = recno;
    out.assign(kept_.Get(recno));
    return;
  }
  if (private_ && static_cast<std::uint64_t>(diskCount_) * length <= privateKeepBytes_) {
    // Nobody else changes a private table: every record read once stays
    // in memory (from the first on), and so does every record it appends.
    // The records not kept yet are read in pieces of the read-ahead's
    // size, so reading them never holds them twice.
    const auto piece = static_cast<std::uint32_t>(std::max<std::size_t>(1, kReadAheadBytes / length));
    std::string more;
    while (recno > kept_.Count()) {
      ReadUncached(kept_.Count() + 1, std::min(piece, diskCount_ - kept_.Count()), more);
      kept_.Append(more);
    }
    lastRead_ = recno;
    out.assign(kept_.Get(recno));
    return;
  }
  // A private table grown beyond what is kept in memory keeps the records
  // it holds (they are what it wrote) and reads the others as an exclusive
  // table does.
  if (!mode_.exclusive && !private_ && !blockAllowed_) {
    ReadUncached(recno, 1, out);
    lastRead_ = recno;
    // The blocks hold nothing older than what was read last.
    if (!cache_.empty() && recno >= cacheFirst_ && recno < cacheFirst_ + cache_.size() / length)
      cache_.replace(static_cast<std::size_t>(recno - cacheFirst_) * length, length, out);
    pageBlock_.Put(recno, out);
    return;
  }
  if (const char* kept = pageBlock_.Find(recno)) {
    lastRead_ = recno;
    out.assign(kept, length);
    return;
  }
  const std::size_t cached = cache_.size() / length;
  if (cache_.empty() || recno < cacheFirst_ || recno >= cacheFirst_ + cached) {
    // Read ahead only while the records are visited in order; a jump reads
    // just the one record.
    std::uint32_t records = 1;
    if (recno == lastRead_ + 1) {
      const bool runGoesOn = !cache_.empty() && recno == cacheFirst_ + cached;
      aheadBytes_ = runGoesOn ? std::min(aheadBytes_ * 2, kReadAheadMostBytes) : kReadAheadBytes;
      records = static_cast<std::uint32_t>(std::max<std::size_t>(1, aheadBytes_ / length));
      records = std::min(records, diskCount_ - recno + 1);
    }
    ReadUncached(recno, records, cache_);
    cacheFirst_ = recno;
  }
  lastRead_ = recno;
  const std::size_t at = static_cast<std::size_t>(recno - cacheFirst_) * length;
  if (mayView) {
    viewAt_ = at;
  } else {
    out.assign(cache_, at, length);
  }
}

void TableFile::WriteRecordBytes(std::uint32_t recno, std::string_view bytes) {
  RequireWritable();
  if (recno < 1 || recno > count_)
    ThrowEngineError("Datensatz " + std::to_string(recno) + " gibt es nicht in " + Path());
  const std::size_t length = header_.recordLength;
  if (bytes.size() != length) ThrowEngineError("Datensatz mit falscher Länge für "_a + Path());
  KeepCurrent();
  if (recno <= diskCount_) RequireIntact();
  changed_ = true;
  if (recno > diskCount_) {
    tail_.replace(static_cast<std::size_t>(recno - diskCount_ - 1) * length, length, bytes);
    return;
  }
  waiting_.erase(recno);
  if (!appended_.empty()) std::erase(appended_, recno);
  WriteOnDisk(recno, bytes);
  KeepWritten(recno, bytes);
}

void TableFile::WriteOnDisk(std::uint32_t recno, std::string_view bytes) {
  MemoBeforeRecords();
  // The last record is followed by the end-of-file byte. In shared use the
  // count may lag behind another station's appends, whose records must not
  // be touched; there the append wrote the byte.
  os::Status status = SoleWriter() && recno == count_ ? file_.WriteAt(RecordOffset(recno), std::string(bytes) + kEndOfFile)
                                                         : file_.WriteAt(RecordOffset(recno), bytes);
  if (!status) FileFailure(status);
}

void TableFile::KeepWritten(std::uint32_t recno, std::string_view bytes) {
  const std::size_t length = header_.recordLength;
  if (!cache_.empty() && recno >= cacheFirst_ && recno < cacheFirst_ + cache_.size() / length)
    cache_.replace(static_cast<std::size_t>(recno - cacheFirst_) * length, length, bytes);
  pageBlock_.Put(recno, bytes);
  if (recno <= kept_.Count()) kept_.Put(recno, bytes);
}

void TableFile::FlushTail() {
  if (tail_.empty()) return;
  MemoBeforeRecords();
  const std::uint64_t end = RecordOffset(diskCount_ + 1ull);
  // The end-of-file byte rides on the tail for the one write (a copy of
  // the tail would cost a fresh allocation per flush).
  tail_ += kEndOfFile;
  os::Status status = file_.WriteAt(end, tail_);
  tail_.pop_back();
  if (!status) {
    // The records stay in memory for a later attempt, and the file ends
    // where its header count says (the header follows only a written
    // tail); the byte after the last record is rewritten in place.
    (void)file_.Truncate(end);
    (void)file_.WriteAt(end, std::string(1, kEndOfFile));
    FileFailure(status);
  }
  if (private_ && kept_.Count() == diskCount_ &&
      static_cast<std::uint64_t>(count_) * header_.recordLength <= privateKeepBytes_)
    kept_.Append(tail_);
  tail_.clear();
  diskCount_ = count_;
}

void TableFile::LoadCurrent() {
  recordDirty_ = false;
  if (!pendingMemos_.empty()) pendingMemos_.clear();
  viewAt_ = kNoView;
  if (IsPhantom()) {
    record_ = BlankRecord();
  } else {
    ReadRecord(recno_, record_, true);
  }
}

// Shared use: which records may come from memory.
//   - A record reached by a walk (Walk) may come from the block the walk
//     read when it entered that block. In record order a block is a run of
//     records (visited in order they are read in blocks of kReadAheadBytes,
//     growing to kReadAheadMostBytes while the run goes on; a
//     jump reads just its record). In an index's order it is the records
//     one index page names: when a step enters a leaf page, the order hands
//     the records of its entries from there on to EnterPage, which reads
//     them in one batch (records of one key lie anywhere in the table, and
//     one read each would cost a system call per step); with them goes the
//     record of the key between this leaf and the next, on a page above
//     it, where the index keeps keys there (NTX): the walk reaches it right
//     after the leaf, on the pages as they were when it entered the leaf.
//   - GoTo (and so every positioning above: GoTop, GoBottom, Seek, GoTo),
//     and DropBlock (a lock, an unlock, a commit, Refresh) drop the block.
//   - A locked record is always read from disk (the caller walks to it
//     without blockAllowed, and the lock reads it again).
// Another station's committed change is therefore seen at the next
// positioning, and by a walk that enters the record's block (the run of
// records, or the leaf page naming it or the key after it) after it. The
// station's own writes go into the block as well.
void TableFile::MoveTo(std::uint32_t recno) {
  if (recordDirty_) FlushRecord();
  if (!mode_.exclusive && recno > count_) RefreshRecordCount();
  recno_ = recno >= 1 && recno <= count_ ? recno : count_ + 1;
  LoadCurrent();
}

void TableFile::GoTo(std::uint32_t recno) {
  DropBlock();
  MoveTo(recno);
}

void TableFile::Walk(std::uint32_t recno, bool blockAllowed) {
  // The usual step of a scan as sole writer, in short: from an unchanged record
  // to one the read-ahead block holds, which then becomes the current record
  // where it stands (what MoveTo comes to on this path).
  if (mode_.exclusive && !recordDirty_ && !private_ && waiting_.empty() && !cache_.empty() && recno >= cacheFirst_ &&
      recno >= 1 && recno <= diskCount_) {
    const std::size_t at = static_cast<std::size_t>(recno - cacheFirst_) * header_.recordLength;
    if (at < cache_.size()) {
      recno_ = recno;
      viewAt_ = at;
      lastRead_ = recno;
      return;
    }
  }
  if (mode_.exclusive || private_) {
    MoveTo(recno);
    return;
  }
  struct BlockAllowed {
    bool& flag;
    ~BlockAllowed() { flag = false; }
  } reset{blockAllowed_};
  blockAllowed_ = blockAllowed;
  MoveTo(recno);
}

void TableFile::EnterPage(std::span<const std::uint32_t> recnos, os::File::Piece* alongside) {
  pageBlock_.Clear();
  // Records the table does not count (yet) are read when the walk gets
  // there, with what that finds.
  std::vector<std::uint32_t> wanted;
  if (!private_) {
    wanted.reserve(recnos.size());
    for (std::uint32_t recno : recnos) {
      if (recno >= 1 && recno <= diskCount_) wanted.push_back(recno);
    }
  }
  const std::size_t length = header_.recordLength;
  pageBlock_.Prepare(wanted, length);
  pieces_.clear();
  for (std::size_t i = 0; i < wanted.size(); ++i)
    pieces_.push_back({RecordOffset(wanted[i]), std::span<char>(pageBlock_.Slot(i), length)});
  if (alongside != nullptr) pieces_.push_back(*alongside);
  if (pieces_.empty()) return;
  os::Status status = file_.ReadPieces(pieces_);
  if (alongside != nullptr) {
    *alongside = pieces_.back();
    pieces_.pop_back();
  }
  if (!status) {
    pageBlock_.Clear();
    FileFailure(status);
  }
  for (const os::File::Piece& piece : pieces_) {
    // A record the file lacks is left to the step that reaches it.
    if (piece.got != length) {
      pageBlock_.Clear();
      return;
    }
    BlankUnwritten(piece.into.data(), length, length);
  }
}

void TableFile::DropBlock() {
  ++walkEpoch_;
  pageBlock_.Clear();
  if (mode_.exclusive || private_) return;
  KeepCurrent();
  cache_.clear();
}

void TableFile::Reload() { LoadCurrent(); }

rt::Value TableFile::GetField(int pos) {
  if (auto pending = pendingMemos_.find(pos); pending != pendingMemos_.end() && Layout(pos).def.type == 'M')
    return rt::Value(FromTableText(pending->second));
  return FieldOfRecord(Current(), pos);
}

rt::Value TableFile::FieldOfRecord(std::string_view record, int pos) {
  const FieldLayout& layout = Layout(pos);
  const FieldDef& field = layout.def;
  std::string_view bytes = record.substr(layout.offset, static_cast<std::size_t>(field.length));
  if (field.type != 'M') return DecodeField(field, bytes);
  std::uint32_t block = DecodeMemoBlock(bytes, Path());
  return rt::Value(block == 0 ? std::string() : FromTableText(Memo().Read(block)));
}

rt::Value TableFile::GetField(std::string_view name) {
  int pos = FieldPos(name);
  if (pos == 0) ThrowEngineError("Feld " + std::string(name) + " gibt es nicht in " + Path());
  return GetField(pos);
}

void TableFile::NoRecordToWrite() const {
  ThrowEngineError("Kein Datensatz zum Schreiben (Dateiende) in " + Path());
}

void TableFile::PutMemo(int pos, const rt::Value& value) {
  const FieldDef& field = Field(pos);
  if (!value.IsString()) ThrowEngineError("Falscher Datentyp für Feld "_a + field.name + " (M) in " + Path());
  std::string text = ToTableText(value.AsString());
  RequireStorableMemo(text, "Feld " + field.name + " in " + Path());
  pendingMemos_[pos] = std::move(text);
}

void TableFile::PutField(std::string_view name, const rt::Value& value) {
  int pos = FieldPos(name);
  if (pos == 0) ThrowEngineError("Feld " + std::string(name) + " gibt es nicht in " + Path());
  PutField(pos, value);
}

void TableFile::SetDeleted(bool deleted) {
  RequireWritable();
  if (IsPhantom()) NoRecordToWrite();
  KeepCurrent();
  char flag = deleted ? kDeletedFlag : kLiveFlag;
  if (record_[0] == flag) return;
  record_[0] = flag;
  recordDirty_ = true;
}

std::uint32_t TableFile::AppendBlank(bool countRead) {
  RequireWritable();
  FlushRecord();
  if (!mode_.exclusive && !countRead) RefreshRecordCount();
  // As sole writer the new record waits in memory; the store checks.
  if (!SoleWriter()) RequireIntact();
  if (count_ == 0xFFFFFFFFu) ThrowEngineError("Tabelle ist voll: " + Path());
  const std::uint32_t recno = count_ + 1;
  const std::size_t length = header_.recordLength;
  if (SoleWriter()) {
    // As sole writer, new records gather in memory and reach the disk together
    // (FlushTail); the header follows on Commit and Close.
    if (tail_.size() >= kTailBytes) FlushTail();
    tail_.append(length, ' ');
    headerPending_ = true;
  } else {
    // Other stations may visit the record as soon as the header counts it,
    // so it is on disk first, then the count. Under the append lock nobody
    // else writes past the last record: a failure puts the end of the file
    // back as it was, its end-of-file byte included, and the count stays.
    // On the disk the record is a deleted blank one until its unit is
    // stored (StoreUnit writes it live, filled or blank): a station stopped
    // in between leaves no blank record that counts, at any step, and no
    // reader counts the bytes written past the count before it (a reader
    // of the records up to the end-of-file byte skips deleted ones). This
    // area reads it as the live blank record it is until then (ReadRecord).
    const std::uint64_t end = RecordOffset(recno);
    std::string bytes = (private_ ? BlankRecord() : DeletedBlankRecord()) + kEndOfFile;
    try {
      if (os::Status status = file_.WriteAt(end, bytes); !status) FileFailure(status);
      count_ = recno;
      WriteHeaderUpdate(true);
    } catch (...) {
      count_ = recno - 1;
      (void)file_.Truncate(end + 1);
      (void)file_.WriteAt(end, std::string(1, kEndOfFile));
      throw;
    }
    diskCount_ = recno;
    bytes = BlankRecord();
    if (private_ && kept_.Count() == recno - 1 && static_cast<std::uint64_t>(recno) * length <= privateKeepBytes_)
      kept_.Append(bytes);
    // Filled in, it overwrites this blank record (a private table's takes
    // no journal anyway).
    if (!private_) appended_.push_back(recno);
  }
  count_ = recno;
  header_.recordCount = recno;
  // As sole writer the header follows with the unit; in shared use it is written.
  if (SoleWriter()) changed_ = true;
  recno_ = recno;
  // The blank record in the buffer the record before used.
  record_.assign(length, ' ');
  viewAt_ = kNoView;
  recordDirty_ = false;
  pendingMemos_.clear();
  return recno;
}

void TableFile::FlushRecord() {
  if (!recordDirty_ || IsPhantom()) {
    recordDirty_ = false;
    return;
  }
  RequireWritable();
  // New texts go to new blocks before the record names them (MemoFile::Append).
  for (auto it = pendingMemos_.begin(); it != pendingMemos_.end();) {
    const FieldLayout& layout = header_.fields[static_cast<std::size_t>(it->first - 1)];
    EncodeMemoBlock(Memo().Append(it->second), record_.data() + layout.offset);
    it = pendingMemos_.erase(it);
  }
  if (!changesWait_ && tail_.empty() && waiting_.empty() && recno_ <= diskCount_) {
    // Nothing else waits: one record overwritten by itself is one write.
    WriteRecordBytes(recno_, record_);
  } else {
    PlaceCurrent();
  }
  recordDirty_ = false;
  if (!changesWait_ && !waiting_.empty()) StoreUnit(false);
}

void TableFile::PlaceCurrent() {
  if (private_ || recno_ > diskCount_) {
    // A new record joins the others in memory; a private table's record is
    // written at once (it takes no journal).
    WriteRecordBytes(recno_, record_);
    return;
  }
  changed_ = true;
  waiting_[recno_] = record_;
  // As sole writer, a unit larger than the memory for waiting changes goes to
  // the table as it goes, its journal taking the records' old bytes first.
  if (SoleWriter() && waiting_.size() * header_.recordLength >= waitingLimit_) SpillWaiting();
}

// The header and size of the table on disk, its count, for a journal.
JournalImage TableFile::ImageOnDisk() {
  JournalImage image;
  image.headerLength = header_.headerLength;
  image.recordLength = header_.recordLength;
  image.header.assign(header_.headerLength, '\0');
  if (auto read = file_.ReadAt(0, image.header); !read) {
    FileFailure(read.status());
  } else if (*read != image.header.size()) {
    ThrowDamaged(Path(), "Dateikopf unvollständig"_a);
  }
  auto size = file_.Size();
  if (!size) FileFailure(size.status());
  image.size = *size;
  return image;
}

void TableFile::JournalWaiting(JournalImage& part, std::uint32_t countOnDisk) {
  for (const auto& [recno, bytes] : waiting_) {
    if (recno > countOnDisk) continue;
    JournalRecord record;
    record.recno = recno;
    ReadUncached(recno, 1, record.before);
    record.after = bytes;
    part.records.push_back(std::move(record));
  }
  if (!journalPath_) journalPath_ = ResolveJournalPath(Path());
  if (journalStands_) {
    AddToJournal(*journalPath_, part);
  } else {
    if (!WriteJournal(*journalPath_, part)) {
      // In shared use, under the append lock, a journal beside a table
      // without a call mark is a writer's that stopped before its first
      // write to the table (the mark comes first): it goes. Any other is
      // left for the next open to settle.
      if (mode_.exclusive || CallMark() != 0) RefuseWrite();
      EraseJournal(*journalPath_);
      if (!WriteJournal(*journalPath_, part)) RefuseWrite();
    }
    journalStands_ = true;
  }
}

void TableFile::SpillWaiting() {
  RequireIntact();
  JournalImage part = ImageOnDisk();
  const std::uint32_t countOnDisk = ReadLe32(part.header.data() + kRecordCountOffset);
  part.countAfter = count_;
  // The memo texts the records name reach the disk before the records do.
  MemoBeforeRecords();
  LockForJournal();
  JournalWaiting(part, countOnDisk);
  try {
    if (!mode_.exclusive) WriteCallMark(true);
    for (const auto& [recno, bytes] : waiting_) WriteOnDisk(recno, bytes);
  } catch (...) {
    UndoSpilled();
    throw;
  }
  for (const auto& [recno, bytes] : waiting_) KeepWritten(recno, bytes);
  waiting_.clear();
  appended_.clear();
}

void TableFile::PutBackSpilled() {
  if (journalStands_) UndoSpilled();
}

void TableFile::UndoSpilled() {
  journalStands_ = false;
  try {
    const JournalImage spilled = ReadJournal(*journalPath_);
    PutBack(file_, spilled, false);
    EraseJournal(*journalPath_);
    // The records the table took wait again, as the unit last changed
    // them (a change still waiting is newer).
    std::map<std::uint32_t, std::pair<const std::string*, const std::string*>> records;  // first before, last after
    for (const JournalRecord& record : spilled.records) {
      auto& entry = records[record.recno];
      if (!entry.first) entry.first = &record.before;
      entry.second = &record.after;
    }
    for (const auto& [recno, entry] : records) {
      KeepWritten(recno, *entry.first);
      waiting_.emplace(recno, *entry.second);
    }
  } catch (...) {
    // The journal stays for the next open, and this table writes nothing more.
    journalLeft_ = true;
  }
  UnlockForJournal();
}

void TableFile::StoreUnit(bool durable, const std::function<void()>& alongside) {
  if (mode_.readOnly || !file_.isOpen()) {
    if (alongside) alongside();
    return;
  }
  if (journalLeft_) RefuseWrite();
  FlushRecord();
  // A record appended in the unit and never filled is stored as the blank
  // record it is: on the disk it stands deleted until now (AppendBlank).
  for (std::uint32_t recno : appended_) waiting_.try_emplace(recno, BlankRecord());
  const bool syncs = durable && !private_;
  // When the header's date is written: table_file.h.
  const bool dateDue = (changed_ || headerPending_) && (SoleWriter() || durable);
  if (waiting_.empty() && tail_.empty() && !dateDue && !journalStands_) {
    if (memo_) memo_->Flush(false);
    if (syncs) SyncFiles();
    if (alongside) alongside();
    appended_.clear();
    unitCount_ = count_;
    return;
  }
  RequireIntact();
  JournalImage image;
  StorePlan plan = PlanStore(syncs, dateDue, image);
  // The memo texts the records name reach the disk before the records do.
  if (memo_) memo_->Flush(false);
  MemoBeforeRecords();
  TakeUndo(plan, image);
  const bool wasChanged = changed_;
  const bool wasPending = headerPending_;
  try {
    WriteUnit(plan, alongside);
  } catch (...) {
    // Nothing of the unit stays: the table goes back as the unit found it,
    // and its changes wait for another attempt.
    changed_ = wasChanged;
    headerPending_ = wasPending;
    UndoUnit(plan, image);
    throw;
  }
  UnitWritten(plan);
}

TableFile::StorePlan TableFile::PlanStore(bool syncs, bool dateDue, JournalImage& image) {
  StorePlan plan;
  plan.syncs = syncs;
  plan.dateDue = dateDue;
  plan.counts = SoleWriter();
  // The table as the unit finds it on disk: what a failure puts back (for
  // a unit that went to the table as it went, its journal says that).
  plan.spilled = journalStands_;
  // In shared use without the file lock every waiting record is one the
  // count on disk covers (counts only grow there). One by itself is
  // written without a journal, and so is a run of records this area appended in the
  // unit: one write lands whole or not at all, and what it overwrites is
  // their blank records, which other stations may see anyway. The header
  // need not be read for either.
  plan.appendedRun = !plan.counts && !plan.spilled && waiting_.size() > 1 && FillsAppendedRun();
  const bool oneWrite = !plan.counts && !plan.spilled && (waiting_.size() <= 1 || plan.appendedRun);
  if (oneWrite) {
    image.headerLength = header_.headerLength;
    image.recordLength = header_.recordLength;
  } else {
    image = ImageOnDisk();
  }
  plan.countOnDisk = oneWrite ? diskCount_ : ReadLe32(image.header.data() + kRecordCountOffset);
  image.countAfter = plan.counts ? count_ : plan.countOnDisk;
  std::size_t overwritten = 0;
  for (const auto& [recno, bytes] : waiting_) {
    if (recno <= plan.countOnDisk) ++overwritten;
  }
  // One record overwritten by itself is one write, and so is a run of records
  // appended in the unit; more, or one with new records counted, take a
  // journal.
  plan.journal = plan.spilled || (!private_ && !plan.appendedRun &&
                                  (overwritten > 1 || (overwritten == 1 && plan.counts && count_ != plan.countOnDisk)));
  return plan;
}

void TableFile::TakeUndo(StorePlan& plan, JournalImage& image) {
  try {
    if (plan.journal) {
      // Under the append lock in shared use: nobody appends meanwhile. The
      // header is read again under it: with a record another station
      // appended since the plan read it, the journal's count would fit the
      // table neither before nor after the unit, and every open would
      // refuse the table.
      LockForJournal();
      if (!plan.counts && !plan.spilled) {
        image = ImageOnDisk();
        plan.countOnDisk = ReadLe32(image.header.data() + kRecordCountOffset);
        image.countAfter = plan.countOnDisk;
      }
      JournalWaiting(image, plan.countOnDisk);
      return;
    }
    // The old bytes of what is overwritten, for a failure: a record this
    // area appended in the unit holds its blank record.
    for (const auto& [recno, bytes] : waiting_) {
      if (recno > plan.countOnDisk) continue;
      JournalRecord record;
      record.recno = recno;
      if (std::binary_search(appended_.begin(), appended_.end(), recno)) {
        record.before = DeletedBlankRecord();
      } else {
        ReadUncached(recno, 1, record.before);
      }
      image.records.push_back(std::move(record));
    }
  } catch (...) {
    // Nothing of the unit stays in the table: a part that went to the
    // table as it went goes back out of it and waits again (UndoSpilled).
    if (plan.spilled) {
      UndoSpilled();
    } else {
      UnlockForJournal();
    }
    throw;
  }
}

void TableFile::WriteUnit(const StorePlan& plan, const std::function<void()>& alongside) {
  // Shared, the areas that have the table open find the unit by its mark.
  if (plan.journal && !mode_.exclusive) WriteCallMark(true);
  if (plan.appendedRun) {
    // The count that covers the whole run (the appends wrote it) reaches
    // the disk before the run does: a power cut then never keeps the run
    // with a count that covers only a part of it.
    SyncTable();
    std::string run;
    run.reserve(waiting_.size() * header_.recordLength);
    for (const auto& [recno, bytes] : waiting_) run += bytes;
    if (os::Status status = file_.WriteAt(RecordOffset(waiting_.begin()->first), run); !status) FileFailure(status);
  } else {
    for (const auto& [recno, bytes] : waiting_) WriteOnDisk(recno, bytes);
  }
  if (!tail_.empty()) {
    const std::uint64_t end = RecordOffset(diskCount_ + 1ull);
    // The end-of-file byte rides on the tail for the one write.
    tail_ += kEndOfFile;
    os::Status status = file_.WriteAt(end, tail_);
    tail_.pop_back();
    if (!status) FileFailure(status);
  }
  // Without a journal the new records reach the disk before the count that
  // makes them part of the table.
  if (!plan.journal && !private_ && plan.counts && count_ != plan.countOnDisk) SyncTable();
  if (plan.dateDue || ((changed_ || headerPending_) && plan.journal)) WriteHeaderUpdate(plan.counts);
  if (plan.syncs || plan.journal) SyncFiles();
  // What else belongs to the unit, while the journal still stands.
  if (alongside) alongside();
  if (plan.journal) EraseJournal(*journalPath_);
}

void TableFile::UndoUnit(const StorePlan& plan, const JournalImage& image) {
  if (plan.journal) {
    UndoSpilled();
    return;
  }
  try {
    if (plan.counts) {
      PutBack(file_, image, false);
    } else {
      // Shared, without the append lock: the header is other stations'
      // as well; only the record goes back.
      for (const JournalRecord& record : image.records) WriteOnDisk(record.recno, record.before);
    }
  } catch (...) {
    // Nothing was counted that the table does not hold whole.
  }
}

void TableFile::UnitWritten(const StorePlan& plan) {
  journalStands_ = false;
  if (plan.journal && !mode_.exclusive) {
    // Stored: a mark that cannot be taken away now is taken away by the
    // next positioning of any area (SettleStoppedWriter).
    try {
      WriteCallMark(false);
    } catch (...) {
    }
  }
  UnlockForJournal();
  unitCount_ = count_;
  for (const auto& [recno, bytes] : waiting_) KeepWritten(recno, bytes);
  waiting_.clear();
  appended_.clear();
  if (!tail_.empty()) {
    if (private_ && kept_.Count() == diskCount_ &&
        static_cast<std::uint64_t>(count_) * header_.recordLength <= privateKeepBytes_)
      kept_.Append(tail_);
    tail_.clear();
    diskCount_ = count_;
  }
}

bool TableFile::FillsAppendedRun() const {
  if (waiting_.empty() || waiting_.size() > appended_.size()) return false;
  const std::uint32_t first = waiting_.begin()->first;
  if (waiting_.rbegin()->first - first + 1 != waiting_.size()) return false;
  // Both ascending: the run is in appended_ record by record.
  auto at = std::lower_bound(appended_.begin(), appended_.end(), first);
  for (const auto& entry : waiting_) {
    if (at == appended_.end() || *at != entry.first) return false;
    ++at;
  }
  return true;
}

void TableFile::ForgetUnit() {
  waiting_.clear();
  appended_.clear();
  tail_.clear();
  pendingMemos_.clear();
  recordDirty_ = false;
  changed_ = false;
  headerPending_ = false;
}

void TableFile::DropUnit() {
  if (mode_.readOnly || !file_.isOpen()) return;
  if (journalStands_) UndoSpilled();
  const std::vector<std::uint32_t> appended = std::move(appended_);
  const bool headerPending = headerPending_;
  std::string tail = std::move(tail_);
  ForgetUnit();
  KeepCurrent();
  cache_.clear();
  pageBlock_.Clear();
  kept_.Clear();
  lastRead_ = 0;
  std::exception_ptr failed;
  if (SoleWriter()) {
    // Nobody else appends: the count goes back to where the unit began,
    // keeping the records stored before it that still wait in memory (a
    // private table's appends, which its Commit leaves there).
    const std::uint32_t count = std::min(unitCount_, count_);
    if (count > diskCount_) {
      tail.resize(static_cast<std::size_t>(count - diskCount_) * header_.recordLength);
      tail_ = std::move(tail);
    } else {
      tail_.clear();
      diskCount_ = count;
    }
    count_ = header_.recordCount = count;
    headerPending_ = headerPending && count != CountOnDisk();
  } else {
    // Other stations may count the records the unit appended already: they
    // stay, as deleted blank records (the area still holds their locks).
    count_ = diskCount_ = header_.recordCount = CountOnDisk();
    try {
      WriteDeletedBlanks(appended);
    } catch (...) {
      failed = std::current_exception();
    }
  }
  if (recno_ > count_) recno_ = count_ + 1;
  LoadCurrent();
  if (failed) std::rethrow_exception(failed);
}

void TableFile::WriteDeletedBlanks(const std::vector<std::uint32_t>& recnos) {
  if (recnos.empty()) return;
  // Nothing is written to a file another program cut or replaced.
  RequireIntact();
  const std::string deletedBlank = DeletedBlankRecord();
  for (std::uint32_t recno : recnos) {
    if (recno > count_) continue;
    WriteOnDisk(recno, deletedBlank);
    KeepWritten(recno, deletedBlank);
  }
}

void TableFile::DropFailedAppend(std::uint32_t recno) {
  appended_.erase(std::remove(appended_.begin(), appended_.end(), recno), appended_.end());
  WriteDeletedBlanks({recno});
  if (recno_ == recno && !recordDirty_) LoadCurrent();
}

void TableFile::Abandon() {
  if (!file_.isOpen()) return;
  ForgetUnit();
  diskCount_ = count_ = header_.recordCount;
  file_.Close();
  if (memo_) {
    try {
      memo_->Close();
    } catch (...) {
      // The memo file's header only lags behind texts no record names.
    }
    memo_.reset();
  }
  KeepCurrent();
  cache_.clear();
  kept_.Clear();
}

void TableFile::RequireIntact() {
  if (mode_.exclusive || private_ || !file_.isOpen()) return;
  auto at = os::IdentityAt(hostPath_);
  if (!at || *at != identity_) ThrowDamaged(Path(), "durch eine andere Datei ersetzt oder entfernt");
  // The count on the disk too: another program may have raised it beyond
  // the records the file holds. Read before the size: other stations'
  // appends write their records before their counts.
  const std::uint32_t counted = std::max(diskCount_, CountOnDisk());
  auto size = file_.Size();
  if (!size) FileFailure(size.status());
  if (*size < header_.headerLength) ThrowDamaged(Path(), "Dateikopf unvollständig"_a);
  if (*size < RecordOffset(counted + 1ull))
    ThrowDamaged(Path(), "Datei kürzer als ihre "_a + std::to_string(counted) + " Datensätze"_a);
}

void TableFile::WriteCallMark(bool on) {
  if (os::Status status = file_.WriteAt(kUnfinishedCallOffset, std::string(1, on ? '\1' : '\0')); !status)
    FileFailure(status);
}

char TableFile::CallMark() {
  // Read, not looked at through a mapped view: another program may have
  // cut the file, and a view would then end the process.
  char mark = 0;
  auto read = file_.ReadAt(kUnfinishedCallOffset, std::span<char>(&mark, 1));
  if (!read) FileFailure(read.status());
  if (*read != 1) ThrowDamaged(Path(), "Dateikopf unvollständig"_a);
  return mark;
}

bool TableFile::StoredAsIs() {
  if (SoleWriter() || !waiting_.empty() || !tail_.empty()) return false;
  SettleStoppedWriter();
  return CallMark() == 0;
}

bool TableFile::InsideAnotherCall() {
  return !SoleWriter() && waiting_.empty() && tail_.empty() && CallMark() != 0;
}

bool TableFile::SettleStoppedWriter() {
  if (SoleWriter()) return false;
  if (CallMark() == 0) return false;
  if (SettleJournal(file_, mode_)) {
    RefreshRecordCount();
    DropBlock();
    kept_.Clear();
    // A change of the current record not written yet is this area's own,
    // made under its lock (an index rebuilt before the record is written
    // settles the stopped writer first): it stays, to be written over what
    // the table was put back to. Read again, it would be lost, though the
    // call that writes it returns.
    if (!recordDirty_) LoadCurrent();
    return true;
  }
  // No journal: the call was done, its writer stopped before the mark went
  // away. Taken away under the append lock, which every writer of the mark
  // holds.
  if (mode_.readOnly) return false;
  TableLocks locks(file_, true);
  if (!locks.LockAppendCounted()) return false;
  struct Unlock {
    TableLocks& locks;
    ~Unlock() { locks.UnlockAppend(); }
  } unlock{locks};
  if (!os::FileExists(JournalPathFor(Path()))) WriteCallMark(false);
  return false;
}

void TableFile::LockForJournal() {
  // Opened exclusively, nobody else has the table open.
  if (mode_.exclusive || journalLocked_) return;
  // The unit's store waits for it up to the engine's lock limit, so that it
  // never fails on a busy moment.
  TableLocks(file_, true).LockAppendOrRefuse();
  journalLocked_ = true;
}

void TableFile::UnlockForJournal() {
  if (!journalLocked_) return;
  journalLocked_ = false;
  TableLocks(file_, true).UnlockAppend();
}

void TableFile::WriteHeaderUpdate(bool withCount) {
  std::string bytes = EncodeUpdateBytes(rt::Today(), count_);
  if (!withCount) bytes.resize(kRecordCountOffset - kUpdateDateOffset);
  os::Status status = file_.WriteAt(kUpdateDateOffset, bytes);
  if (!status) FileFailure(status);
  changed_ = false;
  headerPending_ = false;
}

void TableFile::WritePending(const std::function<void()>& alongside) { StoreUnit(false, alongside); }

void TableFile::MemoBeforeRecords() {
  if (!memo_ || private_ || !memo_->Unsynced()) return;
  try {
    memo_->Flush(true);
  } catch (...) {
    syncFailed_ = true;
    throw;
  }
}

void TableFile::SyncTable() {
  if (os::Status status = file_.Flush(); !status) {
    syncFailed_ = true;
    FileFailure(status);
  }
}

void TableFile::SyncFiles() {
  if (!file_.isOpen() || mode_.readOnly) return;
  MemoBeforeRecords();
  SyncTable();
}

void TableFile::SetFileLocked(bool held, const std::function<void()>& alongside) {
  if (held == fileLocked_ || mode_.exclusive || mode_.readOnly || !file_.isOpen()) return;
  if (held) {
    // Other stations may have appended until the lock was taken.
    RefreshRecordCount();
    fileLocked_ = true;
    unitCount_ = count_;
    return;
  }
  WritePending(alongside);
  fileLocked_ = false;
}

void TableFile::Commit(const std::function<void()>& alongside) {
  if (!mode_.readOnly && file_.isOpen() && private_ && mode_.exclusive) {
    // Nobody else reads a private table opened exclusively: the appended records
    // may wait in memory until the tail is full or the table closes.
    FlushRecord();
    if (alongside) alongside();
    unitCount_ = count_;
    return;
  }
  StoreUnit(true, alongside);
}

void TableFile::SetPrivate(bool isPrivate, std::uint64_t keepBytes) {
  privateKeepBytes_ = keepBytes;
  if (private_ == isPrivate) return;
  private_ = isPrivate;
  // A private table keeps its records itself; blocks held besides would
  // hold them twice.
  file_.HoldBlocks(mode_.exclusive && !isPrivate);
  // Records kept while the table was private may have been changed by
  // others since.
  KeepCurrent();
  cache_.clear();
  pageBlock_.Clear();
  kept_ = isPrivate ? RecordBlocks(header_.recordLength) : RecordBlocks();
  lastRead_ = 0;
}

void TableFile::TruncateRecords(std::uint32_t count) {
  RequireWritable();
  if (count > count_) ThrowEngineError("Tabelle hat weniger Datensätze: "_a + Path());
  recordDirty_ = false;
  pendingMemos_.clear();
  waiting_.clear();
  appended_.clear();
  FlushTail();
  KeepCurrent();
  cache_.clear();
  pageBlock_.Clear();
  kept_.Clear();
  lastRead_ = 0;
  // The count goes first, onto the disk: a table longer than its count
  // opens (the rest is not read), one shorter than its count does not.
  count_ = count;
  diskCount_ = count;
  unitCount_ = count;
  header_.recordCount = count;
  WriteHeaderUpdate(true);
  const std::uint64_t end = RecordOffset(count + 1ull);
  os::Status status = file_.Flush();
  if (status) status = file_.Truncate(end);
  if (status) status = file_.WriteAt(end, std::string(1, kEndOfFile));
  if (!status) FileFailure(status);
  recno_ = count >= 1 ? 1 : count_ + 1;
  LoadCurrent();
}

}  // namespace platform::dbf
