// The HTML table printer over a work area: the exact markup, cell texts,
// continuation lines, escaping, widths, and the work area put back.

#include <gtest/gtest.h>

#include "platform/runtime/recovery.h"
#include "program/output/html_writer.h"
#include "program/output/statement_document.h"
#include "tests/program/output/html_test_util.h"
#include "tests/program/output/statement_test_util.h"

namespace {

using quorvell::QVHTM;
using quorvell::StatementFormat;
using quorvell::StatementTableColumns;
using quorvell::StatementTableHeaders;
using stmttest::D;
using stmttest::Row;
using stmttest::StatementRow;
namespace dbf = platform::dbf;
namespace rt = platform::runtime;

// The helper prints an alias, by default Tm_Fggen, with the statement's HTML columns and headers.
// Each call uses a fresh QVHTM, so no output from an earlier call reaches the returned string.
class HtmlBrowseTest : public stmttest::StatementTest {
 protected:
  std::string Browse(const std::string& alias = "Tm_Fggen", const std::string& title = {}, double total = 0) {
    QVHTM writer;
    return writer.HTMBROWSE(alias, StatementTableColumns(StatementFormat::kHtml),
                            StatementTableHeaders(StatementFormat::kHtml), title, total);
  }
};

// Each heading cell carries its width and nowrap, and multi-line headings are joined with <br>.
// Every line is tab-indented and ends in CR LF, like the data rows.
const std::string kHeaderRow =
    "\t<TR>\r\n"
    "\t<TH WIDTH=\"88\" nowrap><B><FONT FACE=\"Arial\">Datum</FONT></B></TH>\r\n"
    "\t<TH WIDTH=\"315\" nowrap><B><FONT FACE=\"Arial\">Buchungstext</FONT></B></TH>\r\n"
    "\t<TH WIDTH=\"88\" nowrap><B><FONT FACE=\"Arial\">HF-<br>Nr.</FONT></B></TH>\r\n"
    "\t<TH WIDTH=\"100\" nowrap><B><FONT FACE=\"Arial\">Betrag<br>EUR</FONT></B></TH>\r\n"
    "\t<TH WIDTH=\"44\" nowrap><B><FONT FACE=\"Arial\">Total-<br>Zinssatz<br>%</FONT></B></TH>\r\n"
    "\t<TH WIDTH=\"100\" nowrap><B><FONT FACE=\"Arial\">Hauptsache<br>EUR</FONT></B></TH>\r\n"
    "\t<TH WIDTH=\"100\" nowrap><B><FONT FACE=\"Arial\">Zinsen aus<br>Hauptsache<br>EUR</FONT></B></TH>\r\n"
    "\t<TH WIDTH=\"100\" nowrap><B><FONT FACE=\"Arial\">Kosten/Ausl.<br>verzinsl.<br>EUR</FONT></B></TH>\r\n"
    "\t<TH WIDTH=\"100\" nowrap><B><FONT FACE=\"Arial\">Zinsen aus<br>Kosten/Ausl.<br>EUR</FONT></B></TH>\r\n"
    "\t<TH WIDTH=\"100\" nowrap><B><FONT FACE=\"Arial\">Kosten/Ausl.<br>zinslos<br>EUR</FONT></B></TH>\r\n"
    "\t<TH WIDTH=\"100\" nowrap><B><FONT FACE=\"Arial\">Gesamt-<br>forderung<br>EUR</FONT></B></TH>\r\n"
    "\t</TR>\r\n";

// One data cell of the statement table as the printer writes it.
std::string Td(const std::string& width, bool right, const std::string& text) {
  // Text columns align left and number columns align right; the tests pass right=true for HF-Nr.
  // and for every amount column.
  return "\t<TD WIDTH=\"" + width + "\" nowrap " + (right ? "align=\"RIGHT\"" : "align=\"LEFT\"") +
         "><FONT FACE=\"Arial\">" + text + "</FONT></TD>\r\n";
}

TEST_F(HtmlBrowseTest, TheStatementTableWithItsExactMarkup) {
  // Row 1 mixes single-byte umlauts, markup characters, an embedded CR LF and a BTEXT3 padded with
  // blanks. Together they exercise entity escaping, line breaks and trimming in one cell.
  MakeStatementTable({
      StatementRow(D(15, 1, 2024), "HF", "Kauf <M\xFC" "ller & S\xF6hne>\r\nzweite Zeile",
                   {{"HNR", 1}, {"BBETRAG", 1234.5}, {"HBETRAG", 1234.5}, {"GBETRAG", 1234.5},
                    {"BTEXT3", std::string("  nur <dritte>  ")}}),
      StatementRow(D(1, 3, 2024), "SALDO", "Saldo", {{"HBETRAG", 1234.5}, {"GBETRAG", 1234.5}}),
  });
  // The title sits in a centred paragraph and keeps its own markup (<I> stays), but its umlaut
  // becomes &uuml;. Amounts use a decimal comma with two places, so 1234.5 prints as 1234,50.
  const std::string expected =
      "\r\n<P ALIGN=\"CENTER\"><FONT SIZE=\"6\">Aufstellung f&uuml;r <I>Test</I></FONT></P>\r\n"
      "\r\n<TABLE BORDER=\"1\">\r\n" +
      kHeaderRow +
      // A principal claim: zeros blank everywhere, the text escaped, its CR
      // a line break, its LF gone, the third line after an empty second.
      "\t<TR>\r\n" + Td("88", false, "15.01.2024") +
      Td("315", false, "Kauf &lt;M&uuml;ller &amp; S&ouml;hne&gt;<BR>zweite Zeile<br><br>nur &lt;dritte&gt;") +
      Td("88", true, "1") + Td("100", true, "1234,50") + Td("44", true, "") + Td("100", true, "1234,50") +
      Td("100", true, "") + Td("100", true, "") + Td("100", true, "") + Td("100", true, "") +
      Td("100", true, "1234,50") + "\t</TR>\r\n" +
      // A balance row keeps its amount zeros, not those of HNR, BBETRAG and
      // TZSATZ.
      "\t<TR>\r\n" + Td("88", false, "01.03.2024") + Td("315", false, "Saldo") + Td("88", true, "") +
      Td("100", true, "") + Td("44", true, "") + Td("100", true, "1234,50") + Td("100", true, "0,00") +
      Td("100", true, "0,00") + Td("100", true, "0,00") + Td("100", true, "0,00") + Td("100", true, "1234,50") +
      "\t</TR>\r\n"
      "</TABLE>\r\n\r\n";
  EXPECT_EQ(Browse("Tm_Fggen", "Aufstellung f\xFCr <I>Test</I>"), expected);
}

TEST_F(HtmlBrowseTest, SecondContinuationLineAloneAndBoth) {
  MakeStatementTable({
      StatementRow(D(1, 1, 2024), "ZINS", "Zinsen", {{"BTEXT2", std::string("vom 1.1. <bis> 31.1.")}}),
      StatementRow(D(1, 2, 2024), "ZINS", "Zinsen",
                   {{"BTEXT2", std::string("zwei")}, {"BTEXT3", std::string("drei")}}),
  });
  const std::string html = Browse();
  // BTEXT2 alone follows the text after a single <br>. With both lines present they follow in
  // order without an empty line between them; compare the <br><br> left by the empty BTEXT2 in the
  // previous test.
  EXPECT_NE(html.find(Td("315", false, "Zinsen<br>vom 1.1. &lt;bis&gt; 31.1.")), std::string::npos) << html;
  EXPECT_NE(html.find(Td("315", false, "Zinsen<br>zwei<br>drei")), std::string::npos) << html;
}

TEST_F(HtmlBrowseTest, AnEmptyStatementTableGivesTheHeaderRowOnly) {
  MakeStatementTable({});
  // With no rows and no title, only the table element and its header row remain; no title
  // paragraph is written.
  EXPECT_EQ(Browse(), "\r\n<TABLE BORDER=\"1\">\r\n" + kHeaderRow + "</TABLE>\r\n\r\n");
}

TEST_F(HtmlBrowseTest, WithoutColumnsEveryFieldAndItsNameServe) {
  MakeStatementTable({StatementRow(D(1, 1, 2024), "HF", "x")});
  QVHTM writer;
  // Given only an alias, the printer takes every field of the work area in order and heads each
  // column with the field name. The width of CHK, 3, is the length of its name.
  const std::string html = writer.HTMBROWSE("Tm_Fggen");
  // Every field of the claim layout, as wide as its field or its name.
  EXPECT_NE(html.find("\t<TH WIDTH=\"10\" nowrap><B><FONT FACE=\"Arial\">BNR</FONT></B></TH>\r\n"), std::string::npos);
  EXPECT_NE(html.find("\t<TH WIDTH=\"8\" nowrap><B><FONT FACE=\"Arial\">BDATUM</FONT></B></TH>\r\n"), std::string::npos);
  EXPECT_NE(html.find("\t<TH WIDTH=\"30\" nowrap><B><FONT FACE=\"Arial\">ZTEXT</FONT></B></TH>\r\n"), std::string::npos);
  EXPECT_NE(html.find("\t<TH WIDTH=\"3\" nowrap><B><FONT FACE=\"Arial\">CHK</FONT></B></TH>\r\n"), std::string::npos);
}

TEST_F(HtmlBrowseTest, ATotalWidthScalesTheColumns) {
  MakeStatementTable({});
  QVHTM writer;
  // The widths 30 and 90 add up to 120. With a total of 600, each width is multiplied by 600/120 =
  // 5, giving 150 and 450.
  const std::string html =
      writer.HTMBROWSE("Tm_Fggen", {{"BDATUM", 30}, {"BTEXT", 90}}, {"Datum", "Text"}, {}, 600);
  EXPECT_NE(html.find("<TH WIDTH=\"150\" nowrap><B><FONT FACE=\"Arial\">Datum<"), std::string::npos) << html;
  EXPECT_NE(html.find("<TH WIDTH=\"450\" nowrap><B><FONT FACE=\"Arial\">Text<"), std::string::npos) << html;
}

TEST_F(HtmlBrowseTest, AnAliasThatIsNotOpenPrintsNothing) {
  MakeStatementTable({StatementRow(D(1, 1, 2024), "HF", "x")});
  QVHTM writer;
  // CLEARBUFOUT empties the writer's buffer, so GETCODE afterwards holds only what BROWSEVIEW
  // added. The table is open as Tm_Fggen, not Sy_Fggen, so both calls must add nothing.
  writer.CLEARBUFOUT();
  EXPECT_EQ(writer.HTMBROWSE("Sy_Fggen"), "");
  writer.BROWSEVIEW("Sy_Fggen", StatementTableColumns(StatementFormat::kHtml));
  EXPECT_EQ(writer.GETCODE(), "");
}

TEST_F(HtmlBrowseTest, ADirectFileTakesALargeTableRowByRowWithTheSameBytes) {
  // Enough rows for the table to pass several of the file's blocks.
  std::vector<Row> rows;
  // The day is 1 + i % 28, so it stays between 1 and 28 and every January date is valid.
  for (int i = 1; i <= 300; ++i)
    rows.push_back(StatementRow(D(1 + i % 28, 1, 2024), "HF", "Posten " + std::to_string(i),
                                {{"HNR", 1}, {"BBETRAG", 1000.0 + i}, {"GBETRAG", 1000.0 * i}}));
  MakeStatementTable(rows);
  const std::string table = Browse();
  // The in-memory table is the reference, and it must exceed three blocks so that a file writer
  // has to write several blocks while the table is still being printed.
  ASSERT_GT(table.size(), 3 * quorvell::DocumentFile::kBlockBytes);

  const std::string file = dir.path() + "/table.htm";
  {
    // A writer given a file name writes into that file. After HTMCLOSE the file must equal the
    // prologue, the same table bytes, CR LF and the closing, so printing row by row into the file
    // changes no byte.
    QVHTM writer(ostest::Win(file));
    writer.BROWSEVIEW("Tm_Fggen", StatementTableColumns(StatementFormat::kHtml),
                      StatementTableHeaders(StatementFormat::kHtml));
    writer.HTMCLOSE();
  }
  EXPECT_EQ(ostest::ReadNative(file), htmltest::kPrologue + table + "\r\n" + htmltest::kClosing);
}

TEST_F(HtmlBrowseTest, TheWorkAreaAndItsRecordArePutBack) {
  std::vector<Row> rows;
  for (int i = 1; i <= 7; ++i) rows.push_back(StatementRow(D(i, 1, 2024), "HF", "Posten " + std::to_string(i)));
  dbf::WorkArea& statement = MakeStatementTable(rows);
  statement.GoTo(5);
  // Opening ANDERE makes it the current work area, while the statement stays on record 5. After
  // printing, both must be as they were.
  dbf::WorkArea& other = MakeTable("ANDERE", {}, "andere.qvd");

  QVHTM writer;
  writer.CLEARBUFOUT();
  writer.BROWSEVIEW("Tm_Fggen", StatementTableColumns(StatementFormat::kHtml));
  // "Posten 7" shows that the printer went through to the last record even though the work area
  // stood on record 5.
  EXPECT_NE(writer.GETCODE().find("Posten 7"), std::string::npos);
  // Without headers the field names head the columns.
  EXPECT_NE(writer.GETCODE().find(">BDATUM<"), std::string::npos);
  EXPECT_EQ(dbf::Areas().Current(), other.Number());
  EXPECT_EQ(statement.RecNo(), 5u);

  // A column the work area lacks is the engine's error; the work area is
  // put back all the same.
  EXPECT_THROW(writer.HTMBROWSE("Tm_Fggen", {{"BTEXT", 10}, {"KEINFELD", 10}}), rt::RuntimeError);
  EXPECT_EQ(dbf::Areas().Current(), other.Number());
  EXPECT_EQ(statement.RecNo(), 5u);
}

TEST_F(HtmlBrowseTest, TheRowReaderReadsTheCurrentWorkArea) {
  MakeStatementTable({StatementRow(D(2, 1, 2024), "HF", "erste", {{"HNR", 3}})});
  QVHTM writer;
  // HTMDATA reads the named fields of the current record of the current work area. BART comes back
  // padded to its field width, "HF" followed by three blanks.
  const std::vector<rt::Value> values = writer.HTMDATA({"HNR", "BDATUM", "BART"});
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].AsNumber(), 3);
  EXPECT_EQ(values[1].AsDate(), D(2, 1, 2024));
  EXPECT_EQ(values[2].AsString(), "HF   ");
  EXPECT_THROW(writer.HTMDATA({"KEINFELD"}), rt::RuntimeError);
}

}  // namespace
