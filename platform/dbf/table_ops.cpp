#include "platform/dbf/table_ops.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>

#include "platform/dbf/cdx_order.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_field.h"
#include "platform/dbf/dbf_header.h"
#include "platform/dbf/dbt_memo.h"
#include "platform/dbf/key_expr.h"
#include "platform/dbf/key_sort.h"
#include "platform/dbf/named_file.h"
#include "platform/dbf/placing_error.h"
#include "platform/dbf/staged_file.h"
#include "platform/dbf/table_locks.h"
#include "platform/os/file.h"
#include "platform/os/folder.h"
#include "platform/os/path.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::dbf {
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {


// Whether two Windows paths name one existing file (on a disk that tells
// letter cases apart, T.DBT and t.dbt are two).
bool SameFile(const std::string& a, const std::string& b) {
  auto first = os::ResolvePath(a);
  auto second = os::ResolvePath(b);
  if (!first || !second || !first->exists || !second->exists) return false;
  std::error_code ignored;
  return std::filesystem::equivalent(first->native, second->native, ignored);
}

// Whether the file is a table (its header passes the checks), and then
// whether it has memo fields.
std::optional<bool> TableWithMemo(const std::string& windowsPath) {
  auto file = os::File::Open(windowsPath, os::Access::kRead);
  if (!file) return std::nullopt;
  std::string first(32, '\0');
  auto read = file->ReadAt(0, std::span<char>(first.data(), first.size()));
  if (!read || *read != first.size()) return std::nullopt;
  try {
    std::string header(DeclaredHeaderLength(first, windowsPath), '\0');
    read = file->ReadAt(0, std::span<char>(header.data(), header.size()));
    if (!read || *read != header.size()) return std::nullopt;
    return ParseDbfHeader(header, windowsPath).HasMemoFields();
  } catch (const rt::RuntimeError&) {
    // Not a table (or a damaged one): no files of its own to keep.
    return std::nullopt;
  }
}

// Whether the file `name` (without folder) is a backup of the table named
// `table` (without folder) as an editor or a copying tool leaves one beside
// it: the table's name in any letter case with "~" (or "~~", ...) or a
// number ("~1~", ".~1~") added. It holds the table's earlier bytes, memo
// fields and all, and is no table of its own.
bool IsBackupOfTable(std::string_view name, std::string_view table) {
  if (name.size() <= table.size() || rt::Upper(name.substr(0, table.size())) != rt::Upper(table)) return false;
  std::string_view added = name.substr(table.size());
  if (added.find_first_not_of('~') == std::string_view::npos) return true;
  if (added.starts_with('.')) added.remove_prefix(1);
  return added.size() >= 3 && added.front() == '~' && added.back() == '~' &&
         added.substr(1, added.size() - 2).find_first_not_of("0123456789") == std::string_view::npos;
}

// A table writes its structural bag and its memo file under its own name
// with another extension, so two tables of one name in one folder (S.DBF
// and S.QVD) share them. Writing one of them whole must not take away or
// replace the other's file: the other's orders or memo texts would be gone
// without a word. Refuses `companion` (the bag or memo file of the table
// about to be written at `tablePath`) when it belongs to another table.
os::Status RequireOwnCompanion(const std::string& tablePath, const std::string& companion, bool memo) {
  if (!os::FileExists(companion)) return {};
  auto target = os::ResolvePath(tablePath);
  if (!target) return target.status();
  const std::string& path = target->windows;
  const std::size_t nameStart = path.find_last_of('\\') + 1;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return {};
  const std::string folder = path.substr(0, nameStart);
  auto entries = os::ListFolder(folder, path.substr(nameStart, dot - nameStart) + ".*");
  if (!entries) return {};
  for (const os::FolderEntry& entry : *entries) {
    const std::string other = folder + entry.name;
    // A staged file is no table of its own (staged_file.h), nor is a
    // user's backup of the table.
    if (entry.isFolder || IsStagedName(entry.name) || IsBackupOfTable(entry.name, path.substr(nameStart))) continue;
    if (SameFile(other, path) || SameFile(other, companion)) continue;
    if (!SameFile(memo ? MemoPathFor(other) : StructuralBagPath(other), companion)) continue;
    const std::optional<bool> withMemo = TableWithMemo(other);
    if (!withMemo || (memo && !*withMemo)) continue;
    return os::Status(os::ErrorCode::kAccessDenied,
                      "Eine Tabelle kann nicht die Datei einer anderen Tabelle ersetzen: "_a + companion +
                          " gehört zu "_a + other);
  }
  return {};
}

// A new table takes the place of one of its name together with its memo
// file and its structural bag (StagedTable): refuses the bag or memo file
// of that name when it belongs to another table (RequireOwnCompanion).
os::Status RequireOwnFiles(const std::string& tablePath, bool withMemo) {
  if (withMemo) {
    if (os::Status owned = RequireOwnCompanion(tablePath, MemoPathFor(tablePath), true); !owned) return owned;
  }
  return RequireOwnCompanion(tablePath, StructuralBagPath(tablePath), false);
}

// A new memo file placed over one of an earlier table keeps the earlier
// file's name; when that was in the other letter case, it takes the name
// the table's extension as it stands on disk gives (MemoPathFor). The table
// works either way, so a refused rename changes nothing.
void SpellMemoAsTable(std::string_view tablePath) {
  auto table = os::ResolvePath(tablePath);
  if (!table) return;
  const std::string memo = MemoPathFor(table->windows);
  (void)os::RenameFile(memo, memo);
}

// Holds the table at `target` against replacement (HoldAgainstReplacement)
// once the writer holds its staged names: finishing a placing that a
// stopped writer left (StagedTable) may have put another table in the
// place of the one `held` holds. Nothing when `held` still holds the table
// under that name.
void HoldStandingTable(os::File& held, const std::string& target) {
  if (held.isOpen() && StillNamed(held)) return;
  held = HoldAgainstReplacement(target, TableFate::kReplaced);
}

// Writes a new table front to back: the header, the records through a
// buffer, the end-of-file byte and the final count. Memo texts go to a new
// memo file as they come. Both files are staged (StagedTable) and take the
// place of the files named, with the bag of that name, only when the table
// is whole (Finish): a failure on the way leaves the files of those names
// as they were. A table of that name another station holds is refused
// before anything is written, and held against replacement until the new
// one stands.
class TableWriter {
 public:
  // `structure` is normalized already: checked by NormalizeStructure for a
  // new table, or read from a table that passed the header checks.
  // The files `following` are to follow the table through its placing
  // (Finish): their names go on the record with the table's.
  TableWriter(std::string_view path, const Structure& structure, const std::vector<FollowingFile>& following = {})
      : structure_(structure) {
    auto target = os::ResolvePath(path);
    if (!target) ThrowEngineError("Tabelle kann nicht angelegt werden: "_a + target.status().message());
    target_ = target->windows;
    held_ = HoldAgainstReplacement(target_, TableFate::kReplaced);
    ClearStaleStagedFilesBeside(target_);
    const bool withMemo =
        std::any_of(structure_.begin(), structure_.end(), [](const FieldDef& f) { return f.type == 'M'; });
    if (os::Status owned = RequireOwnFiles(target_, withMemo); !owned) FileFailure(owned);
    staged_.emplace(target_, withMemo, following);
    HoldStandingTable(held_, target_);
    // The staged files' entries reach the disk with the step that places
    // them (StagedTable::Place).
    auto file = os::File::Create(staged_->table(), os::Creation::kAlways, os::EntrySync::kUnsynced);
    if (!file) ThrowEngineError("Tabelle kann nicht angelegt werden: "_a + file.status().message());
    file_ = std::move(file).value();
    buffer_ = EncodeDbfHeader(structure_, rt::Today(), 0);
    if (withMemo) memo_ = MemoFile::Create(staged_->memo(), os::EntrySync::kUnsynced);
  }
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;
  ~TableWriter() {
    // The staged files of an unfinished write go with the StagedTable.
    file_.Close();
    if (!memo_) return;
    try {
      memo_->Close();
    } catch (...) {
      // The unfinished file goes away all the same.
    }
  }

  MemoFile& Memo() { return *memo_; }

  void Add(std::string_view record) {
    buffer_.append(record);
    ++count_;
    if (buffer_.size() >= kBufferBytes) Drain();
  }

  void Finish(CopyPlacing* placing = nullptr) {
    buffer_ += kEndOfFile;
    Drain();
    // The memo texts the records name reach the disk before the table does.
    if (memo_) memo_->Flush(true);
    os::Status status = file_.WriteAt(kUpdateDateOffset, EncodeUpdateBytes(rt::Today(), count_));
    if (status) status = file_.Flush();
    if (!status) FileFailure(status);
    file_.Close();
    if (memo_) memo_->Close();
    if (placing) staged_->Follow(placing->following);
    try {
      staged_->Place();
    } catch (...) {
      // Judged while the target and the staged names are held: no other
      // writer's files can be taken for this one's.
      if (placing) placing->placed = staged_->placed();
      throw;
    }
    if (placing) placing->placed = true;
    if (memo_) SpellMemoAsTable(target_);
  }

 private:
  static constexpr std::size_t kBufferBytes = 256 * 1024;

  void Drain() {
    os::Status status = file_.WriteAt(written_, buffer_);
    if (!status) FileFailure(status);
    written_ += buffer_.size();
    buffer_.clear();
  }

  Structure structure_;
  std::string target_;
  // The table of the target's name, held against replacement by others
  // until the new one stands.
  os::File held_;
  std::optional<StagedTable> staged_;
  os::File file_;
  std::optional<MemoFile> memo_;
  std::string buffer_;
  std::uint64_t written_ = 0;
  std::uint32_t count_ = 0;
};

void RequireExclusive(const TableFile& table) {
  if (!table.IsOpen()) ThrowEngineError("Tabelle ist geschlossen");
  if (!table.Mode().exclusive || table.Mode().readOnly)
    ThrowEngineError("Tabelle ist nicht exklusiv zum Schreiben geöffnet: "_a + table.Path());
}

// Refuses a target that names the source table or its memo file.
void RequireOtherFile(const TableFile& source, std::string_view targetPath) {
  auto target = os::ResolvePath(targetPath);
  if (!target) FileFailure(target.status());
  bool clash = SameFile(source.Path(), target->windows);
  if (source.HasMemoFile()) clash = clash || SameFile(MemoPathFor(source.Path()), MemoPathFor(target->windows));
  if (clash) ThrowEngineError("Eine Tabelle kann nicht auf sich selbst kopiert werden: " + source.Path());
}

bool Visible(std::string_view record) {
  return !(rt::ProcessSettings().deletedHidden && record[0] == kDeletedFlag);
}

// Copies one raw record into the writer, its memo texts into the writer's
// memo file.
void CopyRecord(TableFile& source, TableWriter& writer, std::string& record) {
  for (const FieldLayout& f : source.Header().fields) {
    if (f.def.type != 'M') continue;
    std::uint32_t block = DecodeMemoBlock(std::string_view(record).substr(f.offset, 10), source.Path());
    std::uint32_t copied = block == 0 ? 0 : writer.Memo().Append(source.Memo().Read(block));
    EncodeMemoBlock(copied, record.data() + f.offset);
  }
  writer.Add(record);
}

struct SortKey {
  int pos = 0;
  bool descending = false;
  bool caseless = false;
};

std::vector<SortKey> ParseSortKeys(const TableFile& table, const std::vector<std::string>& fieldList) {
  if (fieldList.empty()) ThrowEngineError("Sortieren ohne Feldliste");
  std::vector<SortKey> keys;
  for (const std::string& entry : fieldList) {
    auto slash = entry.find('/');
    std::string name = rt::AllTrim(entry.substr(0, slash));
    SortKey key;
    key.pos = table.FieldPos(name);
    if (key.pos == 0) ThrowEngineError("Feld " + name + " gibt es nicht in " + table.Path());
    if (table.Field(key.pos).type == 'M') ThrowEngineError("Nach dem Memofeld " + name + " kann nicht sortiert werden");
    if (slash != std::string::npos) {
      for (char c : rt::Upper(rt::AllTrim(entry.substr(slash + 1)))) {
        if (c == 'A') {
          key.descending = false;
        } else if (c == 'D') {
          key.descending = true;
        } else if (c == 'C') {
          key.caseless = true;
        } else if (c != '/' && c != ' ') {
          ThrowEngineError("Unbekannte Sortierangabe: " + entry);
        }
      }
    }
    keys.push_back(key);
  }
  return keys;
}

// -1, 0, 1 for two values of one field type.
int Compare(const rt::Value& a, const rt::Value& b) {
  switch (a.type()) {
    case rt::Type::String: {
      int c = a.AsString().compare(b.AsString());
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    case rt::Type::Date: return a.AsDate() < b.AsDate() ? -1 : a.AsDate() > b.AsDate() ? 1 : 0;
    case rt::Type::Logical: return static_cast<int>(a.AsLogical()) - static_cast<int>(b.AsLogical());
    default: return a.AsNumber() < b.AsNumber() ? -1 : a.AsNumber() > b.AsNumber() ? 1 : 0;
  }
}

// The table's header as its file holds it.
std::string HeaderBytes(TableFile& table) {
  std::string bytes(table.Header().headerLength, '\0');
  auto read = table.DbfFile().ReadAt(0, bytes);
  if (!read) FileFailure(read.status());
  if (*read != bytes.size()) ThrowDamaged(table.Path(), "Dateikopf unvollständig"_a);
  return bytes;
}

// Opens the table again, as it was open, on the file that took its place.
// The new file stands already: an open that fails is tried once more.
void ReopenPlaced(TableFile& table) {
  const std::string path = table.Path();
  const OpenMode mode = table.Mode();
  const bool isPrivate = table.IsPrivate();
  for (int attempt = 1;; ++attempt) {
    try {
      auto reopened = TableFile::Open(path, mode);
      if (reopened) {
        table = std::move(reopened).value();
        table.SetPrivate(isPrivate);
        return;
      }
      if (attempt == 2) FileFailure(reopened.status());
    } catch (const rt::RuntimeError&) {
      if (attempt == 2) throw;
    }
  }
}

// Writes the table's records to a new file beside it (its header as the
// table has it, the count last), in the sequence given; the new file then
// takes the table's place in one step and the table is opened on it, also
// where a step after the rename failed (that error is raised once it is).
// The memo file stays as it is: the records keep their blocks.
void PlaceRecords(TableFile& table, const std::vector<std::uint32_t>& sequence, const BeforePlace& beforePlace) {
  const std::string path = table.Path();
  const std::string staged = StagedPath(path);
  std::string bytes = HeaderBytes(table);
  PlacingError placing;
  {
    // Held until the staged file took its place or went.
    PlacingRecord placingRecord = PlacingRecord::Hold(path);
    const StagedFile hold = StagedFile::HoldForTable(path, placingRecord);
    // Its entry reaches the disk with the rename that places it.
    auto created = os::File::Create(staged, os::Creation::kAlways, os::EntrySync::kUnsynced);
    if (!created) FileFailure(created.status());
    os::File out = std::move(created).value();
    struct EraseUnplaced {
      const std::string& staged;
      bool placed = false;
      ~EraseUnplaced() {
        if (!placed) (void)os::EraseFile(staged);
      }
    } erase{staged};
    std::string record;
    std::uint64_t written = 0;
    auto drain = [&] {
      if (os::Status status = out.WriteAt(written, bytes); !status) FileFailure(status);
      written += bytes.size();
      bytes.clear();
    };
    for (const std::uint32_t recno : sequence) {
      table.ReadRecordBytes(recno, record);
      bytes += record;
      if (bytes.size() >= 256 * 1024) drain();
    }
    bytes += kEndOfFile;
    drain();
    const auto count = static_cast<std::uint32_t>(sequence.size());
    os::Status status = out.WriteAt(kUpdateDateOffset, EncodeUpdateBytes(rt::Today(), count));
    if (status) status = out.Flush();
    if (!status) FileFailure(status);
    out.Close();
    if (beforePlace) beforePlace(staged);
    // A step after the rename may fail (its folder did not reach the disk):
    // the new table stands all the same, and the table goes on with it.
    placing.Place([&] { PlaceStagedFile(staged, path); }, [&] { return !os::FileExists(staged); });
    erase.placed = true;
  }
  placing.GoOn([&] { ReopenPlaced(table); });
  placing.Report();
}

}  // namespace

void CreateTable(std::string_view path, const Structure& structure) {
  TableWriter writer(path, NormalizeStructure(structure));
  writer.Finish();
}

void CreateTableFromRows(std::string_view path, const rt::Value& structureRows) {
  CreateTable(path, StructureFromRows(structureRows));
}

void Zap(TableFile& table, const BeforeRewrite& beforeRewrite, const BeforePlace& beforePlace) {
  RequireExclusive(table);
  if (beforeRewrite) beforeRewrite({});
  // An empty table takes the table's place in one step: a failure before
  // leaves it with its records and memo texts.
  PlaceRecords(table, {}, beforePlace);
  // No record names a memo text any more: the memo file is emptied for the
  // room. A failure or a stop here leaves texts nobody reads, which the
  // file's next texts take the place of or follow.
  if (!table.HasMemoFile()) return;
  try {
    table.Memo().Zap();
    table.Memo().Flush(true);
  } catch (const rt::RuntimeError&) {
    // The zap stands; the room waits for the next one.
  }
}

void Pack(TableFile& table, const BeforeRewrite& beforeRewrite, const BeforePlace& beforePlace) {
  RequireExclusive(table);
  table.FlushRecord();
  std::vector<std::uint32_t> kept;
  std::string record;
  for (std::uint32_t recno = 1; recno <= table.RecordCount(); ++recno) {
    table.ReadRecordBytes(recno, record);
    if (record[0] != kDeletedFlag) kept.push_back(recno);
  }
  if (beforeRewrite) beforeRewrite(kept);
  PlaceRecords(table, kept, beforePlace);
}

void SortRecords(TableFile& table, std::string_view keyExpression, const BeforeRewrite& beforeRewrite,
                 const BeforePlace& beforePlace) {
  RequireExclusive(table);
  table.FlushRecord();
  // The keys as an index on the expression holds them, so that the records
  // come to stand in the order such an index walks them.
  const Expression key = Expression::Compile(keyExpression, table.GetStructure());
  const KeyShape shape = key.Shape();
  const auto keyLength = static_cast<std::size_t>(shape.length);
  const std::uint32_t count = table.RecordCount();
  std::string keys;
  keys.reserve(static_cast<std::size_t>(count) * keyLength);
  std::vector<std::uint32_t> recnos;
  recnos.reserve(count);
  {
    TableRecord record(table);
    for (std::uint32_t recno = 1; recno <= count; ++recno) {
      table.GoTo(recno);
      const std::string bytes = KeyBytes(key.Evaluate(record), shape);
      if (bytes.size() != keyLength) ThrowEngineError("Schlüssel passt nicht zum Ausdruck "_a + key.text());
      keys += bytes;
      recnos.push_back(recno);
    }
  }
  const std::vector<std::uint32_t> order = SortEntries(std::move(keys), keyLength, std::move(recnos)).recnos;
  if (beforeRewrite) beforeRewrite(order);
  PlaceRecords(table, order, beforePlace);
}

CopyResult CopyTable(TableFile& source, std::string_view targetPath, const CopyWhile& whileCondition,
                     CopyPlacing* placing) {
  RequireOtherFile(source, targetPath);
  source.FlushRecord();
  TableWriter writer(targetPath, source.GetStructure(), placing ? placing->following : std::vector<FollowingFile>{});
  CopyResult result;
  std::string record;
  const std::size_t length = source.Header().recordLength;
  // Each unit of other stations whole or not at all (ReadEveryRecord).
  source.ReadEveryRecord([&](std::string_view records) {
    for (std::size_t at = 0; at < records.size(); at += length) {
      record.assign(records.substr(at, length));
      if (!Visible(record)) continue;
      if (whileCondition && !whileCondition()) {
        result.complete = false;
        return false;
      }
      CopyRecord(source, writer, record);
      ++result.records;
    }
    return true;
  });
  writer.Finish(placing);
  return result;
}

void SortTable(TableFile& source, std::string_view targetPath, const std::vector<std::string>& fieldList) {
  const std::vector<SortKey> keys = ParseSortKeys(source, fieldList);
  RequireOtherFile(source, targetPath);
  source.FlushRecord();

  struct Row {
    std::size_t at;  // where its bytes stand in `records`
    std::vector<rt::Value> values;
  };
  std::vector<Row> rows;
  // The records sorted, read as a copy reads them: each unit of other
  // stations whole or not at all (ReadEveryRecord).
  std::string records;
  std::string record;
  const std::size_t length = source.Header().recordLength;
  source.ReadEveryRecord([&](std::string_view run) {
    for (std::size_t at = 0; at < run.size(); at += length) {
      const std::string_view bytes = run.substr(at, length);
      if (!Visible(bytes)) continue;
      Row row{records.size(), {}};
      for (const SortKey& key : keys) {
        const FieldLayout& f = source.Header().fields[static_cast<std::size_t>(key.pos - 1)];
        rt::Value v = DecodeField(f.def, bytes.substr(f.offset, static_cast<std::size_t>(f.def.length)));
        row.values.push_back(key.caseless && v.IsString() ? rt::Value(rt::Upper(v.AsString())) : v);
      }
      records.append(bytes);
      rows.push_back(std::move(row));
    }
    return true;
  });
  std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      int c = Compare(a.values[i], b.values[i]);
      if (c != 0) return keys[i].descending ? c > 0 : c < 0;
    }
    return false;
  });

  TableWriter writer(targetPath, source.GetStructure());
  for (const Row& row : rows) {
    record.assign(records, row.at, length);
    CopyRecord(source, writer, record);
  }
  writer.Finish();
}

namespace {

std::function<void(std::string_view)>& BeforeSourceHoldHook() {
  static std::function<void(std::string_view)> hook;
  return hook;
}

// The source of a move or a replacement, held while it is read, and its
// memo file (closed where none stands), open as the one of the table held.
struct HeldSource {
  os::File table;
  os::File memo;
};

// Holds the table at `path` as the source of a move or a replacement
// (`hold` takes the hold, or raises) and opens its memo file. The source is
// read as a whole table: a placing onto it that a writer left when it
// stopped is finished first, and once more while it is held, for a
// placing whose writer held the table before this hold may have made its
// step that places the files in between; its new table would else be read
// with the earlier memo file. Once the hold lies on the file under the
// name and no placing stands, no other placing reaches that step (each
// holds the table against replacement first), so the memo file under its
// name is the held table's. A table that the placing finished put in the
// place of the one held is held again.
HeldSource HoldSource(const std::string& path, const std::function<os::File()>& hold) {
  CompleteTableReplacement(path);
  if (BeforeSourceHoldHook()) BeforeSourceHoldHook()(path);
  for (int attempt = 1;; ++attempt) {
    HeldSource source;
    source.table = hold();
    CompleteTableReplacement(path);
    if (!StillNamed(source.table)) {
      if (attempt == kNamedOpenAttempts) ThrowReplacedAtEveryOpen(path);
      continue;
    }
    auto memo = os::File::Open(MemoPathFor(path), os::Access::kRead);
    if (memo) {
      source.memo = std::move(memo).value();
    } else if (memo.status().code() != os::ErrorCode::kFileNotFound) {
      FileFailure(memo.status());
    }
    return source;
  }
}

// Puts a copy of the closed table held as `source` in the place of the
// table at `tablePath` (ReplaceTableWith).
os::Status PlaceCopyOf(HeldSource& source, std::string_view tablePath, const std::vector<std::string>& indexFiles) {
  const bool withMemo = source.memo.isOpen();
  try {
    auto target = os::ResolvePath(tablePath);
    if (!target) return target.status();
    const std::string to = target->windows;
    os::File held = HoldAgainstReplacement(to, TableFate::kReplaced);
    if (os::Status owned = RequireOwnFiles(to, withMemo); !owned) return owned;
    ClearStaleStagedFilesBeside(to);
    {
      std::vector<FollowingFile> going;
      for (const std::string& index : indexFiles) going.push_back({index, {}});
      StagedTable staged(to, withMemo, going);
      HoldStandingTable(held, to);
      CopyIntoStaged(source.table, staged.table());
      if (withMemo) CopyIntoStaged(source.memo, staged.memo());
      staged.Follow(going);
      staged.Place();
    }
    if (withMemo) SpellMemoAsTable(to);
  } catch (const rt::RuntimeError& error) {
    return StatusOf(error);
  }
  return {};
}

}  // namespace

void SetBeforeSourceHold(std::function<void(std::string_view path)> hook) { BeforeSourceHoldHook() = std::move(hook); }

os::Status ReplaceTableWith(std::string_view copyPath, std::string_view tablePath,
                            const std::vector<std::string>& indexFiles) {
  HeldSource source;
  try {
    // The copy held against an exclusive open while it is read.
    source = HoldSource(std::string(copyPath), [&] {
      auto held = HoldForCopy(copyPath);
      if (!held) FileFailure(held.status());
      return std::move(held).value();
    });
  } catch (const rt::RuntimeError& error) {
    return StatusOf(error);
  }
  return PlaceCopyOf(source, tablePath, indexFiles);
}

os::Status MoveTable(std::string_view fromPath, std::string_view toPath) {
  const std::string from(fromPath);
  // The source held against replacement until it is gone.
  HeldSource source;
  try {
    source = HoldSource(from, [&] {
      os::File held = HoldAgainstReplacement(from, TableFate::kMoved);
      if (held.isOpen()) return held;
      // Nothing stood there to hold: the open says why.
      auto opened = os::File::Open(from, os::Access::kRead);
      if (!opened) FileFailure(opened.status());
      return std::move(opened).value();
    });
  } catch (const rt::RuntimeError& error) {
    return StatusOf(error);
  }
  const bool withMemo = source.memo.isOpen();
  if (os::Status placed = PlaceCopyOf(source, toPath, {}); !placed) return placed;
  // The source goes, its table first: a failure or a stop on the way
  // leaves no table without its memo file.
  std::vector<std::string> erase = {from};
  if (withMemo) erase.push_back(MemoPathFor(from));
  for (const std::string& file : erase) {
    if (os::Status erased = os::EraseFile(file); !erased && os::FileExists(file)) {
      return os::Status(erased.code(), "Die Tabelle "_a + from + " wurde nach "_a + std::string(toPath) +
                                           " verschoben, aber "_a + file + " kann nicht gelöscht werden: "_a +
                                           erased.message());
    }
  }
  return {};
}

}  // namespace platform::dbf
