// The PDF table printer over a work area: the statement table's rows and
// continuation lines, the field reader, every field when no columns are
// given, aliases that print nothing, and the work area put back.

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

#include "platform/runtime/recovery.h"
#include "program/output/pdf_writer.h"
#include "program/output/statement_document.h"
#include "tests/program/output/pdf_test_util.h"
#include "tests/program/output/statement_test_util.h"

namespace {

using pdftest::BuiltFontFolder;
using pdftest::Lines;
using quorvell::QVPDF;
using quorvell::StatementFormat;
using quorvell::StatementTableColumns;
using quorvell::StatementTableHeaders;
using stmttest::D;
using stmttest::Row;
using stmttest::StatementRow;
namespace dbf = platform::dbf;
namespace rt = platform::runtime;

// A landscape millimetre page in Arial 8 points, in the writer's memory.
class PdfBrowseTest : public stmttest::StatementTest {
 protected:
  PdfBrowseTest() {
    pdf.PDFOPEN();
    pdf.PDFFONT("Arial", "", 8);
    pdf.PDFADDPAGE();
    mark = pdf.GETCODE().size();
  }
  // The content lines written since the page began.
  std::vector<std::string> Written() const { return Lines(pdf.GETCODE().substr(mark)); }
  // The position of the first line after `from` that holds the text.
  std::size_t Find(const std::vector<std::string>& lines, const std::string& text, std::size_t from = 0) const {
    for (std::size_t i = from; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return i;
    return lines.size();
  }

  QVPDF pdf{{}, "L", "mm", BuiltFontFolder()};
  std::size_t mark = 0;
};

TEST_F(PdfBrowseTest, TheStatementTableFromTheWorkArea) {
  MakeStatementTable(stmttest::SampleStatement());
  EXPECT_EQ(pdf.BROWSEVIEW("Tm_Fggen", StatementTableColumns(StatementFormat::kPdf),
                           StatementTableHeaders(StatementFormat::kPdf)),
            &pdf);
  const std::vector<std::string> lines = Written();

  // The header row: framed cells of the statement's widths, 15 high.
  EXPECT_EQ(lines[0], "10 -10 20 -15 re S");
  EXPECT_EQ(Find(lines, "(Buchungstext) Tj"), 3u);
  const std::size_t first = Find(lines, "(15.01.2024) Tj");
  ASSERT_LT(first, lines.size());
  EXPECT_EQ(lines[first], "10 -25 m 10 -31 l S 30 -25 m 30 -31 l S BT 11 -28.846 Td (15.01.2024) Tj ET");
  EXPECT_NE(lines[first + 1].find("(Rechnung Nr. 4711 <Lieferung>) Tj"), std::string::npos);
  EXPECT_NE(lines[first + 3].find("(5000,00) Tj"), std::string::npos);
  // Interest rows: both continuation lines in the text column, the rate as
  // a number, zero amounts blank.
  const std::size_t interest = Find(lines, "(15.02.2024) Tj");
  EXPECT_NE(lines[interest + 4].find("(12,12) Tj"), std::string::npos);
  EXPECT_EQ(lines[interest + 7].find("Tj"), std::string::npos);  // KOSTENVZ 0,00
  EXPECT_NE(lines[interest + 12].find("(16.01.2024 - 15.02.2024) Tj"), std::string::npos);
  EXPECT_NE(lines[interest + 23].find("(31 Tage) Tj"), std::string::npos);
  // Only a third text: one continuation line.
  const std::size_t second = Find(lines, "(01.03.2024) Tj");
  EXPECT_NE(lines[second + 12].find("(15 Tage) Tj"), std::string::npos);
  // The balance row keeps the zeros of its amount columns, and blanks the
  // ones of HNR, BBETRAG and TZSATZ.
  const std::size_t saldo = Find(lines, "(Saldo vor Zahlung) Tj");
  EXPECT_EQ(lines[saldo + 1].find("Tj"), std::string::npos);
  EXPECT_NE(lines[saldo + 6].find("(0,00) Tj"), std::string::npos);  // KOSTENVZ
  EXPECT_LT(Find(lines, "(Verrechnung Zahlung \xA7 367 BGB) Tj"), lines.size());
  // The table is closed by a line across its 277 millimetres, and the
  // position stays on it.
  // Eight rows and three continuation lines of 6 below the header.
  EXPECT_EQ(Find(lines, "(Endsaldo) Tj") + 10, lines.size() - 1);
  EXPECT_EQ(lines.back(), "10 -91 m 287 -91 l S ");
  EXPECT_DOUBLE_EQ(pdf.GETY(), 91);
  EXPECT_DOUBLE_EQ(pdf.GETX(), 287);
}

TEST_F(PdfBrowseTest, ATextWiderThanItsColumnWrapsWithinItsCellAndTheRowGrows) {
  // 50 characters in the 60 mm text column, with a continuation text that
  // fits; then a row whose claim number of ten digits is wider than the
  // 10 mm of its column (no blank: broken inside).
  const std::string kText = "Geb\xFChr \xA7 13 RVG: Inkasso \xFC" "ber 120,00 \x80 f\xFCr S\xE4umnis";
  ASSERT_EQ(kText.size(), 50u);
  MakeStatementTable({StatementRow(D(1, 3, 2024), "MK", kText, {{"HNR", 1}, {"BTEXT2", std::string("Zusatz")}}),
                      StatementRow(D(2, 3, 2024), "MK", "kurz", {{"HNR", 1234567890}})});
  const std::vector<quorvell::TableColumn> columns = StatementTableColumns(StatementFormat::kPdf);
  EXPECT_EQ(pdf.NBLINES(60, kText), 2);
  pdf.BROWSEVIEW("Tm_Fggen", columns, StatementTableHeaders(StatementFormat::kPdf));
  const std::vector<std::string> lines = Written();

  // The cells of the printed lines of 6 below the header row: the left edge
  // of each, and the text drawn in it.
  struct Cell {
    double x;
    double y;
    std::string text;
  };
  std::vector<Cell> cells;
  for (const std::string& line : lines) {
    double x = 0;
    double y = 0;
    double x2 = 0;
    double y2 = 0;
    if (std::sscanf(line.c_str(), "%lf -%lf m %lf -%lf l S", &x, &y, &x2, &y2) != 4 || y2 - y != 6) continue;
    const std::size_t open = line.find(" Td (");
    cells.push_back({x, y, open == std::string::npos ? "" : line.substr(open + 5, line.rfind(") Tj") - open - 5)});
  }
  // Row 1 takes two lines, its continuation one, row 2 two: five lines of
  // eleven cells, each line 6 below the one before, from y 25.
  ASSERT_EQ(cells.size(), 55u);
  double left = 10;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::size_t column = i % 11;
    if (column == 0) left = 10;
    EXPECT_EQ(cells[i].x, left) << i;
    EXPECT_EQ(cells[i].y, 25 + 6 * static_cast<double>(i / 11)) << i;
    // No text is wider than its cell less the two cell margins.
    EXPECT_LE(pdf.GETSTRINGWIDTH(cells[i].text), columns[column].width - 2) << cells[i].text;
    left += columns[column].width;
  }
  // Every character is there: the text broken at a blank, the number inside.
  EXPECT_FALSE(cells[12].text.empty());
  EXPECT_EQ(cells[1].text + " " + cells[12].text, kText);
  EXPECT_FALSE(cells[46].text.empty());
  EXPECT_EQ(cells[35].text + cells[46].text, "1234567890");
  // The other cells keep their texts on the row's first line.
  EXPECT_EQ(cells[2].text, "1");
  EXPECT_EQ(cells[13].text, "");
  EXPECT_EQ(cells[23].text, "Zusatz");
  EXPECT_EQ(cells[34].text, "kurz");
  EXPECT_EQ(cells[45].text, "");
  EXPECT_DOUBLE_EQ(pdf.GETY(), 55);
}

TEST_F(PdfBrowseTest, AnAliasThatIsNotATextOrNotOpenPrintsNothing) {
  MakeStatementTable(stmttest::SampleStatement());
  dbf::WorkArea& other = MakeTable("ANDERE", {}, "andere.qvd");
  const std::size_t size = pdf.GETCODE().size();
  EXPECT_EQ(pdf.BROWSEVIEW("Sy_Fggen", StatementTableColumns(StatementFormat::kPdf)), nullptr);
  EXPECT_EQ(pdf.PDFBROWSE(rt::Value(7)), nullptr);
  EXPECT_EQ(pdf.PDFBROWSE(rt::Value()), nullptr);
  EXPECT_EQ(pdf.GETCODE().size(), size);
  EXPECT_EQ(dbf::Areas().Current(), other.Number());
  // Letter case and trailing blanks of the alias do not matter.
  EXPECT_EQ(pdf.PDFBROWSE("tm_fggen  ", StatementTableColumns(StatementFormat::kPdf)), &pdf);
  EXPECT_GT(pdf.GETCODE().size(), size);
}

TEST_F(PdfBrowseTest, TheWorkAreaAndItsRecordArePutBackAlsoAfterAnError) {
  std::vector<Row> rows;
  for (int i = 1; i <= 7; ++i) rows.push_back(StatementRow(D(i, 1, 2024), "HF", "Posten " + std::to_string(i)));
  dbf::WorkArea& statement = MakeStatementTable(rows);
  statement.GoTo(5);
  dbf::WorkArea& other = MakeTable("ANDERE", {}, "andere.qvd");

  pdf.BROWSEVIEW("Tm_Fggen", StatementTableColumns(StatementFormat::kPdf));
  const std::vector<std::string> lines = Written();
  // From the first record to the last; without headers the field names
  // head the columns.
  EXPECT_LT(Find(lines, "(BDATUM) Tj"), Find(lines, "(Posten 1) Tj"));
  EXPECT_LT(Find(lines, "(Posten 1) Tj"), Find(lines, "(Posten 7) Tj"));
  EXPECT_LT(Find(lines, "(Posten 7) Tj"), lines.size());
  EXPECT_EQ(dbf::Areas().Current(), other.Number());
  EXPECT_EQ(statement.RecNo(), 5u);

  // A column the work area lacks is the engine's error, not the writer's.
  EXPECT_THROW(pdf.PDFBROWSE("Tm_Fggen", {{"BTEXT", 60}, {"KEINFELD", 10}}), rt::RuntimeError);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_FALSE(pdf.ERROR());
  EXPECT_EQ(dbf::Areas().Current(), other.Number());
  EXPECT_EQ(statement.RecNo(), 5u);
}

TEST_F(PdfBrowseTest, WithoutColumnsEveryFieldIsAColumnAsWideAsItsField) {
  MakeStatementTable({StatementRow(D(2, 1, 2024), "HF", "erste", {{"BNR", 17}})});
  pdf.PDFBROWSE("Tm_Fggen");
  const std::vector<std::string> lines = Written();
  // One framed header cell per field of the table, side by side, each as
  // wide as its field, or as its name where that is longer (BART: 5).
  std::vector<std::string> frames;
  for (const std::string& line : lines)
    if (line.ends_with(" re S")) frames.push_back(line.substr(0, line.find(" -", line.find(' ') + 1)));
  std::vector<std::string> expected;
  int x = 10;
  for (const quorvell::ClaimField& field : quorvell::kClaimFields) {
    const int width = std::max<int>(field.length, static_cast<int>(field.name.size()));
    expected.push_back(std::to_string(x) + " -10 " + std::to_string(width));
    x += width;
  }
  EXPECT_EQ(frames, expected);
  EXPECT_LT(std::find(frames.begin(), frames.end(), "81 -10 5"), frames.end());
  // The header texts, then the record's values in field order.
  EXPECT_LT(Find(lines, "(BNR) Tj"), Find(lines, "(BTEXT) Tj"));
  EXPECT_LT(Find(lines, "(BTEXT) Tj"), Find(lines, "(17) Tj"));
  EXPECT_LT(Find(lines, "(17) Tj"), Find(lines, "(erste) Tj"));
  EXPECT_LT(Find(lines, "(erste) Tj"), lines.size());
}

TEST_F(PdfBrowseTest, TheRowReaderReadsTheCurrentWorkArea) {
  MakeStatementTable({StatementRow(D(2, 1, 2024), "HF", "erste", {{"HNR", 3}})});
  const std::vector<rt::Value> values = pdf.PDFDATA({"HNR", "BDATUM", "BART"});
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].AsNumber(), 3);
  EXPECT_EQ(values[1].AsDate(), D(2, 1, 2024));
  EXPECT_EQ(values[2].AsString(), "HF   ");
  EXPECT_THROW(pdf.PDFDATA({"HNR", "KEINFELD"}), rt::RuntimeError);
}

}  // namespace
