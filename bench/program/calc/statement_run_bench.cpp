// A whole calculation run over claim files spread over twenty years of base
// rates: principal claims at 5 points over the base rate, costs with and
// without interest, and payments in two shapes: (a) every 25th posting a
// payment, 250 to 4,000 postings; (b) 80 payments whatever the size, 250 to
// 16,000 postings. Each iteration opens the run's work areas (the emptied
// statement copy), calculates and closes them, as the calculate command
// does.
//
// Beside the run each benchmark measures its floor: appending the same rows
// to the emptied private statement table, with the same record writes. It
// reports the rows written, the time per row of the run and of the floor,
// their ratio (by the wall clock and by the thread's processor time), the
// peak memory the run added (resident set) and the bytes of the statement
// table.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/gui/box.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/settings.h"
#include "program/calc/buchg.h"
#include "program/calc/calc_work_areas.h"
#include "program/calc/claim_layout.h"
#include "program/calc/record_io.h"
#include "program/calc/statement_run.h"

namespace {

namespace dbf = platform::dbf;
namespace fs = std::filesystem;
namespace rt = platform::runtime;
namespace q = quorvell;

std::string Win(std::string native) {
  for (char& c : native)
    if (c == '/') c = '\\';
  return "Z:" + native;
}

// The claim file: `postings` postings from 01.01.2005 on, every `every`-th
// a payment, the others principal claims and costs in turn.
void MakeClaimFile(const std::string& path, int postings, int every) {
  dbf::CreateTable(path, q::ClaimFileStructure());
  dbf::WorkAreas areas;
  dbf::UseOptions options;
  options.shared = false;
  if (!areas.Use(path, options)) abort();
  dbf::WorkArea& area = areas.CurrentArea();
  const rt::Date start = rt::Date::FromYmd(2005, 1, 1);
  const int span = rt::Date::FromYmd(2024, 12, 31) - start;
  for (int i = 0; i < postings; ++i) {
    q::BUCHG b;
    b.NBNR_ = static_cast<std::uint32_t>(i + 1);
    b.DBDATUM_ = start + static_cast<std::int32_t>(static_cast<long long>(span) * i / postings);
    b.CBTEXT_ = "Posten " + std::to_string(i + 1);
    if (i % every == every - 1) {
      b.CBART_ = "ZS";
      b.NBBETRAG_ = 750.0;
    } else if (i % 3 == 2) {
      b.CBART_ = i % 2 == 0 ? "GK" : "MK";
      b.NBBETRAG_ = 40.0 + i % 60;
      if (b.CBART_ == "GK") {
        b.CZART_ = "FEST";
        b.NZSATZ_ = 4.0;
        b.DZVON_ = b.DBDATUM_;
        b.NZMETH_ = 2;
      }
    } else {
      b.CBART_ = "HF";
      b.NHNR_ = i + 1;
      b.NBBETRAG_ = 500.0 + 10.0 * (i % 50);
      b.CZART_ = "BASIS";
      b.NZSATZ_ = 5.0;
      b.DZVON_ = b.DBDATUM_ + 30;
      b.NZMETH_ = 1 + i % 4;
    }
    if (!area.Append()) abort();
    b.WriteFields([&area](std::string_view name, const rt::Value& v) { area.FieldPut(name, v); });
  }
  areas.CloseAll();
}

// The process's resident set now and at its peak, in bytes; the peak can be
// reset to now.
std::int64_t StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::string(key).size())) * 1024;
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The bytes of the statement table: header and records.
std::int64_t TableBytes(dbf::WorkArea& table) {
  std::int64_t record = 1;
  for (int pos = 1; pos <= table.FCount(); ++pos) record += table.Field(pos).length;
  return 32 + 32 * static_cast<std::int64_t>(table.FCount()) + 1 + record * table.LastRec();
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The processor time this thread has used, in seconds: on a machine that
// other work keeps busy it tells the run's own cost where the wall clock
// also counts the waits for a processor.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// postings: the size of the claim file; every: one payment every so many
// postings.
void CalculationRun(benchmark::State& state, int postings, int every) {
  // The temporary folder lies where the user's would, on a disk.
  const fs::path base = fs::path(QV_BINARY_DIR) / "bench-work";
  fs::create_directories(base);
  const std::string pattern_text = (base / "qv-calc-bench-XXXXXX").string();
  std::string pattern = pattern_text;
  if (!mkdtemp(pattern.data())) abort();
  const std::string folder = pattern;
  setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
  fs::create_directories(folder + "/sys");
  fs::copy_file(fs::path(QV_BINARY_DIR) / "data" / "system" / "bzins.qvd", folder + "/sys/bzins.qvd");
  fs::copy_file(fs::path(QV_BINARY_DIR) / "data" / "system" / "bzins.dbt", folder + "/sys/bzins.dbt");

  rt::ScopedSettings settings;
  rt::ManualClock clock{{rt::Date::FromYmd(2026, 1, 5), 9, 30, 0, 0}, 4711};
  rt::ScopedClock scopedClock{clock};
  platform::gui::ScriptedBoxPresenter boxes;
  platform::gui::ScopedBoxPresenter scopedBoxes{boxes};
  auto app = std::make_shared<rt::MinimalAppObject>();
  app->pathSys = Win(folder + "/sys/");
  app->path = Win(folder + "/");
  app->file = "AKTE.qvd";
  rt::SetMyAppObject(app);
  MakeClaimFile(Win(folder + "/AKTE.qvd"), postings, every);

  std::uint32_t rows = 0;
  double runSeconds = 0, floorSeconds = 0, runCpu = 0, floorCpu = 0;
  std::int64_t peak = 0, tableBytes = 0;
  std::vector<q::BUCHG> written;
  for (auto _ : state) {
    std::string name;
    if (!q::FOBE_OPEN(name)) {
      state.SkipWithError(app->errorString.c_str());
      break;
    }
    // Memory freed earlier (the rows of a previous size) goes back to the
    // system first, so the run cannot hide its own in it.
    malloc_trim(0);
    const std::int64_t before = StatusBytes("VmRSS:");
    ResetPeak();
    const auto start = std::chrono::steady_clock::now();
    const double startCpu = ThreadSeconds();
    q::TM_REBGDA(true, 0, 0, rt::Date::FromYmd(2025, 12, 31));
    runCpu = ThreadSeconds() - startCpu;
    runSeconds = Seconds(std::chrono::steady_clock::now() - start);
    peak = StatusBytes("VmHWM:") - before;
    dbf::WorkArea& table = q::CalcArea(q::kAliasStatement);
    rows = table.LastRec();
    tableBytes = TableBytes(table);
    written.clear();
    for (table.GoTop(); !table.Eof(); table.Skip(1)) written.push_back(q::TM_GETBG());
    q::FOBE_CLOSE();

    // The floor: the same rows appended to the emptied statement table.
    state.PauseTiming();
    if (!q::FOBE_OPEN(name)) {
      state.SkipWithError(app->errorString.c_str());
      break;
    }
    const auto floorStart = std::chrono::steady_clock::now();
    const double floorStartCpu = ThreadSeconds();
    for (const q::BUCHG& row : written) q::TM_APPBG(row);
    floorCpu = ThreadSeconds() - floorStartCpu;
    floorSeconds = Seconds(std::chrono::steady_clock::now() - floorStart);
    q::FOBE_CLOSE();
    state.ResumeTiming();
  }
  if (app->error) state.SkipWithError(app->errorString.c_str());
  if (!boxes.Boxes().empty()) state.SkipWithError(boxes.Boxes().back().text.c_str());
  state.counters["postings"] = postings;
  state.counters["rows"] = rows;
  state.counters["run_s"] = runSeconds;
  state.counters["us_per_row"] = rows ? runSeconds * 1e6 / rows : 0;
  state.counters["floor_us_per_row"] = rows ? floorSeconds * 1e6 / rows : 0;
  state.counters["floor_ratio"] = floorSeconds > 0 ? runSeconds / floorSeconds : 0;
  state.counters["cpu_us_per_row"] = rows ? runCpu * 1e6 / rows : 0;
  state.counters["floor_cpu_us_per_row"] = rows ? floorCpu * 1e6 / rows : 0;
  state.counters["cpu_floor_ratio"] = floorCpu > 0 ? runCpu / floorCpu : 0;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["table_MB"] = static_cast<double>(tableBytes) / 1e6;
  state.counters["peak_per_table"] = tableBytes ? static_cast<double>(peak) / static_cast<double>(tableBytes) : 0;
  state.counters["total"] = app->gBetrag;

  dbf::Areas().CloseAll();
  rt::SetMyAppObject(nullptr);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// (a) A payment every 25th posting.
void EveryTwentyFifth(benchmark::State& state) {
  CalculationRun(state, static_cast<int>(state.range(0)), 25);
}
// (b) 80 payments, one every three months over twenty years.
void EightyPayments(benchmark::State& state) {
  const int postings = static_cast<int>(state.range(0));
  CalculationRun(state, postings, postings / 80);
}

BENCHMARK(EveryTwentyFifth)
    ->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EightyPayments)
    ->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)
    ->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
