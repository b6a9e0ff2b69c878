// The table engine against SQLite on the same work: a claim file of
// 1,000,000 records (the 39 fields of the claim-file layout), indexes on the
// posting date and on a text, random seeks, a walk through the date index,
// a scan of one field, and appends with both indexes open. The engine runs
// with each of its drivers: DBFNTX (an index file per order, "ntx") and
// DBFCDX (both orders as tags of the table's compound file, "cdx"), each on
// a table of its own.
//
// SQLite is the reference a user would otherwise pick: a file database, one
// table with a column per field, an index on the same key of each kind,
// synchronous off, the default (rollback) journal and page cache ("sqlite"),
// and the same with memory-mapped reads ("sqlite-mmap", PRAGMA mmap_size).
// Each operation runs once on the engine and once on each SQLite setting,
// one after the other in the same run. Reading operations run twice on each
// side: held alone (the table exclusive; SQLite's exclusive locking mode)
// and shared (the table shared, every index operation under its lock;
// SQLite's normal locking, a lock per statement).
//
// Two floors stand beside them ("floor"): the least a program can do for
// the work at all. Appending: the 39 fields of each record formatted into
// one buffer (numbers from integer cents with to_chars), written in blocks
// of 256 KiB with pwrite, never synced. Scanning: the table read in blocks
// of 64 KiB with pread, the scanned field parsed with from_chars.
//
// Appending, every side receives the very same rt::Value per field through
// its public calls (the engine's FieldPut, SQLite's bind). The values are
// built as a careful caller would build them: what each field holds worked
// out once, the posting text in one string.
//
// The engine against a floor is also measured in rounds: each round runs
// the engine's side and then the floor, back to back, and the summary gives
// the medians of both sides and of the rounds' ratios, so that a slow
// moment of a shared machine falls on one round instead of on one side.
//
// After the run a summary names, per operation, the best reference (the
// faster SQLite setting, or the floor where there is one) and the engine's
// ratio to it, in CPU time: the files stay in the page cache, so the time
// is the program's own, and other programs on a loaded machine do not
// count.
//
// The engine's side also counts the system calls of its file layer
// (os::CountedFileCalls) over the operation: "calls" and "reads" per item
// (a seek, a record visited, a record appended), in the summary as well.
//
// QV_BENCH_RECORDS sets another number of records (for a quick look).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_scratch.h"
#include "bench/platform/dbf/sqlite_db.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/file.h"
#include "platform/runtime/date.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "program/calc/claim_layout.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

constexpr int kSeeks = 200000;

std::uint32_t Records() {
  static const std::uint32_t records = [] {
    const char* text = getenv("QV_BENCH_RECORDS");
    long n = text ? atol(text) : 0;
    return n > 0 ? static_cast<std::uint32_t>(n) : 1000000u;
  }();
  return records;
}

qvbench::ScratchFolder& Folder() {
  static qvbench::ScratchFolder scratch("/var/tmp/qv-sqlite-bench-XXXXXX");
  return scratch;
}

// --- the records ------------------------------------------------------------

const rt::Date kFirstDay = rt::Date::FromYmd(2020, 1, 1);

// Posting dates: about 1500 distinct days, some 670 records each, in no
// order of the records.
rt::Date PostingDate(std::uint32_t i) { return kFirstDay + static_cast<int>(i * 7919u % 1500u); }

// Posting texts: unique, in no order of the records.
std::string PostingText(std::uint32_t i) {
  // Built in one string, as a careful caller would: one allocation, the
  // number written in place.
  char text[48] = "Zahlung Nr. ";
  char* end = std::to_chars(text + 12, text + 24, i * 2654435761u % 1000003u).ptr;
  std::memcpy(end, " des Schuldners", 15);
  return std::string(text, static_cast<std::size_t>(end + 15 - text));
}

// What each field of the layout holds, worked out once instead of by its
// name for every value.
enum class FieldKind : unsigned char { kPostingDate, kDate, kPostingText, kBart, kZart, kZtext, kBlank, kLogical, kCount, kAmount };

const std::array<FieldKind, quorvell::kClaimFields.size()>& FieldKinds() {
  static const auto kinds = [] {
    std::array<FieldKind, quorvell::kClaimFields.size()> k{};
    for (std::size_t f = 0; f < k.size(); ++f) {
      const quorvell::ClaimField& field = quorvell::kClaimFields[f];
      const std::string_view name = field.name;
      switch (field.type) {
        case 'D': k[f] = name == "BDATUM" ? FieldKind::kPostingDate : FieldKind::kDate; break;
        case 'C':
          k[f] = name == "BTEXT"   ? FieldKind::kPostingText
                 : name == "BART"  ? FieldKind::kBart
                 : name == "ZART"  ? FieldKind::kZart
                 : name == "ZTEXT" ? FieldKind::kZtext
                                   : FieldKind::kBlank;
          break;
        case 'L': k[f] = FieldKind::kLogical; break;
        default: k[f] = field.decimals == 0 ? FieldKind::kCount : FieldKind::kAmount;
      }
    }
    return k;
  }();
  return kinds;
}

// The value of field `f` of record `i`, the same for both sides (the
// engine's FieldPut and SQLite's bind receive this very value).
rt::Value FieldValue(std::size_t f, std::uint32_t i) {
  switch (FieldKinds()[f]) {
    case FieldKind::kPostingDate: return PostingDate(i);
    case FieldKind::kDate: return kFirstDay + static_cast<int>((i + f * 31) % 2000);
    case FieldKind::kPostingText: return PostingText(i);
    case FieldKind::kBart: return std::string(i % 3 == 0 ? "ZS" : "HF");
    case FieldKind::kZart: return std::string(i % 3 == 0 ? "" : "BASIS");
    case FieldKind::kZtext: return std::string("Zinsen");
    case FieldKind::kBlank: return std::string();
    case FieldKind::kLogical: return (i + f) % 2 == 0;
    case FieldKind::kCount: return static_cast<long long>((i + f) % 1000);
    case FieldKind::kAmount: break;
  }
  return rt::Value::Float(static_cast<double>((i * 37 + f) % 100000) / 100.0, 2);
}

// --- the engine -------------------------------------------------------------

// The file layer's system calls from its making to Report, per item.
class FileCallCount {
 public:
  void Report(benchmark::State& state, double items) const {
    const platform::os::FileCalls now = platform::os::CountedFileCalls();
    state.counters["calls"] = static_cast<double>(now.all - start_.all) / items;
    state.counters["reads"] = static_cast<double>(now.reads - start_.reads) / items;
  }

 private:
  platform::os::FileCalls start_ = platform::os::CountedFileCalls();
};

enum Side { kNtx, kCdx, kSqlite, kSqliteMmap, kFloor };

bool IsSqlite(Side side) { return side == kSqlite || side == kSqliteMmap; }

const char* Driver(Side side) { return side == kCdx ? "DBFCDX" : "DBFNTX"; }

const std::string& TablePath(Side side) {
  static const std::string ntx = Folder().Win("FGGEN.DBF");
  static const std::string cdx = Folder().Win("FGCDX.DBF");
  return side == kCdx ? cdx : ntx;
}

dbf::Structure ClaimStructure() {
  dbf::Structure structure;
  for (const auto& f : quorvell::kClaimFields) structure.push_back({std::string(f.name), f.type, f.length, f.decimals});
  return structure;
}

bool Use(dbf::WorkAreas& areas, bool shared, Side side) {
  dbf::UseOptions options;
  options.shared = shared;
  options.driver = Driver(side);
  return areas.Use(TablePath(side), options);
}

struct EngineIndex {
  const char* file;
  const char* key;
};
const EngineIndex kDateIndex = {"BDATUM", "BDATUM"};
const EngineIndex kTextIndex = {"BTEXT", "Upper (BTEXT)"};

// An index file of its own (NTX), or a tag of the table's compound file.
dbf::OrderCreation Creation(const EngineIndex& index, Side side) {
  dbf::OrderCreation creation;
  if (side == kCdx) {
    creation.tag = index.file;
  } else {
    creation.bag = Folder().Win(index.file);
  }
  creation.keyExpression = index.key;
  return creation;
}

// Appends the records; with `indexed`, both indexes are made first (empty)
// and kept current by every append.
void EngineAppend(Side side, bool indexed = false) {
  dbf::DbCreate(TablePath(side), dbf::StructureToRows(ClaimStructure()), Driver(side));
  dbf::WorkAreas areas;
  if (!Use(areas, false, side)) abort();
  dbf::WorkArea& area = areas.CurrentArea();
  if (indexed) {
    for (const EngineIndex& index : {kDateIndex, kTextIndex}) {
      if (!area.OrderCreate(Creation(index, side))) abort();
    }
    if (side != kCdx && !area.OrderListAdd(Folder().Win(kDateIndex.file))) abort();
  }
  const std::uint32_t records = Records();
  for (std::uint32_t i = 0; i < records; ++i) {
    if (!area.Append()) abort();
    for (std::size_t f = 0; f < quorvell::kClaimFields.size(); ++f) area.FieldPut(static_cast<int>(f + 1), FieldValue(f, i));
  }
  areas.Close();
}

void EngineBuild(const EngineIndex& index, Side side) {
  dbf::WorkAreas areas;
  if (!Use(areas, false, side)) abort();
  if (!areas.CurrentArea().OrderCreate(Creation(index, side))) abort();
  areas.Close();
}

bool engineAppended[2] = {false, false};
bool engineIndexed[2][2] = {{false, false}, {false, false}};

void EnsureEngineTable(Side side) {
  if (!engineAppended[side]) EngineAppend(side);
  engineAppended[side] = true;
}

void EnsureEngineIndexes(Side side) {
  EnsureEngineTable(side);
  for (int k = 0; k < 2; ++k) {
    if (!engineIndexed[side][k]) EngineBuild(k == 0 ? kDateIndex : kTextIndex, side);
    engineIndexed[side][k] = true;
  }
}

// Opens the table with both indexes, the date index controlling (the
// compound file's tags open with the table, in the order of their names).
dbf::WorkArea& OpenIndexed(dbf::WorkAreas& areas, bool shared, Side side) {
  EnsureEngineIndexes(side);
  if (!Use(areas, shared, side)) abort();
  dbf::WorkArea& area = areas.CurrentArea();
  if (side == kCdx) {
    if (area.OrderCount() != 2 || !area.SetOrder("BDATUM")) abort();
  } else if (!area.OrderListAdd(Folder().Win(kDateIndex.file)) || !area.OrderListAdd(Folder().Win(kTextIndex.file))) {
    abort();
  }
  return area;
}

// --- SQLite -----------------------------------------------------------------

class Db : public qvbench::SqliteDb {
 public:
  // `mapped`: reads through a memory map of the whole file (1 GiB at most)
  // instead of the page cache's read calls.
  explicit Db(bool exclusive, bool mapped = false) : SqliteDb(Folder().Native("fggen.sqlite")) {
    Exec("PRAGMA synchronous = OFF");
    if (exclusive) Exec("PRAGMA locking_mode = EXCLUSIVE");
    if (mapped) Exec("PRAGMA mmap_size = 1073741824");
  }
};

void Bind(sqlite3_stmt* statement, int column, const rt::Value& value) {
  switch (value.type()) {
    case rt::Type::Integer: sqlite3_bind_int64(statement, column, value.AsInteger()); break;
    case rt::Type::Float: sqlite3_bind_double(statement, column, value.AsNumber()); break;
    case rt::Type::Logical: sqlite3_bind_int(statement, column, value.AsLogical() ? 1 : 0); break;
    case rt::Type::Date: {
      const std::string text = rt::DToS(value.AsDate());
      sqlite3_bind_text(statement, column, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      break;
    }
    default: {
      const std::string& text = value.AsString();
      sqlite3_bind_text(statement, column, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
  }
}

const char* const kSqliteIndexes[2] = {"CREATE INDEX claim_bdatum ON claim (BDATUM)",
                                       "CREATE INDEX claim_btext ON claim (upper(BTEXT))"};

void SqliteAppend(bool indexed = false, bool mapped = false) {
  std::filesystem::remove(Folder().Native("fggen.sqlite"));
  Db db(true, mapped);
  std::string columns, marks;
  for (const auto& f : quorvell::kClaimFields) {
    if (!columns.empty()) columns += ", ";
    if (!marks.empty()) marks += ", ";
    columns += std::string(f.name) + (f.type == 'N' ? (f.decimals == 0 ? " INTEGER" : " REAL") : f.type == 'L' ? " INTEGER" : " TEXT");
    marks += "?";
  }
  db.Exec("CREATE TABLE claim (" + columns + ")");
  if (indexed) {
    for (const char* index : kSqliteIndexes) db.Exec(index);
  }
  sqlite3_stmt* insert = db.Prepare("INSERT INTO claim VALUES (" + marks + ")");
  db.Exec("BEGIN");
  const std::uint32_t records = Records();
  for (std::uint32_t i = 0; i < records; ++i) {
    for (std::size_t f = 0; f < quorvell::kClaimFields.size(); ++f) Bind(insert, static_cast<int>(f + 1), FieldValue(f, i));
    if (sqlite3_step(insert) != SQLITE_DONE) db.Fail("insert");
    sqlite3_reset(insert);
  }
  db.Exec("COMMIT");
  sqlite3_finalize(insert);
}

bool sqliteAppended = false;
bool sqliteIndexed[2] = {false, false};

void EnsureSqliteTable() {
  if (!sqliteAppended) SqliteAppend();
  sqliteAppended = true;
}

void EnsureSqliteIndexes() {
  EnsureSqliteTable();
  for (int k = 0; k < 2; ++k) {
    if (!sqliteIndexed[k]) Db(true).Exec(kSqliteIndexes[k]);
    sqliteIndexed[k] = true;
  }
}

// --- the floors -------------------------------------------------------------

const std::string& FloorPath() {
  static const std::string path = Folder().Native("FLOOR.DBF");
  return path;
}

std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Header and record length of a table file.
void ReadLayout(int fd, std::uint16_t& headerLength, std::uint16_t& recordLength) {
  unsigned char head[12];
  if (pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) abort();
  headerLength = Le16(head + 8);
  recordLength = Le16(head + 10);
}

// Right-aligns the digits of `value` in out[0, width).
void PutInteger(char* out, int width, long long value) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const auto n = static_cast<int>(end - digits);
  std::memcpy(out + width - n, digits, static_cast<std::size_t>(n));
}

// Right-aligns an amount given in cents, with two decimals.
void PutCents(char* out, int width, long long cents) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, cents / 100).ptr;
  *end++ = '.';
  *end++ = static_cast<char>('0' + cents % 100 / 10);
  *end++ = static_cast<char>('0' + cents % 10);
  const auto n = static_cast<int>(end - digits);
  std::memcpy(out + width - n, digits, static_cast<std::size_t>(n));
}

void PutDate(char* out, int dayOffset) {
  using namespace std::chrono;
  const year_month_day ymd{sys_days{2020y / January / 1} + days{dayOffset}};
  PutInteger(out, 4, static_cast<int>(ymd.year()));
  out[4] = out[5] = out[6] = out[7] = '0';
  PutInteger(out + 4, 2, static_cast<unsigned>(ymd.month()));
  PutInteger(out + 6, 2, static_cast<unsigned>(ymd.day()));
}

// Floor (1): the same records as EngineAppend, formatted straight into a
// buffer of whole records and written in blocks. The header is the
// engine's (an empty table), its count written at the end.
void FloorAppend() {
  dbf::DbCreate(qvbench::WindowsPath(FloorPath()), dbf::StructureToRows(ClaimStructure()), "DBFNTX");
  const int fd = open(FloorPath().c_str(), O_RDWR);
  if (fd < 0) abort();
  std::uint16_t headerLength = 0, recordLength = 0;
  ReadLayout(fd, headerLength, recordLength);
  std::vector<int> offsets;
  int offset = 1;
  for (const auto& f : quorvell::kClaimFields) {
    offsets.push_back(offset);
    offset += f.length;
  }
  constexpr std::size_t kBlock = 256 * 1024;
  std::vector<char> buffer;
  buffer.reserve(kBlock + recordLength);
  off_t at = headerLength;
  auto writeOut = [&] {
    if (pwrite(fd, buffer.data(), buffer.size(), at) != static_cast<ssize_t>(buffer.size())) abort();
    at += static_cast<off_t>(buffer.size());
    buffer.clear();
  };
  const std::uint32_t records = Records();
  for (std::uint32_t i = 0; i < records; ++i) {
    const std::size_t start = buffer.size();
    buffer.resize(start + recordLength, ' ');
    char* record = buffer.data() + start;
    // What each field holds is worked out once, as for the engine's caller.
    for (std::size_t f = 0; f < quorvell::kClaimFields.size(); ++f) {
      const quorvell::ClaimField& field = quorvell::kClaimFields[f];
      char* out = record + offsets[f];
      switch (FieldKinds()[f]) {
        case FieldKind::kPostingDate: PutDate(out, static_cast<int>(i * 7919u % 1500u)); break;
        case FieldKind::kDate: PutDate(out, static_cast<int>((i + f * 31) % 2000)); break;
        case FieldKind::kPostingText: {
          std::memcpy(out, "Zahlung Nr. ", 12);
          char* end = std::to_chars(out + 12, out + field.length, i * 2654435761u % 1000003u).ptr;
          std::memcpy(end, " des Schuldners", 15);
          break;
        }
        case FieldKind::kBart: std::memcpy(out, i % 3 == 0 ? "ZS" : "HF", 2); break;
        case FieldKind::kZart:
          if (i % 3 != 0) std::memcpy(out, "BASIS", 5);
          break;
        case FieldKind::kZtext: std::memcpy(out, "Zinsen", 6); break;
        case FieldKind::kBlank: break;
        case FieldKind::kLogical: *out = (i + f) % 2 == 0 ? 'T' : 'F'; break;
        case FieldKind::kCount: PutInteger(out, field.length, static_cast<long long>((i + f) % 1000)); break;
        case FieldKind::kAmount: PutCents(out, field.length, static_cast<long long>((i * 37ull + f) % 100000)); break;
      }
    }
    if (buffer.size() >= kBlock) writeOut();
  }
  buffer.push_back(0x1A);
  writeOut();
  const unsigned char count[4] = {static_cast<unsigned char>(records), static_cast<unsigned char>(records >> 8),
                                  static_cast<unsigned char>(records >> 16), static_cast<unsigned char>(records >> 24)};
  if (pwrite(fd, count, 4, 4) != 4) abort();
  close(fd);
}

// Floor (2): the engine's table read in blocks of whole records, the
// amount parsed where it stands in each record.
double FloorScan() {
  const int fd = open(Folder().Native("FGGEN.DBF").c_str(), O_RDONLY);
  if (fd < 0) abort();
  std::uint16_t headerLength = 0, recordLength = 0;
  ReadLayout(fd, headerLength, recordLength);
  std::size_t fieldOffset = 1;
  std::size_t fieldLength = 0;
  for (const auto& f : quorvell::kClaimFields) {
    if (f.name == "GBETRAG") {
      fieldLength = static_cast<std::size_t>(f.length);
      break;
    }
    fieldOffset += static_cast<std::size_t>(f.length);
  }
  const std::size_t perBlock = 64 * 1024 / recordLength;
  std::vector<char> block(perBlock * recordLength);
  double sum = 0;
  off_t at = headerLength;
  std::uint32_t left = Records();
  while (left > 0) {
    const std::size_t n = std::min<std::size_t>(perBlock, left);
    const auto bytes = static_cast<ssize_t>(n * recordLength);
    if (pread(fd, block.data(), static_cast<std::size_t>(bytes), at) != bytes) abort();
    for (std::size_t r = 0; r < n; ++r) {
      const char* field = block.data() + r * recordLength + fieldOffset;
      const char* end = field + fieldLength;
      while (field < end && *field == ' ') ++field;
      double value = 0;
      std::from_chars(field, end, value);
      sum += value;
    }
    at += bytes;
    left -= static_cast<std::uint32_t>(n);
  }
  close(fd);
  return sum;
}

// --- the work ---------------------------------------------------------------

// Sought dates: mostly days that have postings, some that have none.
std::vector<rt::Date> SoughtDates() {
  std::mt19937 random(1);
  std::vector<rt::Date> dates;
  for (int i = 0; i < kSeeks; ++i) dates.push_back(kFirstDay + static_cast<int>(random() % 1600u));
  return dates;
}

// Sought texts: the upper-cased texts of random records (a part of them:
// each key is found by its beginning), some that no record has.
std::vector<std::string> SoughtTexts() {
  std::mt19937 random(2);
  std::vector<std::string> texts;
  for (int i = 0; i < kSeeks; ++i) {
    const std::uint32_t r = static_cast<std::uint32_t>(random() % Records());
    texts.push_back(rt::Upper(i % 16 == 0 ? "Zahlung Nr. x" + std::to_string(r) : PostingText(r)));
  }
  return texts;
}

enum Sharing { kAlone, kShared };

void BM_Append(benchmark::State& state, Side side, bool indexed) {
  for (auto _ : state) {
    if (side == kFloor) {
      FloorAppend();
    } else if (!IsSqlite(side)) {
      const FileCallCount calls;
      EngineAppend(side, indexed);
      calls.Report(state, Records());
      engineAppended[side] = true;
      engineIndexed[side][0] = engineIndexed[side][1] = indexed;
    } else {
      SqliteAppend(indexed, side == kSqliteMmap);
      sqliteAppended = true;
      sqliteIndexed[0] = sqliteIndexed[1] = indexed;
    }
  }
  state.SetItemsProcessed(Records());
}

void BM_BuildIndex(benchmark::State& state, Side side, int key) {
  if (!IsSqlite(side)) {
    EnsureEngineTable(side);
  } else {
    EnsureSqliteTable();
  }
  for (auto _ : state) {
    if (!IsSqlite(side)) {
      EngineBuild(key == 0 ? kDateIndex : kTextIndex, side);
      engineIndexed[side][key] = true;
    } else {
      Db db(true, side == kSqliteMmap);
      db.Exec(std::string("DROP INDEX IF EXISTS ") + (key == 0 ? "claim_bdatum" : "claim_btext"));
      db.Exec(kSqliteIndexes[key]);
      sqliteIndexed[key] = true;
    }
  }
  state.SetItemsProcessed(Records());
}

// Seeks and reads a field of the record found.
void BM_Seek(benchmark::State& state, Side side, int keyKind, Sharing sharing) {
  const bool dates = keyKind == 0;
  const bool shared = sharing == kShared;
  const std::vector<rt::Date> soughtDates = dates ? SoughtDates() : std::vector<rt::Date>();
  const std::vector<std::string> soughtTexts = dates ? std::vector<std::string>() : SoughtTexts();
  std::int64_t found = 0;
  if (!IsSqlite(side)) {
    dbf::WorkAreas areas;
    dbf::WorkArea& area = OpenIndexed(areas, shared, side);
    area.SetOrder(std::size_t{dates ? 1u : 2u});
    const FileCallCount calls;
    for (auto _ : state) {
      for (int i = 0; i < kSeeks; ++i) {
        const bool hit = dates ? area.Seek(rt::Value(soughtDates[i]), false) : area.Seek(rt::Value(soughtTexts[i]), false);
        if (hit) found += area.FieldGet(1).AsInteger() >= 0;
      }
    }
    calls.Report(state, static_cast<double>(state.iterations()) * kSeeks);
    areas.Close();
  } else {
    EnsureSqliteIndexes();
    Db db(!shared, side == kSqliteMmap);
    sqlite3_stmt* seek = db.Prepare(dates ? "SELECT BNR FROM claim WHERE BDATUM = ?1 LIMIT 1"
                                          : "SELECT BNR FROM claim WHERE upper(BTEXT) >= ?1 AND upper(BTEXT) < ?1 || char(255) "
                                            "ORDER BY upper(BTEXT) LIMIT 1");
    for (auto _ : state) {
      for (int i = 0; i < kSeeks; ++i) {
        const std::string key = dates ? rt::DToS(soughtDates[i]) : soughtTexts[i];
        sqlite3_bind_text(seek, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(seek) == SQLITE_ROW) found += sqlite3_column_int64(seek, 0) >= 0;
        sqlite3_reset(seek);
      }
    }
    sqlite3_finalize(seek);
  }
  state.counters["found"] = static_cast<double>(found);
  state.SetItemsProcessed(state.iterations() * kSeeks);
}

// Walks the whole date index, reading a field of every record.
void BM_SkipThroughIndex(benchmark::State& state, Side side, Sharing sharing) {
  const bool shared = sharing == kShared;
  std::int64_t visited = 0;
  if (!IsSqlite(side)) {
    dbf::WorkAreas areas;
    dbf::WorkArea& area = OpenIndexed(areas, shared, side);
    const FileCallCount calls;
    for (auto _ : state) {
      for (area.GoTop(); !area.Eof(); area.Skip()) visited += area.FieldGet(1).AsInteger() >= 0;
    }
    calls.Report(state, static_cast<double>(state.iterations()) * Records());
    areas.Close();
  } else {
    EnsureSqliteIndexes();
    Db db(!shared, side == kSqliteMmap);
    sqlite3_stmt* walk = db.Prepare("SELECT BNR FROM claim ORDER BY BDATUM");
    for (auto _ : state) {
      while (sqlite3_step(walk) == SQLITE_ROW) visited += sqlite3_column_int64(walk, 0) >= 0;
      sqlite3_reset(walk);
    }
    sqlite3_finalize(walk);
  }
  if (visited != static_cast<std::int64_t>(state.iterations()) * Records()) state.SkipWithError("records missing");
  state.SetItemsProcessed(state.iterations() * Records());
}

// Reads one field of every record in record order.
void BM_ScanField(benchmark::State& state, Side side, Sharing sharing) {
  const bool shared = sharing == kShared;
  double sum = 0;
  if (side == kFloor) {
    EnsureEngineTable(kNtx);
    for (auto _ : state) sum += FloorScan();
  } else if (!IsSqlite(side)) {
    EnsureEngineTable(side);
    dbf::WorkAreas areas;
    if (!Use(areas, shared, side)) abort();
    dbf::WorkArea& area = areas.CurrentArea();
    const int field = area.FieldPos("GBETRAG");
    const FileCallCount calls;
    for (auto _ : state) {
      for (area.GoTop(); !area.Eof(); area.Skip()) sum += area.FieldGet(field).AsNumber();
    }
    calls.Report(state, static_cast<double>(state.iterations()) * Records());
    areas.Close();
  } else {
    EnsureSqliteTable();
    Db db(!shared, side == kSqliteMmap);
    sqlite3_stmt* scan = db.Prepare("SELECT GBETRAG FROM claim");
    for (auto _ : state) {
      while (sqlite3_step(scan) == SQLITE_ROW) sum += sqlite3_column_double(scan, 0);
      sqlite3_reset(scan);
    }
    sqlite3_finalize(scan);
  }
  // The same on every side: each read the same amounts.
  state.counters["sum"] = sum / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * Records());
}

// --- rounds against the floors ------------------------------------------

// The process's CPU time in seconds.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct RoundsResult {
  int rounds = 0;
  double engine = 0;  // medians, CPU seconds
  double floor = 0;
  double ratio = 0;   // median of the rounds' ratios
  double lowest = 0, highest = 0;
  // Appending: of the engine's time, the median time its caller takes to
  // build the values it passes (the floor has no values to build).
  double values = 0;
};

// Builds every value EngineAppend passes, and nothing more.
void BuildValues() {
  std::size_t sizes = 0;
  const std::uint32_t records = Records();
  for (std::uint32_t i = 0; i < records; ++i) {
    for (std::size_t f = 0; f < quorvell::kClaimFields.size(); ++f) {
      const rt::Value value = FieldValue(f, i);
      benchmark::DoNotOptimize(value);
      sizes += value.AsString().size();
    }
  }
  benchmark::DoNotOptimize(sizes);
}

// Filled by BM_Rounds, printed by the summary.
std::vector<std::pair<std::string, RoundsResult>>& RoundsResults() {
  static std::vector<std::pair<std::string, RoundsResult>> results;
  return results;
}

// Rounds of the engine's side (DBFNTX, alone) and the floor, back to back.
void BM_Rounds(benchmark::State& state, const char* operation, int rounds) {
  const bool append = std::string_view(operation) == "Append";
  if (!append) EnsureEngineTable(kNtx);
  auto engine = [append] {
    if (append) {
      EngineAppend(kNtx);
      engineAppended[kNtx] = true;
      engineIndexed[kNtx][0] = engineIndexed[kNtx][1] = false;
      return 0.0;
    }
    dbf::WorkAreas areas;
    if (!Use(areas, false, kNtx)) abort();
    dbf::WorkArea& area = areas.CurrentArea();
    const int field = area.FieldPos("GBETRAG");
    double sum = 0;
    for (area.GoTop(); !area.Eof(); area.Skip()) sum += area.FieldGet(field).AsNumber();
    areas.Close();
    return sum;
  };
  auto floor = [append] {
    if (append) {
      FloorAppend();
      return 0.0;
    }
    return FloorScan();
  };
  std::vector<double> engineTimes, floorTimes, ratios, valueTimes;
  for (auto _ : state) {
    for (int r = 0; r < rounds; ++r) {
      if (append) {
        const double start = CpuSeconds();
        BuildValues();
        valueTimes.push_back(CpuSeconds() - start);
      }
      double start = CpuSeconds();
      const double engineSum = engine();
      const double engineTime = CpuSeconds() - start;
      start = CpuSeconds();
      const double floorSum = floor();
      const double floorTime = CpuSeconds() - start;
      if (engineSum != floorSum) state.SkipWithError("the sides read different amounts");
      engineTimes.push_back(engineTime);
      floorTimes.push_back(floorTime);
      ratios.push_back(engineTime / floorTime);
    }
  }
  RoundsResult result;
  result.rounds = static_cast<int>(ratios.size());
  result.engine = Median(engineTimes);
  result.floor = Median(floorTimes);
  result.ratio = Median(ratios);
  result.lowest = *std::min_element(ratios.begin(), ratios.end());
  result.highest = *std::max_element(ratios.begin(), ratios.end());
  if (!valueTimes.empty()) result.values = Median(valueTimes);
  RoundsResults().emplace_back(operation, result);
  state.counters["ratio"] = result.ratio;
  state.SetItemsProcessed(state.iterations() * rounds * Records());
}

const char* SideName(Side side) {
  switch (side) {
    case kNtx: return "ntx";
    case kCdx: return "cdx";
    case kSqlite: return "sqlite";
    case kSqliteMmap: return "sqlite-mmap";
    default: return "floor";
  }
}

template <class... Params>
void Add(const std::string& name, void (*run)(benchmark::State&, Params...), Params... params) {
  benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) { run(state, params...); })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

// In this order: every operation finds the files the one before left.
void Register() {
  const Side sides[] = {kNtx, kCdx, kSqlite, kSqliteMmap};
  for (Side side : sides) Add("Append/" + std::string(SideName(side)), BM_Append, side, false);
  Add("Append/floor", BM_Append, kFloor, false);
  Add("FloorRounds/Append", BM_Rounds, "Append", 5);
  for (int key : {0, 1}) {
    for (Side side : sides) {
      Add(std::string("BuildIndex/") + (key == 0 ? "date/" : "text/") + SideName(side), BM_BuildIndex, side, key);
    }
  }
  for (Sharing sharing : {kAlone, kShared}) {
    const std::string use = sharing == kAlone ? "/alone/" : "/shared/";
    for (int key : {0, 1}) {
      for (Side side : sides) {
        Add("Seek200k/" + std::string(key == 0 ? "date" : "text") + use + SideName(side), BM_Seek, side, key, sharing);
      }
    }
    for (Side side : sides) Add("SkipThroughDateIndex" + use + SideName(side), BM_SkipThroughIndex, side, sharing);
    for (Side side : sides) Add("ScanField" + use + SideName(side), BM_ScanField, side, sharing);
    if (sharing == kAlone) {
      Add("ScanField/alone/floor", BM_ScanField, kFloor, sharing);
      Add("FloorRounds/ScanField/alone", BM_Rounds, "ScanField/alone", 11);
    }
  }
  for (Side side : sides) Add("AppendTwoIndexes/" + std::string(SideName(side)), BM_Append, side, true);
}

const int kRegistered = (Register(), 0);

// Prints each run as the console does and, at the end, per operation the
// engine's times, the best reference and the engine's ratios to it.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.run_name.function_name;
      const auto slash = name.rfind('/');
      if (slash == std::string::npos || run.iterations == 0 || name.starts_with("FloorRounds/")) continue;
      if (operations_.find(name.substr(0, slash)) == operations_.end()) order_.push_back(name.substr(0, slash));
      operations_[name.substr(0, slash)][name.substr(slash + 1)] =
          run.cpu_accumulated_time / static_cast<double>(run.iterations);
      if (auto it = run.counters.find("calls"); it != run.counters.end())
        calls_[name.substr(0, slash)][name.substr(slash + 1)] = it->second;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::FILE* out = stdout;
    std::fprintf(out, "\n%-34s %10s %10s %10s  %-12s %8s %8s %9s %9s\n", "operation (CPU ms)", "ntx", "cdx", "reference",
                 "best", "ntx/ref", "cdx/ref", "ntx calls", "cdx calls");
    for (const std::string& operation : order_) {
      const auto& sides = operations_[operation];
      auto time = [&sides](const char* side) {
        auto it = sides.find(side);
        return it == sides.end() ? 0.0 : it->second;
      };
      const char* best = nullptr;
      for (const char* reference : {"sqlite", "sqlite-mmap", "floor"}) {
        if (time(reference) > 0 && (!best || time(reference) < time(best))) best = reference;
      }
      if (!best) continue;
      const double reference = time(best);
      auto calls = [this, &operation](const char* side) {
        const auto& counted = calls_[operation];
        auto it = counted.find(side);
        return it == counted.end() ? 0.0 : it->second;
      };
      std::fprintf(out, "%-34s %10.1f %10.1f %10.1f  %-12s %8.2f %8.2f %9.3f %9.3f\n", operation.c_str(), time("ntx") * 1e3,
                   time("cdx") * 1e3, reference * 1e3, best, time("ntx") / reference, time("cdx") / reference,
                   calls("ntx"), calls("cdx"));
      // Where the floor is the best reference, the better SQLite setting too.
      if (std::string(best) == "floor") {
        const char* sqlite = time("sqlite-mmap") > 0 && time("sqlite-mmap") < time("sqlite") ? "sqlite-mmap" : "sqlite";
        std::fprintf(out, "%-34s %10s %10s %10.1f  %-12s %8.2f %8.2f\n", "", "", "", time(sqlite) * 1e3, sqlite,
                     time("ntx") / time(sqlite), time("cdx") / time(sqlite));
      }
    }
    if (RoundsResults().empty()) return;
    std::fprintf(out, "\nagainst the floors, in rounds (CPU ms, medians; ntx held alone, then the floor)\n");
    std::fprintf(out, "%-34s %6s %10s %10s %8s %16s\n", "operation", "rounds", "ntx", "floor", "ntx/ref", "lowest..highest");
    for (const auto& [operation, r] : RoundsResults()) {
      std::fprintf(out, "%-34s %6d %10.1f %10.1f %8.2f %7.2f..%-7.2f\n", operation.c_str(), r.rounds, r.engine * 1e3,
                   r.floor * 1e3, r.ratio, r.lowest, r.highest);
      if (r.values > 0) {
        std::fprintf(out, "%-34s %6s %10.1f %10s %8.2f   (the caller building the values passed)\n", "  of which values", "",
                     r.values * 1e3, "", r.values / r.floor);
      }
    }
  }

 private:
  std::vector<std::string> order_;
  std::map<std::string, std::map<std::string, double>> operations_;
  // The engine's file-layer system calls per item, by operation and side.
  std::map<std::string, std::map<std::string, double>> calls_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
