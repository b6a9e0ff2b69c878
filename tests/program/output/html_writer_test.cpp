/*
 * Checks the QVHTM writer in its two modes: without a file name it gathers the document in a
 * buffer and delivers it through HTMOUTPUT, and with a file name it writes straight into that
 * file. The tests follow lines through the line writer and the buffer limit, closing, each mode's
 * delivery targets and the error path. On that path ERRORMSG and failing steps show one error box,
 * set ERROR and ERRORSTRING, and break off with rt::Break. Paths are passed in Windows form and
 * read back in native form from the fixture's test folder, while the fixture's launcher records
 * what the shell was asked to open.
 */
#include "program/output/html_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/os/error.h"
#include "platform/os/path.h"
#include "platform/runtime/text.h"
#include "tests/program/output/html_test_util.h"

namespace {

using htmltest::kClosing;
using htmltest::kPrologue;
using quorvell::QVHTM;
using ostest::ReadNative;
namespace rt = platform::runtime;

class HtmlWriterTest : public htmltest::HtmlTest {};

// --- construction and the line writer -------------------------------------

TEST_F(HtmlWriterTest, BothModesBeginWithThePrologue) {
  // A writer made without a name is in buffer mode and already open, with the prologue in its
  // buffer and no error.
  QVHTM buffer;
  EXPECT_FALSE(buffer.IsDirect());
  EXPECT_TRUE(buffer.IsOpen());
  EXPECT_FALSE(buffer.ERROR());
  EXPECT_EQ(buffer.ERRORSTRING(), "");
  EXPECT_EQ(buffer.GETCODE(), kPrologue);

  {
    // In direct mode the buffer stays empty; once the writer is gone, the file holds the prologue
    // without closing tags.
    QVHTM direct(Windows("a.htm"));
    EXPECT_TRUE(direct.IsDirect());
    EXPECT_EQ(direct.GETCODE(), "");
  }
  EXPECT_EQ(ReadNative(Native("a.htm")), kPrologue);
}

TEST_F(HtmlWriterTest, TheLineWriterAddsCrLfAndDropsBlankLines) {
  struct Case {
    std::string text;
    std::string written;
  };
  // A text of only blanks, tabs and line ends writes nothing. Any other text is kept exactly, with
  // its blanks and line ends, and gets CR LF after it, so "x\r\n" ends in two line ends; nothing
  // is escaped.
  const Case cases[] = {
      {"", ""},
      {" ", ""},
      {" \t\r\n  \n", ""},
      {"a", "a\r\n"},
      {" a\t", " a\t\r\n"},
      {"x\r\n", "x\r\n\r\n"},
      {"\xE4<b>&", "\xE4<b>&\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Emitted([&](QVHTM& w) { w.PUTOUT_(c.text); }), c.written);
  }
}

TEST_F(HtmlWriterTest, TheBufferHoldsAtMost64000Bytes) {
  // 63990 bytes leave room for exactly 10 more under the 64000 limit.
  const std::string full(63990, 'x');
  const std::string overflow = "Fehler 100: Interner Speicherüberlauf!"_a;

  // Straight into the buffer: 10 bytes fit, 11 do not.
  QVHTM writer;
  writer.CLEARBUFOUT();
  writer.BUFOUT_(full);
  writer.BUFOUT_("0123456789");
  EXPECT_EQ(writer.GETCODE().size(), 64000u);
  writer.CLEARBUFOUT();
  writer.BUFOUT_(full);
  // The refused write leaves the buffer as it was, shows the overflow box and sets the error
  // state; later writes that fit are still accepted.
  ExpectError([&] { writer.BUFOUT_("0123456789A"); }, overflow);
  EXPECT_EQ(writer.GETCODE(), full);
  EXPECT_TRUE(writer.ERROR());
  EXPECT_EQ(writer.ERRORSTRING(), overflow);

  // Through the line writer the line end counts: 8 + CR LF fit, 9 do not.
  writer.PUTOUT_("01234567");
  EXPECT_EQ(writer.GETCODE(), full + "01234567\r\n");
  writer.CLEARBUFOUT();
  writer.BUFOUT_(full);
  ExpectError([&] { writer.PUTOUT_("012345678"); }, overflow);
  EXPECT_EQ(writer.GETCODE(), full);

  // A full buffer takes not one byte more, but an empty line still passes.
  writer.BUFOUT_("0123456789");
  // A blank line is dropped before the limit is checked, so it passes on a full buffer, while the
  // single byte after it does not.
  writer.PUTOUT_("   ");
  ExpectError([&] { writer.BUFOUT_("!"); }, overflow);
  EXPECT_EQ(writer.GETCODE().size(), 64000u);
}

// --- closing and delivery in buffer mode ------------------------------------

TEST_F(HtmlWriterTest, ClosingTagsAreWrittenOnce) {
  // HTMCLOSE adds the closing tags once and marks the writer closed; the second call adds nothing.
  QVHTM writer;
  writer.WRITELINE("Text");
  writer.HTMCLOSE();
  EXPECT_FALSE(writer.IsOpen());
  writer.HTMCLOSE();
  const std::string document = kPrologue + "Text\r\n" + kClosing;
  // Target S returns the whole document and gives the same answer when asked again.
  EXPECT_EQ(writer.HTMOUTPUT("S"), document);
  EXPECT_EQ(writer.HTMOUTPUT("S"), document);
  // After closing, buffer mode appends behind the closing tags.
  writer.WRITELINE("danach");
  EXPECT_EQ(writer.GETCODE(), document + "danach\r\n");
}

TEST_F(HtmlWriterTest, BufferModeTargets) {
  const std::string document = kPrologue + "<H1>Titel</H1>\r\n" + kClosing;
  struct Case {
    std::string target;
    std::string fileName;
    std::string result;    // HTMOUTPUT's answer
    std::string written;   // the file written, relative to the test folder
    std::string opened;    // what the shell was asked to open
  };
  // An empty target or T writes a temporary file named after the fixture's tick 4711 and opens it.
  // F writes to the given name and opens nothing. A path as target is itself the file, and the
  // name is ignored. E opens the given name, or doc.htm without one, and writes nothing. S returns
  // the text, and C and D neither write nor open.
  const Case cases[] = {
      {"", "", "", "quorvell/tmp/4711.HTM", TempWindows("4711.HTM")},
      {"T", Windows("nie.htm"), "", "quorvell/tmp/4711.HTM", TempWindows("4711.HTM")},
      {"F", Windows("f.htm"), "", "f.htm", ""},
      {Windows("g.htm"), Windows("nie.htm"), "", "g.htm", ""},
      {"E", Windows("e.htm"), "", "", Windows("e.htm")},
      {"E", "", "", "", "doc.htm"},
      {"S", "", document, "", ""},
      {"C", Windows("c.htm"), "", "", ""},
      {"D", Windows("d.htm"), "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + c.fileName);
    // The temporary folder is removed so a case can only pass by writing its own file.
    std::filesystem::remove_all(dir.path() + "/quorvell");
    launcher.opened.clear();
    boxes.Clear();

    QVHTM writer;
    writer.HEADING(1, "Titel");
    EXPECT_EQ(writer.HTMOUTPUT(c.target, c.fileName), c.result);
    // HTMOUTPUT adds the closing tags to the buffer, so afterwards the buffer holds the full
    // document.
    EXPECT_EQ(writer.GETCODE(), document);
    if (!c.written.empty()) {
      EXPECT_EQ(ReadNative(Native(c.written)), document);
    }
    // Names that no case writes must not appear, whatever the case.
    EXPECT_FALSE(ostest::NativeExists(Native("nie.htm")));
    EXPECT_FALSE(ostest::NativeExists(Native("e.htm")));
    EXPECT_FALSE(ostest::NativeExists(Native("c.htm")));
    if (c.opened.empty()) {
      EXPECT_TRUE(launcher.opened.empty());
    } else {
      ASSERT_NO_FATAL_FAILURE(ExpectOpenedOnce(c.opened));
    }
    EXPECT_TRUE(boxes.Boxes().empty());
  }
}

TEST_F(HtmlWriterTest, BufferModeRefusesUnknownTargets) {
  // Targets are matched with their case: lower-case t and e and an unknown letter are refused with
  // error 501, and nothing is written or opened.
  for (const std::string target : {"t", "X", "e"}) {
    QVHTM writer;
    ExpectError([&] { writer.HTMOUTPUT(target, Windows("x.htm")); }, "Fehler 501: Falsches Outputziel: " + target);
    EXPECT_TRUE(writer.ERROR());
  }
  EXPECT_TRUE(launcher.opened.empty());
  EXPECT_FALSE(ostest::NativeExists(Native("x.htm")));
}

TEST_F(HtmlWriterTest, FileTargetFailures) {
  // A folder path that runs through a regular file cannot take the file.
  ostest::WriteNative(Native("datei"), "x");
  // A backslash after a regular file makes a path whose folder cannot exist, so creating the file
  // fails.
  const std::string blocked = Windows("datei") + "\\doc.htm";
  QVHTM writer;
  ExpectError([&] { writer.HTMOUTPUT("F", blocked); },
              "Unable to create output file: " + platform::os::DisplayPath(blocked));

  // A device that takes no byte: the write fails and the file is not left
  // open.
  ASSERT_FALSE(HeldOpen("/dev/full"));
  ExpectError([&] { writer.HTMOUTPUT("F", "Z:\\dev\\full"); }, "Error writing output file");
  EXPECT_FALSE(HeldOpen("/dev/full"));
  EXPECT_TRUE(launcher.opened.empty());
}

// --- direct mode --------------------------------------------------------------

TEST_F(HtmlWriterTest, DirectModeWritesTheFileAndOpensItWithE) {
  const std::string name = Windows("direkt.htm");
  // The file stays open while lines are written; HTMOUTPUT with E adds the closing tags and closes
  // the file before the shell is asked to open it.
  QVHTM writer(name);
  writer.BODY(true).WRITELINE("Zeile");
  EXPECT_TRUE(HeldOpen(Native("direkt.htm")));
  EXPECT_EQ(writer.HTMOUTPUT("E", name), "");
  EXPECT_FALSE(HeldOpen(Native("direkt.htm")));
  EXPECT_EQ(ReadNative(Native("direkt.htm")), kPrologue + "<body>\r\nZeile\r\n" + kClosing);
  ASSERT_NO_FATAL_FAILURE(ExpectOpenedOnce(name));
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(HtmlWriterTest, DirectModeKnowsOnlyTheTargetE) {
  struct Case {
    std::string target;
    std::string shown;
  };
  // An empty target is shown as T and a path as F, the letters buffer mode would read them as;
  // other targets are shown as given.
  const Case cases[] = {{"", "T"}, {"S", "S"}, {"e", "e"}, {Windows("y.htm"), "F"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    QVHTM writer(Windows("direkt.htm"));
    ExpectError([&] { writer.HTMOUTPUT(c.target); }, "Fehler 502: Falsches Outputziel: " + c.shown);
    // The document was closed before the target was looked at.
    EXPECT_EQ(ReadNative(Native("direkt.htm")), kPrologue + kClosing);
  }
  EXPECT_TRUE(launcher.opened.empty());
  EXPECT_FALSE(ostest::NativeExists(Native("y.htm")));
}

TEST_F(HtmlWriterTest, DirectModeCannotWriteAfterClosing) {
  // After HTMCLOSE the file is closed, so a further line fails with error 310, and a second
  // HTMCLOSE adds nothing.
  QVHTM writer(Windows("direkt.htm"));
  writer.HTMCLOSE();
  ExpectError([&] { writer.WRITELINE("zu spaet"); }, "Fehler 310: Schreibfehler in Ausgabedatei!");
  writer.HTMCLOSE();
  EXPECT_EQ(ReadNative(Native("direkt.htm")), kPrologue + kClosing);
}

TEST_F(HtmlWriterTest, AFileThatCannotBeCreatedEndsTheConstruction) {
  ostest::WriteNative(Native("datei"), "x");
  const std::string blocked = Windows("datei") + "\\doc.htm";
  // Construction fails with error 101, naming the path in display form, followed by an empty line
  // and the system's text for a missing path.
  ExpectError([&] { QVHTM writer(blocked); },
              "Fehler 101: Folgende Datei konnte nicht erstellt werden: " + platform::os::DisplayPath(blocked) +
                  "\r\n\r\n" + platform::os::ErrorText(platform::os::ErrorCode::kPathNotFound));
}

// --- the error report and the files an error leaves behind -------------------

TEST_F(HtmlWriterTest, TheErrorReportKeepsTheMessageWithoutThePrefix) {
  QVHTM writer;
  // The box shows the message after its fixed prefix, ERRORSTRING keeps only the message, and the
  // call breaks off.
  ExpectError([&] { writer.ERRORMSG("Etwas ging schief"); }, "Etwas ging schief");
  EXPECT_TRUE(writer.ERROR());
  EXPECT_EQ(writer.ERRORSTRING(), "Etwas ging schief");
  // A message that is no text counts as empty.
  ExpectError([&] { writer.ERRORMSG(rt::Value(42)); }, "");
  EXPECT_EQ(writer.ERRORSTRING(), "");
  // The error state stays set through the second report.
  EXPECT_TRUE(writer.ERROR());
}

TEST_F(HtmlWriterTest, ARunBrokenOffByAnErrorLeavesNoFileOpen) {
  const std::string native = Native("abbruch.htm");
  QVHTM writer(Windows("abbruch.htm"));
  // The Break from ERRORMSG leaves the file open; only DESTROY closes it, and a second DESTROY
  // does nothing more.
  try {
    writer.HEADING(1, "Forderungsaufstellung");
    writer.ERRORMSG("Feld fehlt");
  } catch (const rt::Break&) {
  }
  EXPECT_TRUE(HeldOpen(native));
  writer.DESTROY();
  EXPECT_FALSE(HeldOpen(native));
  // What was written stays, without closing tags.
  EXPECT_EQ(ReadNative(native), kPrologue + "<H1>Forderungsaufstellung</H1>\r\n");
  writer.DESTROY();
}

TEST_F(HtmlWriterTest, AShortWriteInDirectModeLeavesNoFileOpenAndOpensNothing) {
  ASSERT_FALSE(HeldOpen("/dev/full"));
  // The document gathers in memory and fails as it reaches the file, at the
  // latest when it is closed.
  QVHTM writer("Z:\\dev\\full");
  // Error 310 then carries, after an empty line, the system's disk-full text and the native path,
  // and the shell is not asked to open the file.
  writer.BODY(true).WRITELINE("Zeile");
  ExpectError([&] { writer.HTMOUTPUT("E", "Z:\\dev\\full"); },
              "Fehler 310: Schreibfehler in Ausgabedatei!\r\n\r\n" +
                  platform::os::ErrorText(platform::os::ErrorCode::kDiskFull) + ": /dev/full");
  EXPECT_FALSE(HeldOpen("/dev/full"));
  EXPECT_TRUE(launcher.opened.empty());
}

}  // namespace
