// Closing a PDF document: objects, page tree, information, catalog,
// cross-reference table and trailer, checked by qpdf and poppler.

#include "platform/runtime/codepage.h"
#include "platform/runtime/text.h"
#include "program/output/output_settings.h"
#include "tests/program/output/pdf_test_util.h"

namespace {

using ostest::ReadNative;
using pdftest::Lines;
using pdftest::PdfFixture;
using pdftest::QpdfChecks;
using pdftest::Quoted;
using pdftest::RunTool;
using pdftest::TestPdf;
using pdftest::XrefPointsAtObjects;

// A drawing of `pages` pages with lines and rectangles, colours and widths.
void Draw(TestPdf& pdf, int pages) {
  pdf.PDFOPEN();
  for (int p = 1; p <= pages; ++p) {
    pdf.PDFADDPAGE();
    pdf.SETDRAWCOLOR(0, 0, 160);
    pdf.SETLINEWIDTH(0.5 * p);
    for (int i = 0; i < 10; ++i) pdf.LINE(10, 20 + 10 * i, 200, 20 + 10 * i);
    pdf.SETFILLCOLOR(230);
    pdf.RECT(20, 150, 80, 40, "FD");
    pdf.RECT(120, 150, 60, 40.5, "F");
    pdf.RECT(15, 15, 180, 250, "");
  }
}

// Returns the text after the first `from` up to the next `to`, or an empty string when `from` is
// missing. When `to` is missing, b is npos, the count wraps to a huge value and substr returns
// everything to the end.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t a = text.find(from);
  if (a == std::string::npos) return {};
  const std::size_t b = text.find(to, a + from.size());
  return text.substr(a + from.size(), b - a - from.size());
}

// A field of pdfinfo's report (UTF-8), without the padding after its label.
std::string InfoField(const std::string& file, const std::string& field) {
  // pdfinfo is asked for UTF-8 so that the field can be compared with Windows-1252 text converted
  // by Cp1252ToUtf8.
  const auto r = RunTool("pdfinfo -enc UTF-8 " + Quoted(file));
  for (const std::string& line : Lines(r.output)) {
    // rfind from position 0 matches only at the start of a line, so a line that merely contains
    // the label later on is not taken.
    if (line.rfind(field + ":", 0) == 0) {
      // The search starts just after the label and its colon; for "Title:   Zeichnung" it begins
      // at index 6 and skips the blanks.
      const std::size_t value = line.find_first_not_of(' ', field.size() + 1);
      return value == std::string::npos ? std::string() : line.substr(value);
    }
  }
  // A missing field yields a text carrying pdfinfo's whole report, so a failing comparison shows
  // what the tool printed.
  return "(no " + field + " in: " + r.output + ")";
}

TEST_F(PdfFixture, DocumentsOfOneAndSeveralPagesPassQpdfInBothModes) {
  // One page and three pages are both run, so the page tree is checked with a single kid and with
  // several.
  for (int pages : {1, 3}) {
    SCOPED_TRACE(pages);
    const std::string file = "doc" + std::to_string(pages) + ".pdf";
    {
      TestPdf direct(Windows(file));
      Draw(direct, pages);
      direct.SETTITLE("Zeichnung");
      direct.PDFCLOSE();
    }
    // A writer given no file name keeps the document in memory, and GETCODE returns it.
    TestPdf buffered;
    Draw(buffered, pages);
    buffered.SETTITLE("Zeichnung");
    buffered.PDFCLOSE();

    const std::string bytes = ReadNative(Native(file));
    // Writing straight to the file and writing to memory must give byte-identical documents.
    EXPECT_EQ(bytes, buffered.GETCODE());
    EXPECT_TRUE(QpdfChecks(Native(file)));
    EXPECT_TRUE(XrefPointsAtObjects(bytes));
    // The page tree's /Count value must equal the number of pages drawn.
    EXPECT_EQ(Between(bytes, "/Count ", "\n"), std::to_string(pages));
    // pdftoppm renders every page.
    const auto r = RunTool("pdftoppm -r 10 -png " + pdftest::Quoted(Native(file)) + " " +
                              pdftest::Quoted(Native("page")));
    EXPECT_EQ(r.exitCode, 0) << r.output;
  }
}

TEST_F(PdfFixture, TwoPagesAndOneFontNumberTheirObjects) {
  TestPdf pdf;
  Draw(pdf, 2);
  bool added = false;
  pdf.FONTINDEX_("Helvetica", added);
  pdf.PDFCLOSE();
  const std::string code = pdf.GETCODE();
  // Page 1 takes objects 2..4 and page 2 takes 5..7. The page tree is object 1, the font 8, the
  // information 9 and the catalog 10.
  EXPECT_EQ(pdf.State().NOBJ_, 10);
  // AOFFSETS_ is indexed by object number minus one, so index 1 holds the offset of object 2 and
  // index 4 that of object 5, the two page objects.
  EXPECT_EQ(code.substr(pdf.State().AOFFSETS_[1], 8), "2 0 obj\n");
  EXPECT_EQ(code.substr(pdf.State().AOFFSETS_[4], 8), "5 0 obj\n");
  EXPECT_NE(code.find("8 0 obj\n<< /Type /Font\n/Subtype /Type1\n/BaseFont /Helvetica\n"
                      "/Encoding /WinAnsiEncoding\n >>\nendobj\n"),
            std::string::npos);
  // The media box is A4 portrait in points: 210 mm * 72 / 25.4 gives 595.3, and 297 mm gives
  // 841.9.
  EXPECT_NE(code.find("/Kids [2 0 R 5 0 R ]\n/Count 2\n/MediaBox [0 0 595.3 841.9]\n"), std::string::npos);
  EXPECT_NE(code.find("/Font <<\n/F1 8 0 R\n>>\n/XObject <<\n>> >> >>\nendobj\n9 0 obj\n<< /Producer (QVPDF 1.01)\n"),
            std::string::npos);
  // Without SETDISPLAYMODE, the catalog opens the first page fitted to its width.
  EXPECT_NE(code.find("10 0 obj\n<< /Type /Catalog\n/OpenAction [2 0 R /FitH null]\n/Pages 1 0 R >>\nendobj\n"),
            std::string::npos);
  // The table lists 11 entries: the free object 0 plus the 10 objects counted in NOBJ_.
  EXPECT_NE(code.find("xref\n0 11\n0000000000 65535 f \n"), std::string::npos);
  // /Size equals the cross-reference entry count; /Root and /Info name the catalog and information
  // objects.
  EXPECT_NE(code.find("trailer\n<< /Size 11\n/Root 10 0 R\n/Info 9 0 R >>\nstartxref\n"), std::string::npos);
  EXPECT_TRUE(XrefPointsAtObjects(code));
}

TEST_F(PdfFixture, FontObjectsFollowTheUsedFontList) {
  TestPdf pdf;
  Draw(pdf, 1);
  bool added = false;
  // The fonts are registered in this order, and both their object numbers and their F names follow
  // it.
  for (const char* name : {"Times-Bold", "Symbol", "ZapfDingbats", "Courier"}) pdf.FONTINDEX_(name, added);
  pdf.PDFCLOSE();
  const std::string code = pdf.GETCODE();
  // One page: objects 2..4, fonts 5..8 in list order, named F1..F4.
  EXPECT_NE(code.find("5 0 obj\n<< /Type /Font\n/Subtype /Type1\n/BaseFont /Times-Bold\n/Encoding /WinAnsiEncoding\n"),
            std::string::npos);
  // Symbol and ZapfDingbats get no /Encoding entry, unlike the text font Times-Bold above.
  EXPECT_NE(code.find("6 0 obj\n<< /Type /Font\n/Subtype /Type1\n/BaseFont /Symbol\n >>\n"), std::string::npos);
  EXPECT_NE(code.find("7 0 obj\n<< /Type /Font\n/Subtype /Type1\n/BaseFont /ZapfDingbats\n >>\n"), std::string::npos);
  EXPECT_NE(code.find("/F1 5 0 R\n/F2 6 0 R\n/F3 7 0 R\n/F4 8 0 R\n>>"), std::string::npos);
  const std::string file = Native("fonts.pdf");
  // The in-memory document is written out so that qpdf can check it as a file.
  ostest::WriteNative(file, code);
  EXPECT_TRUE(QpdfChecks(file));
}

TEST_F(PdfFixture, WithoutFontsNoFontObjectIsWritten) {
  TestPdf pdf;
  Draw(pdf, 1);
  pdf.PDFCLOSE();
  const std::string code = pdf.GETCODE();
  // No font object is written, but the page resources still carry an empty /Font dictionary.
  EXPECT_EQ(code.find("/Type /Font"), std::string::npos);
  EXPECT_NE(code.find("/Font <<\n>>\n"), std::string::npos);
  EXPECT_EQ(pdf.State().NOBJ_, 6);  // page 2..4, page tree 1, information 5, catalog 6
}

TEST_F(PdfFixture, DocumentInformation) {
  TestPdf pdf;
  Draw(pdf, 1);
  pdf.SETTITLE("Titel (mit) \\ Zeichen");
  // A subject of blanks only produces no /Subject line, as the expected lines below show.
  pdf.SETSUBJECT("   ");
  pdf.SETKEYWORDS("Zinsen");
  pdf.SETCREATOR("Quorvell");
  pdf.PDFCLOSE();
  // Takes the information dictionary's lines after the fixed /Producer line, up to endobj.
  const std::string info = Between(pdf.GETCODE(), "<< /Producer (QVPDF 1.01)\n", "endobj");
  // Parentheses and backslashes in the title are escaped with a backslash. The last line carries
  // the creation date and closes the dictionary.
  EXPECT_EQ(Lines(info), (std::vector<std::string>{"/Title (Titel \\(mit\\) \\\\ Zeichen)", "/Keywords (Zinsen)",
                                                   "/Creator (Quorvell)", "/CreationDate (D:20240315120000) >>"}));
}

TEST_F(PdfFixture, InformationTextsReadRightInViewers) {
  struct Case {
    std::string text;       // Windows-1252
    std::string written;  // as it stands in the document; empty: not compared
  };
  // Each text is written in one of three forms: unchanged as a literal string, re-encoded in
  // PDFDocEncoding, or as a UTF-16BE hex string opened by the FEFF byte-order mark.
  const Case cases[] = {
      {"Müller & Söhne"_a, "(Müller & Söhne)"_a},
      {"„Forderung“ – 100 €"_a, "(\x8C" "Forderung\x8D \x85 100 \xA0)"},  // PDFDocEncoding
      {"Zahlung\xA0" "erfolgt", "<FEFF005A00610068006C0075006E006700A0006500720066006F006C00670074>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestPdf pdf;
    Draw(pdf, 1);
    pdf.SETAUTHOR(c.text);
    const std::string file = Native("info.pdf");
    // PDFOUTPUT with "F" closes the document and writes it to the named file, whose native path is
    // checked below.
    pdf.PDFOUTPUT("F", Windows("info.pdf"));
    EXPECT_NE(pdf.GETCODE().find("/Author " + c.written + "\n"), std::string::npos);
    EXPECT_TRUE(QpdfChecks(file));
    // Whichever of the three forms was written, pdfinfo's reading must equal the Windows-1252 text
    // converted to UTF-8.
    EXPECT_EQ(InfoField(file, "Author"), platform::runtime::Cp1252ToUtf8(c.text));
  }
}

TEST_F(PdfFixture, TheProductAuthorLineReadsBackUnchanged) {
  const std::string& author = quorvell::GetOutputSettings().AuthorLine;
  // ASSERT ends the test here when the output settings give no author line.
  ASSERT_FALSE(author.empty());
  TestPdf pdf;
  Draw(pdf, 1);
  pdf.SETTITLE("Forderungsaufstellung");
  pdf.SETAUTHOR(author);
  // PDFOUTPUT with only a file name also writes that file.
  pdf.PDFOUTPUT(Windows("author.pdf"));
  EXPECT_EQ(InfoField(Native("author.pdf"), "Author"), platform::runtime::Cp1252ToUtf8(author));
  EXPECT_EQ(InfoField(Native("author.pdf"), "Title"), "Forderungsaufstellung");
}

TEST_F(PdfFixture, DisplayModesChooseTheOpenAction) {
  struct Case {
    const char* mode;
    double zoom;
    const char* action;
  };
  // The zoom is a percentage divided by 100. 150 gives 1.5, while 75 gives 0.75, which is written
  // as 0.8, so the factor keeps one decimal. "real" writes 1 and "default" writes 0.
  const Case cases[] = {
      {"fullpage", 100, "/OpenAction [2 0 R /Fit]"},
      {"fullwidth", 100, "/OpenAction [2 0 R /FitH null]"},
      {"real", 100, "/OpenAction [2 0 R /XYZ null null 1]"},
      {"default", 100, "/OpenAction [2 0 R /XYZ null null 0]"},
      {"zoom", 150, "/OpenAction [2 0 R /XYZ null null 1.5]"},
      {"zoom", 75, "/OpenAction [2 0 R /XYZ null null 0.8]"},
  };
  for (const Case& c : cases) {
    TestPdf pdf;
    // The mode is set before drawing and closing, and it changes only the catalog's /OpenAction.
    pdf.SETDISPLAYMODE(c.mode, c.zoom);
    Draw(pdf, 1);
    pdf.PDFCLOSE();
    EXPECT_NE(pdf.GETCODE().find(std::string("<< /Type /Catalog\n") + c.action + "\n/Pages 1 0 R >>"),
              std::string::npos)
        << c.mode << " " << c.zoom;
  }
  TestPdf pdf;
  pdf.SETDISPLAYMODE("zoom", 150);
  // The zoom is stored as the text "150", not as a factor.
  EXPECT_EQ(pdf.State().CZOOMMODE_, "150");
  // Mode names are compared case-sensitively: "Fullpage" is refused with an error box, and the
  // earlier zoom setting stays.
  EXPECT_TRUE(Breaks([&] { pdf.SETDISPLAYMODE("Fullpage"); }));
  EXPECT_EQ(LastBoxText(), "Das Dokument konnte nicht geschrieben werden: Incorrect display mode: Fullpage");
  EXPECT_EQ(pdf.State().CZOOMMODE_, "150");
}

TEST_F(PdfFixture, ClosingWithoutAPageIsRefusedAndClosingTwiceDoesNothing) {
  TestPdf empty;
  empty.PDFOPEN();
  // Closing with no page added breaks the run and leaves the document marked open.
  EXPECT_TRUE(Breaks([&] { empty.PDFCLOSE(); }));
  EXPECT_EQ(LastBoxText(), "Das Dokument konnte nicht geschrieben werden: Document contains no page");
  EXPECT_TRUE(empty.State().LOPEN_);

  TestPdf pdf;
  Draw(pdf, 2);
  pdf.PDFCLOSE();
  // A second close neither writes anything nor runs another footer.
  EXPECT_EQ(pdf.footers, 2);  // once per page, the last one by the closing
  const std::string closed = pdf.GETCODE();
  pdf.PDFCLOSE();
  EXPECT_EQ(pdf.GETCODE(), closed);
  EXPECT_EQ(pdf.footers, 2);
}

}  // namespace
