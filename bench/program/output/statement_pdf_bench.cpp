// The statement of claim as a PDF document of 100 landscape pages, written
// by GETAUSGPDF from a statement table in a work area: title, reference,
// the table over every page, result lines and closing text, the file
// closed and handed to the shell (recorded here, no viewer starts).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "bench/bench_scratch.h"
#include "platform/dbf/work_areas.h"
#include "platform/gui/box.h"
#include "platform/os/file.h"
#include "platform/os/launcher.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/settings.h"
#include "program/calc/claim_layout.h"
#include "program/output/statement_pdf.h"

namespace {

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

// Statement rows for 100 pages: a principal claim, then interest rows with
// their period as second text line, costs, and every tenth row a balance.
constexpr int kRows = 2320;

void FillStatementTable(const std::string& folder) {
  const std::string path = qvbench::WindowsPath(folder + "/statement.qvd");
  dbf::DbCreate(path, quorvell::ClaimFileStructureRows());
  dbf::UseOptions options;
  options.alias = "Tm_Fggen";
  options.newArea = true;
  if (!dbf::Areas().Use(path, options)) abort();
  dbf::WorkArea& area = dbf::Areas().CurrentArea();
  const rt::Date start = rt::Date::FromYmd(2015, 1, 1);
  double total = 0;
  for (int r = 0; r < kRows; ++r) {
    if (!area.Append()) abort();
    const int kind = r % 10;
    area.FieldPut("BDATUM", rt::Value(start + r));
    area.FieldPut("HNR", rt::Value(1 + r / 500));
    if (kind == 0) {
      total += 1000;
      area.FieldPut("BART", rt::Value("HF"));
      area.FieldPut("BTEXT", rt::Value("Rechnung Nr. " + std::to_string(4711 + r)));
      area.FieldPut("BBETRAG", rt::Value(1000.0));
      area.FieldPut("HBETRAG", rt::Value(total));
    } else if (kind == 9) {
      area.FieldPut("BART", rt::Value("SALDO"));
      area.FieldPut("BTEXT", rt::Value("Saldo vor Zahlung"));
      area.FieldPut("HBETRAG", rt::Value(total));
      area.FieldPut("KOSTENUZ", rt::Value(15.0));
    } else if (kind % 4 == 1) {
      area.FieldPut("BART", rt::Value("ZINS"));
      area.FieldPut("BTEXT", rt::Value("HF 1 Zinsen 9,12 % \xFC" "ber BAZ"));
      area.FieldPut("TZSATZ", rt::Value(9.12));
      area.FieldPut("HZINSEN", rt::Value(12.34 + r % 7));
      area.FieldPut("BTEXT2", rt::Value("01.01.2024 - 31.01.2024"));
    } else {
      area.FieldPut("BART", rt::Value("MK"));
      area.FieldPut("BTEXT", rt::Value("Mahnkosten \x80 & Porto"));
      area.FieldPut("BBETRAG", rt::Value(5.0));
      area.FieldPut("KOSTENUZ", rt::Value(15.0));
    }
    area.FieldPut("GBETRAG", rt::Value(total + 15));
  }
  area.Unlock();
  area.GoTop();
}

void StatementPdf(benchmark::State& state) {
  const qvbench::ScratchFolder scratch("/tmp/qv-statement-bench-XXXXXX");
  const std::string& folder = scratch.path();
  setenv("XDG_CACHE_HOME", folder.c_str(), 1);

  rt::ScopedSettings settings;
  rt::ManualClock clock{{rt::Date::FromYmd(2024, 3, 15), 9, 30, 0, 0}, 4711};
  rt::ScopedClock scopedClock{clock};
  platform::os::RecordingLauncher launcher;
  platform::os::ScopedLauncher scopedLauncher{launcher};
  platform::gui::ScriptedBoxPresenter boxes;
  platform::gui::ScopedBoxPresenter scopedBoxes{boxes};
  // The system folder the build generates: akv.txt and the width tables.
  auto app = std::make_shared<rt::MinimalAppObject>();
  app->pathSys = qvbench::WindowsPath(std::string(QV_BINARY_DIR) + "/data/system") + "\\";
  app->gBetrag = 223015.0;
  app->tZinsen = 55.76;
  app->calcComplete = true;
  rt::SetMyAppObject(app);
  FillStatementTable(folder);

  const std::string document = folder + "/quorvell/tmp/4711.PDF";
  for (auto _ : state) {
    quorvell::GETAUSGPDF(true, false, 3, "Echt/365", 1, "\xA7 367 BGB", "Akte 4711/24", rt::Date::FromYmd(2024, 3, 15));
  }
  if (!boxes.Boxes().empty()) state.SkipWithError(boxes.Boxes().back().text.c_str());

  // The pages of the last document, from its page tree.
  auto read = platform::os::ReadWholeFile(qvbench::WindowsPath(document));
  const std::string pdf = read ? *read : std::string();
  const std::size_t count = pdf.rfind("/Count ");
  state.counters["pages"] = count == std::string::npos ? 0 : std::stod(pdf.substr(count + 7));
  state.counters["bytes"] = static_cast<double>(pdf.size());
  state.counters["opened"] = static_cast<double>(launcher.opened.size());

  dbf::Areas().CloseAll();
  rt::SetMyAppObject(nullptr);
}
BENCHMARK(StatementPdf)->Unit(benchmark::kMillisecond);

}  // namespace
