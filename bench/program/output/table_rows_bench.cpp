// A statement-sized PDF document: 100 landscape pages of table rows of the
// statement's eleven columns through TABLEROW, with the page header and
// footer of the statement's writer, written to a file and closed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_scratch.h"
#include "program/output/statement_pdf.h"

namespace {

constexpr const char* kScratchPattern = "/tmp/qv-pdf-bench-XXXXXX";

// Eleven widths, one for each cell of the TABLEROW call below, summing to 277; kColumns repeats
// the same widths in the same order.
const std::vector<double> kWidths = {20, 60, 10, 25, 12, 25, 25, 25, 25, 25, 25};

void TableRows(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  const std::string fonts = qvbench::WindowsPath(std::string(QV_BINARY_DIR) + "/data/system") + "\\";
  // The page count comes from the Arg, which is 100 in both registrations.
  const int pages = static_cast<int>(state.range(0));
  std::int64_t rows = 0;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    quorvell::FOPDF_ pdf(scratch.Win("table.pdf"), "L", "mm", fonts);
    pdf.PDFOPEN();
    pdf.SETTITLE("Forderungsaufstellung");
    pdf.PDFFONT("Arial", "", 8);
    pdf.PDFADDPAGE();
    // The loop has no bound of its own: it ends only when PAGENO() reports the page count asked
    // for and 5 more on GETY() would pass 190.01.
    for (int r = 1;; ++r) {
      if (pdf.PAGENO() == pages && pdf.GETY() + 5 > 190.01) break;
      // Amounts grow with r, so row 1 shows 1001,00 and row 250 shows 1250,00.
      const std::string amount = std::to_string(1000 + r) + ",00";
      pdf.TABLEROW(kWidths, {"15.03.2024", "Zinsen aus Hauptforderung " + std::to_string(r), "1", amount, "5,12",
                             amount, "12,34", "0,00", "", "25,00", amount});
      ++rows;
    }
    pdf.PDFCLOSE();
    // The size is read only after PDFCLOSE, through the native path of the same file the writer
    // was given as scratch.Win.
    bytes += std::filesystem::file_size(scratch.Native("table.pdf"));
    pdf.DESTROY();
  }
  // rows and bytes add up over all iterations; kAvgIterations divides them by the iteration count,
  // so the counters show one document's figures.
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(TableRows)->Arg(100)->Unit(benchmark::kMillisecond);

// Statement rows made on the fly, until the table fills the pages asked for.
class GeneratedRows : public quorvell::TableRowSource {
 public:
  // pdf_ is a reference kept for the source's whole life, so the source must not outlive the
  // writer it reads.
  GeneratedRows(const quorvell::QVPDF& pdf, int pages) : pdf_(pdf), pages_(pages) {}
  // This is the same stop as in TableRows, but it adds 6 instead of 5 to GETY().
  bool AtEnd() const override { return pdf_.PAGENO() == pages_ && pdf_.GETY() + 6 > 190.01; }
  platform::runtime::Value Field(std::string_view name) const override {
    using platform::runtime::Value;
    // Every field comes from row_ alone: dates repeat every 300 rows, rows 0, 10, 20 and so on are
    // SALDO rows, and any name not listed gets a number that is 0 on every third row and 1000.5 +
    // row_ otherwise, so row 4 gives 1004.5.
    if (name == "BDATUM") return Value(platform::runtime::Date::FromYmd(2024, 1, 1) + (row_ % 300));
    if (name == "BTEXT") return Value("Zinsen aus Hauptforderung " + std::to_string(row_));
    if (name == "HNR") return Value(1);
    if (name == "BART") return Value(row_ % 10 == 0 ? "SALDO" : "ZINS");
    if (name == "BTEXT2" || name == "BTEXT3") return Value(std::string(40, ' '));
    return Value::Float(row_ % 3 == 0 ? 0 : 1000.5 + row_, 2);
  }
  // Skip is the only thing that advances row_, so rows() counts the rows stepped past.
  void Skip() override { ++row_; }
  int rows() const { return row_; }

 private:
  const quorvell::QVPDF& pdf_;
  int pages_;
  int row_ = 0;
};

// Field names in column order; the headings passed to BrowseRows follow this order, one per
// column, eleven in all.
const std::vector<quorvell::TableColumn> kColumns = {
    {"BDATUM", 20}, {"BTEXT", 60},    {"HNR", 10},     {"BBETRAG", 25},  {"TZSATZ", 12}, {"HBETRAG", 25},
    {"HZINSEN", 25}, {"KOSTENVZ", 25}, {"KZINSEN", 25}, {"KOSTENUZ", 25}, {"GBETRAG", 25}};

void StatementTable(benchmark::State& state) {
  qvbench::ScratchFolder scratch(kScratchPattern);
  const std::string fonts = qvbench::WindowsPath(std::string(QV_BINARY_DIR) + "/data/system") + "\\";
  const int pages = static_cast<int>(state.range(0));
  std::int64_t rows = 0;
  for (auto _ : state) {
    quorvell::FOPDF_ pdf(scratch.Win("statement.pdf"), "L", "mm", fonts);
    pdf.PDFOPEN();
    pdf.SETTITLE("Forderungsaufstellung");
    pdf.PDFFONT("Arial", "", 8);
    pdf.PDFADDPAGE();
    GeneratedRows source(pdf, pages);
    pdf.BrowseRows(source, kColumns,
                   {"\r\nDatum", "\r\nBuchungstext", "HF-\r\nNr.", "\r\nBetrag\r\nEUR", "Total-\r\nZins-\r\nsatz %",
                    "\r\nHauptsache\r\nEUR", "Zinsen aus\r\nHauptsache\r\nEUR", "Kosten/Ausl.\r\nverzinsl.\r\nEUR",
                    "Zinsen aus\r\nKosten/Ausl.\r\nEUR", "Kosten/Ausl.\r\nzinslos\r\nEUR", "Gesamt-\r\nforderung\r\nEUR"});
    pdf.PDFCLOSE();
    rows += source.rows();
    pdf.DESTROY();
  }
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(StatementTable)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
