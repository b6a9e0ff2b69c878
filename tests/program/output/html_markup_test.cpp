/*
 * Checks the exact text that the writer's small markup methods add to its buffer: text styles and
 * structure, images, sounds and links, lists and the simple table, and the scroller script. Each
 * case runs on a fresh writer whose buffer is cleared first, so the prologue every new writer
 * starts with is gone and GETCODE gives only that case's lines. Most methods return the writer, so
 * one case can chain calls and compare their joint output.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/runtime/settings.h"
#include "tests/program/output/html_test_util.h"

namespace {

using quorvell::QVHTM;
namespace rt = platform::runtime;

class HtmlMarkupTest : public htmltest::HtmlTest {};

struct Case {
  const char* name;
  std::function<void(QVHTM&)> produce;
  std::string written;
};

// A new writer is built for each case so that no case sees another's output, and SCOPED_TRACE
// names the case that fails.
void Check(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quorvell::QVHTM writer;
    // Without this the buffer would still hold the document prologue, and every expectation would
    // have to begin with it.
    writer.CLEARBUFOUT();
    c.produce(writer);
    EXPECT_EQ(writer.GETCODE(), c.written);
  }
}

// HEADING with no arguments writes level 8 with empty text. BOLD writes an opening or closing tag
// for a logical, wraps a text, and writes nothing for a number or an empty value. WRITELINE passes
// markup as given and drops lines made only of blanks or line ends.
TEST_F(HtmlMarkupTest, TextAndStructure) {
  Check({
      {"HEADING default", [](QVHTM& w) { w.HEADING(); }, "<H8></H8>\r\n"},
      {"HEADING", [](QVHTM& w) { w.HEADING(1, "Forderungsaufstellung"); }, "<H1>Forderungsaufstellung</H1>\r\n"},
      {"BOLD true", [](QVHTM& w) { w.BOLD(true); }, "<B>\r\n"},
      {"BOLD false", [](QVHTM& w) { w.BOLD(false); }, "</B>\r\n"},
      {"BOLD text", [](QVHTM& w) { w.BOLD("fett"); }, "<B>fett</B>\r\n"},
      {"BOLD empty text", [](QVHTM& w) { w.BOLD(""); }, "<B></B>\r\n"},
      {"BOLD number", [](QVHTM& w) { w.BOLD(3); }, ""},
      {"BOLD nil", [](QVHTM& w) { w.BOLD(rt::Value()); }, ""},
      {"ITALIC", [](QVHTM& w) { w.ITALIC(true).ITALIC("k").ITALIC(false); }, "<I>\r\n<I>k</I>\r\n</I>\r\n"},
      {"UNDERLINE", [](QVHTM& w) { w.UNDERLINE(true).UNDERLINE("u").UNDERLINE(false); },
       "<U>\r\n<U>u</U>\r\n</U>\r\n"},
      {"EM", [](QVHTM& w) { w.EM("x").EM(); }, "<EM>x</EM>\r\n<EM></EM>\r\n"},
      {"PRE", [](QVHTM& w) { w.PRE(true).PRE(false); }, "<PRE>\r\n</PRE>\r\n"},
      {"ADDRESS", [](QVHTM& w) { w.ADDRESS(true).ADDRESS(false); }, "<ADDRESS>\r\n</ADDRESS>\r\n"},
      {"WRITELINE", [](QVHTM& w) { w.WRITELINE("a <b>&amp;</b>"); }, "a <b>&amp;</b>\r\n"},
      {"WRITELINE blank", [](QVHTM& w) { w.WRITELINE().WRITELINE("  ").WRITELINE("\r\n"); }, ""},
      {"LINE", [](QVHTM& w) { w.LINE("z").LINE(); }, "z<BR>\r\n<BR>\r\n"},
      {"LNBREAK", [](QVHTM& w) { w.LNBREAK(); }, "<BR>\r\n"},
      {"BAR", [](QVHTM& w) { w.BAR().BAR(2); }, "<hr size=8>\r\n<hr size=2>\r\n"},
      {"HRULE", [](QVHTM& w) { w.HRULE(); }, "<hr>\r\n"},
  });
}

// IMAGE and SOUND with no arguments keep their attributes, with an empty source, centre alignment
// and one loop. ANCHOR leaves out the image when its name is blank and writes nothing when text
// and image are both blank; LINKHTM given only an address uses it as the text too.
TEST_F(HtmlMarkupTest, ImagesSoundsAndLinks) {
  Check({
      {"IMAGE default", [](QVHTM& w) { w.IMAGE(); }, "<IMG SRC=\"\" ALIGN=\"center\">\r\n"},
      {"IMAGE", [](QVHTM& w) { w.IMAGE("a.gif", "left"); }, "<IMG SRC=\"a.gif\" ALIGN=\"left\">\r\n"},
      {"SOUND default", [](QVHTM& w) { w.SOUND(); }, "<BGSOUND SRC=\"\" LOOP=1>\r\n"},
      {"SOUND", [](QVHTM& w) { w.SOUND("t.wav", -1); }, "<BGSOUND SRC=\"t.wav\" LOOP=-1>\r\n"},
      {"ANCHOR text and image", [](QVHTM& w) { w.ANCHOR("x.htm", "Text", "b.gif"); },
       "<A HREF=\"x.htm\"><img src=\"b.gif\">Text</A>\r\n"},
      {"ANCHOR text", [](QVHTM& w) { w.ANCHOR("x.htm", "Text", " "); }, "<A HREF=\"x.htm\">Text</A>\r\n"},
      {"ANCHOR image", [](QVHTM& w) { w.ANCHOR("x.htm", "", "b.gif"); },
       "<A HREF=\"x.htm\"><img src=\"b.gif\"></A>\r\n"},
      {"ANCHOR blank", [](QVHTM& w) { w.ANCHOR("x.htm", "  ", "\t"); }, ""},
      {"LINKHTM address only", [](QVHTM& w) { w.LINKHTM("a.htm"); }, "<A HREF=\"a.htm\">a.htm</A>\r\n"},
      {"LINKHTM", [](QVHTM& w) { w.LINKHTM("a.htm", "Weiter"); }, "<A HREF=\"a.htm\">Weiter</A>\r\n"},
      {"LINKHTM empty text", [](QVHTM& w) { w.LINKHTM("a.htm", ""); }, "<A HREF=\"a.htm\"></A>\r\n"},
      {"LINKHTM default", [](QVHTM& w) { w.LINKHTM(); }, "<A HREF=\"\"></A>\r\n"},
  });
}

TEST_F(HtmlMarkupTest, ListsAndTheSimpleTable) {
  // Restores the process settings when the test ends, so the comma separator set next does not
  // leak into other tests.
  rt::ScopedSettings saved;
  // With a comma as separator, the two-decimal float 2.5 reads "2,50". Dates show as
  // day.month.year and a true logical as ".T.".
  rt::ProcessSettings().decimalSeparator = ',';
  const rt::Date date = rt::Date::FromYmd(2024, 12, 31);
  // TABLE with no arguments still writes the frame with border 1. Rows may differ in length, each
  // value goes into an Arial font cell, and the text after the rows becomes a caption at the
  // bottom.
  Check({
      {"LSTORDERED", [&](QVHTM& w) { w.LSTORDERED({"eins", rt::Value::Float(2.5, 2), date, true}); },
       "<OL>\r\n<LI>eins</LI>\r\n<LI>2,50</LI>\r\n<LI>31.12.2024</LI>\r\n<LI>.T.</LI>\r\n</OL>\r\n"},
      {"LSTORDERED empty", [](QVHTM& w) { w.LSTORDERED(); }, "<OL>\r\n</OL>\r\n"},
      {"LSTUNORDERED", [](QVHTM& w) { w.LSTUNORDERED({"a", 7}); }, "<UL>\r\n<LI>a</LI>\r\n<LI>7</LI>\r\n</UL>\r\n"},
      {"LSTDEFINITION", [](QVHTM& w) { w.LSTDEFINITION({{"HF", "Hauptforderung"}, {"Z", "Zinsen"}}); },
       "<DL>\r\n<DT>HF</DT>\r\n<DD>Hauptforderung</DD>\r\n<DT>Z</DT>\r\n<DD>Zinsen</DD>\r\n</DL>\r\n"},
      {"TABLE frame only", [](QVHTM& w) { w.TABLE(); }, "<P>\r\n<TABLE  BORDER=1>\r\n</TABLE>\r\n<P>\r\n"},
      {"TABLE", [&](QVHTM& w) { w.TABLE(0, {{"a", 1}, {date}}, "Unten"); },
       "<P>\r\n<TABLE  BORDER=0>\r\n"
       "<TR>\r\n<TD><FONT FACE=\"Arial\">a</FONT></TD>\r\n<TD><FONT FACE=\"Arial\">1</FONT></TD>\r\n</TR>\r\n"
       "<TR>\r\n<TD><FONT FACE=\"Arial\">31.12.2024</FONT></TD>\r\n</TR>\r\n"
       "<CAPTION ALIGN=\"BOTTOM\"><FONT SIZE=1 FACE=\"Arial\">Unten</FONT></CAPTION>\r\n"
       "</TABLE>\r\n<P>\r\n"},
  });
}

TEST_F(HtmlMarkupTest, TheScrollerScript) {
  // Only the start, the end and a few inner lines are compared, because the whole script is long.
  const std::string written = Emitted([](QVHTM& w) { w.JAVA_SCROLLER("Willkommen"); });
  const std::string head =
      "<script language=\"JavaScript\">\r\n"
      "<!-- Hide script from non-Java browsers\r\n"
      "var strMsg = \"Willkommen\";\r\n"
      "var nLen = strMsg.length;\r\n"
      "var nWidth = 100;\r\n"
      "var nTime = 80;\r\n"
      "var nPos = nWidth;\r\n"
      "var nLoop = 0;\r\n"
      "function Scroll() \r\n";
  EXPECT_TRUE(written.starts_with(head)) << written;
  EXPECT_TRUE(written.ends_with("}\r\n// --></script> \r\n")) << written;
  // The blank separator lines are dropped: no empty line anywhere.
  EXPECT_EQ(written.find("\r\n\r\n"), std::string::npos);
  EXPECT_EQ(written.find("\r\n \r\n"), std::string::npos);
  EXPECT_NE(written.find("window.status = strScroll;\r\n"), std::string::npos);
  EXPECT_NE(written.find("setTimeout(\"Scroll()\", nTime);\r\n"), std::string::npos);
}

}  // namespace
