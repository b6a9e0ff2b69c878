// The markup emitters of the HTML writer: headings, text styles, rules,
// breaks, images, sounds, links, lists, a simple table and a status-bar
// scroller. Each line goes through PUTOUT_; nothing is escaped.

#include <string>

#include "platform/runtime/convert.h"
#include "program/output/html_writer.h"

namespace quorvell {

namespace rt = platform::runtime;

// Tagged("x", "<B>", "</B>") writes the one line "<B>x</B>". With true or false, the open and
// close tags come as separate lines, and the caller writes the text between them itself.
QVHTM& QVHTM::Tagged(const rt::Value& value, std::string_view open, std::string_view close) {
  if (value.IsString()) {
    PUTOUT_(std::string(open) + value.AsString() + std::string(close));
  } else if (value.IsLogical()) {
    PUTOUT_(value.AsLogical() ? open : close);
  }
  return *this;
}

// Each item is its own line: "<LI>", its text form, then "</LI>". An empty array still writes the
// open and close tags as two lines.
QVHTM& QVHTM::List(const rt::Array& items, std::string_view open, std::string_view close) {
  PUTOUT_(open);
  for (const rt::Value& item : items) PUTOUT_("<LI>" + rt::AsText(item) + "</LI>");
  PUTOUT_(close);
  return *this;
}

// The level goes into both tags as given, so level 2 with "Intro" writes "<H2>Intro</H2>".
QVHTM& QVHTM::HEADING(int level, std::string_view text) {
  const std::string number = std::to_string(level);
  PUTOUT_("<H" + number + ">" + std::string(text) + "</H" + number + ">");
  return *this;
}

QVHTM& QVHTM::BOLD(const rt::Value& value) { return Tagged(value, "<B>", "</B>"); }
QVHTM& QVHTM::ITALIC(const rt::Value& value) { return Tagged(value, "<I>", "</I>"); }
QVHTM& QVHTM::UNDERLINE(const rt::Value& value) { return Tagged(value, "<U>", "</U>"); }

QVHTM& QVHTM::EM(std::string_view text) {
  PUTOUT_("<EM>" + std::string(text) + "</EM>");
  return *this;
}

QVHTM& QVHTM::PRE(bool open) {
  PUTOUT_(open ? "<PRE>" : "</PRE>");
  return *this;
}

QVHTM& QVHTM::ADDRESS(bool open) {
  PUTOUT_(open ? "<ADDRESS>" : "</ADDRESS>");
  return *this;
}

QVHTM& QVHTM::WRITELINE(std::string_view text) {
  PUTOUT_(text);
  return *this;
}

// The break stays on the same line as the text. An empty text still writes "<BR>", because that
// line is not blank.
QVHTM& QVHTM::LINE(std::string_view text) {
  PUTOUT_(std::string(text) + "<BR>");
  return *this;
}

QVHTM& QVHTM::LNBREAK() {
  PUTOUT_("<BR>");
  return *this;
}

QVHTM& QVHTM::BAR(int size) {
  PUTOUT_("<hr size=" + std::to_string(size) + ">");
  return *this;
}

QVHTM& QVHTM::HRULE() {
  PUTOUT_("<hr>");
  return *this;
}

QVHTM& QVHTM::IMAGE(std::string_view source, std::string_view alignment) {
  PUTOUT_("<IMG SRC=\"" + std::string(source) + "\" ALIGN=\"" + std::string(alignment) + "\">");
  return *this;
}

QVHTM& QVHTM::SOUND(std::string_view source, int loop) {
  PUTOUT_("<BGSOUND SRC=\"" + std::string(source) + "\" LOOP=" + std::to_string(loop) + ">");
  return *this;
}

QVHTM& QVHTM::ANCHOR(std::string_view address, std::string_view text, std::string_view image) {
  // Blankness uses the same test as PUTOUT_, so a text of nothing but spaces counts as absent here
  // too.
  const bool hasText = !IsBlankPiece(text);
  const bool hasImage = !IsBlankPiece(image);
  const std::string open = "<A HREF=\"" + std::string(address) + "\">";
  // With both present, the image comes first inside the one anchor, then the text.
  if (hasText && hasImage) {
    PUTOUT_(open + "<img src=\"" + std::string(image) + "\">" + std::string(text) + "</A>");
  } else if (hasText) {
    PUTOUT_(open + std::string(text) + "</A>");
  } else if (hasImage) {
    PUTOUT_(open + "<img src=\"" + std::string(image) + "\"></A>");
  }
  return *this;
}

QVHTM& QVHTM::LINKHTM(std::string_view address, std::optional<std::string_view> text) {
  // Only a missing text falls back to the address. A text that is given but empty writes a link
  // with no text, such as "<A HREF="x"></A>".
  PUTOUT_("<A HREF=\"" + std::string(address) + "\">" + std::string(text.value_or(address)) + "</A>");
  return *this;
}

QVHTM& QVHTM::LSTORDERED(const rt::Array& items) { return List(items, "<OL>", "</OL>"); }
QVHTM& QVHTM::LSTUNORDERED(const rt::Array& items) { return List(items, "<UL>", "</UL>"); }

// Each pair writes two lines, the term in DT and then its definition in DD, in the order given.
QVHTM& QVHTM::LSTDEFINITION(const std::vector<std::pair<std::string, std::string>>& pairs) {
  PUTOUT_("<DL>");
  for (const auto& [term, definition] : pairs) {
    PUTOUT_("<DT>" + term + "</DT>");
    PUTOUT_("<DD>" + definition + "</DD>");
  }
  PUTOUT_("</DL>");
  return *this;
}

// "<P>" lines frame the table, and each cell is its own line in Arial. The caption is written only
// when it is not empty, and it follows the last row.
QVHTM& QVHTM::TABLE(int border, const std::vector<rt::Array>& rows, std::string_view caption) {
  PUTOUT_("<P>");
  PUTOUT_("<TABLE  BORDER=" + std::to_string(border) + ">");
  for (const rt::Array& row : rows) {
    PUTOUT_("<TR>");
    for (const rt::Value& cell : row) PUTOUT_("<TD><FONT FACE=\"Arial\">" + rt::AsText(cell) + "</FONT></TD>");
    PUTOUT_("</TR>");
  }
  if (!caption.empty()) {
    PUTOUT_("<CAPTION ALIGN=\"BOTTOM\"><FONT SIZE=1 FACE=\"Arial\">" + std::string(caption) + "</FONT></CAPTION>");
  }
  PUTOUT_("</TABLE>");
  PUTOUT_("<P>");
  return *this;
}

QVHTM& QVHTM::JAVA_SCROLLER(std::string_view message) {
  // The blank separator lines of the script are dropped by the line writer.
  static constexpr const char* kScroll[] = {
      "function Scroll() ",
      "{",
      "\tif (strMsg.charAt(nLen - 1) == \"\\n\")",
      "\t{",
      "\t\tstrMsg = strMsg.substring(0, nLen - 1);",
      "\t\tnLen--;",
      "\t}",
      " ",
      "\tvar strScroll = \"\";",
      "\tif (nPos == -nLen)",
      "\t{",
      "\t\tnPos = nWidth;",
      "\t}",
      "\tif (nPos >= 0)",
      "\t{",
      "\t\tfor (nLoop = 0; nLoop < nPos; nLoop++)",
      "\t\t{",
      "\t\t\tstrScroll += \" \";",
      "\t\t}",
      "\t\tstrScroll += strMsg;",
      "\t}",
      "\telse",
      "\t{",
      "\t\tstrScroll = strMsg.substring(-nPos, nLen);",
      "\t}",
      " ",
      "\twindow.status = strScroll;",
      "\tnPos--;",
      "\tif (strScroll.length <= 1)",
      "\t{",
      "\t\twindow.status = \"\";",
      "\t}",
      "\telse",
      "\t{",
      "\t\tsetTimeout(\"Scroll()\", nTime);",
      "\t}",
      "}",
  };
  // The script counts nPos down from nWidth 100, one step every nTime 80 ms. For the two-character
  // message "Hi", the status shows 100 blanks and "Hi", then 99 blanks and "Hi", and so on down to
  // "Hi" alone at nPos 0. At nPos -1 it shows "i"; that length of 1 clears the status and
  // schedules no further step.
  PUTOUT_("<script language=\"JavaScript\">");
  PUTOUT_("<!-- Hide script from non-Java browsers");
  PUTOUT_("var strMsg = \"" + std::string(message) + "\";");
  PUTOUT_("var nLen = strMsg.length;");
  PUTOUT_("var nWidth = 100;");
  PUTOUT_("var nTime = 80;");
  PUTOUT_("var nPos = nWidth;");
  PUTOUT_("var nLoop = 0;");
  PUTOUT_(" ");
  for (const char* line : kScroll) PUTOUT_(line);
  PUTOUT_("// --></script> ");
  return *this;
}

}  // namespace quorvell
