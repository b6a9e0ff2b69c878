// The statement of claim as a PDF document: the document class with its
// title header and page-number footer, and GETAUSGPDF over the statement
// table: the whole document read back by qpdf and poppler, the lines each
// argument adds or leaves out and their fonts, page breaks, opening, and
// the errors that end the document while the function still returns.

#include "program/output/statement_pdf.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>

#include "platform/os/path.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/text.h"
#include "program/output/output_settings.h"
#include "tests/program/output/pdf_test_util.h"
#include "tests/program/output/statement_test_util.h"

namespace {

using ostest::ReadNative;
using pdftest::BuiltFontFolder;
using pdftest::Lines;
using pdftest::PdfFixture;
using pdftest::QpdfChecks;
using pdftest::Quoted;
using pdftest::RunTool;
using platform::runtime::Cp1252ToUtf8;
using quorvell::FOPDF_;

// The statement's columns (millimetres) and their headers.
const std::vector<double> kWidths = {20, 60, 10, 25, 12, 25, 25, 25, 25, 25, 25};
const std::vector<std::string> kHeaders = {
    "\r\nDatum", "\r\nBuchungstext", "HF-\r\nNr.", "\r\nBetrag\r\nEUR", "Total-\r\nZins-\r\nsatz %",
    "\r\nHauptsache\r\nEUR", "Zinsen aus\r\nHauptsache\r\nEUR", "Kosten/Ausl.\r\nverzinsl.\r\nEUR",
    "Zinsen aus\r\nKosten/Ausl.\r\nEUR", "Kosten/Ausl.\r\nzinslos\r\nEUR", "Gesamt-\r\nforderung\r\nEUR"};

// A statement-like document: title, reference block, table of `rows` rows,
// result lines and a closing text.
void Write(FOPDF_& pdf, int rows) {
  pdf.PDFOPEN();
  pdf.SETTITLE("Forderungsaufstellung");
  pdf.SETAUTHOR(quorvell::GetOutputSettings().AuthorLine);
  pdf.PDFFONT("Arial", "", 8);
  pdf.PDFADDPAGE();
  pdf.BOLDITALIC(true);
  pdf.PDFOUT("Bitte im Schriftverkehr stets angeben:");
  pdf.LNBREAK();
  pdf.PDFOUT("Internes Az.: Müller ./. Schäfer (§ 4711)"_a);
  pdf.BOLDITALIC(false);
  pdf.LNBREAK();
  pdf.BAR();
  pdf.LNBREAK();
  pdf.TABLEROW(kWidths, kHeaders);
  for (int r = 1; r <= rows; ++r) {
    const std::string amount = std::to_string(100 + r) + ",00";
    pdf.PDFCELL(20, 6, "15.03.2024", "LR", 0, "L");
    pdf.PDFCELL(60, 6, "Zeile " + std::to_string(r) + " Hauptforderung Gebühr"_a, "LR", 0, "L");
    for (std::size_t c = 2; c < kWidths.size(); ++c) pdf.PDFCELL(kWidths[c], 6, c == 3 ? amount : "", "LR", 0, "R");
    pdf.LN();
  }
  pdf.PDFCELL(277, 0, "", "T");
  pdf.LNBREAK();
  pdf.BAR();
  pdf.PDFOUT("Der Gesamtforderungsbetrag per 15.03.2024 lautet: 1.234,56 €"_a);
  pdf.LNBREAK();
  pdf.PDFOUT("Die insgesamt verwendete Verrechnungsart lautet: § 367 BGB"_a);
  pdf.LNBREAK();
  pdf.LNBREAK();
  pdf.LNBREAK();
  pdf.PDFFONT("", "", 6);
  std::string closing = "Schlusstext über Zinsen und Kosten."_a;
  for (int i = 0; i < 12; ++i) closing += " Der Text wird in Blocksatz gesetzt und über mehrere Zeilen umbrochen."_a;
  pdf.MULTICELL(0, 3, closing, 0, "");
  pdf.PDFFONT("Arial", "", 8);
  pdf.PDFCLOSE();
}

TEST_F(PdfFixture, EveryPageCarriesTheTitleAndItsNumber) {
  FOPDF_ pdf({}, "L", "mm", BuiltFontFolder());
  pdf.PDFOPEN();
  pdf.SETTITLE("Forderungsaufstellung");
  pdf.PDFFONT("Arial", "", 8);
  pdf.PDFADDPAGE();
  EXPECT_DOUBLE_EQ(pdf.GETY(), 20);  // two lines below the title
  EXPECT_DOUBLE_EQ(pdf.GETX(), 10);
  pdf.PDFOUT("Text");
  pdf.PDFADDPAGE();
  pdf.PDFCLOSE();
  const std::string code = pdf.GETCODE();
  for (int page = 1; page <= 2; ++page) {
    const auto lines = Lines(pdftest::PageContent(code, page));
    ASSERT_GE(lines.size(), 9u) << page;
    EXPECT_EQ(lines[3], "BT /F1 2.82 Tf ET");
    EXPECT_EQ(lines[4], "BT /F2 7.06 Tf ET");  // Helvetica-Bold 20 points
    EXPECT_EQ(lines[5], "BT 11 -14.618 Td (Forderungsaufstellung) Tj ET");
    EXPECT_EQ(lines[6], "BT /F1 2.82 Tf ET");  // the body's font again
    // The footer: Helvetica-Oblique 8 points, centred 15 above the bottom.
    EXPECT_EQ(lines[lines.size() - 2], "BT /F3 2.82 Tf ET");
    EXPECT_EQ(lines.back(), "BT 144.11067 -200.856 Td (Seite " + std::to_string(page) + ") Tj ET");
  }
  EXPECT_EQ(pdf.PAGENO(), 2);  // the footer's cell below the trigger adds no page
}

TEST_F(PdfFixture, AStatementOfThreePagesPassesQpdfAndReadsBack) {
  const std::string file = Native("statement.pdf");
  {
    FOPDF_ pdf(Windows("statement.pdf"), "L", "mm", BuiltFontFolder());
    Write(pdf, 60);
    EXPECT_FALSE(pdf.ERROR());
    EXPECT_EQ(pdf.PAGENO(), 3);
    pdf.DESTROY();
  }
  EXPECT_TRUE(QpdfChecks(file));
  EXPECT_TRUE(pdftest::XrefPointsAtObjects(ReadNative(file)));

  const auto text = RunTool("pdftotext -enc UTF-8 " + Quoted(file) + " -");
  ASSERT_EQ(text.exitCode, 0) << text.output;
  // Pages end with a form feed.
  std::vector<std::string> pages;
  std::size_t start = 0;
  for (std::size_t ff; (ff = text.output.find('\f', start)) != std::string::npos; start = ff + 1)
    pages.push_back(text.output.substr(start, ff - start));
  ASSERT_EQ(pages.size(), 3u) << text.output;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::string& page = pages[p];
    const std::size_t title = page.find("Forderungsaufstellung");
    const std::size_t number = page.find("Seite " + std::to_string(p + 1));
    ASSERT_NE(title, std::string::npos) << page;
    ASSERT_NE(number, std::string::npos) << page;
    EXPECT_LT(title, number);
  }

  const auto utf8 = [](const std::string& cp1252) { return Cp1252ToUtf8(cp1252); };
  const std::string& first = pages[0];
  const std::size_t title = first.find("Forderungsaufstellung");
  const std::size_t reference = first.find(utf8("Internes Az.: Müller ./. Schäfer (§ 4711)"_a));
  const std::size_t header = first.find("Buchungstext");
  const std::size_t row1 = first.find(utf8("Zeile 1 Hauptforderung Gebühr"_a));
  ASSERT_NE(reference, std::string::npos) << first;
  ASSERT_NE(header, std::string::npos) << first;
  ASSERT_NE(row1, std::string::npos) << first;
  EXPECT_LT(title, reference);
  EXPECT_LT(reference, header);
  EXPECT_LT(header, row1);

  const std::string& last = pages[2];
  const std::size_t row60 = last.find("Zeile 60 ");
  const std::size_t total = last.find(utf8("Der Gesamtforderungsbetrag per 15.03.2024 lautet: 1.234,56 €"_a));
  const std::size_t order = last.find(utf8("Verrechnungsart lautet: § 367 BGB"_a));
  const std::size_t closing = last.find(utf8("Schlusstext über Zinsen"_a));
  const std::size_t number = last.find("Seite 3");
  ASSERT_NE(row60, std::string::npos) << last;
  ASSERT_NE(total, std::string::npos) << last;
  ASSERT_NE(order, std::string::npos) << last;
  ASSERT_NE(closing, std::string::npos) << last;
  EXPECT_LT(row60, total);
  EXPECT_LT(total, order);
  EXPECT_LT(order, closing);
  EXPECT_LT(closing, number);
  // The table header is printed once, on the first page only.
  EXPECT_EQ(pages[1].find("Buchungstext"), std::string::npos);
  EXPECT_EQ(last.find("Buchungstext"), std::string::npos);
}

// --- the statement function ------------------------------------------------

using quorvell::GETAUSGPDF;
using stmttest::D;
using stmttest::FileSizeLimit;
using stmttest::Row;
using stmttest::StatementRow;
namespace dbf = platform::dbf;
namespace rt = platform::runtime;

// The statement fixture with the font-width tables the build generates in
// its system folder, where the statement reads them.
class StatementPdfTest : public stmttest::StatementTest {
 protected:
  StatementPdfTest() {
    const std::filesystem::path built = std::string(QV_BINARY_DIR) + "/data/system";
    for (const auto& entry : std::filesystem::directory_iterator(built))
      if (entry.path().extension() == ".ftb")
        std::filesystem::copy_file(entry.path(), dir.path() + "/sys/" + entry.path().filename().string());
  }

  // The statement with the usual arguments; its file read back (empty when
  // none was written).
  std::string Write(const std::string& reference = "Akte 7/24", int method = 3, int order = 1) {
    return WriteDocument(GETAUSGPDF, "4711.PDF", reference, method, order);
  }

  // The text of the document as poppler lays it out, page by page.
  std::vector<std::string> Pages() const {
    const auto text = RunTool("pdftotext -layout -enc UTF-8 " + Quoted(TempNative("4711.PDF")) + " -");
    EXPECT_EQ(text.exitCode, 0) << text.output;
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (std::size_t ff; (ff = text.output.find('\f', start)) != std::string::npos; start = ff + 1)
      pages.push_back(text.output.substr(start, ff - start));
    return pages;
  }
};

// The texts occur in the text in this order (each after the one before).
::testing::AssertionResult InOrder(const std::string& text, std::initializer_list<std::string> pieces) {
  std::size_t at = 0;
  for (const std::string& piece : pieces) {
    const std::size_t found = text.find(piece, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "\"" << piece << "\" missing after offset " << at << " in:\n" << text;
    at = found + piece.size();
  }
  return ::testing::AssertionSuccess();
}

// The base font and the size in user units in force where a text is drawn:
// the last font-change line before it, its font number looked up in the
// page tree's resources and the font object. Empty when the text is not
// drawn.
std::string FontAt(const std::string& pdf, const std::string& text) {
  const std::size_t at = pdf.find("(" + text + ") Tj");
  if (at == std::string::npos) return {};
  const std::size_t change = pdf.rfind("BT /F", at);
  const std::size_t blank = pdf.find(' ', change + 5);
  const std::string number = pdf.substr(change + 5, blank - (change + 5));
  const std::string size = pdf.substr(blank + 1, pdf.find(" Tf", blank) - (blank + 1));
  const std::size_t resource = pdf.find("\n/F" + number + " ", pdf.find("/Font <<"));
  const std::size_t objectAt = resource + 3 + number.size() + 1;
  const std::string object = pdf.substr(objectAt, pdf.find(' ', objectAt) - objectAt);
  const std::string head = "\n" + object + " 0 obj\n<< /Type /Font\n/Subtype /Type1\n/BaseFont /";
  const std::size_t name = pdf.find(head) + head.size();
  return pdf.substr(name, pdf.find('\n', name) - name) + " " + size;
}

std::string Utf8(const std::string& cp1252) { return Cp1252ToUtf8(cp1252); }

TEST_F(StatementPdfTest, TheWholeStatementReadsBackInOrderAndOpensThroughTheShell) {
  app->uBetrag = 12.5;
  quorvell::ScopedOutputSettings notice{{"Kanzlei Hahn & Partner", "Quorvell", "", "", "Gepr\xFC" "ft \x80 \xA7"}};
  std::vector<Row> rows = stmttest::SampleStatement();
  rows[2] = StatementRow(D(20, 2, 2024), "MK", "Mahnkosten \x80 & Porto (\xA7 288)",
                         {{"HNR", 1}, {"BBETRAG", 15.0}, {"KOSTENUZ", 15.0}, {"GBETRAG", 5066.17}});
  MakeStatementTable(rows);
  const std::string pdf = Write("M\xFCller ./. Sch\xE4" "fer (\xA7 4711)");

  ASSERT_NO_FATAL_FAILURE(ExpectOpenedThroughTheShell("4711.PDF"));

  EXPECT_TRUE(QpdfChecks(TempNative("4711.PDF")));
  EXPECT_TRUE(pdftest::XrefPointsAtObjects(pdf));
  EXPECT_NE(pdf.find("/Count 1\n"), std::string::npos);
  EXPECT_NE(pdf.find("/MediaBox [0 0 841.9 595.3]"), std::string::npos);
  EXPECT_NE(pdf.find("/Title (Forderungsaufstellung)\n"), std::string::npos);
  EXPECT_NE(pdf.find("/Author (Kanzlei Hahn & Partner)\n"), std::string::npos);

  const std::vector<std::string> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(InOrder(pages[0], {"Forderungsaufstellung", "Bitte im Schriftverkehr stets angeben:",
                                 Utf8("Internes Az.: M\xFCller ./. Sch\xE4" "fer (\xA7 4711)"), "Buchungstext",
                                 "Rechnung Nr. 4711 <Lieferung>", "5000,00",
                                 Utf8("HF 1 Zinsen 12,12 % \xFC" "ber BAZ"), "16.01.2024 - 15.02.2024", "31 Tage",
                                 Utf8("Mahnkosten \x80 & Porto (\xA7 288)"), "15 Tage", "Saldo vor Zahlung",
                                 Utf8("Verrechnung Zahlung \xA7 367 BGB"), "Endsaldo",
                                 "Der Gesamtforderungsbetrag per 15.03.2024 lautet: 5234,56 EUR",
                                 Utf8("Hinzu kommen Zinsen pro Tag ab 16.03.2024 in H\xF6he von: 0,87 EUR"),
                                 "Die Zinstageberechnung erfolgte insgesamt nach folgender Methode: Echt/365",
                                 Utf8("Die insgesamt verwendete Verrechnungsart lautet: \xA7 367 BGB"),
                                 "Der Guthabenbetrag lautet: 12,50 EUR", Utf8("Gepr\xFC" "ft \x80 \xA7"),
                                 "Zinsen laufen bis zur Zahlung weiter.",
                                 Utf8("Bitte das Aktenzeichen angeben: M\xFCller & Co."), "Seite 1"}));
  EXPECT_EQ(pages[0].find("Seite 2"), std::string::npos);

  // The fonts of the sections: the title in Arial bold 20 points, the body
  // in Arial 8, reference and credit bold italic, the closing notice
  // italic, the closing text in 6 points, the page number italic.
  EXPECT_EQ(FontAt(pdf, "Forderungsaufstellung"), "Helvetica-Bold 7.06");
  EXPECT_EQ(FontAt(pdf, "Bitte im Schriftverkehr stets angeben:"), "Helvetica-BoldOblique 2.82");
  EXPECT_EQ(FontAt(pdf, "Endsaldo"), "Helvetica 2.82");
  EXPECT_EQ(FontAt(pdf, "Der Gesamtforderungsbetrag per 15.03.2024 lautet: 5234,56 EUR"), "Helvetica 2.82");
  EXPECT_EQ(FontAt(pdf, "Der Guthabenbetrag lautet: 12,50 EUR"), "Helvetica-BoldOblique 2.82");
  EXPECT_EQ(FontAt(pdf, "Gepr\xFC" "ft \x80 \xA7"), "Helvetica-Oblique 2.82");
  EXPECT_EQ(FontAt(pdf, "Zinsen laufen bis zur Zahlung weiter."), "Helvetica 2.12");
  EXPECT_EQ(FontAt(pdf, "Seite 1"), "Helvetica-Oblique 2.82");
}

TEST_F(StatementPdfTest, EachArgumentAddsOrLeavesOutItsLines) {
  struct Case {
    std::string name;
    std::string reference;
    int method;
    int order;
    double overpayment;
    bool complete;
    bool referenceLines, total, methodLine, orderLine, credit;
    std::string bar;  // the rule under the title block
  };
  const Case cases[] = {
      {"everything", "Akte 7/24", 1, 2, 3.5, true, true, true, true, true, true, "10 -30 277 -0.5 re S"},
      // Without a reference the rule follows the title directly.
      {"nothing optional", "", 0, 0, 0, true, false, true, false, false, false, "10 -20 277 -0.5 re S"},
      {"negative overpayment", "", 2, 0, -1, true, false, true, true, false, false, "10 -20 277 -0.5 re S"},
      // A cancelled run: no figures of an earlier run.
      {"cancelled run", "Akte 7/24", 1, 2, 3.5, false, true, false, true, true, false, "10 -30 277 -0.5 re S"},
  };
  MakeStatementTable(stmttest::SampleStatement());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->uBetrag = c.overpayment;
    app->calcComplete = c.complete;
    const std::string pdf = Write(c.reference, c.method, c.order);
    const auto has = [&pdf](const std::string& text) { return pdf.find("(" + text + ") Tj") != std::string::npos; };
    EXPECT_EQ(has("Bitte im Schriftverkehr stets angeben:"), c.referenceLines);
    EXPECT_EQ(has("Internes Az.: Akte 7/24"), c.referenceLines);
    EXPECT_EQ(has("Der Gesamtforderungsbetrag per 15.03.2024 lautet: 5234,56 EUR"), c.total);
    EXPECT_EQ(has("Hinzu kommen Zinsen pro Tag ab 16.03.2024 in H\xF6he von: 0,87 EUR"), c.total);
    EXPECT_EQ(has("Die Zinstageberechnung erfolgte insgesamt nach folgender Methode: Echt/365"), c.methodLine);
    EXPECT_EQ(has("Die insgesamt verwendete Verrechnungsart lautet: \xA7 367 BGB"), c.orderLine);
    EXPECT_EQ(has("Der Guthabenbetrag lautet: 3,50 EUR"), c.credit);
    EXPECT_NE(pdf.find("\n" + c.bar + " \n"), std::string::npos);
    EXPECT_TRUE(has("Endsaldo"));
    EXPECT_TRUE(pdf.ends_with("%%EOF\n"));
  }
  EXPECT_EQ(launcher.opened.size(), std::size(cases));
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(StatementPdfTest, ASixtyRowStatementBreaksIntoThreePages) {
  // Every tenth row a balance ("SALDO") whose amount columns keep their
  // zeros; rows 5 and 33 carry a second text line, row 7 a third one only.
  std::vector<Row> rows;
  for (int r = 1; r <= 60; ++r) {
    const bool saldo = r % 10 == 0;
    rows.push_back(StatementRow(D(1, 1, 2024) + r, saldo ? "SALDO" : "HF",
                                (saldo ? "Saldo " : "Zeile ") + std::to_string(r) + " Geb\xFChr",
                                {{"HNR", saldo ? 0 : 1},
                                 {"BBETRAG", saldo ? 0.0 : 100 + r + 0.25},
                                 {"HBETRAG", 1000 + r + 0.25},
                                 {"GBETRAG", 2000 + r + 0.75},
                                 {"BTEXT2", r == 5 || r == 33 ? "Zusatz " + std::to_string(r) : std::string()},
                                 {"BTEXT3", r == 7 ? std::string("Dritte Zeile 7") : std::string()}}));
  }
  MakeStatementTable(rows);
  const std::string pdf = Write("4711", 0, 0);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(launcher.opened.size(), 1u);
  EXPECT_TRUE(QpdfChecks(TempNative("4711.PDF")));
  EXPECT_NE(pdf.find("/Count 3\n"), std::string::npos);

  const std::vector<std::string> pages = Pages();
  ASSERT_EQ(pages.size(), 3u);
  for (std::size_t p = 0; p < 3; ++p) {
    EXPECT_TRUE(InOrder(pages[p], {"Forderungsaufstellung", "Seite " + std::to_string(p + 1)})) << p;
  }
  std::string text;
  for (const std::string& page : pages) text += page;
  std::size_t headers = 0;
  for (std::size_t at = text.find("Buchungstext"); at != std::string::npos; at = text.find("Buchungstext", at + 1))
    ++headers;
  EXPECT_EQ(headers, 1u);  // the header row once
  // Every row once, in order, the continuation lines right after their row.
  std::size_t at = 0;
  for (int r = 1; r <= 60; ++r) {
    const std::string row = (r % 10 == 0 ? "Saldo " : "Zeile ") + std::to_string(r) + Utf8(" Geb\xFChr");
    const std::size_t found = text.find(row, at);
    ASSERT_NE(found, std::string::npos) << row;
    at = found + row.size();
    if (r == 5 || r == 33 || r == 7) {
      const std::string more = r == 7 ? "Dritte Zeile 7" : "Zusatz " + std::to_string(r);
      const std::size_t next = text.find(more, at);
      ASSERT_NE(next, std::string::npos) << more;
      EXPECT_LT(next, text.find("Zeile " + std::to_string(r + 1) + " ", at)) << more;
    }
  }
  // Zeros: blanked in ordinary rows; the six balance rows keep theirs in
  // their four zero amount columns (HNR, BBETRAG and TZSATZ blanked).
  std::size_t zeros = 0;
  for (std::size_t z = text.find("0,00"); z != std::string::npos; z = text.find("0,00", z + 1)) ++zeros;
  EXPECT_EQ(zeros, 24u) << text;
  EXPECT_NE(text.find("1001,25"), std::string::npos);
  // The results follow the last row on the last page.
  EXPECT_TRUE(InOrder(pages[2], {"Saldo 60", "Der Gesamtforderungsbetrag per 15.03.2024 lautet: 5234,56 EUR",
                                 "Zinsen laufen bis zur Zahlung weiter.", "Seite 3"}));
}

// The words poppler finds on the first page, with their boxes in points.
struct Word {
  double xMin;
  double xMax;
  double yMin;
  std::string text;  // UTF-8
};
std::vector<Word> Words(const std::string& file) {
  const auto result = RunTool("pdftotext -bbox -enc UTF-8 -f 1 -l 1 " + Quoted(file) + " -");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  std::vector<Word> words;
  const std::string& out = result.output;
  for (std::size_t at = out.find("<word "); at != std::string::npos; at = out.find("<word ", at + 1)) {
    Word word{};
    if (std::sscanf(out.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\"", &word.xMin, &word.yMin,
                    &word.xMax) != 3)
      continue;
    const std::size_t text = out.find('>', at) + 1;
    word.text = out.substr(text, out.find("</word>", text) - text);
    words.push_back(word);
  }
  return words;
}

TEST_F(StatementPdfTest, APostingTextWiderThanItsColumnStaysInsideIt) {
  // 50 characters with umlauts, "§" and "€" in the 60 mm column of the
  // posting text, followed by the claim number's column of 10 mm.
  const std::string kText = "Geb\xFChr \xA7 13 RVG: Inkasso \xFC" "ber 120,00 \x80 f\xFCr S\xE4umnis";
  ASSERT_EQ(kText.size(), 50u);
  MakeStatementTable({StatementRow(D(1, 3, 2024), "MK", kText,
                                   {{"HNR", 7}, {"BBETRAG", 120.0}, {"KOSTENUZ", 120.0}, {"GBETRAG", 120.0}}),
                      StatementRow(D(15, 3, 2024), "ENDS", "Endsaldo", {{"KOSTENUZ", 120.0}, {"GBETRAG", 120.0}})});
  Write("", 0, 0);
  ASSERT_NO_FATAL_FAILURE(ExpectOpenedThroughTheShell("4711.PDF"));
  EXPECT_TRUE(QpdfChecks(TempNative("4711.PDF")));

  // The columns' lines in points: the text column from 30 to 90 mm, the
  // claim number's from 90 to 100 mm.
  const double mm = 72 / 25.4;
  const std::vector<Word> words = Words(TempNative("4711.PDF"));
  const auto top = [&words](const std::string& text) {
    for (const Word& word : words)
      if (word.text == text) return word.yMin;
    ADD_FAILURE() << text;
    return 0.0;
  };
  // The posting's row lies between the header row and the final balance.
  const double header = top("Buchungstext");
  const double end = top("Endsaldo");
  std::string text;
  std::vector<double> lines;  // the words' tops: the lines the text takes
  for (const Word& word : words) {
    if (word.xMin < 30 * mm || word.xMin > 90 * mm || word.yMin <= header + 1 || word.yMin >= end - 1) continue;
    EXPECT_LE(word.xMax, 90 * mm) << word.text;
    text += (text.empty() ? "" : " ") + word.text;
    if (lines.empty() || word.yMin > lines.back() + 1) lines.push_back(word.yMin);
  }
  EXPECT_EQ(text, Utf8(kText));
  EXPECT_EQ(lines.size(), 2u);
  // The claim number reads as itself, inside its own column.
  const auto number = std::find_if(words.begin(), words.end(), [&](const Word& w) {
    return w.xMin >= 90 * mm && w.xMax <= 100 * mm && w.text == "7";
  });
  EXPECT_NE(number, words.end());
  for (const Word& word : words) EXPECT_EQ(word.text.find("umnis7"), std::string::npos);
}

TEST_F(StatementPdfTest, WithoutAUsableTemporaryFolderNothingIsWrittenOrOpened) {
  ostest::WriteNative(dir.path() + "/blocker", "x");
  qvtest::ScopedEnv noFolder{"XDG_CACHE_HOME", dir.path() + "/blocker/cache"};
  MakeStatementTable(stmttest::SampleStatement());
  const auto before = std::filesystem::current_path();
  Run(GETAUSGPDF);
  ASSERT_NO_FATAL_FAILURE(ExpectOneBox(
      "PDF-Fehler",
      "Das Dokument konnte nicht geschrieben werden: Fehler 101: Folgende Datei konnte nicht erstellt werden: "
      "4711.PDF (kein tempor\xE4rer Ordner verf\xFCgbar)"));
  EXPECT_TRUE(launcher.opened.empty());
  EXPECT_FALSE(std::filesystem::exists(before / "4711.PDF"));
}

TEST_F(StatementPdfTest, AnErrorEndsTheDocumentRemovesItsFileAndOpensNothing) {
  dbf::WorkArea& statement = MakeStatementTable(stmttest::RepeatedSample(30));
  const std::string sys = app->pathSys;
  struct Case {
    std::string name;
    std::function<void()> prepare;
    std::string text;
    bool tableStarted;
  };
  const Case cases[] = {
      // The disk fills in the middle of the table.
      {"write error", [] {}, DiskFullText(TempNative("4711.PDF")), true},
      // The body font's width table is missing: the document ends before its
      // first page.
      {"missing width table",
       [this] { std::filesystem::remove(dir.path() + "/sys/helvetica.ftb"); },
       "Das Dokument konnte nicht geschrieben werden: File not found: " + platform::os::DisplayPath(sys + "helvetica.ftb"), false},
      // Width tables that would print the amounts invisibly or overlapping
      // are refused as damaged.
      {"width table without widths", [this] { ostest::WriteNative(dir.path() + "/sys/helvetica.ftb", "*=>0\r\n"); },
       "Das Dokument konnte nicht geschrieben werden: Error in font width table: " + sys + "helvetica.ftb", false},
      {"negative width",
       [this] { ostest::WriteNative(dir.path() + "/sys/helvetica.ftb", "*=>556\r\nCHR(48)=>-556\r\n"); },
       "Das Dokument konnte nicht geschrieben werden: Error in font width table: CHR(48)=>-556", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.Clear();
    statement.GoTo(7);
    c.prepare();
    const std::string witness = WitnessOf("4711.PDF");
    {
      FileSizeLimit limit(6000);
      Run(GETAUSGPDF);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectOneBox("PDF-Fehler", c.text));
    EXPECT_TRUE(launcher.opened.empty());
    // The partly written file is closed and removed.
    EXPECT_FALSE(HeldOpen(witness));
    EXPECT_FALSE(std::filesystem::exists(TempNative("4711.PDF")));
    const std::string written = ostest::ReadNative(witness);
    EXPECT_TRUE(written.starts_with("%PDF-1.3\n"));
    EXPECT_EQ(written.find("%%EOF"), std::string::npos);
    EXPECT_EQ(written.find("(Buchungstext) Tj") != std::string::npos, c.tableStarted);
    // The work area is put back.
    EXPECT_EQ(dbf::Areas().CurrentArea().Alias(), "TM_FGGEN");
    EXPECT_EQ(statement.RecNo(), 7u);
  }
}

TEST_F(StatementPdfTest, TheMemoryDocumentIsShownThroughATemporaryFileOrItsErrorShown) {
  // Without a file the document stays in the writer's memory, which holds
  // 64000 bytes: a long statement does not fit.
  MakeStatementTable(stmttest::RepeatedSample(100));
  Run(GETAUSGPDF, false);
  ASSERT_NO_FATAL_FAILURE(ExpectOneBox("PDF-Fehler",
                                       "Das Dokument konnte nicht geschrieben werden: Fehler 100: Interner Speicher\xFC"
                                       "berlauf!"));
  EXPECT_TRUE(launcher.opened.empty());

  // A short one is shown through a temporary file.
  boxes.Clear();
  dbf::Areas().CloseAll();
  MakeTable("Tm_Fggen", stmttest::SampleStatement(), "kurz.qvd");
  Run(GETAUSGPDF, false);
  EXPECT_TRUE(boxes.Boxes().empty());
  ASSERT_EQ(launcher.opened.size(), 1u);
  EXPECT_EQ(launcher.opened[0].target, TempWindows("4711.PDF"));
  EXPECT_TRUE(QpdfChecks(TempNative("4711.PDF")));
  EXPECT_NE(ostest::ReadNative(TempNative("4711.PDF")).find("(Endsaldo) Tj"), std::string::npos);
}

TEST_F(StatementPdfTest, AWriteErrorAtAnyBlockOrAtTheCloseIsReportedAndLeavesNoDocument) {
  MakeStatementTable(stmttest::RepeatedSample(600));
  ExpectEveryWriteErrorReported(GETAUSGPDF, "4711.PDF", "PDF-Fehler");
}

}  // namespace
