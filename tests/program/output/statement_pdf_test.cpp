// The statement's PDF document class: title header and page-number footer on
// every page, and a document of text cells over several pages read back by
// qpdf and poppler.

#include "program/output/statement_pdf.h"

#include "platform/runtime/codepage.h"
#include "platform/runtime/text.h"
#include "program/output/output_settings.h"
#include "tests/program/output/pdf_test_util.h"

namespace {

using ostest::ReadNative;
using pdftest::BuiltFontFolder;
using pdftest::Lines;
using pdftest::PdfFixture;
using pdftest::QpdfChecks;
using pdftest::Quoted;
using pdftest::RunCommand;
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

  const auto text = RunCommand("pdftotext -enc UTF-8 " + Quoted(file) + " -");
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

}  // namespace
