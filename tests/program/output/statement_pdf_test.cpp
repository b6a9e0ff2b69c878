// The statement's PDF document class: title header and page-number footer on
// every page, and a document of text cells over several pages read back by
// qpdf and poppler.

#include "program/output/statement_pdf.h"

#include <map>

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

// Statement rows held in memory; a field a row lacks reads as nil.
class MemoryRows : public quorvell::TableRowSource {
 public:
  using Row = std::map<std::string, platform::runtime::Value>;
  explicit MemoryRows(std::vector<Row> rows) : rows_(std::move(rows)) {}
  bool AtEnd() const override { return at_ >= rows_.size(); }
  platform::runtime::Value Field(std::string_view name) const override {
    if (AtEnd()) return {};
    const auto it = rows_[at_].find(std::string(name));
    return it == rows_[at_].end() ? platform::runtime::Value() : it->second;
  }
  void Skip() override { ++at_; }

 private:
  std::vector<Row> rows_;
  std::size_t at_ = 0;
};

// Sixty statement rows: every tenth a balance ("SALDO") whose amount
// columns keep their zeros; rows 5 and 33 carry a second text line, row 7 a
// third one only.
std::vector<MemoryRows::Row> SixtyRows() {
  using platform::runtime::Date;
  using platform::runtime::Value;
  std::vector<MemoryRows::Row> rows;
  for (int r = 1; r <= 60; ++r) {
    const bool saldo = r % 10 == 0;
    MemoryRows::Row row = {
        {"BDATUM", Value(Date::FromYmd(2024, 1, 1) + r)},
        {"BTEXT", Value((saldo ? "Saldo " : "Zeile ") + std::to_string(r) + " Gebühr  "_a)},
        {"HNR", Value(saldo ? 0 : 1)},
        {"BBETRAG", Value::Float(saldo ? 0 : 100 + r + 0.25, 2)},
        {"TZSATZ", Value::Float(0, 2)},
        {"HBETRAG", Value::Float(1000 + r + 0.25, 2)},
        {"HZINSEN", Value::Float(0, 2)},
        {"KOSTENVZ", Value::Float(0, 2)},
        {"KZINSEN", Value::Float(0, 2)},
        {"KOSTENUZ", Value::Float(0, 2)},
        {"GBETRAG", Value::Float(2000 + r + 0.75, 2)},
        {"BART", Value(saldo ? "SALDO" : "HF   ")},
        {"BTEXT2", Value(r == 5 || r == 33 ? "Zusatz " + std::to_string(r) + "  " : std::string("     "))},
        {"BTEXT3", Value(r == 7 ? std::string("Dritte Zeile 7") : std::string())},
    };
    rows.push_back(std::move(row));
  }
  return rows;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(PdfFixture, ASixtyRowStatementTableBreaksIntoThreePages) {
  const std::vector<quorvell::TableColumn> columns = {
      {"BDATUM", 20}, {"BTEXT", 60},   {"HNR", 10},      {"BBETRAG", 25},  {"TZSATZ", 12},  {"HBETRAG", 25},
      {"HZINSEN", 25}, {"KOSTENVZ", 25}, {"KZINSEN", 25}, {"KOSTENUZ", 25}, {"GBETRAG", 25}};
  const std::string file = Native("sixty.pdf");
  {
    FOPDF_ pdf(Windows("sixty.pdf"), "L", "mm", BuiltFontFolder());
    pdf.PDFOPEN();
    pdf.SETTITLE("Forderungsaufstellung");
    pdf.PDFFONT("Arial", "", 8);
    pdf.PDFADDPAGE();
    pdf.BOLDITALIC(true);
    pdf.PDFOUT("Bitte im Schriftverkehr stets angeben:");
    pdf.LNBREAK();
    pdf.PDFOUT("Internes Az.: 4711");
    pdf.BOLDITALIC(false);
    pdf.LNBREAK();
    pdf.BAR();
    pdf.LNBREAK();
    MemoryRows rows(SixtyRows());
    pdf.BrowseRows(rows, columns, kHeaders);
    pdf.LNBREAK();
    pdf.BAR();
    pdf.PDFOUT("Der Gesamtforderungsbetrag per 15.03.2024 lautet: 2.060,75 EUR");
    pdf.LNBREAK();
    pdf.PDFCLOSE();
    EXPECT_EQ(pdf.PAGENO(), 3);
    pdf.DESTROY();
  }
  EXPECT_TRUE(QpdfChecks(file));
  const auto text = RunCommand("pdftotext -enc UTF-8 " + Quoted(file) + " -");
  ASSERT_EQ(text.exitCode, 0) << text.output;
  std::vector<std::string> pages;
  std::size_t start = 0;
  for (std::size_t ff; (ff = text.output.find('\f', start)) != std::string::npos; start = ff + 1)
    pages.push_back(text.output.substr(start, ff - start));
  ASSERT_EQ(pages.size(), 3u);
  for (std::size_t p = 0; p < 3; ++p) {
    EXPECT_NE(pages[p].find("Forderungsaufstellung"), std::string::npos) << p;
    EXPECT_NE(pages[p].find("Seite " + std::to_string(p + 1)), std::string::npos) << p;
  }
  EXPECT_EQ(Count(text.output, "Buchungstext"), 1u);  // the header row once
  // Every row once, in order, the continuation lines right after their row.
  std::size_t at = 0;
  for (int r = 1; r <= 60; ++r) {
    const std::string row = (r % 10 == 0 ? "Saldo " : "Zeile ") + std::to_string(r) + Cp1252ToUtf8(" Gebühr"_a);
    const std::size_t found = text.output.find(row, at);
    ASSERT_NE(found, std::string::npos) << row;
    at = found + row.size();
    if (r == 5 || r == 33 || r == 7) {
      const std::string more = r == 7 ? "Dritte Zeile 7" : "Zusatz " + std::to_string(r);
      const std::size_t next = text.output.find(more, at);
      ASSERT_NE(next, std::string::npos) << more;
      EXPECT_LT(next, text.output.find("Zeile " + std::to_string(r + 1) + " ", at)) << more;
    }
  }
  // Zeros: blanked in ordinary rows; the six balance rows keep theirs in
  // their four zero amount columns (HNR, BBETRAG and TZSATZ blanked).
  EXPECT_EQ(Count(text.output, "0,00"), 24u) << text.output;
  EXPECT_NE(text.output.find("1001,25"), std::string::npos);
  EXPECT_LT(text.output.find("Saldo 60"), text.output.find("Der Gesamtforderungsbetrag"));
}

}  // namespace
