// The statement table as a paged RTF table, from rows held in memory.

#include "platform/runtime/date.h"
#include "platform/runtime/text.h"
#include "tests/program/output/rtf_test_util.h"

namespace {

namespace rt = platform::runtime;

using rtftest::Count;
using rtftest::MemoryRows;
using rtftest::RtfFixture;
using rtftest::StatementFields;
using rtftest::StatementHeaders;
using rtftest::StatementLayouts;
using rtftest::TestRtf;

// The rows (pieces ending in "\row") of a stretch of RTF.
std::vector<std::string> Rows(const std::string& rtf) {
  // Splits after each "\row" followed by CR LF, six characters; text after the last marker is
  // dropped, so only whole rows are returned.
  std::vector<std::string> rows;
  std::size_t start = 0;
  // Each further search starts at start, the first character after the previous marker.
  for (std::size_t end = rtf.find("\\row\r\n"); end != std::string::npos; end = rtf.find("\\row\r\n", start)) {
    rows.push_back(rtf.substr(start, end - start));
    start = end + 6;
  }
  return rows;
}

// One cell as read back by Cells: its alignment letter and its text.
struct Cell {
  std::string alignment;
  std::string text;
};

// The alignment letter and the text of each cell of a row.
std::vector<Cell> Cells(const std::string& row) {
  // Every cell starts at a "\pard\plain\intbl" paragraph; searching again from at + 1 finds the
  // next one.
  std::vector<Cell> cells;
  for (std::size_t at = row.find("\\pard\\plain\\intbl"); at != std::string::npos;
       at = row.find("\\pard\\plain\\intbl", at + 1)) {
    Cell cell;
    // The alignment letter follows "\sl0\q", six characters on, as l, r, c or j.
    const std::size_t q = row.find("\\sl0\\q", at) + 6;
    cell.alignment = row.substr(q, 1);
    const std::size_t end = row.find("\\cell\r\n", at);
    const std::string content = row.substr(at, end - at);
    // A cell in 5-point type ("\f0\fs10\sl0 }") is an empty cell and keeps an empty text.
    if (content.find("\\f0\\fs10\\sl0 }") == std::string::npos) {
      // The text starts after "\fs16\sl0 " (ten characters) and runs to the last closing brace
      // before "\cell", so only 8-point cells are read.
      const std::size_t text = content.find("\\fs16\\sl0 ") + 10;
      cell.text = content.substr(text, content.rfind('}') - text);
    }
    cells.push_back(cell);
  }
  return cells;
}

// One statement row; BART and BTEXT carry trailing blanks and BTEXT2 and BTEXT3 are all blanks,
// which shows that the writer trims them; day only varies the date.
MemoryRows::Row Posting(const std::string& kind, const std::string& text, int day = 1) {
  return {{"BDATUM", rt::Date::FromYmd(2024, 1, day)},
          {"BART", kind + "   "},
          {"BTEXT", text + "     "},
          {"BTEXT2", std::string(10, ' ')},
          {"BTEXT3", std::string(10, ' ')},
          {"HNR", rt::Value::Float(1, 0)},
          {"BBETRAG", rt::Value::Float(1234.5, 2)},
          {"TZSATZ", rt::Value::Float(0, 2)},
          {"HBETRAG", rt::Value::Float(1234.5, 2)},
          {"HZINSEN", rt::Value::Float(0, 2)},
          {"KOSTENVZ", rt::Value::Float(0, 2)},
          {"KZINSEN", rt::Value::Float(0, 2)},
          {"KOSTENUZ", rt::Value::Float(0, 2)},
          {"GBETRAG", rt::Value::Float(1234.5, 2)}};
}

TEST_F(RtfFixture, AnEmptyTableWritesNothing) {
  // Landscape statement layouts in memory; mark is the code length before the table, so
  // Since(mark) yields only what the table writes.
  TestRtf rtf("", StatementLayouts(), "L");
  const std::size_t mark = rtf.GETCODE().size();
  MemoryRows rows({});
  rtf.BrowseRows(rows, StatementFields(), StatementHeaders());
  // With no rows not even the page line or header is written, and the row count stays 0.
  EXPECT_EQ(rtf.GETCODE().size(), mark);
  EXPECT_EQ(rtf.CURROW(), 0);
}

TEST_F(RtfFixture, ATableOnOnePage) {
  TestRtf rtf("", StatementLayouts(), "L");
  // Page length 35 with two rows already taken by a title; both postings fit on this page.
  rtf.PAGELEN(35);
  rtf.NCURROW_ = 2;
  const std::size_t mark = rtf.GETCODE().size();
  MemoryRows rows({Posting("HF", "Hauptforderung"), Posting("ZINS", "Zinsen", 2)});
  rtf.BrowseRows(rows, StatementFields(), StatementHeaders());
  const std::vector<std::string> written = Rows(rtf.Since(mark));
  // Five rows: page line, header, the two postings and the closing line.
  ASSERT_EQ(written.size(), 5u);

  // The page line right-aligns "Seite " and appends page number 1 as its own group.
  EXPECT_NE(written[0].find("\\qr\\txttrn {\\cf0\\f0\\fs16\\sl0 Seite }{\\f0\\fs16 1}\\cell"), std::string::npos);
  // The header row: eleven bordered, centred, bottom-aligned cells.
  EXPECT_TRUE(written[1].starts_with("\\trowd\\trgaph72\\trleft-72 \\clvertalb \\clbrdrl\\brdrs\\brdrw1 "
                                     "\\clbrdrt\\brdrs\\brdrw1 \\clbrdrb\\brdrs\\brdrw1 \\cellx906 \\clvertalb"));
  EXPECT_NE(written[1].find("\\clbrdrb\\brdrs\\brdrw1 \\clbrdrr\\brdrs\\brdrw1 \\cellx15138\\pard"), std::string::npos);
  // Only the last header cell has a right border, so neighbouring columns share their borders.
  EXPECT_EQ(Count(written[1], "\\clbrdrr"), 1);
  const std::vector<Cell> header = Cells(written[1]);
  ASSERT_EQ(header.size(), 11u);
  // Header texts break their lines with \par, and header cells are centred.
  EXPECT_EQ(header[2].text, "HF-\\par Nr.");
  EXPECT_EQ(header[2].alignment, "c");
  EXPECT_EQ(header[10].text, "Gesamt-\\par forderung\\par EUR");

  // The first cell of a row is centred vertically, the others sit at the
  // bottom.
  EXPECT_TRUE(written[2].starts_with("\\trowd\\trgaph72\\trleft-72 \\clvertalc \\cellx906 \\clvertalb \\cellx4530"));
  const std::vector<Cell> row = Cells(written[2]);
  ASSERT_EQ(row.size(), 11u);
  // Dates appear as day.month.year and texts left-aligned, while numbers are right-aligned with a
  // decimal comma and the value's two places.
  EXPECT_EQ(row[0].text, "01.01.2024");
  EXPECT_EQ(row[0].alignment, "l");
  EXPECT_EQ(row[1].text, "Hauptforderung");
  EXPECT_EQ(row[2].text, "1");
  EXPECT_EQ(row[2].alignment, "r");
  EXPECT_EQ(row[3].text, "1234,50");
  EXPECT_EQ(row[3].alignment, "r");

  // The closing row spans the full width to 15138 with only a top border.
  EXPECT_NE(written[4].find(" \\clvertalb \\clbrdrt\\brdrs\\brdrw1 \\cellx15138"), std::string::npos);
  EXPECT_NE(written[4].find(" Ende der Forderungsaufstellung.}\\cell"), std::string::npos);
  EXPECT_EQ(rtf.GETCODE().find("\\page"), std::string::npos);
  // CURROW adds the five rows to the two title rows: 2 + 5 = 7; no page break occurred.
  EXPECT_EQ(rtf.CURROW(), 2 + 5);
  EXPECT_EQ(rtf.NPAGE_, 1);
}

TEST_F(RtfFixture, ZeroAmountsAreBlankedByTheRowKind) {
  // The ordinary HF row keeps its amounts but has HNR zeroed.
  MemoryRows::Row ordinary = Posting("HF", "Forderung");
  ordinary["HNR"] = rt::Value::Float(0, 0);
  // The SALDO row has zero HNR, BBETRAG and GBETRAG, to show which zeros a balance row blanks.
  MemoryRows::Row saldo = Posting("SALDO", "Saldo");
  saldo["HNR"] = rt::Value::Float(0, 0);
  saldo["BBETRAG"] = rt::Value::Float(0, 2);
  saldo["GBETRAG"] = rt::Value::Float(0, 2);
  TestRtf rtf("", StatementLayouts(), "L");
  const std::size_t mark = rtf.GETCODE().size();
  MemoryRows rows({ordinary, saldo});
  rtf.BrowseRows(rows, StatementFields(), StatementHeaders());
  const std::vector<std::string> written = Rows(rtf.Since(mark));
  ASSERT_EQ(written.size(), 5u);

  // In the ordinary row each zero value checked here becomes an empty cell.
  const std::vector<Cell> first = Cells(written[2]);
  EXPECT_EQ(first[2].text, "");    // HNR 0
  EXPECT_EQ(first[4].text, "");    // TZSATZ 0,00
  EXPECT_EQ(first[6].text, "");    // HZINSEN 0,00
  EXPECT_EQ(first[10].text, "1234,50");

  // The balance row blanks HNR, BBETRAG and TZSATZ but writes HZINSEN and GBETRAG as 0,00, still
  // right-aligned.
  const std::vector<Cell> balance = Cells(written[3]);
  EXPECT_EQ(balance[2].text, "");      // HNR
  EXPECT_EQ(balance[3].text, "");      // BBETRAG
  EXPECT_EQ(balance[4].text, "");      // TZSATZ
  EXPECT_EQ(balance[6].text, "0,00");  // HZINSEN keeps its zero
  EXPECT_EQ(balance[10].text, "0,00");
  EXPECT_EQ(balance[10].alignment, "r");
}

TEST_F(RtfFixture, ContinuationLinesAndOutsideTextsInTheTextCell) {
  // Braces in BTEXT, an empty BTEXT2 and a padded BTEXT3 that holds a backslash.
  MemoryRows::Row onlyThird = Posting("KOST", "Mahnbescheid {Az. 12}");
  onlyThird["BTEXT3"] = std::string("  dritte Zeile \\ Ende  ");
  MemoryRows::Row second = Posting("KOST", "Porto");
  // A cp1252 byte in BTEXT2 must pass through unchanged.
  second["BTEXT2"] = std::string("M\xFC" "nchen");
  TestRtf rtf("", StatementLayouts(), "L");
  rtf.NCURROW_ = 2;
  const std::size_t mark = rtf.GETCODE().size();
  MemoryRows rows({onlyThird, second});
  rtf.BrowseRows(rows, StatementFields(), StatementHeaders());
  const std::vector<std::string> written = Rows(rtf.Since(mark));
  ASSERT_EQ(written.size(), 5u);
  // Braces and backslashes are escaped, the blank BTEXT2 still gives its own empty line (\par
  // \par), and BTEXT3 is trimmed on both sides.
  EXPECT_EQ(Cells(written[2])[1].text, "Mahnbescheid \\{Az. 12\\}\\par \\par dritte Zeile \\\\ Ende");
  EXPECT_EQ(Cells(written[3])[1].text, "Porto\\par M\xFC" "nchen");
  // Page line, header, closing line and the two rows with their three
  // further lines.
  EXPECT_EQ(rtf.CURROW(), 2 + 3 + 2 + 3);
}

// With fewer than two columns the continuation lines still go to the
// second cell, and each row's cell holds only its own.
TEST_F(RtfFixture, ContinuationLinesOfOneColumnStayInTheirRow) {
  MemoryRows::Row first = Posting("KOST", "Porto");
  first["BTEXT2"] = std::string("Zeile A");
  MemoryRows::Row second = Posting("KOST", "Gebühr"_a);
  second["BTEXT2"] = std::string("Zeile B");
  TestRtf rtf("", StatementLayouts(), "L");
  const std::size_t mark = rtf.GETCODE().size();
  MemoryRows rows({first, second});
  // A single field with a single header, so the table has one column.
  rtf.BrowseRows(rows, {"BTEXT"}, {"Text"});
  const std::vector<std::string> written = Rows(rtf.Since(mark));
  ASSERT_EQ(written.size(), 5u);
  EXPECT_EQ(Cells(written[2])[0].text, "Porto");
  EXPECT_EQ(Cells(written[2])[1].text, "\\par Zeile A");
  EXPECT_EQ(Cells(written[3])[0].text, "Gebühr"_a);
  EXPECT_EQ(Cells(written[3])[1].text, "\\par Zeile B");
}

TEST_F(RtfFixture, APageBreakRepeatsPageLineAndHeader) {
  std::vector<MemoryRows::Row> fixture;
  // Forty postings whose days run 2 to 28, then 1, then round again, each named "Posten n" so its
  // page can be found.
  for (int i = 1; i <= 40; ++i) fixture.push_back(Posting("HF", "Posten " + std::to_string(i), i % 28 + 1));
  TestRtf rtf("", StatementLayouts(), "L");
  rtf.PAGELEN(35);
  rtf.NCURROW_ = 2;  // the title
  const std::size_t mark = rtf.GETCODE().size();
  MemoryRows rows(fixture);
  rtf.BrowseRows(rows, StatementFields(), StatementHeaders());
  const std::string written = rtf.Since(mark);

  // The first page takes 30 rows: page line and header bring the count to
  // 4, the 30th row to 34, the next-page line to 35.
  const std::size_t next = written.find(" Seite 2 folgt ...}\\cell");
  // The page break "\page}" must fall after the next-page line and before the 31st posting.
  const std::size_t brk = written.find("\\page}");
  ASSERT_NE(next, std::string::npos);
  ASSERT_NE(brk, std::string::npos);
  EXPECT_LT(written.find(" Posten 30}"), next);
  EXPECT_GT(written.find(" Posten 31}"), brk);
  EXPECT_LT(next, brk);
  EXPECT_EQ(Count(written, "\\page}"), 1);
  // The header, with its Buchungstext column, is written once on each page.
  EXPECT_EQ(Count(written, "Buchungstext}"), 2);
  EXPECT_EQ(Count(written, " Seite }{\\f0\\fs16 1}"), 1);
  EXPECT_EQ(Count(written, " Seite }{\\f0\\fs16 2}"), 1);
  EXPECT_EQ(Count(written, "Ende der Forderungsaufstellung."), 1);
  EXPECT_GT(written.find("Ende der Forderungsaufstellung."), written.find(" Posten 40}"));
  // The table ends on its second page.
  EXPECT_EQ(rtf.NPAGE_, 2);
  // Page 2: page line, header, ten rows, closing line.
  EXPECT_EQ(rtf.CURROW(), 13);
}

TEST_F(RtfFixture, WithoutHeadersTheFieldNamesServe) {
  TestRtf rtf("", StatementLayouts(), "L");
  const std::size_t mark = rtf.GETCODE().size();
  MemoryRows rows({Posting("HF", "x")});
  // An empty header list.
  rtf.BrowseRows(rows, StatementFields(), {});
  const std::vector<Cell> header = Cells(Rows(rtf.Since(mark))[1]);
  // The field names serve as header texts, checked on the first and last column.
  EXPECT_EQ(header[0].text, "BDATUM");
  EXPECT_EQ(header[10].text, "GBETRAG");
}

}  // namespace
