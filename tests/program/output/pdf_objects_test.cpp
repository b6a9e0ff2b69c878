// The PDF writer's output channel, objects, numbers, strings and pages.

#include "program/output/pdf_objects.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/numbers.h"
#include "platform/runtime/text.h"
#include "tests/program/output/pdf_test_util.h"

namespace {

using pdftest::Lines;
using pdftest::PdfFixture;
using pdftest::TestPdf;
using quorvell::FMTREAL_;
using quorvell::PdfNegated;

TEST(PdfNumbers, FormatsTheWayPdfExpects) {
  struct Case {
    double value;
    int decimals;
    const char* expected;
  };
  const Case cases[] = {
      {2.834645669, 6, "2.834646"}, {1, 6, "1"}, {841.9, 4, "841.9"}, {0, 3, "0"}, {0.5, 3, "0.5"},
      {20, 4, "20"}, {2.675, 2, "2.68"}, {0.0005, 3, "0.001"}, {-0.00001, 4, "0"}, {-12.5, 4, "-12.5"},
      {1000, 1, "1000"}, {100, 0, "100"}, {0.75, 1, "0.8"},
      // Beyond five places before the point: written in full, never asterisks.
      {123456.5, 2, "123456.5"}, {-98765.4321, 4, "-98765.4321"}, {12345678.9, 6, "12345678.9"},
  };
  for (const Case& c : cases) EXPECT_EQ(FMTREAL_(c.value, c.decimals), c.expected) << c.value << " / " << c.decimals;
}

// The PDF form of a number by its definition: the fixed text with a point,
// its trailing zeros and a trailing point dropped; not finite counts as 0,
// places below 0 as none.
std::string TrimmedFixed(double value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  if (decimals < 0) decimals = 0;
  std::string text = platform::runtime::FormatFixed(value, decimals, '.');
  if (decimals > 0) {
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

// Whole numbers, coordinates of a few places, halves, values past the
// range of whole units, signs and the values that are no numbers.
std::vector<std::pair<double, int>> NumberCases() {
  std::vector<std::pair<double, int>> cases;
  for (double v : {0.0, -0.0, 1.0, 10.0, 271.0, 4503599627370496.0, 9007199254740992.0, 1e19, 1e300, 0.5, 2.675,
                   49.846, 15.84755, 0.00005, 1e13 + 0.5, 123456789.123456789,
                   std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
    for (int decimals : {-2, 0, 1, 2, 4, 5, 6, 16})
      for (double sign : {1.0, -1.0}) cases.push_back({sign * v, decimals});
  std::mt19937_64 random(4711);
  for (int i = 0; i < 3000; ++i) {
    const double scale = std::pow(10.0, static_cast<int>(random() % 7));
    double value = static_cast<double>(random() % 100000000ULL) / scale;
    if (i % 3 == 0) value = std::floor(value);
    cases.push_back({i % 2 ? value : -value, static_cast<int>(random() % 7)});
  }
  return cases;
}

TEST(PdfNumbers, EveryNumberIsItsFixedTextWithoutTrailingZeros) {
  for (const auto& [value, decimals] : NumberCases())
    ASSERT_EQ(FMTREAL_(value, decimals), TrimmedFixed(value, decimals)) << value << " / " << decimals;
}

TEST(PdfNumbers, ALineWritesNumbersThatComeAgainAsTheFirstTime) {
  // Many numbers, most of them again and again at varying places, in one
  // line: the texts it keeps must never stand in for another number.
  // The same values at different places come often: a kept text is one
  // value at one place count.
  std::vector<std::pair<double, int>> often;
  for (double v : {0.5, 2.675, 49.846, -15.84755, 0.00005, 1e13 + 0.5, 10.0, -0.0})
    for (int decimals : {-1, 0, 1, 2, 4, 5}) often.push_back({v, decimals});
  const auto all = NumberCases();
  std::mt19937_64 random(815);
  quorvell::PdfLine line;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    const auto& [value, decimals] = i % 3 ? often[random() % often.size()] : all[random() % all.size()];
    line.Real(value, decimals) << ' ';
    expected += TrimmedFixed(value, decimals) + ' ';
  }
  EXPECT_EQ(line.View(), expected);
  line.Clear();
  line.Negated(0, 4) << ' ';
  line.Negated(-0.0, 4) << ' ';
  line.Point(10, -52.00001);
  EXPECT_EQ(line.View(), "-0 -0 10 52");
}

TEST(PdfNumbers, NegatedOrdinatesNeverCarryTwoSigns) {
  EXPECT_EQ(PdfNegated(20, 4), "-20");
  EXPECT_EQ(PdfNegated(23.846, 5), "-23.846");
  EXPECT_EQ(PdfNegated(0, 4), "-0");
  EXPECT_EQ(PdfNegated(-5, 4), "5");
  EXPECT_EQ(PdfNegated(-0.00001, 4), "0");
}

TEST_F(PdfFixture, EscapingDoublesBackslashesFirst) {
  TestPdf pdf;
  EXPECT_EQ(pdf.ESCAPE_("a(b)c\\d"), "a\\(b\\)c\\\\d");
  EXPECT_EQ(pdf.ESCAPE_("x(y)z\\").size(), std::string("x(y)z\\").size() + 3);
  EXPECT_EQ(pdf.ESCAPE_("Grüße €\x01"_a), "Grüße €\x01"_a);
}

TEST_F(PdfFixture, BlankLinesAreNotWrittenAtAll) {
  TestPdf pdf;
  for (const char* blank : {"", "   ", "\t\r\n ", "\n"}) pdf.PUTOUT_(blank);
  EXPECT_EQ(pdf.GETCODE(), "");
  EXPECT_EQ(pdf.State().NLENGTH_, 0u);
  pdf.PUTOUT_(" x ");
  EXPECT_EQ(pdf.GETCODE(), " x \n");
  EXPECT_EQ(pdf.State().NLENGTH_, 4u);
}

TEST_F(PdfFixture, TheBufferHoldsExactly64000Bytes) {
  TestPdf pdf;
  pdf.PUTOUT_(std::string(63997, 'x'));  // 63998 bytes with the line feed
  pdf.PUTOUT_("y");                      // 64000
  EXPECT_EQ(pdf.GETCODE().size(), 64000u);
  EXPECT_EQ(pdf.State().NLENGTH_, 64000u);
  EXPECT_TRUE(Breaks([&] { pdf.PUTOUT_("z"); }));
  EXPECT_EQ(pdf.GETCODE().size(), 64000u);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "PDF-Fehler");
  EXPECT_EQ(boxes.Boxes()[0].text,
            "Das Dokument konnte nicht geschrieben werden: Fehler 100: Interner Speicherüberlauf!"_a);
  EXPECT_EQ(boxes.Boxes()[0].style, platform::gui::kBoxOk | platform::gui::kBoxTaskModal);
  EXPECT_FALSE(boxes.Boxes()[0].owned);
  EXPECT_TRUE(pdf.ERROR());
  EXPECT_EQ(pdf.ERRORSTRING(), "Fehler 100: Interner Speicherüberlauf!"_a);
}

TEST_F(PdfFixture, ObjectNumbersRunOnPast8192) {
  // 3,000 pages take 9,000 objects of their own: the document is whole and
  // every object is where the cross-reference table says.
  TestPdf pdf(Windows("many.pdf"), "P", "mm", pdftest::BuiltFontFolder());
  pdf.PDFOPEN();
  pdf.PDFFONT("Arial", "", 8);
  for (int page = 1; page <= 3000; ++page) {
    pdf.PDFADDPAGE();
    pdf.PDFCELL(40, 5, "Seite " + std::to_string(page), 0, 0, "");
  }
  pdf.PDFCLOSE();
  EXPECT_TRUE(boxes.Boxes().empty()) << LastBoxText();
  EXPECT_EQ(pdf.State().NOBJ_, 3 * 3000 + 1 + 1 + 2);  // pages, page tree, one font, info and catalog
  const std::string written = ostest::ReadNative(Native("many.pdf"));
  EXPECT_TRUE(pdftest::XrefPointsAtObjects(written));
  EXPECT_NE(written.find("/Count 3000\n"), std::string::npos);
  EXPECT_TRUE(pdftest::QpdfChecks(Native("many.pdf")));
}

TEST_F(PdfFixture, APageTakesThreeObjectsWithAnIndirectLength) {
  TestPdf pdf;
  pdf.PDFOPEN();
  pdf.PDFADDPAGE();
  pdf.PUTOUT_("   ");  // dropped: no byte, no line feed
  pdf.LINE(10, 20, 100, 20);
  pdf.ENDPAGE_();
  const std::vector<std::string> expected = {
      "%PDF-1.3", "2 0 obj", "<< /Type /Page", "/Parent 1 0 R", "/Contents 3 0 R >>", "endobj",
      "3 0 obj", "<< /Length 4 0 R >>", "stream", "2.834646 0 0 2.834646 0 841.9 cm", "2 J", "0.2 w",
      "10 -20 m 100 -20 l S", "endstream", "endobj", "4 0 obj", "64", "endobj",
  };
  EXPECT_EQ(Lines(pdf.GETCODE()), expected);
  // The length counts from after "stream\n" up to the "e" of "endstream".
  const std::string& code = pdf.GETCODE();
  const std::size_t start = code.find("stream\n") + 7;
  EXPECT_EQ(code.find("endstream\n") - start, 64u);
  // Offsets: object i sits at element i - 1, object 1 still to come.
  ASSERT_EQ(pdf.State().AOFFSETS_.size(), 4u);
  EXPECT_EQ(pdf.State().AOFFSETS_[0], 0u);
  EXPECT_EQ(code.substr(pdf.State().AOFFSETS_[1], 8), "2 0 obj\n");
  EXPECT_EQ(code.substr(pdf.State().AOFFSETS_[2], 8), "3 0 obj\n");
  EXPECT_EQ(code.substr(pdf.State().AOFFSETS_[3], 8), "4 0 obj\n");
  EXPECT_EQ(pdf.State().NLENGTH_, code.size());
}

TEST_F(PdfFixture, LandscapePagesScaleFromTheirHeight) {
  TestPdf pdf("", "L");
  pdf.PDFOPEN();
  pdf.PDFADDPAGE();
  EXPECT_NE(pdf.GETCODE().find("stream\n2.834646 0 0 2.834646 0 595.3 cm\n2 J\n0.2 w\n"), std::string::npos);
  TestPdf points("", "P", "pt");
  points.PDFADDPAGE();
  EXPECT_NE(points.GETCODE().find("stream\n1 0 0 1 0 841.9 cm\n2 J\n0.567 w\n"), std::string::npos);
}

TEST_F(PdfFixture, AWriteErrorInFileModeEndsTheRun) {
  TestPdf pdf(Windows("closed.pdf"));
  pdf.State().HFILE_.Close();
  EXPECT_TRUE(Breaks([&] { pdf.PUTOUT_("%PDF-1.3"); }));
  EXPECT_EQ(LastBoxText(), "Das Dokument konnte nicht geschrieben werden: Fehler 310: Schreibfehler in Ausgabedatei!");
  EXPECT_EQ(pdf.State().NLENGTH_, 0u);
}

}  // namespace
