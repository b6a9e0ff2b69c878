// The table engine against SQLite when every change must reach the disk:
// records appended to a table with two indexes (a date and a text), each
// record committed on its own, and in batches of 100.
//
// The engine commits (Commit: the table, then every index, each handed to
// the disk) after every append or after every 100; held alone and shared.
// In shared use a batch of 100 runs under the file lock (FLock, the appends,
// Commit, Unlock): that is the engine's transaction. SQLite holds its write
// lock for the whole of a transaction as well; a station that holds the
// file lock is the only one that can write the table, so its appends gather
// in memory as in exclusive use and reach the files at Commit, with their
// count last, the indexes after the table. The batch of plain shared
// appends (each one under the append lock, written at once so that other
// stations may append meanwhile) is measured as well ("shared-append").
// SQLite runs in its default rollback journal with synchronous=NORMAL and
// its normal locking, one transaction per record or per 100 records, with
// an index on the same key of each kind. Both sides write to /var/tmp (a
// disk, not memory).
//
// QV_BENCH_RECORDS sets the number of records committed one by one
// (default 1000); batches of 100 write twenty times as many.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <type_traits>

#include "bench/bench_scratch.h"
#include "bench/platform/dbf/bench_tables.h"
#include "bench/platform/dbf/sqlite_db.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/date.h"
#include "platform/runtime/settings.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

int Records(int batch) {
  static const int records = [] {
    const char* text = getenv("QV_BENCH_RECORDS");
    const long n = text ? atol(text) : 0;
    return n > 0 ? static_cast<int>(n) : 1000;
  }();
  return batch == 1 ? records : 20 * records;
}

qvbench::ScratchFolder& Folder() {
  static qvbench::ScratchFolder scratch("/var/tmp/qv-durable-bench-XXXXXX");
  return scratch;
}

// --- the engine -------------------------------------------------------------

bool Use(dbf::WorkAreas& areas, const std::string& path, bool shared) {
  dbf::UseOptions options;
  options.shared = shared;
  return areas.Use(path, options);
}

// An empty table with its two indexes.
void MakeEngineTable() {
  const std::string path = Folder().Win("CLAIM.DBF");
  dbf::CreateTable(path, qvbench::kClaimLayout);
  dbf::WorkAreas areas;
  if (!Use(areas, path, false)) abort();
  for (const char* key : {"BDATUM", "BTEXT"}) {
    dbf::OrderCreation creation;
    creation.bag = Folder().Win(key);
    creation.keyExpression = key;
    if (!areas.CurrentArea().OrderCreate(creation)) abort();
  }
  areas.Close();
}

// How a shared station writes a batch.
enum class Sharing { kAlone, kFileLock, kAppendLock };

void BM_Engine(benchmark::State& state, int batch, Sharing sharing) {
  const bool shared = sharing != Sharing::kAlone;
  const int records = Records(batch);
  for (auto _ : state) {
    state.PauseTiming();
    MakeEngineTable();
    state.ResumeTiming();
    dbf::WorkAreas areas;
    if (!Use(areas, Folder().Win("CLAIM.DBF"), shared)) abort();
    dbf::WorkArea& area = areas.CurrentArea();
    if (!area.OrderListAdd(Folder().Win("BDATUM.NTX")) || !area.OrderListAdd(Folder().Win("BTEXT.NTX"))) abort();
    for (int i = 0; i < records; ++i) {
      if (sharing == Sharing::kFileLock && i % batch == 0 && !area.FLock()) abort();
      if (!area.Append(false)) abort();
      qvbench::FillClaimRecord(i, [&](int field, const auto& value) { area.FieldPut(field, value); });
      if ((i + 1) % batch == 0) {
        area.Commit();
        area.Unlock();
      }
    }
    area.Commit();
    areas.Close();
  }
  state.SetItemsProcessed(state.iterations() * records);
}

// --- SQLite -----------------------------------------------------------------

// The database file, new for every run: the default (rollback) journal,
// synced at each commit.
class Db : public qvbench::SqliteDb {
 public:
  Db() : SqliteDb(Fresh(Folder().Native("claim.sqlite"))) {
    Exec("PRAGMA journal_mode = DELETE");
    Exec("PRAGMA synchronous = NORMAL");
  }

 private:
  static std::string Fresh(std::string file) {
    std::filesystem::remove(file);
    return file;
  }
};

template <typename T>
void Bind(sqlite3_stmt* statement, int column, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    sqlite3_bind_int(statement, column, value ? 1 : 0);
  } else if constexpr (std::is_integral_v<T>) {
    sqlite3_bind_int64(statement, column, value);
  } else if constexpr (std::is_floating_point_v<T>) {
    sqlite3_bind_double(statement, column, value);
  } else if constexpr (std::is_same_v<T, rt::Date>) {
    const std::string text = rt::DToS(value);
    sqlite3_bind_text(statement, column, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  } else {
    const std::string text(value);
    sqlite3_bind_text(statement, column, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
}

void BM_Sqlite(benchmark::State& state, int batch) {
  const int records = Records(batch);
  for (auto _ : state) {
    state.PauseTiming();
    Db db;
    db.Exec(
        "CREATE TABLE claim (BNR INTEGER, HNR INTEGER, BDATUM TEXT, BART TEXT, BTEXT TEXT, BBETRAG REAL, "
        "HBETRAG REAL, ZART TEXT, ZSATZ REAL, ZVON TEXT, HZINSEN REAL, CHK INTEGER)");
    db.Exec("CREATE INDEX claim_bdatum ON claim (BDATUM)");
    db.Exec("CREATE INDEX claim_btext ON claim (BTEXT)");
    sqlite3_stmt* insert = db.Prepare("INSERT INTO claim VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    state.ResumeTiming();
    for (int i = 0; i < records; ++i) {
      if (i % batch == 0) db.Exec("BEGIN");
      qvbench::FillClaimRecord(i, [&](int field, const auto& value) { Bind(insert, field, value); });
      if (sqlite3_step(insert) != SQLITE_DONE) db.Fail("insert");
      sqlite3_reset(insert);
      if ((i + 1) % batch == 0) db.Exec("COMMIT");
    }
    if (records % batch != 0) db.Exec("COMMIT");
    sqlite3_finalize(insert);
  }
  state.SetItemsProcessed(state.iterations() * records);
}

template <class... Params>
void Add(const std::string& name, void (*run)(benchmark::State&, Params...), Params... params) {
  benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) { run(state, params...); })
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

void Register() {
  for (int batch : {1, 100}) {
    const std::string per = batch == 1 ? "CommitEachAppend/" : "CommitEvery100/";
    Add(per + "engine/alone", BM_Engine, batch, Sharing::kAlone);
    if (batch == 1) {
      Add(per + "engine/shared", BM_Engine, batch, Sharing::kAppendLock);
    } else {
      Add(per + "engine/shared", BM_Engine, batch, Sharing::kFileLock);
      Add(per + "engine/shared-append", BM_Engine, batch, Sharing::kAppendLock);
    }
    Add(per + "sqlite", BM_Sqlite, batch);
  }
}

const int kRegistered = (Register(), 0);

}  // namespace
