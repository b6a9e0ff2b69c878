// Sections, columns, headers, footers, marks, links and file copies of the
// RTF writer.

#include <functional>

#include "platform/os/path.h"
#include "platform/runtime/text.h"
#include "tests/program/output/rtf_test_util.h"

namespace {

using ostest::ReadNative;
using ostest::WriteNative;
using rtftest::RtfFixture;
using rtftest::StatementLayouts;
using rtftest::TestRtf;

// Each test builds a TestRtf, either in buffer mode (empty file name) or in file mode, and records
// the buffer length from GETCODE().size(). It then calls one writer method and compares the bytes
// written after that mark (Since) with the exact RTF expected. The cases cover section breaks with
// their page and row counters, column set-ups, headers, footers, footnotes, bookmarks, hidden text
// and links. They also cover copying or joining an outside file, including the refusals that end
// the call with a box.
TEST_F(RtfFixture, ANewSectionStartsANewPage) {
  TestRtf rtf("", StatementLayouts(), "L");
  // The counters start at 3 and 12, not at their defaults, so the checks below show that
  // ADDSECTION adds one to the page and resets the row, rather than setting fixed values.
  rtf.NPAGE_ = 3;
  rtf.NCURROW_ = 12;
  const std::size_t mark = rtf.GETCODE().size();
  rtf.ADDSECTION();
  EXPECT_EQ(rtf.Since(mark), "\\pard\\plain \\ql {\\f0\\fs20 \\sect}\\sectd");
  EXPECT_EQ(rtf.NPAGE_, 4);
  EXPECT_EQ(rtf.CURROW(), 0);
}

TEST_F(RtfFixture, ColumnSections) {
  struct Case {
    const char* count;
    const char* type;
    const char* written;
  };
  // Every case with a non-null expected text gets this prefix before its own text. A null entry,
  // the count "0", expects only "\sect ".
  const char* sect = "\\sect\\sectd\\ltrsect\\sbknone\\linex0";
  // Count "1" writes the bare prefix. Type "A" or "a" gives a narrow first column (6052) and a
  // wide second (8322) with a 454 gap. "B" swaps the widths with a 303 gap, and "AB" gives zero
  // widths. Type "X", an empty type, or three columns with "A" write only \colsN.
  const Case cases[] = {
      {"1", "", ""},
      {"0", "", nullptr},
      {"3", "", "\\cols3"},
      {"2", "A", "\\cols2\\colno1\\colw6052\\colsr454\\colno2\\colw8322"},
      {"2", "a", "\\cols2\\colno1\\colw6052\\colsr454\\colno2\\colw8322"},
      {"2", "B", "\\cols2\\colno1\\colw8322\\colsr303\\colno2\\colw6052"},
      {"2", "AB", "\\cols2\\colno1\\colw0\\colsr0\\colno2\\colw0"},
      {"2", "X", "\\cols2"},
      {"2", "", "\\cols2"},
      {"3", "A", "\\cols3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.count) + "/" + c.type);
    TestRtf rtf("", StatementLayouts(), "L");
    const std::size_t mark = rtf.GETCODE().size();
    rtf.SETCOLUMNS(c.count, c.type);
    // A null written value selects the short "\sect " text; any other value is appended to the
    // shared prefix.
    EXPECT_EQ(rtf.Since(mark), c.written ? std::string(sect) + c.written : std::string("\\sect "));
  }
}

TEST_F(RtfFixture, MarksHeadersFootersAndLinks) {
  using Write = std::function<void(TestRtf&)>;
  struct Case {
    Write write;
    const char* written;
  };
  // OPENHEADER and OPENFOOTER return the writer, so calls chain, and CLOSETAG writes the closing
  // brace. OPENFOOTER appends its first argument to \footer and turns "c" into \qc. BOOKMARK
  // without text leaves two spaces. LINKPAGE puts "#m1" after two spaces, writes the text
  // underlined in colour 2, and appends its third argument unchanged.
  const Case cases[] = {
      {[](TestRtf& r) { r.BRKCOL(); }, "\\sect\\ltrsect\\sbkcol"},
      {[](TestRtf& r) { r.OPENHEADER().WRITETEXT("Kopf").CLOSETAG(); }, "{\\header\\ql Kopf}"},
      {[](TestRtf& r) { r.OPENFOOTER("f", "c").CLOSETAG(); }, "{\\footerf\\qc }"},
      {[](TestRtf& r) { r.PAGEHEADER("Kopf"); }, "{\\header\\ql Kopf}"},
      {[](TestRtf& r) { r.PAGEFOOTER("{\\i Fuss}"); }, "{\\footer\\ql {\\i Fuss}}"},
      {[](TestRtf& r) { r.FOOTNOTE("Anm."); }, "{\\footnote Anm.}"},
      {[](TestRtf& r) { r.BOOKMARK("m1"); }, "{\\*\\bkmkstart m1}  {\\*\\bkmkend m1}"},
      {[](TestRtf& r) { r.BOOKMARK("m1", "Ziel"); }, "{\\*\\bkmkstart m1} Ziel {\\*\\bkmkend m1}"},
      {[](TestRtf& r) { r.HIDDENTEXT("geheim"); }, "{\\v geheim}"},
      {[](TestRtf& r) { r.HYPERLINK("\"https://example.org\""); },
       "\\pard\\plain {\\field{\\*\\fldinst{HYPERLINK \"https://example.org\"}}{\\fldrslt}}\\par "},
      {[](TestRtf& r) { r.LINKPAGE("Anlage", "m1", "\\par"); },
       "\\pard\\plain {\\field{\\*\\fldinst{HYPERLINK  #m1}}{\\fldrslt {\\ul\\cf2 Anlage\\ulnone}}}\\par"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    TestRtf rtf("", StatementLayouts(), "L");
    const std::size_t mark = rtf.GETCODE().size();
    c.write(rtf);
    EXPECT_EQ(rtf.Since(mark), c.written);
  }
}

TEST_F(RtfFixture, ReadFileCopiesEveryByteInFileMode) {
  // Larger than one block of 5000 bytes, with blank lines that a piece of
  // its own would lose.
  std::string content;
  // Each pass adds 10 bytes plus the digits of i, e.g. "{\b 0}" then CRLF, space, CRLF, which is
  // 11 bytes. Over 700 passes this gives 8990 bytes, so the copy spans two blocks.
  for (int i = 0; i < 700; ++i) content += "{\\b " + std::to_string(i) + "}\r\n \r\n";
  WriteNative(Native("part.rtf"), content);

  // The writer is given the Windows() spelling of the name; the result is read back through
  // Native().
  TestRtf rtf(Windows("doc.rtf"), StatementLayouts(), "L");
  rtf.READFILE(Windows("part.rtf"));
  // Closing the document adds "}\r\n". The expected ending shows the file's bytes copied
  // unchanged, blank lines included, straight after the header's \sectd.
  rtf.RTFCLOSE();
  const std::string written = ReadNative(Native("doc.rtf"));
  EXPECT_TRUE(written.ends_with("\\sectd" + content + "}\r\n"));
}

TEST_F(RtfFixture, ReadFileInBufferModeIsRefused) {
  WriteNative(Native("part.rtf"), "abc");
  TestRtf rtf("", StatementLayouts(), "L");
  const std::size_t mark = rtf.GETCODE().size();
  // In buffer mode READFILE is refused with error 88, and the buffer keeps its length.
  EXPECT_TRUE(Breaks([&] { rtf.READFILE(Windows("part.rtf")); }));
  EXPECT_EQ(
      LastBoxText(),
      "Das Dokument konnte nicht geschrieben werden: "
      "Fehler 88: Das Lesen einer Datei über einen Codeblock ist nur mit dem Dateiparameter möglich!"_a);
  EXPECT_EQ(rtf.GETCODE().size(), mark);
}

TEST_F(RtfFixture, BitmapJoinsTheLinesOfAFile) {
  // Both CRLF and LF line ends are accepted. Empty and space-only lines are dropped, and the last
  // line counts without an ending, so the output is "abcdef".
  WriteNative(Native("pic.txt"), "ab\r\ncd\n\n  \nef");
  TestRtf rtf("", StatementLayouts(), "L");
  std::size_t mark = rtf.GETCODE().size();
  rtf.BITMAP(Windows("pic.txt"));
  EXPECT_EQ(rtf.Since(mark), "abcdef");

  // A line longer than 5000 characters arrives whole.
  const std::string line(12001, '7');
  WriteNative(Native("long.txt"), line + "\r\n");
  mark = rtf.GETCODE().size();
  rtf.BITMAP(Windows("long.txt"));
  EXPECT_EQ(rtf.Since(mark), line);
}

TEST_F(RtfFixture, AFileThatCannotBeOpenedIsReported) {
  const std::string name = Windows("nowhere.txt");
  // The message ends with the file's displayed path.
  const std::string message =
      "Das Dokument konnte nicht geschrieben werden: Fehler 102: Folgende Datei konnte nicht geöffnet werden: "_a + platform::os::DisplayPath(name);
  // The same error 102 is reported for READFILE in file mode and BITMAP in buffer mode, and it
  // leaves ERROR() set.
  TestRtf file(Windows("doc.rtf"), StatementLayouts(), "L");
  EXPECT_TRUE(Breaks([&] { file.READFILE(name); }));
  EXPECT_EQ(LastBoxText(), message);
  TestRtf memory("", StatementLayouts(), "L");
  EXPECT_TRUE(Breaks([&] { memory.BITMAP(name); }));
  EXPECT_EQ(LastBoxText(), message);
  EXPECT_TRUE(memory.ERROR());
}

}  // namespace
