// The table engine against SQLite when every change must reach the disk:
// records appended to a table with two indexes (a date and a text), each
// record committed on its own, and in batches of 100, with the same promise
// on both sides: a commit that returned survives a power cut, the indexes
// with it.
//
// The engine commits (Commit: the journal, the table, every index, each
// handed to the disk in its durable order) after every append or after
// every 100; held alone and shared. In shared use a batch of 100 runs under
// the file lock (FLock, the appends, Commit, Unlock): that is the engine's
// transaction. The batch of plain shared appends (each one under the append
// lock, written at once so that other stations may append meanwhile,
// committed every 100) is measured as well ("shared-append"); SQLite's side
// of it is its shared batch of 100.
//
// SQLite runs with synchronous=FULL in two settings: its write-ahead log
// ("sqlite-wal", journal_mode=WAL) and its rollback journal
// ("sqlite-rollback", journal_mode=DELETE); one transaction per record or
// per 100 records, an index on the same key of each kind. Held alone it
// takes locking_mode=EXCLUSIVE, shared its normal locking.
//
// The main figure is the number of syncs per commit: every fsync and
// fdatasync the process makes while a side runs is counted (both are
// caught below, before the C library, for the engine and for SQLite alike,
// folder syncs included). Times are wall-clock times: the waits for the
// disk are the cost being measured. Both sides write to one folder under
// /var/tmp (the machine's disk, not memory); the summary names its file
// system.
//
// QV_BENCH_RECORDS sets the number of records committed one by one
// (default 1000); batches of 100 write twenty times as many.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/bench_scratch.h"
#include "bench/platform/dbf/bench_tables.h"
#include "bench/platform/dbf/sqlite_db.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/date.h"
#include "platform/runtime/settings.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

// --- the syncs --------------------------------------------------------------

namespace {
std::atomic<long long> syncCalls{0};
}  // namespace

// Every sync of the process passes here: these definitions take the place
// of the C library's for this program and for the SQLite library it loads,
// count the call and make the system call itself.
extern "C" int fsync(int fd) {
  ++syncCalls;
  return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
  ++syncCalls;
  return static_cast<int>(syscall(SYS_fdatasync, fd));
}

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

// The number of commits a run of `records` makes in batches of `batch`.
int Commits(int records, int batch) { return (records + batch - 1) / batch; }

// Counts the syncs of the timed part of a run.
class SyncCount {
 public:
  SyncCount() : start_(syncCalls.load()) {}
  long long Taken() const { return syncCalls.load() - start_; }

 private:
  long long start_;
};

void Report(benchmark::State& state, int records, int batch, long long syncs) {
  state.counters["syncs/commit"] = static_cast<double>(syncs) / Commits(records, batch);
  state.counters["commits"] = Commits(records, batch);
  state.SetItemsProcessed(state.iterations() * records);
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

// How a station writes a batch.
enum class Sharing { kAlone, kFileLock, kAppendLock };

void BM_Engine(benchmark::State& state, int batch, Sharing sharing) {
  const bool shared = sharing != Sharing::kAlone;
  const int records = Records(batch);
  long long syncs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    MakeEngineTable();
    state.ResumeTiming();
    const SyncCount count;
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
    syncs = count.Taken();
  }
  Report(state, records, batch, syncs);
}

// --- SQLite -----------------------------------------------------------------

enum class Journal { kWal, kRollback };

// The database file, new for every run, synced in full at each commit.
class Db : public qvbench::SqliteDb {
 public:
  Db(Journal journal, bool shared) : SqliteDb(Fresh(Folder().Native("claim.sqlite"))) {
    // Held alone: the locks stay taken from the first statement on (and
    // the write-ahead log keeps its index in the process's memory).
    if (!shared) Exec("PRAGMA locking_mode = EXCLUSIVE");
    Exec(journal == Journal::kWal ? "PRAGMA journal_mode = WAL" : "PRAGMA journal_mode = DELETE");
    Exec("PRAGMA synchronous = FULL");
  }

 private:
  static std::string Fresh(std::string file) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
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

void BM_Sqlite(benchmark::State& state, int batch, Journal journal, bool shared) {
  const int records = Records(batch);
  long long syncs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto db = std::make_unique<Db>(journal, shared);
    db->Exec(
        "CREATE TABLE claim (BNR INTEGER, HNR INTEGER, BDATUM TEXT, BART TEXT, BTEXT TEXT, BBETRAG REAL, "
        "HBETRAG REAL, ZART TEXT, ZSATZ REAL, ZVON TEXT, HZINSEN REAL, CHK INTEGER)");
    db->Exec("CREATE INDEX claim_bdatum ON claim (BDATUM)");
    db->Exec("CREATE INDEX claim_btext ON claim (BTEXT)");
    sqlite3_stmt* insert = db->Prepare("INSERT INTO claim VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    state.ResumeTiming();
    const SyncCount count;
    for (int i = 0; i < records; ++i) {
      if (i % batch == 0) db->Exec("BEGIN");
      qvbench::FillClaimRecord(i, [&](int field, const auto& value) { Bind(insert, field, value); });
      if (sqlite3_step(insert) != SQLITE_DONE) db->Fail("insert");
      sqlite3_reset(insert);
      if ((i + 1) % batch == 0) db->Exec("COMMIT");
    }
    if (records % batch != 0) db->Exec("COMMIT");
    sqlite3_finalize(insert);
    db.reset();  // the close, as the engine's Close, is part of the run
    syncs = count.Taken();
  }
  Report(state, records, batch, syncs);
}

// --- the runs and their summary ---------------------------------------------

template <class... Params>
void Add(const std::string& name, void (*run)(benchmark::State&, Params...), Params... params) {
  benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) { run(state, params...); })
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

// One row of the summary: the engine's run and the SQLite runs it is
// measured against (their names without the side).
struct Case {
  std::string engine;
  std::string reference;
};

std::vector<Case>& Cases() {
  static std::vector<Case> cases;
  return cases;
}

void Register() {
  for (int batch : {1, 100}) {
    const std::string per = batch == 1 ? "CommitEachAppend/" : "CommitEvery100/";
    for (bool shared : {false, true}) {
      const std::string use = per + (shared ? "shared" : "alone");
      Add(use + "/engine", BM_Engine, batch,
          !shared ? Sharing::kAlone : batch == 1 ? Sharing::kAppendLock : Sharing::kFileLock);
      Add(use + "/sqlite-wal", BM_Sqlite, batch, Journal::kWal, shared);
      Add(use + "/sqlite-rollback", BM_Sqlite, batch, Journal::kRollback, shared);
      Cases().push_back({use, use});
    }
    if (batch == 100) {
      Add(per + "shared-append/engine", BM_Engine, batch, Sharing::kAppendLock);
      Cases().push_back({per + "shared-append", per + "shared"});
    }
  }
}

const int kRegistered = (Register(), 0);

// The file system the files are written to.
std::string FileSystem(const std::string& folder) {
  struct statfs info {};
  if (statfs(folder.c_str(), &info) != 0) return "?";
  switch (info.f_type) {
    case 0xEF53: return "ext2/3/4 (disk)";
    case 0x58465342: return "xfs (disk)";
    case 0x9123683E: return "btrfs (disk)";
    case 0x01021994: return "tmpfs (MEMORY: the syncs cost nothing here)";
    case 0x794C7630: return "overlayfs";
    default: {
      char hex[32];
      std::snprintf(hex, sizeof hex, "type 0x%lx", static_cast<unsigned long>(info.f_type));
      return hex;
    }
  }
}

// Prints each run as the console does and, at the end, per case the
// syncs per commit and the time per commit of each side, and the engine's
// time to each SQLite setting's.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.iterations == 0 || run.error_occurred) continue;
      const auto syncs = run.counters.find("syncs/commit");
      const auto commits = run.counters.find("commits");
      if (syncs == run.counters.end() || commits == run.counters.end()) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      results_[run.run_name.function_name] = {seconds / commits->second.value, syncs->second.value};
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nfiles on %s: %s\n", Folder().path().c_str(), FileSystem(Folder().path()).c_str());
    std::printf("per commit: syncs (fsync + fdatasync calls) and wall-clock ms; ratio: engine time / SQLite time\n\n");
    std::printf("%-30s %15s %15s %15s %8s %8s\n", "", "engine", "sqlite-wal", "sqlite-rollback", "engine/", "engine/");
    std::printf("%-30s %6s %8s %6s %8s %6s %8s %8s %8s\n", "case", "syncs", "ms", "syncs", "ms", "syncs", "ms", "wal",
                "rollback");
    for (const Case& c : Cases()) {
      const Result* engine = Find(c.engine + "/engine");
      if (!engine) continue;
      std::printf("%-30s", c.engine.c_str());
      const Result* wal = Find(c.reference + "/sqlite-wal");
      const Result* rollback = Find(c.reference + "/sqlite-rollback");
      for (const Result* r : {engine, wal, rollback}) {
        if (r) {
          std::printf(" %6.2f %8.3f", r->syncs, r->seconds * 1e3);
        } else {
          std::printf(" %6s %8s", "-", "-");
        }
      }
      for (const Result* r : {wal, rollback}) {
        if (r && r->seconds > 0) {
          std::printf(" %8.2f", engine->seconds / r->seconds);
        } else {
          std::printf(" %8s", "-");
        }
      }
      std::printf("\n");
    }
  }

 private:
  struct Result {
    double seconds = 0;  // per commit
    double syncs = 0;    // per commit
  };
  const Result* Find(const std::string& name) const {
    const auto it = results_.find(name);
    return it == results_.end() ? nullptr : &it->second;
  }
  std::map<std::string, Result> results_;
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
