// The RTF writer: header, page set-up, paging, output primitive, delivery
// and error report.

#include <filesystem>

#include "platform/os/error.h"
#include "platform/os/path.h"
#include "platform/runtime/text.h"
#include "tests/program/output/rtf_test_util.h"

namespace {

using ostest::NativeExists;
using ostest::ReadNative;
using quorvell::MKRTFCELL;
using quorvell::MKRTFLIST;
using quorvell::MKRTFTABLE;
using quorvell::RtfPage;
using rtftest::RtfFixture;
using rtftest::StatementLayouts;
using rtftest::TestRtf;

// The whole document header with the statement's landscape page, written by
// hand from the format: fonts, colours, the information group with the
// author line and 15.03.2024 09:05, the page in twips.
const std::string kLandscapeHeader =
    R"({\rtf1\ansi\ansicpg1252\deff0\deflang1031)"
    R"({\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fswiss\fcharset0 Arial Narrow;}{\f2\fmodern\fcharset0 Courier;})"
    R"({\f3 Courier New;}{\f4\froman\fcharset0 Times New Roman;}{\f5\ftech\fcharset2 SYMBOL;}{\f6 Impact;})"
    R"({\f7\fswiss\fcharset0 Tahoma;}{\f8\fswiss\fcharset0 Helvetica;}{\f9\fscript\fcharset0 Script;}})"
    R"(\f0\fs20)"
    R"({\colortbl;\red0\green0\blue0;\red0\green0\blue255;\red0\green255\blue255;\red0\green255\blue0;)"
    R"(\red255\green0\blue255;\red255\green0\blue0;\red255\green255\blue0;\red255\green255\blue255;)"
    R"(\red0\green0\blue128;\red0\green128\blue128;\red0\green128\blue0;\red128\green0\blue128;)"
    R"(\red128\green0\blue0;\red128\green128\blue0;\red128\green128\blue128;\red192\green192\blue192;})"
    R"({\info{\title Kanzlei Muster}{\author Kanzlei Muster}{\operator Kanzlei Muster}{\*\company Kanzlei Muster})"
    R"({\creatim\yr2024\mo3\dy15\hr09\min05}})"
    R"(\paperw16840 \paperh11907 \margl851 \margr851 \margt851 \margb851\landscape\sectd)";

// These tests cover how the writer sets up a document and delivers it. Constructor arguments
// (layouts, orientation, font, size, page in millimetres, mirror margins, title page mode) are
// checked against the header text and the state fields reached through State(). Further tests
// cover paging and the output primitive, the 64000-byte buffer limit, delivery targets and the
// numbered error boxes. A buffer-mode writer (empty file name) keeps its document in GETCODE(). A
// file-mode writer writes to its file and leaves GETCODE() empty. RTFOUTPUT finishes both kinds.
TEST_F(RtfFixture, HeaderAfterInitIsTheGoldenText) {
  TestRtf rtf("", StatementLayouts(), "L");
  EXPECT_EQ(rtf.GETCODE(), kLandscapeHeader);
  EXPECT_FALSE(rtf.State().LDIRECT_);
  EXPECT_TRUE(rtf.State().LOPEN_);
  EXPECT_FALSE(rtf.ERROR());
  EXPECT_EQ(rtf.NPAGE_, 1);
  EXPECT_EQ(rtf.NCURROW_, 0);
  EXPECT_EQ(rtf.CLINESPACE_, "0");
  // 15138 is the landscape width 16840 minus the left and right margins of 851 each.
  EXPECT_EQ(rtf.State().NTEXTWIDTH_, 15138);
  EXPECT_TRUE(boxes.Boxes().empty());
  // A buffer-mode writer creates no file in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(RtfFixture, PortraitHeaderWithItsOwnFontAndSize) {
  // "4" picks font \f4 and "24" sets \fs24, both written after the font table. The portrait page
  // gives width 11907 and height 16840 and no \landscape.
  TestRtf rtf("", StatementLayouts(), "P", "4", "24");
  const std::string& code = rtf.GETCODE();
  EXPECT_NE(code.find(R"(}\f4\fs24{\colortbl;)"), std::string::npos);
  EXPECT_TRUE(code.ends_with(R"(\paperw11907 \paperh16840 \margl851 \margr851 \margt851 \margb851\sectd)")) << code;
  EXPECT_EQ(code.find("\\landscape"), std::string::npos);
}

TEST_F(RtfFixture, TheAuthorLineIsTextNotRtf) {
  quorvell::ScopedOutputSettings author{quorvell::OutputSettings{"Inkasso {Nord} \\ Süd"_a, "", "", "", ""}};
  TestRtf rtf("", StatementLayouts(), "L");
  // Braces and backslash in the author line are escaped with a backslash, and "ü" is written as
  // the single byte 0xFC.
  EXPECT_NE(rtf.GETCODE().find("{\\title Inkasso \\{Nord\\} \\\\ S\xFC" "d}"), std::string::npos) << rtf.GETCODE();
}

TEST_F(RtfFixture, OrientationsGivePagesRowsAndSetUp) {
  struct Case {
    const char* orientation;
    int maxRow;
    bool landscape;
    long textWidth;
  };
  // Portrait gives 55 rows and a text width of 11907 − 1702 = 10205. Landscape gives 38 rows and
  // 15138.
  const Case cases[] = {
      {"P", 55, false, 10205},
      {"L", 38, true, 15138},
      // Lower case: the page arrays are those of portrait, the set-up is the
      // landscape one and the rows are not those of exactly "P".
      {"p", 38, true, 15138},
  };
  // Both page arrays are the same whatever the orientation; only the choice among them differs.
  const RtfPage portrait{"11907", "16840", "851", "851", "851", "851"};
  const RtfPage landscape{"16840", "11907", "851", "851", "851", "851"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    TestRtf rtf("", StatementLayouts(), c.orientation);
    EXPECT_EQ(rtf.State().APAGEP_, portrait);
    EXPECT_EQ(rtf.State().APAGEL_, landscape);
    EXPECT_EQ(rtf.NMAXROW_, c.maxRow);
    EXPECT_EQ(rtf.GETCODE().find("\\landscape") != std::string::npos, c.landscape);
    EXPECT_EQ(rtf.State().NTEXTWIDTH_, c.textWidth);
    // The active row definitions are the landscape set exactly when the header has \landscape.
    EXPECT_EQ(rtf.State().AROWDEF_, c.landscape ? rtf.State().AROWDEFL_ : rtf.State().AROWDEFP_);
  }
}

TEST_F(RtfFixture, APageInMillimetresBecomesTwips) {
  TestRtf rtf("", StatementLayouts(), "L", "0", "20", quorvell::RtfPageMm{200, 100, 10, 20, 10, 10});
  // At 56.7 twips per millimetre, 200 → 11340, 100 → 5670, 10 → 567 and 20 → 1134. The portrait
  // array swaps width and height, and the text width is 11340 − 567 − 1134 = 9639.
  EXPECT_EQ(rtf.State().APAGEL_, (RtfPage{"11340", "5670", "567", "1134", "567", "567"}));
  EXPECT_EQ(rtf.State().APAGEP_, (RtfPage{"5670", "11340", "567", "1134", "567", "567"}));
  EXPECT_EQ(rtf.State().NTEXTWIDTH_, 9639);
}

TEST_F(RtfFixture, MirrorMarginsExchangeLeftAndRightOnOddPages) {
  // Left 10 mm and right 20 mm give \margl567 and \margr1134 on a plain page.
  const quorvell::RtfPageMm page{210, 297, 10, 20, 15, 15};
  TestRtf plain("", StatementLayouts(), "P", "0", "20", page);
  EXPECT_NE(plain.GETCODE().find(R"(\margl567 \margr1134 )"), std::string::npos);

  // The first page is odd, so the mirrored writer swaps the margins in its header.
  TestRtf mirrored("", StatementLayouts(), "P", "0", "20", page, true);
  EXPECT_NE(mirrored.GETCODE().find(R"(\margl1134 \margr567 )"), std::string::npos);
  // On an even page the margins are the plain ones again.
  mirrored.ADDPAGE();
  const std::size_t mark = mirrored.GETCODE().size();
  // After ADDPAGE the page is 2, and the set-up written again by SETORIENTATION carries the
  // unswapped margins.
  mirrored.SETORIENTATION("P");
  EXPECT_NE(mirrored.Since(mark).find(R"(\margl567 \margr1134 )"), std::string::npos);
}

TEST_F(RtfFixture, ColumnEdgesAndRowDefinitions) {
  const RtfPage landscape{"16840", "11907", "851", "851", "851", "851"};
  struct Case {
    quorvell::RtfLayout layout;
    std::vector<long> edges;
  };
  // Each edge is the column's running percentage times 151, the text width divided by 100 and
  // truncated: 50 → 7550, 30 → 4530. A last edge short of the width is raised to 15138, as for 99
  // %, but a layout summing to 120 % keeps 18120.
  const Case cases[] = {
      {{100}, {15138}},
      {{50, 50}, {7550, 15138}},
      {{25, 25, 25, 25}, {3775, 7550, 11325, 15138}},
      {{6, 24, 4, 9, 5, 9, 8, 9, 8, 9, 9}, {906, 4530, 5134, 6493, 7248, 8607, 9815, 11174, 12382, 13741, 15138}},
      {{33, 33, 33}, {4983, 9966, 15138}},
      {{60, 60}, {9060, 18120}},  // beyond the text width: stays
      {{}, {}},
  };
  for (const Case& c : cases) {
    const auto result = MKRTFTABLE(c.layout, landscape);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0], c.edges);
  }
  // Each edge list becomes one row definition with \trgaph72\trleft-72 and one \cellx per edge.
  EXPECT_EQ(MKRTFLIST({{7550, 15138}}), std::vector<std::string>{R"(\trowd\trgaph72\trleft-72;\cellx7550;\cellx15138)"});

  TestRtf rtf("", StatementLayouts(), "L");
  // There is one definition per statement layout. Entry 1 is the 50/50 layout, and portrait entry
  // 0 spans the full 10205.
  ASSERT_EQ(rtf.State().AROWDEFL_.size(), 4u);
  EXPECT_EQ(rtf.State().AROWDEFL_[1], std::vector<std::string>{R"(\trowd\trgaph72\trleft-72;\cellx7550;\cellx15138)"});
  EXPECT_EQ(rtf.State().AROWDEFP_[0], std::vector<std::string>{R"(\trowd\trgaph72\trleft-72;\cellx10205)"});
}

TEST_F(RtfFixture, WithoutLayoutsNothingIsCreated) {
  // Without layouts the constructor breaks off with error 10 before any file is created.
  EXPECT_TRUE(Breaks([&] { TestRtf rtf(Windows("out.rtf")); }));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "RTF-Fehler");
  EXPECT_EQ(boxes.Boxes()[0].text,
            "Das Dokument konnte nicht geschrieben werden: Fehler 10: Tabellendefinition fehlt!");
  EXPECT_EQ(boxes.Boxes()[0].style, platform::gui::kBoxOk | platform::gui::kBoxTaskModal);
  EXPECT_FALSE(NativeExists(Native("out.rtf")));
}

TEST_F(RtfFixture, AnOutputFileThatCannotBeCreatedIsReported) {
  // The folder "missing" does not exist. The message joins the error 101 text and the system's
  // path-not-found text with a blank line.
  const std::string name = Windows("missing\\out.rtf");
  EXPECT_TRUE(Breaks([&] { TestRtf rtf(name, StatementLayouts(), "L"); }));
  EXPECT_EQ(LastBoxText(),
            "Das Dokument konnte nicht geschrieben werden: Fehler 101: Folgende Datei konnte nicht erstellt werden: " +
                platform::os::DisplayPath(name) + "\r\n\r\n" +
                platform::os::ErrorText(platform::os::ErrorCode::kPathNotFound));
}

TEST_F(RtfFixture, TitlePageModes) {
  struct Case {
    int mode;
    const char* ending;
  };
  // Only mode 1 adds \titlepg; modes 0, 2 and −1 end the header the same way.
  const Case cases[] = {{0, "\\landscape\\sectd"}, {1, "\\landscape\\sectd\\titlepg"}, {2, "\\landscape\\sectd"},
                        {-1, "\\landscape\\sectd"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TestRtf rtf("", StatementLayouts(), "L", "0", "20", std::nullopt, false, c.mode);
    EXPECT_TRUE(rtf.GETCODE().ends_with(c.ending)) << rtf.GETCODE();
    EXPECT_EQ(rtf.GETCODE().find("WidthArea"), std::string::npos);
  }
}

TEST_F(RtfFixture, PagesRowsAndEmptyParagraphs) {
  TestRtf rtf("", StatementLayouts(), "L");
  rtf.PAGELEN(35);
  EXPECT_EQ(rtf.MAXROW(), 35);
  // An empty page length restores the landscape default of 38.
  rtf.PAGELEN(std::nullopt);
  EXPECT_EQ(rtf.MAXROW(), 38);

  std::size_t mark = rtf.GETCODE().size();
  rtf.NCURROW_ = 7;
  // An empty paragraph is written, but the row count stays at 7.
  rtf.LNBREAK();
  EXPECT_EQ(rtf.Since(mark), R"(\pard\plain \ql \txttrn {\f0\fs20  }\par)");
  EXPECT_EQ(rtf.CURROW(), 7);

  mark = rtf.GETCODE().size();
  // \page is written inside a group; the page count rises to 2 and the row resets.
  rtf.ADDPAGE();
  EXPECT_EQ(rtf.Since(mark), R"(\pard\plain \ql \txttrn {\f0\fs20 \par\page})");
  EXPECT_EQ(rtf.NPAGE_, 2);
  EXPECT_EQ(rtf.CURROW(), 0);

  mark = rtf.GETCODE().size();
  rtf.NCURROW_ = 3;
  // NEWPAGE writes only "\sect" and a line end, yet it counts a page and resets the row just as
  // ADDPAGE does.
  rtf.NEWPAGE();
  EXPECT_EQ(rtf.Since(mark), "\\sect\r\n");
  EXPECT_EQ(rtf.NPAGE_, 3);
  EXPECT_EQ(rtf.CURROW(), 0);

  rtf.SETLINESPACE("240");
  mark = rtf.GETCODE().size();
  rtf.WRITELINE(MKRTFCELL("x"));
  // After SETLINESPACE("240") each paragraph carries \sl240, and the cell adds colour \cf0 to the
  // font and size.
  EXPECT_EQ(rtf.Since(mark), R"(\pard\plain\sl240\ql\txttrn {\cf0\f0\fs20 x}\par)");
}

TEST_F(RtfFixture, BlankPiecesAreNotWritten) {
  TestRtf rtf("", StatementLayouts(), "L");
  const std::size_t mark = rtf.GETCODE().size();
  // Pieces that are empty or hold only spaces, tabs, CR and LF are dropped; text with outer spaces
  // is written whole.
  for (const char* piece : {"", "   ", "\r\n", " \t\r\n "}) rtf.PUTOUT_(piece);
  EXPECT_EQ(rtf.GETCODE().size(), mark);
  rtf.PUTOUT_(" x ");
  EXPECT_EQ(rtf.Since(mark), " x ");
}

TEST_F(RtfFixture, TheBufferHoldsAtMost64000Bytes) {
  TestRtf rtf("", StatementLayouts(), "L");
  // 63990 + 10 reaches exactly 64000 and is accepted. One byte more breaks off with error 100,
  // leaves the buffer unchanged and sets ERROR. ERRORSTRING holds only the numbered part of the
  // box text.
  rtf.State().CBUFFER_.assign(63990, 'x');
  rtf.BUFOUT_("0123456789");
  EXPECT_EQ(rtf.GETCODE().size(), 64000u);
  rtf.State().CBUFFER_.assign(63990, 'x');
  EXPECT_TRUE(Breaks([&] { rtf.BUFOUT_("0123456789A"); }));
  EXPECT_EQ(LastBoxText(), "Das Dokument konnte nicht geschrieben werden: Fehler 100: Interner Speicherüberlauf!"_a);
  EXPECT_EQ(rtf.GETCODE().size(), 63990u);
  EXPECT_TRUE(rtf.ERROR());
  EXPECT_EQ(rtf.ERRORSTRING(), "Fehler 100: Interner Speicherüberlauf!"_a);
}

TEST_F(RtfFixture, BufferModeDeliveryTargets) {
  {
    TestRtf rtf("", StatementLayouts(), "L");
    const std::string name = Windows("report.rtf");
    // With a file name in buffer mode, RTFOUTPUT writes the buffer plus "}\r\n" to that file and
    // clears LOPEN_ without opening anything.
    rtf.RTFOUTPUT(name);
    EXPECT_EQ(ReadNative(Native("report.rtf")), kLandscapeHeader + "}\r\n");
    EXPECT_FALSE(rtf.State().LOPEN_);
    EXPECT_TRUE(launcher.opened.empty());
  }
  {
    TestRtf rtf("", StatementLayouts(), "L");
    const std::string first = rtf.RTFOUTPUT("S");
    EXPECT_EQ(first, kLandscapeHeader + "}\r\n");
    // "C" and "D" return an empty string. "X" gives error 501. "F" with a folder that does not
    // exist gives an English message with no error number.
    EXPECT_EQ(rtf.RTFOUTPUT("S"), first);  // the brace is added once
    EXPECT_EQ(rtf.RTFOUTPUT("C"), "");
    EXPECT_EQ(rtf.RTFOUTPUT("D"), "");
    EXPECT_TRUE(Breaks([&] { rtf.RTFOUTPUT("X"); }));
    EXPECT_EQ(LastBoxText(), "Das Dokument konnte nicht geschrieben werden: Fehler 501: Falsches Outputziel: X");
    EXPECT_TRUE(Breaks([&] { rtf.RTFOUTPUT("F", Windows("missing\\x.rtf")); }));
    EXPECT_EQ(LastBoxText(),
              "Das Dokument konnte nicht geschrieben werden: Unable to create output file: " + platform::os::DisplayPath(Windows("missing\\x.rtf")));
  }
  {
    // No arguments: shown through a file of the temporary folder.
    TestRtf rtf("", StatementLayouts(), "L");
    // Without arguments the file is named after the tick count 4711 and opened once.
    rtf.RTFOUTPUT();
    EXPECT_EQ(ReadNative(TempNative("4711.RTF")), kLandscapeHeader + "}\r\n");
    ASSERT_NO_FATAL_FAILURE(ExpectOpenedOnce(TempWindows("4711.RTF")));
  }
  {
    // "E" opens the named file and writes nothing to it.
    TestRtf rtf("", StatementLayouts(), "L");
    rtf.RTFOUTPUT("E", Windows("other.rtf"));
    // The launcher belongs to the fixture, so the earlier block's open is entry 0 and this one is
    // entry 1.
    ASSERT_EQ(launcher.opened.size(), 2u);
    EXPECT_EQ(launcher.opened[1].target, Windows("other.rtf"));
    EXPECT_FALSE(NativeExists(Native("other.rtf")));
  }
}

TEST_F(RtfFixture, FileModeWritesStraightIntoTheFileAndOpensIt) {
  const std::string name = Windows("stmt.rtf");
  TestRtf memory("", StatementLayouts(), "L");
  TestRtf file(name, StatementLayouts(), "L");
  // Both writers get the same calls so that the file-mode bytes can be compared with the
  // buffer-mode result.
  for (TestRtf* rtf : {&memory, &file}) {
    rtf->WRITELINE(MKRTFCELL("Forderungsaufstellung", "40", "l", "", "", 0, "", "", ""));
    rtf->TABLEROW(2, {MKRTFCELL("a"), MKRTFCELL("b")});
  }
  EXPECT_TRUE(file.State().LDIRECT_);
  EXPECT_EQ(file.GETCODE(), "");
  file.RTFOUTPUT("E", name);
  // After "E" the file equals the buffer writer's "S" text, and it is opened and no longer held
  // open.
  EXPECT_EQ(ReadNative(Native("stmt.rtf")), memory.RTFOUTPUT("S"));
  ASSERT_NO_FATAL_FAILURE(ExpectOpenedOnce(name));
  EXPECT_FALSE(HeldOpen(Native("stmt.rtf")));
  // Written after the close: nothing reaches the file.
  EXPECT_TRUE(Breaks([&] { file.WRITETEXT("more"); }));
  EXPECT_EQ(LastBoxText(), "Das Dokument konnte nicht geschrieben werden: Fehler 310: Schreibfehler in Ausgabedatei!");
}

TEST_F(RtfFixture, FileModeKnowsOnlyTheTargetE) {
  const std::string name = Windows("t.rtf");
  TestRtf rtf(name, StatementLayouts(), "L");
  // In file mode a wrong target gives error 502, not 501. The document already ends with "}\r\n",
  // and nothing is opened.
  EXPECT_TRUE(Breaks([&] { rtf.RTFOUTPUT("T"); }));
  EXPECT_EQ(LastBoxText(), "Das Dokument konnte nicht geschrieben werden: Fehler 502: Falsches Outputziel: T");
  // The document was closed before the target was refused.
  EXPECT_TRUE(ReadNative(Native("t.rtf")).ends_with("\\sectd}\r\n"));
  EXPECT_TRUE(launcher.opened.empty());
}

TEST_F(RtfFixture, DestroyClosesTheFileOfABrokenOffRun) {
  TestRtf rtf(Windows("broken.rtf"), StatementLayouts(), "L");
  rtf.WRITELINE(MKRTFCELL("Titel"));
  // Layout 9 does not exist among the four, so the run breaks off with error 11 while the file is
  // still open.
  EXPECT_TRUE(Breaks([&] { rtf.TABLEROW(9, {MKRTFCELL("x")}); }));
  EXPECT_EQ(LastBoxText(),
            "Das Dokument konnte nicht geschrieben werden: Fehler 11: Tabellenlayout 9 ist nicht definiert!");
  EXPECT_TRUE(HeldOpen(Native("broken.rtf")));
  rtf.DESTROY();
  EXPECT_FALSE(HeldOpen(Native("broken.rtf")));
  // DESTROY closes the file without adding a closing brace; it ends with the last paragraph
  // written.
  EXPECT_TRUE(ReadNative(Native("broken.rtf")).ends_with("Titel}\\par"));
  rtf.DESTROY();  // a second time does no harm
}

}  // namespace
