// The statement of claim as a document of 100 landscape pages in each of
// its three formats, written by GETAUSGPDF, GETAUSGHTM and GETAUSGRTF from
// a statement table in a work area: title, reference, the table over every
// page, result lines and closing text, the file closed and handed to the
// shell (recorded here, no viewer starts).
//
// Beside each format its floor: a plain writer of the same bytes, the
// finished document written line by line into a new file through a
// buffered stream. A writer's time over its floor's is the figure to watch.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_scratch.h"
#include "platform/dbf/work_areas.h"
#include "platform/gui/box.h"
#include "platform/os/file.h"
#include "platform/os/launcher.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/settings.h"
#include "program/calc/claim_layout.h"
#include "program/output/statement_html.h"
#include "program/output/statement_pdf.h"
#include "program/output/statement_rtf.h"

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
  // As the calculation leaves it for the statement functions: the run's
  // own table, private, its records kept in memory once read.
  area.SetPrivate(true);
  area.GoTop();
}

using StatementFunction = void (*)(bool, bool, int, const std::string&, int, const std::string&, const std::string&,
                                   rt::Date);

// Everything a statement function needs for one benchmark: the scratch
// folder that holds the statement table and (through XDG_CACHE_HOME) the
// temporary folder, a fixed clock (the tick count names the document),
// the shell and the boxes recorded, the application object's results.
class StatementSetting {
 public:
  StatementSetting() : scratch_("/tmp/qv-statement-bench-XXXXXX") {
    setenv("XDG_CACHE_HOME", scratch_.path().c_str(), 1);
    auto app = std::make_shared<rt::MinimalAppObject>();
    // The system folder the build generates: akv.txt and the width tables.
    app->pathSys = qvbench::WindowsPath(std::string(QV_BINARY_DIR) + "/data/system") + "\\";
    app->gBetrag = 223015.0;
    app->tZinsen = 55.76;
    app->calcComplete = true;
    rt::SetMyAppObject(app);
    FillStatementTable(scratch_.path());
  }
  ~StatementSetting() {
    dbf::Areas().CloseAll();
    rt::SetMyAppObject(nullptr);
  }
  StatementSetting(const StatementSetting&) = delete;
  StatementSetting& operator=(const StatementSetting&) = delete;

  void Write(StatementFunction statement) const {
    statement(true, false, 3, "Echt/365", 1, "\xA7 367 BGB", "Akte 4711/24", rt::Date::FromYmd(2024, 3, 15));
  }
  // The document of the last run with the extension ("PDF", "HTM", "RTF").
  std::string Document(std::string_view extension) const {
    auto read = platform::os::ReadWholeFile(qvbench::WindowsPath(DocumentPath(extension)));
    return read ? *read : std::string();
  }
  std::string DocumentPath(std::string_view extension) const {
    return scratch_.path() + "/quorvell/tmp/4711." + std::string(extension);
  }
  const std::string& folder() const { return scratch_.path(); }
  // The text of the last error box, empty when there was none.
  std::string Error() const { return boxes_.Boxes().empty() ? std::string() : boxes_.Boxes().back().text; }
  std::size_t opened() const { return launcher_.opened.size(); }

 private:
  qvbench::ScratchFolder scratch_;
  rt::ScopedSettings settings_;
  rt::ManualClock clock_{{rt::Date::FromYmd(2024, 3, 15), 9, 30, 0, 0}, 4711};
  rt::ScopedClock scopedClock_{clock_};
  platform::os::RecordingLauncher launcher_;
  platform::os::ScopedLauncher scopedLauncher_{launcher_};
  platform::gui::ScriptedBoxPresenter boxes_;
  platform::gui::ScopedBoxPresenter scopedBoxes_{boxes_};
};

// The writer: the statement function, once per iteration.
void WriteStatement(benchmark::State& state, StatementFunction statement, std::string_view extension) {
  const StatementSetting setting;
  for (auto _ : state) setting.Write(statement);
  const std::string error = setting.Error();
  if (!error.empty()) state.SkipWithError(error.c_str());
  const std::string document = setting.Document(extension);
  state.counters["bytes"] = static_cast<double>(document.size());
  state.counters["opened"] = static_cast<double>(setting.opened());
  if (extension == "PDF") {
    // The pages, from the page tree.
    const std::size_t count = document.rfind("/Count ");
    state.counters["pages"] = count == std::string::npos ? 0 : std::stod(document.substr(count + 7));
  }
}

// The floor: the same document's lines written through a buffered stream
// into a new file, once per iteration.
void WriteSameBytes(benchmark::State& state, StatementFunction statement, std::string_view extension) {
  const StatementSetting setting;
  setting.Write(statement);
  const std::string document = setting.Document(extension);
  if (!setting.Error().empty() || document.empty()) {
    state.SkipWithError(setting.Error().empty() ? "no document" : setting.Error().c_str());
    return;
  }
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < document.size();) {
    const std::size_t end = document.find('\n', start);
    const std::size_t next = end == std::string::npos ? document.size() : end + 1;
    lines.emplace_back(document.data() + start, next - start);
    start = next;
  }
  const std::string path = setting.folder() + "/plain." + std::string(extension);
  std::vector<char> buffer(64 * 1024);
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) abort();
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    for (std::string_view line : lines) std::fwrite(line.data(), 1, line.size(), file);
    if (std::fclose(file) != 0) abort();
  }
  state.counters["bytes"] = static_cast<double>(document.size());
  state.counters["lines"] = static_cast<double>(lines.size());
}

void StatementPdf(benchmark::State& state) { WriteStatement(state, quorvell::GETAUSGPDF, "PDF"); }
void StatementPdfFloor(benchmark::State& state) { WriteSameBytes(state, quorvell::GETAUSGPDF, "PDF"); }
void StatementHtml(benchmark::State& state) { WriteStatement(state, quorvell::GETAUSGHTM, "HTM"); }
void StatementHtmlFloor(benchmark::State& state) { WriteSameBytes(state, quorvell::GETAUSGHTM, "HTM"); }
void StatementRtf(benchmark::State& state) { WriteStatement(state, quorvell::GETAUSGRTF, "RTF"); }
void StatementRtfFloor(benchmark::State& state) { WriteSameBytes(state, quorvell::GETAUSGRTF, "RTF"); }

BENCHMARK(StatementPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(StatementPdfFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(StatementHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(StatementHtmlFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(StatementRtf)->Unit(benchmark::kMillisecond);
BENCHMARK(StatementRtfFloor)->Unit(benchmark::kMillisecond);

}  // namespace
