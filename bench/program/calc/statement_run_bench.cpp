// A whole calculation run over claim files of 250 to 2,000 postings spread
// over twenty years of base rates: principal claims at 5 points over the
// base rate, costs with and without interest, and a payment every three
// months. Each iteration opens the run's work areas (the emptied statement
// copy), calculates and closes them, as the calculate command does.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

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

constexpr int kPayments = 80;  // one every three months over twenty years

// The claim file: `postings` postings from 01.01.2005 on, every
// (postings / kPayments)-th a payment, the others principal claims and
// costs in turn.
void MakeClaimFile(const std::string& path, int postings) {
  dbf::CreateTable(path, q::ClaimFileStructure());
  dbf::WorkAreas areas;
  dbf::UseOptions options;
  options.shared = false;
  if (!areas.Use(path, options)) abort();
  dbf::WorkArea& area = areas.CurrentArea();
  const rt::Date start = rt::Date::FromYmd(2005, 1, 1);
  const int span = rt::Date::FromYmd(2024, 12, 31) - start;
  const int every = postings / kPayments;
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

void CalculationRun(benchmark::State& state) {
  const int postings = static_cast<int>(state.range(0));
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
  MakeClaimFile(Win(folder + "/AKTE.qvd"), postings);

  std::uint32_t rows = 0;
  for (auto _ : state) {
    std::string name;
    if (!q::FOBE_OPEN(name)) {
      state.SkipWithError(app->errorString.c_str());
      break;
    }
    q::TM_REBGDA(true, 0, 0, rt::Date::FromYmd(2025, 12, 31));
    rows = q::CalcArea(q::kAliasStatement).LastRec();
    q::FOBE_CLOSE();
  }
  if (app->error) state.SkipWithError(app->errorString.c_str());
  if (!boxes.Boxes().empty()) state.SkipWithError(boxes.Boxes().back().text.c_str());
  state.counters["rows"] = rows;
  state.counters["total"] = app->gBetrag;

  dbf::Areas().CloseAll();
  rt::SetMyAppObject(nullptr);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

BENCHMARK(CalculationRun)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
