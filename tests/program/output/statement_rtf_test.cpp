// The statement of claim as an RTF document: its paragraphs and the lines
// each argument adds or leaves out, the table read from the work area, the
// rows the title and reference take from the first page, escaping, opening,
// and the errors that end the document while the function still returns.

#include "program/output/statement_rtf.h"

#include <filesystem>

#include "platform/runtime/recovery.h"
#include "program/output/rtf_writer.h"
#include "program/output/statement_document.h"
#include "tests/program/output/statement_test_util.h"

namespace {

using quorvell::GETAUSGRTF;
using stmttest::D;
using stmttest::FileSizeLimit;
using stmttest::Row;
using stmttest::StatementRow;
namespace dbf = platform::dbf;
namespace rt = platform::runtime;

// The paragraphs of a stretch of RTF (table cells left out), in order: ""
// for an empty paragraph, else the character format and the text, as
// "\cf0\b\i\f0\fs16|text".
std::vector<std::string> Paragraphs(const std::string& rtf) {
  // Paragraphs cuts the RTF at each occurrence of kStart, so each piece runs from one paragraph
  // start up to the next one or to the end of the text.
  static const std::string kStart = "\\pard\\plain";
  // An empty paragraph has exactly this form; a piece that begins with it yields "", and a piece
  // that matches neither this nor kStart followed by "\sl" yields nothing.
  static const std::string kEmpty = "\\pard\\plain \\ql \\txttrn {\\f0\\fs20  }\\par";
  std::vector<std::string> paragraphs;
  for (std::size_t at = rtf.find(kStart); at != std::string::npos;) {
    // The search starts one character past the current start; searching from `at` itself would
    // find the same start again and the loop would never advance.
    const std::size_t next = rtf.find(kStart, at + 1);
    const std::string piece = rtf.substr(at, next == std::string::npos ? std::string::npos : next - at);
    at = next;
    if (piece.starts_with(kEmpty)) {
      paragraphs.emplace_back();
    } else if (piece.starts_with(kStart + "\\sl")) {
      // "\txttrn {" is 9 characters, so the format starts right after the brace and runs to the
      // first space; for "\txttrn {\cf0\b\i\f0\fs16 Text}\par" the entry is
      // "\cf0\b\i\f0\fs16|Text".
      const std::size_t format = piece.find("\\txttrn {") + 9;
      const std::size_t text = piece.find(' ', format);
      // rfind takes the last "}\par", so the "\par" breaks inside a multi-line paragraph stay in
      // its text, as the closing text's expected entry shows.
      const std::size_t end = piece.rfind("}\\par");
      paragraphs.push_back(piece.substr(format, text - format) + "|" + piece.substr(text + 1, end - (text + 1)));
    }
  }
  return paragraphs;
}

class StatementRtfTest : public stmttest::StatementTest {
 protected:
  // The default reference holds braces and a backslash to exercise escaping; method 3 and order 1
  // go with the texts "Echt/365" and "§ 367 BGB" that WriteDocument always passes.
  std::string Write(const std::string& reference = "Akte {7}\\24", int method = 3, int order = 1) {
    return WriteDocument(GETAUSGRTF, "4711.RTF", reference, method, order);
  }
  // What follows the table.
  static std::vector<std::string> AfterTable(const std::string& rtf) {
    // Paragraphs start at the first paragraph after the table's closing text; if that text is
    // missing, a single marker entry makes the comparison fail visibly.
    const std::size_t end = rtf.find("Ende der Forderungsaufstellung.");
    return end == std::string::npos ? std::vector<std::string>{"(no table end)"} : Paragraphs(rtf.substr(end));
  }
};

TEST_F(StatementRtfTest, TheWholeStatementInItsOrderAndOpenedThroughTheShell) {
  // A positive overpayment adds the credit paragraph "Der Guthabenbetrag lautet: 12,50 EUR".
  app->uBetrag = 12.5;
  // The fifth setting becomes the italic notice paragraph, with its braces escaped in the
  // document.
  quorvell::ScopedOutputSettings notice{{"Kanzlei", "Quorvell", "", "", "Gepr\xFC" "ft {intern}"}};
  // akv.txt is replaced by two CR LF lines containing braces and a backslash, so the closing
  // text's escaping can be checked.
  ostest::WriteNative(dir.path() + "/sys/akv.txt", "Erste {Zeile}\r\nZweite \\ Zeile\r\n");
  MakeStatementTable(stmttest::SampleStatement());
  const std::string rtf = Write();

  ASSERT_NO_FATAL_FAILURE(ExpectOpenedThroughTheShell("4711.RTF"));

  // A landscape document, complete.
  EXPECT_TRUE(rtf.starts_with("{\\rtf1\\ansi\\ansicpg1252"));
  EXPECT_NE(rtf.find("\\landscape"), std::string::npos);
  EXPECT_TRUE(rtf.ends_with("}\r\n"));

  // Title and reference before the table, the reference escaped.
  const std::vector<std::string> head = Paragraphs(rtf.substr(0, rtf.find("\\trowd")));
  EXPECT_EQ(head, (std::vector<std::string>{"\\cf0\\f0\\fs40|Forderungsaufstellung",
                                            "\\cf0\\b\\i\\f0\\fs20|Bitte im Schriftverkehr stets angeben:",
                                            "\\cf0\\b\\i\\f0\\fs20|Internes Az.: Akte \\{7\\}\\\\24"}));

  // The table from the work area: every row, the header on its page.
  EXPECT_NE(rtf.find("Rechnung Nr. 4711 <Lieferung>}\\cell"), std::string::npos);
  EXPECT_NE(rtf.find("HF 1 Zinsen 12,12 % \xFC" "ber BAZ\\par 16.01.2024 - 15.02.2024\\par 31 Tage}\\cell"),
            std::string::npos);
  EXPECT_NE(rtf.find("Endsaldo}\\cell"), std::string::npos);
  EXPECT_NE(rtf.find("Total-\\par Zinssatz\\par %}\\cell"), std::string::npos);

  // 5234,56 and 0,87 come from the fixture's gBetrag and tZinsen; 16.03.2024 is the day after the
  // date passed to the function.
  EXPECT_EQ(AfterTable(rtf),
            (std::vector<std::string>{
                "",
                "\\cf0\\f0\\fs16|Der Gesamtforderungsbetrag per 15.03.2024 lautet: 5234,56 EUR",
                "\\cf0\\f0\\fs16|Hinzu kommen Zinsen pro Tag ab 16.03.2024 in H\xF6he von: 0,87 EUR",
                "\\cf0\\f0\\fs16|Die Zinstageberechnung erfolgte insgesamt nach folgender Methode: Echt/365",
                "\\cf0\\f0\\fs16|Die insgesamt verwendete Verrechnungsart lautet: \xA7 367 BGB",
                "",
                "\\cf0\\b\\i\\f0\\fs16|Der Guthabenbetrag lautet: 12,50 EUR",
                "",
                "\\cf0\\i\\f0\\fs16|Gepr\xFC" "ft \\{intern\\}",
                "",
                // The closing text's lines as paragraphs, its braces and
                // backslash escaped.
                "\\cf0\\f0\\fs14|Erste \\{Zeile\\}\\par Zweite \\\\ Zeile\\par ",
            }));
}

TEST_F(StatementRtfTest, EachArgumentAddsOrLeavesOutItsLines) {
  struct Case {
    std::string name;
    std::string reference;
    int method;
    int order;
    double overpayment;
    bool complete;
    bool referenceLines, total, methodLine, orderLine, credit;
  };
  // Reference lines follow a non-empty reference; method 0 and order 0 drop their lines; the total
  // lines need a complete run; the credit needs a positive overpayment and a complete run, so the
  // cancelled run shows none.
  const Case cases[] = {
      {"everything", "Akte", 1, 2, 3.5, true, true, true, true, true, true},
      {"nothing optional", "", 0, 0, 0, true, false, true, false, false, false},
      {"negative overpayment", "", 2, 0, -1, true, false, true, true, false, false},
      {"cancelled run", "Akte", 1, 2, 3.5, false, true, false, true, true, false},
  };
  MakeStatementTable(stmttest::SampleStatement());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->uBetrag = c.overpayment;
    app->calcComplete = c.complete;
    const std::string rtf = Write(c.reference, c.method, c.order);
    const auto has = [&rtf](const std::string& text) { return rtf.find(text) != std::string::npos; };
    EXPECT_EQ(has(" Bitte im Schriftverkehr stets angeben:}\\par"), c.referenceLines);
    EXPECT_EQ(has("Internes Az.: Akte}\\par"), c.referenceLines);
    EXPECT_EQ(has("Der Gesamtforderungsbetrag per 15.03.2024"), c.total);
    EXPECT_EQ(has("Hinzu kommen Zinsen pro Tag ab 16.03.2024"), c.total);
    EXPECT_EQ(has("folgender Methode: Echt/365}\\par"), c.methodLine);
    EXPECT_EQ(has("Verrechnungsart lautet: \xA7 367 BGB}\\par"), c.orderLine);
    EXPECT_EQ(has("Der Guthabenbetrag lautet: 3,50 EUR"), c.credit);
    EXPECT_EQ(has("Ende der Forderungsaufstellung."), true);
    // No closing notice is set: no italic paragraph.
    EXPECT_FALSE(has("\\cf0\\i\\f0\\fs16"));
  }
  // Every case opens its document once, so the launcher records one opening per case.
  EXPECT_EQ(launcher.opened.size(), std::size(cases));
}

TEST_F(StatementRtfTest, TitleAndReferenceTakeRowsOfTheFirstPage) {
  std::vector<Row> rows;
  // Days run i % 28 + 1, always a valid January date; only the texts "Posten i" matter for the
  // page check.
  for (int i = 1; i <= 40; ++i) rows.push_back(StatementRow(D(i % 28 + 1, 1, 2024), "HF", "Posten " + std::to_string(i)));
  MakeStatementTable(rows);
  // 35 rows a page: the title counts 2, the reference 2 more, page line and
  // header 2; the page ends after the row that reaches 34.
  struct Case {
    std::string reference;
    int lastOnPage1;
  };
  // With a reference, 2 + 2 + 2 lines come before the rows, so row 28 reaches 34; without one,
  // only 4 come before them and row 30 does.
  for (const Case& c : {Case{"Akte", 28}, Case{"", 30}}) {
    SCOPED_TRACE(c.reference);
    const std::string rtf = Write(c.reference);
    const std::size_t next = rtf.find(" Seite 2 folgt ...}\\cell");
    ASSERT_NE(next, std::string::npos);
    EXPECT_LT(rtf.find(" Posten " + std::to_string(c.lastOnPage1) + "}"), next);
    EXPECT_GT(rtf.find(" Posten " + std::to_string(c.lastOnPage1 + 1) + "}"), next);
  }
}

TEST_F(StatementRtfTest, TheWorkAreaAndItsRecordArePutBack) {
  dbf::WorkArea& statement = MakeStatementTable(stmttest::SampleStatement());
  // The statement table is left on record 4 while another table is made current; the writer must
  // restore both.
  statement.GoTo(4);
  dbf::WorkArea& other = MakeTable("ANDERE", {}, "andere.qvd");
  Write();
  EXPECT_EQ(dbf::Areas().Current(), other.Number());
  EXPECT_EQ(statement.RecNo(), 4u);
}

TEST_F(StatementRtfTest, WithoutAUsableTemporaryFolderNothingIsWrittenOrOpened) {
  // A plain file named "blocker" makes the cache folder beneath it impossible to create, leaving
  // no temporary folder.
  ostest::WriteNative(dir.path() + "/blocker", "x");
  qvtest::ScopedEnv noFolder{"XDG_CACHE_HOME", dir.path() + "/blocker/cache"};
  MakeStatementTable(stmttest::SampleStatement());
  // The working folder is recorded so the test can check that the document was not written there
  // instead.
  const auto before = std::filesystem::current_path();
  Run(GETAUSGRTF);
  ASSERT_NO_FATAL_FAILURE(ExpectOneBox(
      "RTF-Fehler",
      "Das Dokument konnte nicht geschrieben werden: Fehler 101: Folgende Datei konnte nicht erstellt werden: "
      "4711.RTF (kein tempor\xE4rer Ordner verf\xFC"
      "gbar)"));
  EXPECT_TRUE(launcher.opened.empty());
  EXPECT_FALSE(std::filesystem::exists(before / "4711.RTF"));
}

TEST_F(StatementRtfTest, AWriteErrorInTheMiddleEndsTheDocumentAndRemovesItsFile) {
  // Thirty rows make a document larger than the 6000-byte limit, and record 7 is checked for
  // restoring afterwards.
  dbf::WorkArea& statement = MakeStatementTable(stmttest::RepeatedSample(30));
  statement.GoTo(7);
  // The hard link keeps the bytes written before the break readable after the document itself is
  // removed.
  const std::string witness = WitnessOf("4711.RTF");
  {
    // The limit's scope ends before the checks, so the original limit and signal handling are back
    // before files are read.
    FileSizeLimit limit(6000);
    Run(GETAUSGRTF);
  }
  ASSERT_NO_FATAL_FAILURE(ExpectOneBox("RTF-Fehler", DiskFullText(TempNative("4711.RTF"))));
  EXPECT_TRUE(launcher.opened.empty());
  EXPECT_FALSE(HeldOpen(witness));
  EXPECT_FALSE(std::filesystem::exists(TempNative("4711.RTF")));
  const std::string written = ostest::ReadNative(witness);
  EXPECT_TRUE(written.starts_with("{\\rtf1"));
  EXPECT_EQ(written.find("Ende der Forderungsaufstellung."), std::string::npos);
  // The table broke off in the middle; the work area is put back.
  EXPECT_EQ(dbf::Areas().CurrentArea().Alias(), "TM_FGGEN");
  EXPECT_EQ(statement.RecNo(), 7u);
}

// --- the writer's table of a work area -----------------------------------

TEST_F(StatementRtfTest, TheRowReaderGivesNilForAFieldTheWorkAreaLacks) {
  // One record with HNR 3; all other amounts stay blank.
  MakeStatementTable({StatementRow(D(2, 1, 2024), "HF", "erste", {{"HNR", 3}})});
  quorvell::QVRTF writer("", quorvell::StatementRtfLayouts(), "L");
  // Values come back in the order of the names, and a field the table lacks gives nil instead of
  // an error.
  const std::vector<rt::Value> values = writer.RTFDATA({"HNR", "KEINFELD", "BDATUM"});
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].AsNumber(), 3);
  EXPECT_TRUE(values[1].IsNil());
  EXPECT_EQ(values[2].AsDate(), D(2, 1, 2024));
}

TEST_F(StatementRtfTest, TheTableOfAWorkAreaThatIsNotOpenOrEmptyWritesNothing) {
  MakeStatementTable({});
  quorvell::QVRTF writer("", quorvell::StatementRtfLayouts(), "L");
  // Neither call may add code: "Sy_Fggen" is not open, and "tm_fggen " names the open but empty
  // table despite its case and trailing blank.
  const std::size_t mark = writer.GETCODE().size();
  writer.BROWSEVIEW("Sy_Fggen", quorvell::StatementTableColumns(quorvell::StatementFormat::kRtf));
  writer.BROWSEVIEW("tm_fggen ", quorvell::StatementTableColumns(quorvell::StatementFormat::kRtf));
  EXPECT_EQ(writer.GETCODE().size(), mark);
  // No row was counted, either.
  EXPECT_EQ(writer.CURROW(), 0);
}

TEST_F(StatementRtfTest, WithoutColumnsEveryFieldIsAColumnTooManyForTheLayout) {
  dbf::WorkArea& statement = MakeStatementTable(stmttest::SampleStatement());
  statement.GoTo(3);
  dbf::WorkArea& other = MakeTable("ANDERE", {}, "andere.qvd");
  // No columns are passed to RTFBROWSE, so every field of the layout becomes a column.
  quorvell::QVRTF writer("", quorvell::StatementRtfLayouts(), "L");
  // The 39 fields of the claim layout do not fit the eleven columns: the
  // writer reports it, and the work area is put back all the same.
  EXPECT_THROW(writer.RTFBROWSE("Tm_Fggen"), rt::Break);
  ASSERT_NO_FATAL_FAILURE(ExpectOneBox(
      "RTF-Fehler",
      "Das Dokument konnte nicht geschrieben werden: Fehler 12: Zu viele Zellen f\xFCr Tabellenlayout 3!"));
  EXPECT_EQ(dbf::Areas().Current(), other.Number());
  EXPECT_EQ(statement.RecNo(), 3u);
}

TEST_F(StatementRtfTest, AWriteErrorAtAnyBlockOrAtTheCloseIsReportedAndLeavesNoDocument) {
  // 600 rows give a document larger than two blocks, which ExpectEveryWriteErrorReported asserts
  // before injecting its errors.
  MakeStatementTable(stmttest::RepeatedSample(600));
  ExpectEveryWriteErrorReported(GETAUSGRTF, "4711.RTF", "RTF-Fehler");
}

}  // namespace
