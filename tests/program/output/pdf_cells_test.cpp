// Text cells, wrapped text, line counts and table rows of the PDF writer.

#include <functional>
#include <optional>

#include "platform/runtime/text.h"
#include "tests/program/output/pdf_test_util.h"

namespace {

using ostest::WriteNative;
using pdftest::BuiltFontFolder;
using pdftest::Lines;
using pdftest::PdfFixture;
using pdftest::TestPdf;

// The content lines written since a mark.
std::vector<std::string> Since(const TestPdf& pdf, std::size_t mark) { return Lines(pdf.GETCODE().substr(mark)); }

// A landscape millimetre page with Arial 8 points (current size 2.82).
class PdfCellFixture : public PdfFixture {
 protected:
  PdfCellFixture() {
    pdf.PDFOPEN();
    pdf.PDFFONT("Arial", "", 8);
    pdf.PDFADDPAGE();
    mark = pdf.GETCODE().size();
  }
  std::vector<std::string> Written() const { return Since(pdf, mark); }

  TestPdf pdf{{}, "L", "mm", BuiltFontFolder()};
  std::size_t mark = 0;
};

TEST_F(PdfCellFixture, CellsWriteTheirFrameAndTextAsOneLine) {
  // "Datum" in Helvetica 8 points: 2945 thousandths, 8.3049 mm.
  struct Case {
    const char* name;
    std::function<void(TestPdf&)> call;
    std::optional<std::string> line;  // nothing: no line at all
    double x;                         // position afterwards
    double y;
  };
  const Case cases[] = {
      {"framed, left", [](TestPdf& p) { p.PDFCELL(50, 6, "Datum", 1, 0, "L"); },
       "10 -20 50 -6 re S BT 11 -23.846 Td (Datum) Tj ET", 60, 20},
      {"right", [](TestPdf& p) { p.PDFCELL(50, 6, "Datum", 0, 0, "R"); }, "BT 50.6951 -23.846 Td (Datum) Tj ET", 60,
       20},
      {"centred", [](TestPdf& p) { p.PDFCELL(50, 6, "Datum", 0, 0, "C"); }, "BT 30.84755 -23.846 Td (Datum) Tj ET", 60,
       20},
      {"justified is left", [](TestPdf& p) { p.PDFCELL(50, 6, "Datum", 0, 0, "J"); },
       "BT 11 -23.846 Td (Datum) Tj ET", 60, 20},
      {"left and right edges", [](TestPdf& p) { p.PDFCELL(50, 6, "Datum", "LR", 0, "L"); },
       "10 -20 m 10 -26 l S 60 -20 m 60 -26 l S BT 11 -23.846 Td (Datum) Tj ET", 60, 20},
      {"all four edges", [](TestPdf& p) { p.PDFCELL(50, 6, "", "BRTL"); },
       "10 -20 m 10 -26 l S 10 -20 m 60 -20 l S 60 -20 m 60 -26 l S 10 -26 m 60 -26 l S ", 60, 20},
      {"top edge of height 0", [](TestPdf& p) { p.PDFCELL(50, 0, "", "T"); }, "10 -20 m 60 -20 l S ", 60, 20},
      {"filled and framed", [](TestPdf& p) { p.PDFCELL(50, 6, "Datum", 1, 0, "", 1); },
       "10 -20 50 -6 re B BT 11 -23.846 Td (Datum) Tj ET", 60, 20},
      {"filled", [](TestPdf& p) { p.PDFCELL(50, 6, "", 0, 0, "", 1); }, "10 -20 50 -6 re f ", 60, 20},
      {"border 2 draws nothing", [](TestPdf& p) { p.PDFCELL(50, 6, "", 2); }, std::nullopt, 60, 20},
      {"empty cell moves on", [](TestPdf& p) { p.PDFCELL(50, 6); }, std::nullopt, 60, 20},
      {"line feed", [](TestPdf& p) { p.PDFCELL(50, 6, "", 0, 1); }, std::nullopt, 10, 26},
      {"width 0 up to the right margin", [](TestPdf& p) { p.PDFCELL(0, 6, "", 1); }, "10 -20 277 -6 re S ", 287, 20},
      {"escaped text", [](TestPdf& p) { p.PDFCELL(50, 6, "a(b)\\"); }, "BT 11 -23.846 Td (a\\(b\\)\\\\) Tj ET", 60,
       20},
      {"text in its own colour", [](TestPdf& p) { p.SETTEXTCOLOR(255, 0, 0).PDFCELL(50, 6, "Datum"); },
       "q 1 0 0 rg BT 11 -23.846 Td (Datum) Tj ET Q", 60, 20},
      {"wider than the cell, centred", [](TestPdf& p) { p.PDFCELL(4, 6, "Datum", 0, 0, "C"); },
       "BT 7.84755 -23.846 Td (Datum) Tj ET", 14, 20},
  };
  for (const Case& c : cases) {
    TestPdf p({}, "L", "mm", BuiltFontFolder());
    p.PDFOPEN();
    p.PDFFONT("Arial", "", 8);
    p.PDFADDPAGE();
    p.SETXY(10, 20);
    const std::size_t at = p.GETCODE().size();
    c.call(p);
    const auto lines = Since(p, at);
    if (c.line) {
      ASSERT_EQ(lines.size(), 1u) << c.name;
      EXPECT_EQ(lines[0], *c.line) << c.name;
    } else {
      EXPECT_TRUE(lines.empty()) << c.name;
    }
    EXPECT_DOUBLE_EQ(p.GETX(), c.x) << c.name;
    EXPECT_DOUBLE_EQ(p.GETY(), c.y) << c.name;
    EXPECT_EQ(p.State().NLASTH_, c.name == std::string("top edge of height 0") ? 0 : 6) << c.name;
  }
}

TEST_F(PdfCellFixture, ACellPastTheTriggerStartsANewPageAndKeepsItsX) {
  pdf.SETXY(50, 186);  // the trigger is 190.01
  pdf.PDFCELL(20, 4, "fits");
  EXPECT_EQ(pdf.PAGENO(), 1);
  pdf.SETXY(50, 186);
  pdf.State().NWS_ = 0.5;
  pdf.PDFCELL(20, 4.02, "breaks");
  EXPECT_EQ(pdf.PAGENO(), 2);
  EXPECT_DOUBLE_EQ(pdf.GETX(), 70);
  EXPECT_DOUBLE_EQ(pdf.GETY(), 10);
  const auto lines = Lines(pdftest::PageContent(pdf.GETCODE() + "endstream\n", 2));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "0.5 Tw");  // the word spacing goes on
  EXPECT_EQ(lines.back(), "BT 51 -12.856 Td (breaks) Tj ET");

  // Not inside the footer, and not with automatic breaks off.
  pdf.SETXY(50, 200);
  pdf.State().LINFOOTER_ = true;
  pdf.PDFCELL(20, 6, "Seite");
  pdf.State().LINFOOTER_ = false;
  pdf.SETAUTOPAGEBREAK(false, 20);
  pdf.SETXY(50, 200);
  pdf.PDFCELL(20, 6, "unten");
  EXPECT_EQ(pdf.PAGENO(), 2);
}

// Line breaking with a font of known widths: every character 500, the
// blank 250, at 10 points with the unit pt and no cell margin, so that a
// width w holds w * 100 thousandths (50: ten characters).
class PdfWrapFixture : public PdfFixture {
 protected:
  PdfWrapFixture() {
    WriteNative(Native("helvetica.ftb"), "*=>500\r\n' '=>250\r\n");
    pdf.PDFOPEN();
    pdf.PDFFONT("Arial", "", 10);
    pdf.PDFADDPAGE();
    pdf.State().NCMARGIN_ = 0;
  }
  TestPdf pdf{{}, "P", "pt", Windows("")};
};

// The word-spacing lines and the texts of the printed lines, in order.
std::vector<std::string> Summary(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (line.size() > 3 && line.compare(line.size() - 3, 3, " Tw") == 0) {
      out.push_back(line);
    } else if (const auto open = line.find(" Td ("); open != std::string::npos) {
      out.push_back(line.substr(open + 5, line.rfind(") Tj") - open - 5));
    }
  }
  return out;
}

TEST_F(PdfWrapFixture, WrappedTextBreaksAtBlanksAndJustifies) {
  struct Case {
    const char* text;
    double width;
    const char* align;
    std::vector<std::string> printed;
  };
  const Case cases[] = {
      // Broken at the fourth blank: three inner blanks share (5000 - 4750) / 1000 * 10.
      {"aa bb cc dd ee ff", 50, "J", {"0.833333 Tw", "aa bb cc dd", "0 Tw", "ee ff"}},
      // Broken at the third blank: two inner blanks get 7.5 each.
      {"aa bb cc dddddddddd", 50, "J", {"7.5 Tw", "aa bb cc", "0 Tw", "dddddddddd"}},
      // Broken at the only blank: no spacing.
      {"aaaaaaa bbbbbbb", 50, "J", {"0 Tw", "aaaaaaa", "0 Tw", "bbbbbbb"}},
      {"aa bb cc dd ee ff", 50, "L", {"aa bb cc dd", "ee ff"}},
      {"one\r\ntwo", 50, "L", {"one", "two"}},
      {"one\r\ntwo", 50, "J", {"0 Tw", "one", "0 Tw", "two"}},
      {"one\r", 50, "L", {"one"}},
      {"\r\nDatum", 50, "C", {"Datum"}},  // an empty first line
      {"abcdefghijklmnop", 50, "J", {"0 Tw", "abcdefghij", "0 Tw", "klmnop"}},
      {"aaaa-bbbbbbbbb", 50, "L", {"aaaa-bbbbb", "bbbb"}},  // a hyphen is no break
      {"abc", 3, "L", {"a", "b", "c"}},                      // wider than the cell
      {"", 50, "J", {"0 Tw"}},
      {"exactly ten", 55, "L", {"exactly ten"}},
  };
  for (const Case& c : cases) {
    pdf.SETXY(40, 100);
    const int counted = pdf.NBLINES(c.width, c.text);
    const std::size_t at = pdf.GETCODE().size();
    pdf.MULTICELL(c.width, 10, c.text, 0, c.align);
    EXPECT_EQ(Summary(Since(pdf, at)), c.printed) << c.text;
    // One cell per line, each 10 high: the line count is the lines printed.
    EXPECT_DOUBLE_EQ(pdf.GETY(), 100 + 10.0 * counted) << c.text;
    EXPECT_DOUBLE_EQ(pdf.GETX(), pdf.State().NLMARGIN_) << c.text;
  }
  EXPECT_EQ(pdf.NBLINES(50, ""), 1);
  EXPECT_EQ(pdf.NBLINES(50, "aa bb cc dd ee ff"), 2);
  EXPECT_EQ(pdf.NBLINES(50, "one\r\ntwo\r\n"), 2);
}

TEST_F(PdfWrapFixture, LinesAfterTheFirstStartAtTheBlocksX) {
  pdf.SETXY(40, 100);
  const std::size_t at = pdf.GETCODE().size();
  pdf.MULTICELL(50, 10, "aaaaaaa bbbbbbb\rccc", 0, "L");
  EXPECT_EQ(Since(pdf, at), (std::vector<std::string>{"BT 40 -108 Td (aaaaaaa) Tj ET", "BT 40 -118 Td (bbbbbbb) Tj ET",
                                                      "BT 40 -128 Td (ccc) Tj ET"}));
}

TEST_F(PdfWrapFixture, TheFrameOfAWrappedBlock) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"aaaaaaa bbbbbbb",
       {"BT 10 -35.5 Td (aaaaaaa) Tj ET", "10 -30 m 60 -30 l", "10 -30 m 10 -35 l 60 -35 l 60 -30 l S",
        "BT 10 -40.5 Td (bbbbbbb) Tj ET", "10 -35 m 10 -40 l 60 -40 l 60 -35 l S"}},
      {"one\rtwo",
       {"BT 10 -35.5 Td (one) Tj ET", "10 -30 m 60 -30 l", "10 -30 m 10 -35 l 60 -30 m 60 -35 l S",
        "BT 10 -40.5 Td (two) Tj ET", "10 -35 m 10 -40 l 60 -40 l 60 -35 l S"}},
  };
  for (const Case& c : cases) {
    pdf.SETXY(10, 30);
    const std::size_t at = pdf.GETCODE().size();
    pdf.MULTICELL(50, 5, c.text, 1, "L");
    EXPECT_EQ(Since(pdf, at), c.lines) << c.text;
  }
  // A text border is not known to the wrapped cell: no frame.
  pdf.SETXY(10, 30);
  const std::size_t at = pdf.GETCODE().size();
  pdf.MULTICELL(50, 5, "one", "LR", "L");
  EXPECT_EQ(Since(pdf, at), std::vector<std::string>{"BT 10 -35.5 Td (one) Tj ET"});
}

TEST_F(PdfFixture, WithoutAFontWrappedCellsPrintNothing) {
  TestPdf pdf;
  pdf.PDFOPEN();
  pdf.PDFADDPAGE();
  const std::string before = pdf.GETCODE();
  pdf.MULTICELL(50, 5, "Text");
  EXPECT_EQ(pdf.GETCODE(), before);
  EXPECT_EQ(pdf.NBLINES(50, "Text"), 0);
}

TEST_F(PdfCellFixture, TheStatementsHeaderRowIsThreeLinesHighAndFramedWhole) {
  const std::vector<double> widths = {20, 60, 10, 25, 12, 25, 25, 25, 25, 25, 25};
  const std::vector<std::string> headers = {
      "\r\nDatum",        "\r\nBuchungstext", "HF-\r\nNr.", "\r\nBetrag\r\nEUR", "Total-\r\nZins-\r\nsatz %",
      "\r\nHauptsache\r\nEUR", "Zinsen aus\r\nHauptsache\r\nEUR", "Kosten/Ausl.\r\nverzinsl.\r\nEUR",
      "Zinsen aus\r\nKosten/Ausl.\r\nEUR", "Kosten/Ausl.\r\nzinslos\r\nEUR", "Gesamt-\r\nforderung\r\nEUR"};
  pdf.SETY(30);
  pdf.TABLEROW(widths, headers);
  EXPECT_DOUBLE_EQ(pdf.GETY(), 45);
  EXPECT_DOUBLE_EQ(pdf.GETX(), 10);
  EXPECT_EQ(pdf.PAGENO(), 1);
  const auto lines = Written();
  std::vector<std::string> frames;
  for (const auto& line : lines)
    if (line.find(" re S") != std::string::npos) frames.push_back(line);
  ASSERT_EQ(frames.size(), 11u);
  EXPECT_EQ(frames[0], "10 -30 20 -15 re S");
  EXPECT_EQ(frames[1], "30 -30 60 -15 re S");
  EXPECT_EQ(frames[10], "262 -30 25 -15 re S");
  // The lines of a cell start at its top, 5 apart, centred: "Total-" at 30,
  // "Zins-" at 35, "satz %" at 40; "Datum" on the second line.
  const auto find = [&](const std::string& text) {
    for (const auto& line : lines)
      if (line.find("(" + text + ")") != std::string::npos) return line;
    return std::string();
  };
  EXPECT_NE(find("Total-").find(" -33.346 Td"), std::string::npos) << find("Total-");
  EXPECT_NE(find("Zins-").find(" -38.346 Td"), std::string::npos) << find("Zins-");
  EXPECT_NE(find("satz %").find(" -43.346 Td"), std::string::npos) << find("satz %");
  EXPECT_NE(find("Datum").find("BT 15.84755 -38.346 Td"), std::string::npos) << find("Datum");
}

TEST_F(PdfCellFixture, ARowThatDoesNotFitStartsANewPage) {
  // Row height 5 x the tallest cell's line count, wrapped lines included.
  const std::string longText = "Zinsen aus Kosten und Auslagen des Verfahrens";
  const int lines = pdf.NBLINES(20, longText);
  ASSERT_GT(lines, 2);
  pdf.SETY(190.01 - 5.0 * lines + 0.5);
  pdf.TABLEROW({20, 30}, {longText, "kurz"});
  EXPECT_EQ(pdf.PAGENO(), 2);
  EXPECT_DOUBLE_EQ(pdf.GETY(), 10 + 5.0 * lines);
  const std::string page2 = pdftest::PageContent(pdf.GETCODE() + "endstream\n", 2);
  EXPECT_NE(page2.find("10 -10 20 -" + std::to_string(5 * lines) + " re S"), std::string::npos) << page2;
  EXPECT_NE(page2.find("30 -10 30 -" + std::to_string(5 * lines) + " re S"), std::string::npos) << page2;
}

TEST_F(PdfCellFixture, FractionalWidthsAreWholeUnitsInARow) {
  pdf.SETY(30);
  pdf.TABLEROW({19.6, 30.4, 12}, {"a", "b"});  // two texts: two columns
  const auto lines = Written();
  std::vector<std::string> frames;
  for (const auto& line : lines)
    if (line.find(" re S") != std::string::npos) frames.push_back(line);
  EXPECT_EQ(frames, (std::vector<std::string>{"10 -30 20 -5 re S", "30 -30 30 -5 re S"}));
}

TEST_F(PdfCellFixture, LinesBarsAndPageChecks) {
  pdf.SETY(30);
  pdf.PDFOUT("Der Gesamtforderungsbetrag");
  EXPECT_DOUBLE_EQ(pdf.GETX(), 287);
  EXPECT_DOUBLE_EQ(pdf.GETY(), 30);
  EXPECT_EQ(Written().back(), "BT 11 -33.346 Td (Der Gesamtforderungsbetrag) Tj ET");
  pdf.LNBREAK();
  EXPECT_DOUBLE_EQ(pdf.GETX(), 10);
  EXPECT_DOUBLE_EQ(pdf.GETY(), 35);
  pdf.BAR();
  EXPECT_EQ(Written().back(), "10 -35 277 -0.5 re S ");
  EXPECT_DOUBLE_EQ(pdf.GETY(), 35.5);
  pdf.BAR(2);
  EXPECT_DOUBLE_EQ(pdf.GETY(), 37.5);
  pdf.SETX(50);
  pdf.LN(12.5);
  EXPECT_DOUBLE_EQ(pdf.GETX(), 10);
  EXPECT_DOUBLE_EQ(pdf.GETY(), 50);

  pdf.SETAUTOPAGEBREAK(false, 20);
  pdf.SETY(185);
  pdf.CHECKPAGEBREAK(5);
  EXPECT_EQ(pdf.PAGENO(), 1);
  pdf.CHECKPAGEBREAK(5.02);
  EXPECT_EQ(pdf.PAGENO(), 2);
  EXPECT_DOUBLE_EQ(pdf.GETY(), 10);
}

TEST_F(PdfCellFixture, ATableCellBreaksItsTextExactlyWhenItTakesMoreThanOneLine) {
  // A line of table cells prints a text that fits as it stands and breaks
  // only one that NBLINES counts on more lines: across the width where a
  // text stops fitting, with carriage returns (a closing one adds no line),
  // line feeds (dropped), and cells too narrow for any character.
  std::vector<std::string> texts = {"", "\n\n", "a\nb", "ab\rcd", "abc\r", "abc\r\n", "abc\r\n\r", "\r",
                                    std::string(30, 'W'), "Rechnung Nr. 4711 vom 31.01.2024", "(1500,00)"};
  for (int n = 0; n <= 16; ++n) {
    texts.push_back(std::string(static_cast<std::size_t>(n), 'a'));
    texts.push_back(std::string(static_cast<std::size_t>(n), 'a') + " " + std::string(3, 'b'));
    texts.push_back(std::string(static_cast<std::size_t>(n), 'a') + "\r\n");
  }
  const quorvell::PdfCharWidths* widths = pdf.CurrentWidths_();
  ASSERT_NE(widths, nullptr);
  for (double w : {0.0, 1.0, 2.5, 10.0, 20.0, 25.0}) {
    for (const std::string& text : texts) {
      EXPECT_EQ(pdf.FitsOneLine_(widths, w, text), pdf.NBLINES(w, text) <= 1) << "width " << w << ": " << text;
    }
  }
  // Without widths nothing is broken.
  EXPECT_TRUE(pdf.FitsOneLine_(nullptr, 1.0, std::string(30, 'W')));
}

TEST_F(PdfCellFixture, TableRowsWithZeroBlankingAndContinuationRows) {
  using platform::runtime::Date;
  using platform::runtime::Value;
  const std::vector<quorvell::TableColumn> columns =
      quorvell::FitColumnWidths({{"BDATUM", 20}, {"BTEXT", 60}, {"HNR", 10}, {"BBETRAG", 25}, {"KZINSEN", 25}});
  pdf.SETY(30);
  pdf.PrintBrowseHeader_(columns, {"\r\nDatum", "\r\nBuchungstext", "HF-\r\nNr.", "Betrag", "Zinsen"});
  EXPECT_DOUBLE_EQ(pdf.GETY(), 40);
  std::size_t at = pdf.GETCODE().size();
  pdf.PrintBrowseRecord_(columns,
                         {Value(Date::FromYmd(2024, 1, 31)), Value("Hauptforderung  "), Value(1),
                          Value::Float(1500, 2), Value::Float(0, 2)},
                         "HF", "Rechnung 4711  ", "");
  auto lines = Since(pdf, at);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "10 -40 m 10 -46 l S 30 -40 m 30 -46 l S BT 11 -43.846 Td (31.01.2024) Tj ET");
  EXPECT_EQ(lines[1], "30 -40 m 30 -46 l S 90 -40 m 90 -46 l S BT 31 -43.846 Td (Hauptforderung) Tj ET");
  EXPECT_NE(lines[2].find("(1) Tj ET"), std::string::npos);
  EXPECT_NE(lines[3].find("(1500,00) Tj ET"), std::string::npos);
  EXPECT_EQ(lines[4], "125 -40 m 125 -46 l S 150 -40 m 150 -46 l S ");  // 0,00 blanked
  // The continuation row: BTEXT2 in the text column, the rest empty.
  EXPECT_EQ(lines[6], "30 -46 m 30 -52 l S 90 -46 m 90 -52 l S BT 31 -49.846 Td (Rechnung 4711) Tj ET");
  EXPECT_EQ(lines[9], "125 -46 m 125 -52 l S 150 -46 m 150 -52 l S ");
  EXPECT_DOUBLE_EQ(pdf.GETY(), 52);
  EXPECT_DOUBLE_EQ(pdf.GETX(), 10);

  // A balance row keeps its amount zeros; only BTEXT3 gives one continuation row.
  at = pdf.GETCODE().size();
  pdf.PrintBrowseRecord_(columns, {Value(Date()), Value("Saldo"), Value(0), Value::Float(0, 2), Value::Float(0, 2)},
                         " SALDO ", "  ", "Zeile drei");
  lines = Since(pdf, at);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[2], "90 -52 m 90 -58 l S 100 -52 m 100 -58 l S ");    // HNR 0 blanked
  EXPECT_EQ(lines[3], "100 -52 m 100 -58 l S 125 -52 m 125 -58 l S ");  // BBETRAG 0,00 blanked
  EXPECT_NE(lines[4].find("(0,00) Tj ET"), std::string::npos);
  EXPECT_NE(lines[6].find("(Zeile drei) Tj ET"), std::string::npos);
  EXPECT_DOUBLE_EQ(pdf.GETY(), 64);

  at = pdf.GETCODE().size();
  pdf.CloseBrowseTable_(columns);
  EXPECT_EQ(Since(pdf, at), std::vector<std::string>{"10 -64 m 150 -64 l S "});
}

}  // namespace
