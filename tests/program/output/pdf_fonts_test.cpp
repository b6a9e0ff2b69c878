// Fonts of the PDF writer: the width tables the build generates, the table
// parser, reading a table, selecting fonts and carrying them over pages.

#include "program/output/pdf_fonts.h"

#include <optional>

#include "platform/os/path.h"
#include "platform/runtime/text.h"
#include "tests/program/output/pdf_test_util.h"

namespace {

using ostest::ReadNative;
using ostest::WriteNative;
using pdftest::BuiltFontFolder;
using pdftest::Lines;
using pdftest::PdfFixture;
using pdftest::TestPdf;
using quorvell::ParseFontWidthTable;
using quorvell::PdfCharWidths;

std::string BuiltTable(const std::string& name) {
  // Tables are read from the build tree's data/system folder, one .ftb file per font name.
  return ReadNative(std::string(QV_BINARY_DIR) + "/data/system/" + name + ".ftb");
}

PdfCharWidths ParsedTable(const std::string& name) {
  // Widths start at zero. They are returned even when parsing fails, after the failure and its
  // text have been reported.
  PdfCharWidths widths{};
  const auto error = ParseFontWidthTable(BuiltTable(name), widths);
  EXPECT_FALSE(error.has_value()) << name << ": " << error.value_or("");
  return widths;
}

// The cast makes codes 128..255 index the upper half of the table instead of a negative position.
int Width(const PdfCharWidths& widths, char c) { return widths[static_cast<unsigned char>(c)]; }

TEST(PdfFontTables, GeneratedTablesGiveThePublishedWidths) {
  struct Case {
    const char* table;
    std::string text;  // one character, Windows-1252
    int width;
  };
  // Characters above 127 come from the _a literal in Windows-1252. Control characters such as the
  // tab have width 0.
  const Case cases[] = {
      {"helvetica", "D", 722},        {"helvetica", "ä"_a, 556},      {"helvetica", "ß"_a, 611},
      {"helvetica", "§"_a, 556},      {"helvetica", "€"_a, 556},      {"helvetica", " ", 278},
      {"helvetica", "'", 191},        {"helvetica", "\xA0", 278},     {"helvetica", "\x81", 350},  // bullet
      {"helvetica", "\t", 0},         {"helveticab", "a", 556},       {"helveticab", "ß"_a, 611},
      {"times", "a", 444},            {"times", "ß"_a, 500},          {"timesb", "a", 500},
      {"timesbi", "D", 722},          {"courier", "W", 600},          {"courierbi", "Ü"_a, 600},
      {"symbol", "a", 631},           {"symbol", "\xA5", 713},        {"symbol", "!", 333},
      {"zapfdingbats", "!", 974},     {"zapfdingbats", "a", 789},     {"zapfdingbats", "\xA5", 667},
  };
  for (const Case& c : cases) {
    // Each case must be a single byte, so the literal's conversion is checked before its width is
    // looked up.
    ASSERT_EQ(c.text.size(), 1u);
    EXPECT_EQ(Width(ParsedTable(c.table), c.text[0]), c.width) << c.table << " code "
                                                               << int(static_cast<unsigned char>(c.text[0]));
  }
}

TEST(PdfFontTables, EveryGeneratedTableIsReadableAndComplete) {
  const char* textFonts[] = {"courier", "courierb", "courieri", "courierbi", "helvetica", "helveticab",
                             "helveticai", "helveticabi", "times", "timesb", "timesi", "timesbi"};
  for (const char* name : textFonts) {
    const std::string table = BuiltTable(name);
    ASSERT_FALSE(table.empty()) << name;
    EXPECT_LE(table.size(), quorvell::kFontTableLimit) << name;
    const PdfCharWidths widths = ParsedTable(name);
    // Codes 0..31 must be 0, and every code from the blank upward must be positive. The Courier
    // fonts are monospaced, so they must give 600 throughout.
    for (int code = 0; code < 32; ++code) EXPECT_EQ(widths[code], 0) << name << " " << code;
    for (int code = 32; code < 256; ++code) EXPECT_GT(widths[code], 0) << name << " " << code;
    if (std::string(name).rfind("courier", 0) == 0) {
      for (int code = 32; code < 256; ++code) EXPECT_EQ(widths[code], 600) << name << " " << code;
    }
  }
  // For Symbol and ZapfDingbats, only the size limit and a positive blank width are required.
  for (const char* name : {"symbol", "zapfdingbats"}) {
    const std::string table = BuiltTable(name);
    ASSERT_FALSE(table.empty()) << name;
    EXPECT_LE(table.size(), quorvell::kFontTableLimit) << name;
    EXPECT_GT(ParsedTable(name)[' '], 0) << name;
  }
}

TEST(PdfFontTableParser, EntriesKeysAndQuotes) {
  struct Case {
    const char* name;
    std::string table;
    std::vector<std::pair<int, int>> widths;  // code, width
    std::optional<std::string> error;
  };
  // "*" sets all 256 codes, and a later star overwrites earlier entries. A key is a quoted
  // character or CHR(n) in any case with n in 0..255; any other key is skipped. Blanks outside
  // quotes are dropped, and a non-numeric width gives 0. A numeric width is truncated to an
  // integer and must lie in 0..2000; otherwise the parse stops and returns the damaged entry.
  const Case cases[] = {
      {"star then one character", "*=>600\r\n'A'=>700", {{'A', 700}, {'B', 600}, {0, 600}, {255, 600}}, {}},
      {"a later star resets", "'A'=>700\r\n*=>600", {{'A', 600}, {'B', 600}}, {}},
      {"the example file", "*=>500\r\n' '=>250,'W'=>900\r\nCHR(44)=>250\r\n'\\''=>180",
       {{' ', 250}, {'W', 900}, {',', 250}, {'\'', 180}, {'x', 500}}, {}},
      {"chr in any case", "chr(65)=>700,Chr(66)=>710", {{'A', 700}, {'B', 710}}, {}},
      {"blanks outside quotes dropped", " CHR( 67 ) => 7 1 5 ", {{'C', 715}}, {}},
      {"only the first quoted character", "'AB'=>700", {{'A', 700}, {'B', 0}}, {}},
      {"unquoted key ignored", "X=>700", {{'X', 0}}, {}},
      {"code out of range ignored", "CHR(256)=>700,CHR(-1)=>700,CHR(x)=>700", {{0, 0}, {255, 0}}, {}},
      {"quoted comma", "','=>250", {{',', 250}}, {}},
      {"quoted blank", "' '=>250", {{' ', 250}}, {}},
      {"escaped backslash", "'\\\\'=>278", {{'\\', 278}}, {}},
      {"empty entries and tabs", ",,\r\n\r\n\t'A'=>1,,\n", {{'A', 1}}, {}},
      {"width not a number", "'A'=>abc", {{'A', 0}}, {}},
      {"width with sign and fraction", "'A'=>12.9,'B'=>+3", {{'A', 12}, {'B', 3}}, {}},
      // No character is narrower than nothing or wider than twice its size:
      // such a width stops the parse as a damaged entry does.
      {"widths 0 and 2000", "'A'=>0,'B'=>2000,'C'=>-0", {{'A', 0}, {'B', 2000}, {'C', 0}}, {}},
      {"negative width", "*=>500\r\n'A'=>-12.9\r\n'B'=>1", {{'A', 500}, {'B', 500}}, "'A'=>-12.9"},
      {"width above 2000", "'A'=>700,'W'=>2001", {{'A', 700}, {'W', 0}}, "'W'=>2001"},
      {"width beyond 16 bits", "*=>65636", {{'A', 0}}, "*=>65636"},
      {"huge width", "'A'=>99999999999999999999", {{'A', 0}}, "'A'=>99999999999999999999"},
      {"eight-bit character", "'\xE4'=>556", {{0xE4, 556}}, {}},
      {"entry without arrow", "*=>500\r\n'A'=>700, b a d \r\n'B'=>1", {{'A', 700}, {'B', 500}}, "bad"},
      {"arrow inside an unclosed quote", "'A=>700", {{'A', 0}}, {}},
      {"unclosed quote swallows separators", "'A, B'=>1", {{'A', 1}}, {}},
      {"quoted text without arrow", "' x '", {}, "' x '"},
  };
  for (const Case& c : cases) {
    PdfCharWidths widths{};
    // An empty optional means success. The error text is the entry with its outside blanks
    // removed, so " b a d " returns "bad", while blanks inside quotes stay, as in "' x '".
    const auto error = ParseFontWidthTable(c.table, widths);
    EXPECT_EQ(error, c.error) << c.name;
    // In "negative width", 'A' and 'B' keep the star's 500, showing that entries after the failing
    // one are not applied. 65636 is 65536 + 100 and is refused rather than kept in 16 bits.
    for (const auto& [code, width] : c.widths) EXPECT_EQ(widths[code], width) << c.name << ", code " << code;
  }
}

class PdfFontFixture : public PdfFixture {
 protected:
  // A writer whose font folder is the test's folder.
  std::string Folder() const { return Windows(""); }
  // Writes a width table into the test folder under its native path.
  void Table(const std::string& file, const std::string& contents) const { WriteNative(Native(file), contents); }
};

TEST_F(PdfFontFixture, AWidthTableOf32000BytesIsReadOneOf32001Refused) {
  // head is 18 bytes; blanks pad it to exactly 32000 and 32001 bytes, and the parser ignores
  // blanks outside quotes.
  const std::string head = "*=>600\r\n'A'=>700\r\n";
  Table("helvetica.ftb", head + std::string(32000 - head.size(), ' '));
  Table("helveticab.ftb", head + std::string(32001 - head.size(), ' '));
  TestPdf pdf({}, "P", "mm", Folder());
  // Arial is read from the helvetica table; the 32000-byte file is accepted and closed again.
  pdf.PDFFONT("Arial", "", 10);
  ASSERT_EQ(pdf.State().AFONTS_.size(), 1u);
  ASSERT_TRUE(pdf.State().AFONTS_[0].widths);
  EXPECT_EQ((*pdf.State().AFONTS_[0].widths)['A'], 700);
  EXPECT_EQ((*pdf.State().AFONTS_[0].widths)['B'], 600);
  EXPECT_FALSE(HeldOpen(Native("helvetica.ftb")));

  // The bold table is one byte over the limit and is refused with "File too big" under the PDF
  // error caption.
  EXPECT_TRUE(Breaks([&] { pdf.PDFFONT("Arial", "B", 10); }));
  EXPECT_EQ(LastBoxText(), "Das Dokument konnte nicht geschrieben werden: File too big: " + platform::os::DisplayPath(Folder() + "helveticab.ftb"));
  EXPECT_EQ(boxes.Boxes().back().caption, "PDF-Fehler");
  // The abandoned run leaves the table open until the writer is destroyed.
  EXPECT_TRUE(HeldOpen(Native("helveticab.ftb")));
  EXPECT_EQ(pdf.State().CFONTSTYLE_, "");  // the previous font stays current
  // DESTROY closes the abandoned table and drops the widths already read for the first font.
  pdf.DESTROY();
  EXPECT_FALSE(HeldOpen(Native("helveticab.ftb")));
  EXPECT_FALSE(pdf.State().AFONTS_[0].widths.has_value());
}

TEST_F(PdfFontFixture, WidthTableFailuresEndTheRunWithTheirTexts) {
  Table("times.ftb", "*=>500");
  // times.ftb is valid, while timesi.ftb has the damaged entry "kaputt" after two good ones.
  Table("timesi.ftb", "*=>500\r\n'A'=>700\r\nkaputt\r\n");
  struct Case {
    const char* family;
    const char* style;
    std::string text;
  };
  // Lower-case family and style are accepted ("times", "i"). An unknown style letter or family
  // fails with "not found" and the key built so far, such as helveticaU.
  const Case cases[] = {
      {"Times", "B", "File not found: " + platform::os::DisplayPath(Folder() + "timesb.ftb")},
      {"times", "i", "Error in font width table: kaputt"},
      {"Courier", "", "File not found: " + platform::os::DisplayPath(Folder() + "courier.ftb")},
      {"Arial", "U", "QVPdf - Folgenden Font nicht gefunden: helveticaU"},
      {"Wingdings", "", "QVPdf - Folgenden Font nicht gefunden: wingdings"},
  };
  for (const Case& c : cases) {
    TestPdf pdf({}, "P", "mm", Folder());
    // Each writer first selects Times at 9 points, so the checks below can see that a failed
    // selection leaves that font current.
    pdf.PDFFONT("Times", "", 9);
    EXPECT_TRUE(Breaks([&] { pdf.PDFFONT(c.family, c.style, 12); })) << c.text;
    EXPECT_EQ(LastBoxText(), "Das Dokument konnte nicht geschrieben werden: " + c.text);
    // ERRORSTRING holds the text without the box's leading sentence.
    EXPECT_EQ(pdf.ERRORSTRING(), c.text);
    // The font chosen before stays current.
    EXPECT_EQ(pdf.State().CFONTFAMILY_, "times");
    EXPECT_EQ(pdf.State().CFONTSTYLE_, "");
    EXPECT_EQ(pdf.State().NFONTSIZEPT_, 9);
  }
}

TEST_F(PdfFontFixture, AWidthTableThatWouldPrintTextInvisiblyIsRefused) {
  struct Case {
    const char* name;
    std::string table;
    std::string error;  // after "Error in font width table: "
  };
  const std::string file = Folder() + "helvetica.ftb";
  // A table that yields no positive width is refused with the table's path as the error text. A
  // width out of range names the entry instead.
  const Case cases[] = {
      {"no widths at all", "", file},
      {"only blank lines", "\r\n\r\n", file},
      {"all widths zero", "*=>0\r\n'A'=>0", file},
      {"only keys that are ignored", "X=>500\r\nCHR(300)=>500", file},
      {"negative width", "*=>500\r\n'0'=>-500", "'0'=>-500"},
      {"width above 2000", "*=>500\r\n'0'=>2500", "'0'=>2500"},
      {"width that 16 bits would turn into 100", "*=>65636", "*=>65636"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table("helvetica.ftb", c.table);
    TestPdf pdf({}, "P", "mm", Folder());
    // Arial is read from helvetica.ftb, which each case rewrites.
    EXPECT_TRUE(Breaks([&] { pdf.PDFFONT("Arial", "", 8); }));
    EXPECT_EQ(LastBoxText(), "Das Dokument konnte nicht geschrieben werden: Error in font width table: " + c.error);
    EXPECT_EQ(boxes.Boxes().back().caption, "PDF-Fehler");
    // The font keeps no widths and does not become current.
    ASSERT_EQ(pdf.State().AFONTS_.size(), 1u);
    EXPECT_FALSE(pdf.State().AFONTS_[0].widths.has_value());
    EXPECT_EQ(pdf.State().CFONTFAMILY_, "");
    // Even a refused table is closed again.
    EXPECT_FALSE(HeldOpen(Native("helvetica.ftb")));
  }

  // One width is enough, and 2000 is still a width.
  Table("helvetica.ftb", "'W'=>2000");
  TestPdf pdf({}, "P", "mm", Folder());
  pdf.PDFFONT("Arial", "", 10);
  EXPECT_FALSE(pdf.ERROR());
  EXPECT_EQ((*pdf.State().AFONTS_[0].widths)['W'], 2000);
}

TEST_F(PdfFontFixture, TheFontFolderIsPutInFrontUnchanged) {
  // Without a separator the folder's last name becomes part of the file name.
  Table("xhelvetica.ftb", "*=>1");
  // Windows("x") names a folder without a trailing separator, so the table is looked for as
  // xhelvetica.ftb beside it.
  TestPdf pdf({}, "P", "mm", Windows("x"));
  pdf.PDFFONT("Helvetica", "", 10);
  EXPECT_EQ((*pdf.State().AFONTS_[0].widths)['A'], 1);
}

TEST_F(PdfFixture, SelectingAFontWritesItsLineOnAnOpenPage) {
  TestPdf pdf({}, "L", "mm", BuiltFontFolder());
  pdf.PDFOPEN();
  pdf.PDFADDPAGE();
  const auto lastLine = [&] { return Lines(pdf.GETCODE()).back(); };
  const auto lineCount = [&] { return Lines(pdf.GETCODE()).size(); };

  // 8 points become 8 * 25.4 / 72 = 2.82 mm. Style "b" is upper-cased, and Arial maps to
  // helvetica.
  pdf.PDFFONT("Arial", "b", 8);
  EXPECT_EQ(lastLine(), "BT /F1 2.82 Tf ET");
  EXPECT_EQ(pdf.State().CFONTFAMILY_, "helvetica");
  EXPECT_EQ(pdf.State().CFONTSTYLE_, "B");
  EXPECT_DOUBLE_EQ(pdf.State().NFONTSIZE_, 2.82);
  EXPECT_EQ(pdf.State().AFONTS_[0].name, "Helvetica-Bold");
  EXPECT_EQ((*pdf.State().AFONTS_[0].widths)['D'], 722);

  struct Step {
    const char* family;
    const char* style;
    double size;
    std::optional<std::string> line;  // nothing: no line written
    const char* key;
  };
  // An empty family or size 0 keeps the current one, and selecting the current font writes
  // nothing. "IB" is stored as "BI", and Symbol and ZapfDingbats drop the style. Each new font
  // gets the next F number, while a font met before keeps its own. 10 points give 3.53 and 12 give
  // 4.23.
  const Step steps[] = {
      {"", "B", 0, {}, "helveticaB"},                         // the same font again
      {"", "", 0, "BT /F2 2.82 Tf ET", "helvetica"},           // plain, same family and size
      {"", "", 0, {}, "helvetica"},
      {"", "I", 0, "BT /F3 2.82 Tf ET", "helveticaI"},
      {"ARIAL", "IB", 10, "BT /F4 3.53 Tf ET", "helveticaBI"},
      {"helvetica", "BI", 10, {}, "helveticaBI"},
      {"Symbol", "B", 10, "BT /F5 3.53 Tf ET", "symbol"},
      {"Arial", "b", 8, "BT /F1 2.82 Tf ET", "helveticaB"},    // keeps its first number
      {"Times", "", 12, "BT /F6 4.23 Tf ET", "times"},
      {"zapfdingbats", "I", 0, "BT /F7 4.23 Tf ET", "zapfdingbats"},
  };
  for (const Step& s : steps) {
    // Comparing line counts shows whether a selection wrote a line.
    const std::size_t before = lineCount();
    pdf.PDFFONT(s.family, s.style, s.size);
    EXPECT_EQ(pdf.State().CFONTFAMILY_ + pdf.State().CFONTSTYLE_, s.key) << s.family << "/" << s.style;
    if (s.line) {
      EXPECT_EQ(lineCount(), before + 1) << s.key;
      EXPECT_EQ(lastLine(), *s.line);
    } else {
      EXPECT_EQ(lineCount(), before) << s.key;
    }
  }
  // Seven distinct fonts were registered, and each had its widths read.
  EXPECT_EQ(pdf.State().AFONTS_.size(), 7u);
  for (const auto& font : pdf.State().AFONTS_) EXPECT_TRUE(font.widths) << font.name;
}

TEST_F(PdfFontFixture, AFontIsReadOncePerDocument) {
  Table("helvetica.ftb", "*=>500");
  Table("helveticab.ftb", "*=>600");
  TestPdf pdf({}, "P", "mm", Folder());
  pdf.PDFFONT("Arial", "", 8);
  pdf.PDFFONT("Arial", "B", 8);
  // Once the plain table is removed, selecting the plain font again must use the widths already
  // held.
  std::remove(Native("helvetica.ftb").c_str());
  pdf.PDFFONT("Arial", "", 8);  // known: the missing file is not looked for
  EXPECT_FALSE(pdf.ERROR());
  // Re-selecting a known font adds no entry to AFONTS_.
  EXPECT_EQ(pdf.State().AFONTS_.size(), 2u);
  EXPECT_EQ((*pdf.State().AFONTS_[0].widths)['x'], 500);
}

TEST_F(PdfFixture, StyleSwitchesChangeTheStyleOfTheCurrentFont) {
  TestPdf pdf({}, "P", "mm", BuiltFontFolder());
  pdf.PDFFONT("Arial", "", 8);
  struct Step {
    std::function<void(TestPdf&)> call;
    const char* style;
  };
  // In these steps every switch turned off leaves the plain style, even BOLD(false) after bold
  // italic; ADDRESS(true) gives italic.
  const Step steps[] = {
      {[](TestPdf& p) { p.BOLDITALIC(true); }, "BI"}, {[](TestPdf& p) { p.BOLD(false); }, ""},
      {[](TestPdf& p) { p.BOLD(true); }, "B"},        {[](TestPdf& p) { p.ITALIC(true); }, "I"},
      {[](TestPdf& p) { p.ITALIC(false); }, ""},      {[](TestPdf& p) { p.ADDRESS(true); }, "I"},
      {[](TestPdf& p) { p.BOLDITALIC(false); }, ""},  {[](TestPdf& p) { p.ADDRESS(false); }, ""},
  };
  for (const Step& s : steps) {
    s.call(pdf);
    // Only the style changes; family and point size stay as selected.
    EXPECT_EQ(pdf.State().CFONTSTYLE_, s.style);
    EXPECT_EQ(pdf.State().CFONTFAMILY_, "helvetica");
    EXPECT_EQ(pdf.State().NFONTSIZEPT_, 8);
  }
}

TEST_F(PdfFixture, FontsCarryOverPagesAndTheHeadersFontDoesNotLeak) {
  TestPdf pdf({}, "L", "mm", BuiltFontFolder());
  // At 20 points the header's font is 20 * 25.4 / 72 = 7.06 mm.
  pdf.onHeader = [](TestPdf& p) { p.PDFFONT("Arial", "B", 20); };
  pdf.onFooter = [](TestPdf& p) { p.PDFFONT("Times", "I", 8); };
  pdf.PDFOPEN();
  // No page is open yet, so the document holds only its header line.
  pdf.PDFFONT("Arial", "", 8);  // before the first page: no line yet
  EXPECT_EQ(pdf.GETCODE(), "%PDF-1.3\n");
  pdf.PDFADDPAGE();
  pdf.PDFADDPAGE();
  pdf.PDFCLOSE();
  const std::string code = pdf.GETCODE();
  const std::string expectedStart =
      "2 J\n0.2 w\nBT /F1 2.82 Tf ET\n"  // the body's font
      "BT /F2 7.06 Tf ET\n"              // the header's
      "BT /F1 2.82 Tf ET\n";             // the body's again
  // The first content line is skipped, and the footer's Times italic at 8 points appears last as
  // F3.
  EXPECT_EQ(pdftest::PageContent(code, 1).substr(pdftest::PageContent(code, 1).find('\n') + 1), expectedStart +
                                                                                                  "BT /F3 2.82 Tf ET\n");
  // Page 2 starts with the font in use before the footer of page 1 ran.
  const std::string page2 = pdftest::PageContent(code, 2);
  EXPECT_EQ(page2.substr(page2.find('\n') + 1), expectedStart + "BT /F3 2.82 Tf ET\n");
  EXPECT_EQ(pdf.State().CFONTFAMILY_, "times");  // the last footer's font
}

}  // namespace
