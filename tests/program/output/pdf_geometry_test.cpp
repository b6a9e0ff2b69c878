// Positions, colours, lines, rectangles, free text and what a page start
// carries over.

#include <algorithm>

#include "tests/program/output/pdf_test_util.h"

namespace {

using pdftest::Lines;
using pdftest::PdfFixture;
using pdftest::TestPdf;

// The lines the page body got after the page-start lines.
std::vector<std::string> BodyLines(const TestPdf& pdf) {
  // Skips the "2 J" line and the line after it, returning only what the page body wrote; without
  // "2 J" the result is empty.
  std::vector<std::string> lines = Lines(pdf.GETCODE());
  auto it = std::find(lines.begin(), lines.end(), "2 J");
  return it == lines.end() ? std::vector<std::string>{} : std::vector<std::string>(it + 2, lines.end());
}

TEST_F(PdfFixture, DrawingOperatorsAsTheyAreWritten) {
  struct Case {
    std::function<void(TestPdf&)> draw;
    const char* expected;
  };
  // y is negated, so 20 becomes -20 and 0 becomes -0. Lines keep four decimals and text positions
  // five. "F" fills, "FD" or "DF" fill and stroke, and anything else, including lower-case "f",
  // strokes. Negative y and height turn positive.
  const Case cases[] = {
      {[](TestPdf& p) { p.LINE(10, 20, 100, 20); }, "10 -20 m 100 -20 l S"},
      {[](TestPdf& p) { p.LINE(0.12345, 0, 1.5, 2.25); }, "0.1235 -0 m 1.5 -2.25 l S"},
      {[](TestPdf& p) { p.LINE(-5, -3, 7, -4.5); }, "-5 3 m 7 4.5 l S"},
      {[](TestPdf& p) { p.RECT(10, 20, 50, 6, ""); }, "10 -20 50 -6 re S"},
      {[](TestPdf& p) { p.RECT(10, 20, 50, 6, "F"); }, "10 -20 50 -6 re f"},
      {[](TestPdf& p) { p.RECT(10, 20, 50, 6, "FD"); }, "10 -20 50 -6 re B"},
      {[](TestPdf& p) { p.RECT(10, 20, 50, 6, "DF"); }, "10 -20 50 -6 re B"},
      {[](TestPdf& p) { p.RECT(10, 20, 50, 6, "D"); }, "10 -20 50 -6 re S"},
      {[](TestPdf& p) { p.RECT(10, -2, 50, -6, "f"); }, "10 2 50 6 re S"},
      {[](TestPdf& p) { p.RECT(); }, "0 -0 0 -0 re S"},
      {[](TestPdf& p) { p.DRAWTEXT(10, 20.123456, "Hallo"); }, "BT 10 -20.12346 Td (Hallo) Tj ET"},
      {[](TestPdf& p) { p.DRAWTEXT(1, 2, "a (b) c\\"); }, "BT 1 -2 Td (a \\(b\\) c\\\\) Tj ET"},
      {[](TestPdf& p) { p.SETTEXTCOLOR(255, 0, 0).DRAWTEXT(1, 2, "rot"); }, "q 1 0 0 rg BT 1 -2 Td (rot) Tj ET Q"},
      {[](TestPdf& p) { p.SETDRAWCOLOR(255, 0, 0); }, "1 0 0 RG"},
      {[](TestPdf& p) { p.SETDRAWCOLOR(128); }, "0.502 G"},
      {[](TestPdf& p) { p.SETFILLCOLOR(0, 0, 255); }, "0 0 1 rg"},
      {[](TestPdf& p) { p.SETFILLCOLOR(0, 0, 0); }, "0 g"},
      {[](TestPdf& p) { p.SETFILLCOLOR(51, -1, 200); }, "0.2 g"},
      {[](TestPdf& p) { p.SETFILLCOLOR(); }, "0 g"},
      {[](TestPdf& p) { p.SETLINEWIDTH(0.35); }, "0.35 w"},
  };
  for (const Case& c : cases) {
    TestPdf pdf;
    pdf.PDFADDPAGE();
    c.draw(pdf);
    EXPECT_EQ(BodyLines(pdf), std::vector<std::string>{c.expected}) << c.expected;
  }
}

TEST_F(PdfFixture, ColoursAndWidthBeforeThePageAreWrittenAtItsStart) {
  TestPdf pdf;
  // Settings made before a page only change state; 200/255 = 0.784.
  pdf.SETFILLCOLOR(200).SETDRAWCOLOR(0, 128, 255).SETLINEWIDTH(0.5).SETTEXTCOLOR(0);
  EXPECT_EQ(pdf.GETCODE(), "");
  EXPECT_EQ(pdf.State().CFILLCOLOR_, "0.784 g");
  EXPECT_EQ(pdf.State().CTEXTCOLOR_, "0 g");
  pdf.PDFADDPAGE();
  const std::vector<std::string> lines = Lines(pdf.GETCODE());
  const std::vector<std::string> start(lines.end() - 4, lines.end());
  // The page start writes the line width, draw colour and fill colour in that order, but not the
  // text colour.
  EXPECT_EQ(start, (std::vector<std::string>{"2 J", "0.5 w", "0 0.502 1 RG", "0.784 g"}));
}

TEST_F(PdfFixture, TheColourFlagTellsTextFromFill) {
  TestPdf pdf;
  pdf.SETFILLCOLOR(200);
  pdf.SETTEXTCOLOR(0);
  // The flag is set while the fill and text colours differ.
  EXPECT_TRUE(pdf.State().LCOLORFLAG_);
  pdf.SETTEXTCOLOR(200);
  EXPECT_FALSE(pdf.State().LCOLORFLAG_);
  pdf.SETFILLCOLOR(10);
  EXPECT_TRUE(pdf.State().LCOLORFLAG_);
}

TEST_F(PdfFixture, PositionsCountBackFromTheRightAndTheBottom) {
  TestPdf pdf("", "L");
  // Landscape A4 is 297 mm wide, so SETX(-20) gives 277. 595.3 points are about 210.01 mm, so
  // SETY(-15) gives 195.01, and it also moves x back to the left margin of 10.
  EXPECT_DOUBLE_EQ(pdf.SETX(-20), 277);
  pdf.SETX(100);
  EXPECT_DOUBLE_EQ(pdf.SETY(-15), 195.01);
  EXPECT_DOUBLE_EQ(pdf.GETX(), 10);
  pdf.SETXY(50, 60);
  EXPECT_DOUBLE_EQ(pdf.GETX(), 50);
  EXPECT_DOUBLE_EQ(pdf.GETY(), 60);
  // The new margins take effect at the next page start.
  pdf.SETMARGINS(15, 25);
  pdf.PDFADDPAGE();
  EXPECT_DOUBLE_EQ(pdf.GETX(), 15);
  EXPECT_DOUBLE_EQ(pdf.GETY(), 25);

  TestPdf portrait;
  portrait.SETAUTOPAGEBREAK(true, 20);
  // The trigger is the page height minus the margin, 297 - 20 = 277; switching breaks off sets it
  // to the full height of 297.
  EXPECT_DOUBLE_EQ(portrait.State().NPAGEBREAKTRIGGER_, 277);
  portrait.SETAUTOPAGEBREAK(false);
  EXPECT_FALSE(portrait.State().LAUTOPAGEBREAK_);
  EXPECT_DOUBLE_EQ(portrait.State().NPAGEBREAKTRIGGER_, 297);
}

TEST_F(PdfFixture, APageStartCarriesTheSettingsOverAndUndoesTheHeader) {
  TestPdf pdf;
  pdf.onHeader = [](TestPdf& p) {
    p.SETLINEWIDTH(1).SETDRAWCOLOR(0, 0, 255).SETFILLCOLOR(0, 255, 0).SETTEXTCOLOR(255, 0, 0);
    p.LINE(0, 0, 10, 0);
  };
  pdf.PDFOPEN();
  pdf.PDFADDPAGE();
  pdf.SETLINEWIDTH(0.3).SETDRAWCOLOR(255, 0, 0).SETFILLCOLOR(128);
  const std::size_t before = pdf.GETCODE().size();
  pdf.PDFADDPAGE();
  EXPECT_EQ(pdf.footers, 1);
  EXPECT_TRUE(pdf.footerSawFlag);
  // Once the footer has run, LINFOOTER_ is clear again.
  EXPECT_FALSE(pdf.State().LINFOOTER_);
  EXPECT_EQ(pdf.headers, 2);
  // Collects page 2's lines from its "2 J" onward, after the code present before the break.
  const std::vector<std::string> page2 = Lines(pdf.GETCODE().substr(pdf.GETCODE().find("2 J", before)));
  const std::vector<std::string> expected = {
      "2 J", "0.3 w", "1 0 0 RG", "0.502 g",                 // the settings of the page before
      "1 w", "0 0 1 RG", "0 1 0 rg", "0 -0 m 10 -0 l S",     // the header's own
      "0.3 w", "1 0 0 RG", "0.502 g",                        // set back for the body
  };
  EXPECT_EQ(page2, expected);
  // The text colour the header set is undone, leaving "0 g".
  EXPECT_EQ(pdf.State().CTEXTCOLOR_, "0 g");
  EXPECT_TRUE(pdf.State().LCOLORFLAG_);  // fill 0.502 g against text 0 g, as before the break
  EXPECT_EQ(pdf.State().NCURPAGE_, 2);
  EXPECT_EQ(pdf.PAGENO(), 2);
}

}  // namespace
