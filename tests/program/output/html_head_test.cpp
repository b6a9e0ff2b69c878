#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/program/output/html_test_util.h"

namespace {

using quorvell::QVHTM;
namespace rt = platform::runtime;

// The text with every line end made CR LF.
std::string CrLf(std::string_view text) {
  // Each LF gets a CR in front, so "a\nb" becomes "a\r\nb". A CR already before an LF is not
  // looked at, so "\r\n" would give "\r\r\n"; that is why the template holds LF only.
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The head block with the fixture's settings, the title "@TITLE@", the
// stylesheet prefix "@CSS@" and the icon prefix "@ICON@".
const char* const kHeadBlock = R"HEAD(<head>

<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">
<META NAME="author" CONTENT="Kanzlei Hahn &amp; Partner">
<META NAME="publisher" CONTENT="Kanzlei Hahn &amp; Partner">
<META NAME="copyright" CONTENT="(C) 2024 by Kanzlei Hahn &amp; Partner">
<META NAME="keywords" CONTENT="Zinsen, Inkasso">
<META NAME="description" CONTENT="Forderungen berechnen">
<META NAME="page-topic" CONTENT="Recht (Law)">
<META NAME="robots" CONTENT="INDEX,FOLLOW">
<meta name="revisit-after" content="7 days">
<title>@TITLE@</title>

<base target="_self">

<link rel="stylesheet" type="text/css" href="@CSS@mrl.css">

<link rel="shortcut icon" href="@ICON@favicon.ico" type="image/x-icon">
<link rel="icon" href="@ICON@favicon.ico" type="image/x-icon">

<link rel="apple-touch-icon" sizes="120x120" href="/apple-touch-icon-120x120-precomposed.png" />
<link rel="apple-touch-icon" sizes="152x152" href="/apple-touch-icon-152x152-precomposed.png" />

</head>
)HEAD";

// The title is replaced first, so a title that itself held "@CSS@" or "@ICON@" would be replaced
// as well. Empty prefixes leave bare "mrl.css" and "favicon.ico".
std::string HeadBlock(const std::string& title, const std::string& css = "", const std::string& icon = "") {
  std::string block = CrLf(kHeadBlock);
  block = rt::StrTran(block, "@TITLE@", title);
  block = rt::StrTran(block, "@CSS@", css);
  return rt::StrTran(block, "@ICON@", icon);
}

class HtmlHeadTest : public htmltest::HtmlTest {};

TEST_F(HtmlHeadTest, TheHeadBlockByteForByte) {
  QVHTM writer;
  const std::string before = writer.GETCODE();
  // HTTPTITLE takes the icon prefix third and the stylesheet prefix fourth, the reverse of
  // HeadBlock's parameters. The second argument is an empty value here.
  EXPECT_EQ(writer.HTTPTITLE("Seite", rt::Value(), "/bilder/", "css/"), HeadBlock("Seite", "css/", "/bilder/"));
  // It only returns its text.
  EXPECT_EQ(writer.GETCODE(), before);
}

TEST_F(HtmlHeadTest, TitleAndPrefixesThatAreNoTexts) {
  QVHTM writer;
  // No title: the site name and the author line, each escaped as text.
  EXPECT_EQ(writer.HTTPTITLE(), HeadBlock("Quorvell &middot; Kanzlei Hahn &amp; Partner"));
  // A number as title, and a logical and a float as prefixes, count as no title and no prefixes.
  // The text in second place changes nothing.
  EXPECT_EQ(writer.HTTPTITLE(rt::Value(7), "egal", rt::Value(true), rt::Value(1.5)),
            HeadBlock("Quorvell &middot; Kanzlei Hahn &amp; Partner"));
  // An empty title is a title; a given title is markup and stays as it is.
  EXPECT_EQ(writer.HTTPTITLE(""), HeadBlock(""));
  EXPECT_EQ(writer.HTTPTITLE("A &middot; <b>B</b>"), HeadBlock("A &middot; <b>B</b>"));
}

TEST_F(HtmlHeadTest, SettingsAreEscapedForTheirPlace) {
  // The five settings fill author, site name, keywords, description and an empty last one, in the
  // fixture's order. The author holds a quotation mark, an ampersand and angle brackets so that
  // each escape shows.
  quorvell::ScopedOutputSettings special{
      {"M\xFCller \"&\" <S\xF6hne>", "<Site>", "a,\"b\",<c>", "Sagt \"Hallo\" & tsch\xFC\xDF", ""}};
  const std::string block = QVHTM().HTTPTITLE();
  // Inside attribute values the quotation mark becomes &quot;, while the Latin-1 letters stay
  // single bytes, matching the iso-8859-1 charset the head declares.
  EXPECT_NE(block.find("<META NAME=\"author\" CONTENT=\"M\xFCller &quot;&amp;&quot; &lt;S\xF6hne&gt;\">\r\n"),
            std::string::npos);
  EXPECT_NE(block.find("<META NAME=\"copyright\" CONTENT=\"(C) 2024 by M\xFCller &quot;&amp;&quot; "
                       "&lt;S\xF6hne&gt;\">\r\n"),
            std::string::npos);
  EXPECT_NE(block.find("<META NAME=\"keywords\" CONTENT=\"a,&quot;b&quot;,&lt;c&gt;\">\r\n"), std::string::npos);
  EXPECT_NE(block.find("<META NAME=\"description\" CONTENT=\"Sagt &quot;Hallo&quot; &amp; tsch\xFC\xDF\">\r\n"),
            std::string::npos);
  // Between the title tags the quotation mark needs no entity.
  EXPECT_NE(block.find("<title>&lt;Site&gt; &middot; M\xFCller \"&amp;\" &lt;S\xF6hne&gt;</title>\r\n"),
            std::string::npos);
  // Nothing of the settings reaches the markup raw.
  EXPECT_EQ(block.find("<S"), std::string::npos);
  EXPECT_EQ(block.find("<c>"), std::string::npos);
}

TEST_F(HtmlHeadTest, TheCopyrightYearIsTodays) {
  clock.Set({rt::Date::FromYmd(1999, 12, 31), 23, 59, 59, 0});
  EXPECT_NE(QVHTM().HTTPTITLE().find("CONTENT=\"(C) 1999 by "), std::string::npos);
}

TEST_F(HtmlHeadTest, HeadcgiWritesTheBlockAsOneLine) {
  // HEADCGI goes through the line writer, which adds CR LF after a block that already ends in one,
  // so the output ends in an empty line.
  EXPECT_EQ(Emitted([](QVHTM& w) { w.HEADCGI("Quorvell &middot; X"); }), HeadBlock("Quorvell &middot; X") + "\r\n");
  // Without a title the title element stays empty.
  const std::string written = Emitted([](QVHTM& w) { w.HEADCGI(); });
  EXPECT_EQ(written, HeadBlock("") + "\r\n");
  EXPECT_TRUE(written.ends_with("</head>\r\n\r\n"));
}

TEST_F(HtmlHeadTest, PageFrame) {
  struct Case {
    const char* name;
    std::function<void(QVHTM&)> produce;
    std::string written;
  };
  // Each case runs on a cleared buffer through Emitted, so the expected text is exactly what the
  // call adds. HEAD(false) and BODY(false) ignore their second argument, and attributes made only
  // of blanks leave the body tag bare.
  const Case cases[] = {
      {"HEAD true", [](QVHTM& w) { w.HEAD(true, "T"); }, "<HEAD>\r\n<TITLE>T</TITLE>\r\n"},
      {"HEAD true untitled", [](QVHTM& w) { w.HEAD(true); }, "<HEAD>\r\n<TITLE></TITLE>\r\n"},
      {"HEAD false", [](QVHTM& w) { w.HEAD(false, "T"); }, "</HEAD>\r\n"},
      {"HEAD1", [](QVHTM& w) { w.HEAD1("T"); }, "<HEAD>\r\n<TITLE>T</TITLE>\r\n</HEAD>\r\n"},
      {"BODY true", [](QVHTM& w) { w.BODY(true); }, "<body>\r\n"},
      {"BODY blank attributes", [](QVHTM& w) { w.BODY(true, "  \t"); }, "<body>\r\n"},
      {"BODY attributes", [](QVHTM& w) { w.BODY(true, "onload=\"Scroll()\""); }, "<body onload=\"Scroll()\">\r\n"},
      {"BODY false", [](QVHTM& w) { w.BODY(false, "x"); }, "</body>\r\n"},
      {"BODY_BG", [](QVHTM& w) { w.BODY_BG("bg.gif"); }, "<BODY BACKGROUND = \"bg.gif\">\r\n"},
      {"BODYEND", [](QVHTM& w) { w.BODYEND(); }, "</body>\r\n"},
      {"HTMLEND", [](QVHTM& w) { w.HTMLEND(); }, "</html>\r\n\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Emitted(c.produce), c.written);
  }
  // HTTPHEADER is static and only returns the header with its blank line; it writes nothing.
  EXPECT_EQ(QVHTM::HTTPHEADER(), "Content-Type: text/html\r\n\r\n");
}

}  // namespace
