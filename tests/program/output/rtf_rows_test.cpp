// RTF cells, table rows, paragraphs, framed text, style codes and data
// texts.

#include "platform/runtime/text.h"
#include "tests/program/output/rtf_test_util.h"

namespace {

namespace rt = platform::runtime;

using ostest::ReadNative;
using ostest::WriteNative;
using quorvell::GETSTYLE;
using quorvell::GETSTYLE2;
using quorvell::GETSTYLE3;
using quorvell::MKRTFCELL;
using quorvell::RTFCELL;
using quorvell::RtfDataText;
using rtftest::RtfFixture;
using rtftest::StatementLayouts;
using rtftest::TestRtf;

TEST(MkRtfCell, LeftOutArgumentsKeepTheDefaults) {
  // With no arguments TXT stays nil while the other fields take their defaults: size 20, font 0,
  // colour 0, left-aligned, bottom.
  const RTFCELL cell = MKRTFCELL();
  EXPECT_TRUE(cell.TXT.IsNil());
  EXPECT_EQ(cell.SIZE, "20");
  EXPECT_EQ(cell.FONT, "0");
  EXPECT_EQ(cell.BORDER, "");
  EXPECT_FALSE(cell.BOLD || cell.UNDERLINE || cell.ITALIC || cell.PAGE || cell.DATE);
  EXPECT_EQ(cell.ALIGNMENT, "l");
  EXPECT_EQ(cell.FIELDNUM, 0);
  EXPECT_EQ(cell.COLOR, "0");
  EXPECT_FALSE(cell.VERTTOP || cell.VERTCENTER);
  EXPECT_TRUE(cell.VERTBOT);
  EXPECT_EQ(cell.BACKCLR, "");
  EXPECT_EQ(cell.STYLE, "");
  // The record's own defaults hold an empty text.
  EXPECT_TRUE(RTFCELL().TXT.IsString());
}

TEST(MkRtfCell, AlignmentLetters) {
  struct Case {
    const char* letters;
    const char* alignment;
    bool top, centre;
  };
  // l, r, c and j set the horizontal alignment ("rc" gives c), t sets top and m sets centre, other
  // letters such as w are ignored; capitals work ("R"), and "TM" sets top but not centre. VERTBOT
  // stays set in every case.
  const Case cases[] = {
      {"rc", "c", false, false}, {"lm", "l", false, true}, {"cw", "c", false, false}, {"", "l", false, false},
      {"jt", "j", true, false},  {"R", "r", false, false},  {"TM", "l", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    const RTFCELL cell = MKRTFCELL("x", "16", c.letters);
    EXPECT_EQ(cell.ALIGNMENT, c.alignment);
    EXPECT_EQ(cell.VERTTOP, c.top);
    EXPECT_EQ(cell.VERTCENTER, c.centre);
    EXPECT_TRUE(cell.VERTBOT);
  }
}

TEST(MkRtfCell, BorderAttributesFlagsFontColourStyle) {
  // Arguments in order: text, size, alignment, border, attributes, field number, flags, font,
  // colour and style.
  RTFCELL cell = MKRTFCELL("x", "16", "l", "ltb", "BI", 7, "Pd", "4", "3/7", "i5;j-5");
  // Border and style letters are stored upper-cased; attributes and flags are read in any case
  // ("BI", "Pd").
  EXPECT_EQ(cell.BORDER, "LTB");
  EXPECT_TRUE(cell.BOLD);
  EXPECT_TRUE(cell.ITALIC);
  EXPECT_FALSE(cell.UNDERLINE);
  EXPECT_EQ(cell.FIELDNUM, 7);
  EXPECT_TRUE(cell.PAGE);
  EXPECT_TRUE(cell.DATE);
  EXPECT_EQ(cell.FONT, "4");
  // "3/7" splits into text colour 3 and background colour 7.
  EXPECT_EQ(cell.COLOR, "3");
  EXPECT_EQ(cell.BACKCLR, "7");
  EXPECT_EQ(cell.STYLE, "I5;J-5");

  // A colour without a slash sets only the text colour and leaves the background empty; an empty
  // font keeps font 0.
  cell = MKRTFCELL("x", "16", "l", "", "u", 0, "", "", "3", "");
  EXPECT_EQ(cell.BORDER, "");
  EXPECT_TRUE(cell.UNDERLINE);
  EXPECT_EQ(cell.COLOR, "3");
  EXPECT_EQ(cell.BACKCLR, "");
  EXPECT_FALSE(cell.PAGE || cell.DATE);
  EXPECT_EQ(cell.FONT, "0");
  EXPECT_EQ(cell.STYLE, "");
  // Empty colour text: the default colour stays.
  EXPECT_EQ(MKRTFCELL("x", "16", "l", "", "", 0, "", "", "", "").COLOR, "0");
}

TEST(RtfStyles, PatternAndShadingTables) {
  // GETSTYLE maps an A code to a pattern control word, after "\" or the given prefix: A21 with
  // "\cl" gives \clbgdkdcross; codes outside its table give empty text.
  EXPECT_EQ(GETSTYLE("A10"), "\\bghoriz");
  EXPECT_EQ(GETSTYLE("A21", "\\cl"), "\\clbgdkdcross");
  EXPECT_EQ(GETSTYLE("A22"), "\\bgdcross");
  EXPECT_EQ(GETSTYLE("A99"), "");
  // GETSTYLE2 turns B codes into cell shading and GETSTYLE3 turns C codes into paragraph shading,
  // both as the number times 100; B11 is not in the table, and GETSTYLE3 ignores a B code.
  EXPECT_EQ(GETSTYLE2("B25"), "\\clshdngraw2500");
  EXPECT_EQ(GETSTYLE2("B11"), "");
  EXPECT_EQ(GETSTYLE3("C10"), "\\shading1000");
  EXPECT_EQ(GETSTYLE3("B10"), "");
}

TEST(RtfDataTextTest, EscapesBracesAndBackslashesAndBreaksLines) {
  struct Case {
    std::string in, out;
  };
  // CR LF, LF and a lone CR each become one \par, so "x\r\ny" is not two breaks; cp1252 bytes pass
  // unchanged, and a literal "\par" is escaped so it cannot act as a control word.
  const Case cases[] = {
      {"a{b}c\\d", "a\\{b\\}c\\\\d"},
      {"x\r\ny\nz\rw", "x\\par y\\par z\\par w"},
      {"M\xFCller \xA7 367 BGB", "M\xFCller \xA7 367 BGB"},
      {"\\par", "\\\\par"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RtfDataText(c.in), c.out);
}

// --- table rows ---------------------------------------------------------------

TEST_F(RtfFixture, PageLineRowOfTheStatement) {
  TestRtf rtf("", StatementLayouts(), "L");
  const std::size_t mark = rtf.GETCODE().size();
  // Layout 1 is a single column to 15138; the "p" flag appends the page number as a separate group
  // after the text.
  rtf.TABLEROW(1, {MKRTFCELL("Seite ", "16", "r", std::nullopt, std::nullopt, std::nullopt, "p")});
  EXPECT_EQ(rtf.Since(mark),
            "\\trowd\\trgaph72\\trleft-72 \\clvertalb \\cellx15138\\pard\\plain\\intbl \\sa10\\sl0\\qr\\txttrn "
            "{\\cf0\\f0\\fs16\\sl0 Seite }{\\f0\\fs16 1}\\cell\r\n\\row\r\n");
  // TABLEROW counts one row per call.
  EXPECT_EQ(rtf.CURROW(), 1);
}

TEST_F(RtfFixture, BordersOfATableCell) {
  struct Case {
    const char* border;
    const char* definition;
  };
  // A side letter gives a 1-wide single border and Q raises every width to 20; a number after a
  // letter adds \brdrcf; parts split at ";" with surrounding blanks ignored, and borders follow
  // the order of the letters.
  const Case cases[] = {
      {"LTB", " \\clbrdrl\\brdrs\\brdrw1 \\clbrdrt\\brdrs\\brdrw1 \\clbrdrb\\brdrs\\brdrw1"},
      {"LTBQ", " \\clbrdrl\\brdrs\\brdrw20 \\clbrdrt\\brdrs\\brdrw20 \\clbrdrb\\brdrs\\brdrw20"},
      {"T3;B", " \\clbrdrt\\brdrs\\brdrw1\\brdrcf3 \\clbrdrb\\brdrs\\brdrw1"},
      {"R ; L12", " \\clbrdrr\\brdrs\\brdrw1 \\clbrdrl\\brdrs\\brdrw1\\brdrcf12"},
      {"LTBR", " \\clbrdrl\\brdrs\\brdrw1 \\clbrdrt\\brdrs\\brdrw1 \\clbrdrb\\brdrs\\brdrw1 \\clbrdrr\\brdrs\\brdrw1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.border);
    TestRtf rtf("", StatementLayouts(), "L");
    const std::size_t mark = rtf.GETCODE().size();
    rtf.TABLEROW(1, {MKRTFCELL("x", "16", "l", c.border)});
    EXPECT_TRUE(rtf.Since(mark).starts_with(std::string("\\trowd\\trgaph72\\trleft-72 \\clvertalb") + c.definition +
                                            " \\cellx15138\\pard"))
        << rtf.Since(mark);
  }
}

TEST_F(RtfFixture, StyleCodesOfCellsAndParagraphs) {
  struct Case {
    const char* style;
    const char* cell;       // in the cell's definition
    const char* paragraph;  // in the paragraph's start
  };
  const Case cases[] = {
      {"H8", "\\trrh454", ""},
      {"A10", "\\clbghoriz", "\\bghoriz"},
      {"B20", "\\clshdngraw2000", ""},
      {"C20", "", "\\shading2000"},
      {"D", "\\cltxbtlr", ""},
      {"E", "\\cltxtbrl", ""},
      {"F", "\\clvmrg\\clvmgf\\cltxbtlr ", ""},
      {"G", "\\clvmrg ", ""},
      {"I5;J-5;L2;M3", "", "\\li284\\fi-284\\sb113\\sa170"},
      {"K10 ; J5", "", "\\ri567\\fi284"},
      {"Ix", "", "\\li0"},
      {"Z9", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    TestRtf rtf("", StatementLayouts(), "L");
    // The mark is taken again after the row so the second check sees only WRITELINE's output.
    std::size_t mark = rtf.GETCODE().size();
    rtf.TABLEROW(1, {MKRTFCELL("x", "16", "l", "", "", 0, "", "", "", c.style)});
    EXPECT_TRUE(rtf.Since(mark).starts_with(std::string("\\trowd\\trgaph72\\trleft-72 \\clvertalb") + c.cell +
                                            " \\cellx15138\\pard"))
        << rtf.Since(mark);
    mark = rtf.GETCODE().size();
    // The same cell written as a paragraph drops every cell-only code.
    rtf.WRITELINE(MKRTFCELL("x", "16", "l", "", "", 0, "", "", "", c.style));
    EXPECT_EQ(rtf.Since(mark), std::string("\\pard\\plain\\sl0\\ql\\txttrn") + c.paragraph + " {\\cf0\\f0\\fs16 x}\\par");
  }
}

TEST_F(RtfFixture, CellContents) {
  TestRtf rtf("", StatementLayouts(), "L");
  std::size_t mark = rtf.GETCODE().size();
  RTFCELL top = MKRTFCELL("HF-|Nr.", "16", "c", "", "bui", 0, "d", "2", "6/8");
  top.VERTTOP = true;  // with VERTBOT still set: top wins
  // A code block's result goes into the cell as is, with no paragraph start, escaping or font.
  RTFCELL block = MKRTFCELL(rt::Value(rt::CodeBlock([](rt::Args) { return rt::Value("{\\b raw}"); })));
  rtf.TABLEROW(2, {top, block});
  EXPECT_EQ(rtf.Since(mark),
            "\\trowd\\trgaph72\\trleft-72 \\clvertalt \\cellx7550 \\clvertalb \\cellx15138"
            "\\pard\\plain\\intbl \\sa10\\sl0\\qc\\txttrn\\cbpat8  {\\cf6\\b\\ul\\i\\f2\\fs16\\sl0 HF-\\par Nr.}"
            "{\\f2\\fs16 15.03.2024}\\cell\r\n"
            "{\\b raw}\\cell\r\n\\row\r\n");

  // An empty text is an empty cell in 5-point type; a row of fewer cells
  // than columns defines only those.
  mark = rtf.GETCODE().size();
  // Layout 3 given one cell defines only its first column, to 906.
  rtf.TABLEROW(3, {MKRTFCELL(std::string(), "16")});
  EXPECT_EQ(rtf.Since(mark),
            "\\trowd\\trgaph72\\trleft-72 \\clvertalb \\cellx906"
            "\\pard\\plain\\intbl \\sa10\\sl0\\ql\\txttrn {\\cf0\\f0\\fs10\\sl0 }\\cell\r\n\\row\r\n");
  // Two rows written, two rows counted.
  EXPECT_EQ(rtf.CURROW(), 2);

  // Layout 0 with cells writes nothing and counts nothing.
  mark = rtf.GETCODE().size();
  rtf.TABLEROW(0, {MKRTFCELL("x")});
  EXPECT_EQ(rtf.GETCODE().size(), mark);
  EXPECT_EQ(rtf.CURROW(), 2);
}

TEST_F(RtfFixture, RowsTheLayoutCannotHoldAreRefused) {
  TestRtf rtf("", StatementLayouts(), "L");
  const std::size_t mark = rtf.GETCODE().size();
  struct Case {
    int layout;
    std::vector<RTFCELL> cells;
    std::string message;
  };
  // Layouts 5 and -1 are undefined (error 11); layout 2 has two columns, so three cells give error
  // 12; a number as content gives error 13.
  const Case cases[] = {
      {5,
       {MKRTFCELL("x")},
       "Das Dokument konnte nicht geschrieben werden: Fehler 11: Tabellenlayout 5 ist nicht definiert!"},
      {-1,
       {MKRTFCELL("x")},
       "Das Dokument konnte nicht geschrieben werden: Fehler 11: Tabellenlayout -1 ist nicht definiert!"},
      {2,
       {MKRTFCELL("a"), MKRTFCELL("b"), MKRTFCELL("c")},
       "Das Dokument konnte nicht geschrieben werden: Fehler 12: Zu viele Zellen für Tabellenlayout 2!"_a},
      {1,
       {MKRTFCELL(rt::Value(12))},
       "Das Dokument konnte nicht geschrieben werden: Fehler 13: Zelleninhalt ist weder Text noch Codeblock!"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Breaks([&] { rtf.TABLEROW(c.layout, c.cells); }));
    EXPECT_EQ(LastBoxText(), c.message);
  }
  // A refused row writes nothing and counts nothing.
  EXPECT_EQ(rtf.GETCODE().size(), mark);
  EXPECT_EQ(rtf.CURROW(), 0);
}

// --- paragraphs, raw and framed text --------------------------------------------

TEST_F(RtfFixture, Paragraphs) {
  TestRtf rtf("", StatementLayouts(), "L");
  std::size_t mark = rtf.GETCODE().size();
  // A paragraph is \pard\plain, its alignment, the text in its own group and a closing \par; size
  // 40 becomes \fs40.
  rtf.WRITELINE(MKRTFCELL("Forderungsaufstellung", "40", "l", "", "", 0, "", "", ""));
  EXPECT_EQ(rtf.Since(mark), "\\pard\\plain\\sl0\\ql\\txttrn {\\cf0\\f0\\fs40 Forderungsaufstellung}\\par");

  // Border, page and date flags and the vertical alignment belong to table
  // cells only.
  mark = rtf.GETCODE().size();
  // The bar splits the text, "rt" keeps only the r, colour 2/5 gives \cf2 and \cbpat5, and style
  // L2 gives \sb113.
  rtf.WRITELINE(MKRTFCELL("a|b", "20", "rt", "LTB", "bi", 3, "pd", "1", "2/5", "L2"));
  EXPECT_EQ(rtf.Since(mark), "\\pard\\plain\\sl0\\qr\\txttrn\\cbpat5 \\sb113 {\\cf2\\b\\i\\f1\\fs20 a\\par b}\\par");
  // Paragraphs do not count as rows.
  EXPECT_EQ(rtf.CURROW(), 0);

  mark = rtf.GETCODE().size();
  // WRITETEXT appends its text unchanged, without escaping.
  rtf.WRITETEXT("{\\b fett}");
  EXPECT_EQ(rtf.Since(mark), "{\\b fett}");

  mark = rtf.GETCODE().size();
  // WRITEROWCOL writes an absolutely positioned frame from its row, column and size values, its
  // text in font 2 at \fs18.
  rtf.WRITEROWCOL(1, 1, 10, 1, "Text");
  EXPECT_EQ(rtf.Since(mark), "{\\phpg\\posx958\\pvpg\\posy1044\\absw1940\\absh194 \\f2 \\fs18 \\f2 \\fs18Text \\par }");
}

TEST_F(RtfFixture, AParagraphFromAFileCopiesItsBytesInFileModeOnly) {
  WriteNative(Native("part.rtf"), "{\\i kursiv}\r\n  \r\n");
  // A code block returning a file name makes the paragraph's text the contents of that file.
  const rt::Value block(rt::CodeBlock([this](rt::Args) { return rt::Value(Windows("part.rtf")); }));

  TestRtf file(Windows("doc.rtf"), StatementLayouts(), "L");
  // In file mode the file's bytes are copied verbatim, trailing blank line included and without
  // escaping.
  file.WRITELINE(MKRTFCELL(block, "16"));
  // RTFCLOSE finishes the file, so its end can be read back including the final closing brace.
  file.RTFCLOSE();
  EXPECT_TRUE(ReadNative(Native("doc.rtf"))
                  .ends_with("\\pard\\plain\\sl0\\ql\\txttrn {\\cf0\\f0\\fs16{\\i kursiv}\r\n  \r\n}\\par}\r\n"))
      << ReadNative(Native("doc.rtf"));

  TestRtf memory("", StatementLayouts(), "L");
  // In memory mode the same block is refused with error 88.
  EXPECT_TRUE(Breaks([&] { memory.WRITELINE(MKRTFCELL(block, "16")); }));
  EXPECT_EQ(
      LastBoxText(),
      "Das Dokument konnte nicht geschrieben werden: "
      "Fehler 88: Das Lesen einer Datei über einen Codeblock ist nur mit dem Dateiparameter möglich!"_a);
}

}  // namespace
