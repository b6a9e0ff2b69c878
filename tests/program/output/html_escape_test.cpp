// Text made fit for the program's HTML documents: the characters
// Windows-1252 puts at 128 to 159 as numeric character references, and the
// conversions of markup, plain text and attribute values built on it.

#include "program/output/html_escape.h"

#include <gtest/gtest.h>

#include "platform/runtime/text.h"

namespace {

using quorvell::AttributeMarkup;
using quorvell::Cp1252References;
using quorvell::EntityMarkup;
using quorvell::TextMarkup;

TEST(Cp1252References, EachCodeFrom128To159) {
  // The Unicode characters of the published Windows-1252 table; 0 for the
  // five codes it leaves undefined.
  const int kCodePoints[32] = {8364, 0,    8218, 402,  8222, 8230, 8224, 8225, 710,  8240, 352,
                               8249, 338,  0,    381,  0,    0,    8216, 8217, 8220, 8221, 8226,
                               8211, 8212, 732,  8482, 353,  8250, 339,  0,    382,  376};
  int references = 0;
  for (int code = 128; code < 160; ++code) {
    const int expected = kCodePoints[code - 128];
    const std::string out = Cp1252References("x" + std::string(1, static_cast<char>(code)) + "y");
    EXPECT_EQ(out, expected ? "x&#" + std::to_string(expected) + ";y" : "xy") << code;
    if (expected) ++references;
  }
  EXPECT_EQ(references, 27);
}

TEST(Cp1252References, EveryOtherByteStaysAsItIs) {
  std::string all;
  for (int code = 0; code < 256; ++code)
    if (code < 128 || code >= 160) all += static_cast<char>(code);
  EXPECT_EQ(Cp1252References(all), all);
  EXPECT_EQ(Cp1252References(""), "");
}

TEST(HtmlConversions, MarkupPlainTextAndAttributes) {
  struct Case {
    const char* name;
    std::string (*convert)(std::string_view);
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      // Markup stays markup; Latin-1 letters become named entities, control
      // characters go.
      {"markup", EntityMarkup, "Zahlung 100 €<br>„Müller“ – Rest\r\n"_a,
       "Zahlung 100 &#8364;<br>&#8222;M&uuml;ller&#8220; &#8211; Rest"},
      // Plain text is escaped first, and the references are not escaped again.
      {"text", TextMarkup, "<Akte> & „7“ – 5 € für Müller"_a,
       "&lt;Akte&gt; &amp; &#8222;7&#8220; &#8211; 5 &#8364; f\xFCr M\xFCller"},
      {"attribute", AttributeMarkup, "Kanzlei \"Hahn\" – Partner"_a, "Kanzlei &quot;Hahn&quot; &#8211; Partner"},
      {"undefined codes", TextMarkup, "a\x81" "b\x8D" "c\x8F" "d\x90" "e\x9D" "f", "abcdef"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.convert(c.in), c.out) << c.name;
}

// The one-pass conversions of a table cell give what their steps give, for
// every byte and around line ends, markup characters and references.
TEST(HtmlConversions, OnePassCellConversionsEqualTheirSteps) {
  std::string everyByte;
  for (int code = 0; code < 256; ++code) everyByte += static_cast<char>(code);
  const std::string texts[] = {
      everyByte,
      "",
      "Zeile 1\r\nZeile 2\rZeile 3\nEnde",
      "<b>Akte</b> & \"M\xFCller\" \x80 100 \x84Zitat\x93 \x81\x8D\tTab\x7F",
      "nur ASCII ohne Zeichen, die sich aendern",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::string out = "vorher|";
    quorvell::AppendTextEntities(out, text);
    EXPECT_EQ(out, "vorher|" + EntityMarkup(tessaral::EscapeHtmlText(text)));
    out = "vorher|";
    quorvell::AppendDataEntities(out, text);
    EXPECT_EQ(out, "vorher|" + EntityMarkup(tessaral::DataMarkup(text)));
    out = "vorher|";
    quorvell::AppendEntityMarkup(out, text);
    EXPECT_EQ(out, "vorher|" + EntityMarkup(text));
  }
}

}  // namespace
