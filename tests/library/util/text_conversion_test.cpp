/*
 * Pins down the converters that turn text into HTML or RTF and back, and the memo codec that hides
 * codes 0 and 26. The free tests feed single bytes, sample texts and tables of cases through each
 * converter and compare the exact output. The MemoCodecTest fixture routes every encode and decode
 * through one shared error flag and error text, so each case checks both the result and what the
 * call reported. A failure must return an empty text, set the flag and store a German message,
 * while a success touches neither.
 */
#include "library/util/text_conversion.h"

#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "platform/runtime/text.h"
#include "tests/library/util/text_test_util.h"

namespace tl = tessaral;

namespace {

using utiltest::Byte;

// Walks all 256 byte values. Printable ASCII 32..126 passes as it is, each code from 160 up
// becomes a named entity, and every other code is dropped.
TEST(Ansi2HtmlTest, EveryByteFollowsItsRule) {
  const std::regex entity("&[A-Za-z][A-Za-z0-9]*;");
  std::set<std::string> entities;
  for (int c = 0; c < 256; ++c) {
    const std::string out = tl::Ansi2Html(Byte(c));
    if (c >= 32 && c <= 126) {
      EXPECT_EQ(out, Byte(c)) << c;  // markup characters included
    } else if (c >= 160) {
      EXPECT_TRUE(std::regex_match(out, entity)) << c << ": " << out;
      entities.insert(out);
    } else {
      EXPECT_EQ(out, "") << c;  // controls, DEL and 128..159 (the euro sign too)
    }
  }
  EXPECT_EQ(entities.size(), 96u);  // one entity of its own for each code
}

TEST(Ansi2HtmlTest, NamedEntitiesOfTheLatin1Set) {
  const std::pair<int, const char*> known[] = {
      {160, "&nbsp;"},  {161, "&iexcl;"}, {167, "&sect;"},   {173, "&shy;"},   {176, "&deg;"},
      {181, "&micro;"}, {191, "&iquest;"}, {196, "&Auml;"},  {198, "&AElig;"}, {208, "&ETH;"},
      {214, "&Ouml;"},  {215, "&times;"}, {220, "&Uuml;"},   {222, "&THORN;"}, {223, "&szlig;"},
      {228, "&auml;"},  {233, "&eacute;"}, {246, "&ouml;"},  {247, "&divide;"}, {252, "&uuml;"},
      {255, "&yuml;"}};
  for (const auto& [code, name] : known) EXPECT_EQ(tl::Ansi2Html(Byte(code)), name) << code;
}

TEST(Ansi2HtmlTest, TextsAsTheStatementPassesThem) {
  // Markup and ampersands are not escaped here, so tags in the text survive into the page.
  EXPECT_EQ(tl::Ansi2Html("Zinsen<br>bis & \"heute\""), "Zinsen<br>bis & \"heute\"");
  // CR, LF and tab fall below 32 and vanish, so the two lines run together.
  EXPECT_EQ(tl::Ansi2Html("Zeile 1\r\nZeile\t2"), "Zeile 1Zeile2");
  EXPECT_EQ(tl::Ansi2Html("100 €"_a), "100 ");
  EXPECT_EQ(tl::Ansi2Html("Müller"_a), "M&uuml;ller");
  EXPECT_EQ(tl::Ansi2Html(""), "");
}

// Each row gives one input and the expected output of the three escapers. Text content escapes <,
// & and >. Attributes also escape the double quote but not the single one. Data markup escapes
// like text content, turns each CR LF pair or lone CR into <BR> and drops a lone LF.
TEST(HtmlEscapeTest, PlainTextBecomesSafeMarkup) {
  struct Case {
    std::string text, inText, inAttribute, data;
  };
  // An existing entity is not recognised, so its ampersand is escaped again and &amp; becomes
  // &amp;amp;.
  const Case cases[] = {
      {"a < b & c > d", "a &lt; b &amp; c &gt; d", "a &lt; b &amp; c &gt; d", "a &lt; b &amp; c &gt; d"},
      {"\"Zitat\" 'x'", "\"Zitat\" 'x'", "&quot;Zitat&quot; 'x'", "\"Zitat\" 'x'"},
      {"&amp;", "&amp;amp;", "&amp;amp;", "&amp;amp;"},
      {"Zeile 1\r\nZeile 2\r", "Zeile 1\r\nZeile 2\r", "Zeile 1\r\nZeile 2\r", "Zeile 1<BR>Zeile 2<BR>"},
      {"\n\nä"_a, "\n\nä"_a, "\n\nä"_a, "ä"_a},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tl::EscapeHtmlText(c.text), c.inText);
    EXPECT_EQ(tl::EscapeHtmlAttribute(c.text), c.inAttribute);
    EXPECT_EQ(tl::DataMarkup(c.text), c.data);
  }
}

TEST(UmlautTest, OnlyTheGermanLettersChange) {
  EXPECT_EQ(tl::HtmlConvert("Äpfel, Öl, Übel, ärger, öde, über, Straße"_a),
            "&Auml;pfel, &Ouml;l, &Uuml;bel, &auml;rger, &ouml;de, &uuml;ber, Stra&szlig;e");
  // HtmlConvert changes only Ä Ö Ü ä ö ü and ß; other accented letters and markup pass unchanged.
  EXPECT_EQ(tl::HtmlConvert("é <b>"_a), "é <b>"_a);
  // Transform_Umlaute spells out only the upper-case umlauts and ß as two letters, and the next
  // check shows the lower-case ones staying.
  EXPECT_EQ(tl::Transform_Umlaute("ÜBER ÄRGER ÖL STRAßE"_a), "UEBER AERGER OEL STRASSE");
  EXPECT_EQ(tl::Transform_Umlaute("ä ö ü"_a), "ä ö ü"_a);
}

TEST(RtfTest, WrapsTextAndInsertsIntoDocuments) {
  // Empty or all-blank texts come back unwrapped.
  EXPECT_EQ(tl::Text2Rtf(""), "");
  EXPECT_EQ(tl::Text2Rtf("   "), "   ");
  // Other text gets a fixed RTF header with an Arial font table and size \fs20, which is 10 points
  // because RTF counts half points. Each CR LF becomes \par followed by CR, a final \par closes
  // the text, and braces are not escaped.
  EXPECT_EQ(tl::Text2Rtf("Zeile 1\r\nZeile {2}"),
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
            "\\viewkind4\\uc1\\pard\\f0\\fs20 Zeile 1\\par\rZeile {2}\\par}");

  // When a document starts with {\rtf1, matched without regard to case, the new text goes right
  // after its first \fs20; later \fs20 marks stay as they are.
  EXPECT_EQ(tl::Rtf2Text("NEU", "{\\rtf1 x\\fs20 rest\\fs20 end}"), "{\\rtf1 x\\fs20NEU rest\\fs20 end}");
  EXPECT_EQ(tl::Rtf2Text("NEU", "{\\RTF1 x\\fs20 rest}"), "{\\RTF1 x\\fs20NEU rest}");  // upper case header
  // Without \fs20, or without the RTF header, the new text goes in front of the whole input.
  EXPECT_EQ(tl::Rtf2Text("NEU", "{\\rtf1 x\\fs24 rest}"), "NEU{\\rtf1 x\\fs24 rest}");
  EXPECT_EQ(tl::Rtf2Text("NEU", "plain \\fs20"), "NEUplain \\fs20");
}

class MemoCodecTest : public testing::Test {
 protected:
  // Both helpers pass the fixture's flag and text, so a test reads what the last call reported.
  std::string Encode(std::string_view text) { return tl::EncodeMemo(text, error, errorText); }
  std::string Decode(std::string_view text) { return tl::DecodeMemo(text, error, errorText); }
  bool error = false;
  std::string errorText;
};

TEST_F(MemoCodecTest, RoundTripsTextsWithTheCodesZeroAndTwentySix) {
  const std::string samples[] = {
      std::string("a\0b\x1A" "c", 5),
      std::string("\0\0\x1A\x1A", 4),
      std::string("\x01\x02\x03\0\x1A\x04", 6),  // the lowest free codes are taken
      "Forderung: 1.234,50 "_a + std::string(1, '\0') + "Zinsen ä"_a,
      std::string(1, '\x1A'),
      "",
  };
  for (const std::string& text : samples) {
    const std::string encoded = Encode(text);
    EXPECT_FALSE(error);
    // Encoding adds an 8-byte header and swaps bytes one for one, so the length grows by exactly
    // 8.
    EXPECT_EQ(encoded.size(), text.size() + 8);
    EXPECT_EQ(encoded.find('\0'), std::string::npos);
    EXPECT_EQ(encoded.find('\x1A'), std::string::npos);
    EXPECT_EQ(Decode(encoded), text);
    EXPECT_FALSE(error);
  }
}

TEST_F(MemoCodecTest, HeaderHoldsMarkersAndTheLowestFreeSubstitutes) {
  // Bytes 3 and 4 of the header are the substitutes for codes 0 and 26. With no text, the lowest
  // free codes 1 and 2 are taken.
  EXPECT_EQ(Encode(""), std::string("\x01\xEF\xFE\x01\x02\x01\xEF\xFE", 8));
  // Code 1 is in use, 2 and 3 are free.
  EXPECT_EQ(Encode(std::string("\x01\0", 2)), std::string("\x01\xEF\xFE\x02\x03\x01\xEF\xFE\x01\x02", 10));
  // 26 is never a substitute.
  std::string upTo25;
  for (int c = 1; c <= 25; ++c) upTo25 += static_cast<char>(c);
  // Codes 1 to 26 all occur, so the substitutes become 27 and 28. The trailing 26 comes out as 28,
  // the value in byte 4.
  const std::string encoded = Encode(upTo25 + '\x1A');
  EXPECT_EQ(encoded[3], '\x1B');
  EXPECT_EQ(encoded[4], '\x1C');
  EXPECT_EQ(encoded.back(), '\x1C');
  EXPECT_FALSE(error);
}

TEST_F(MemoCodecTest, FailuresReportTheirTextsAndLeaveSuccessUntouched) {
  // Every code except 26 and 200 is present, so 200 is the only free code and the two substitutes
  // cannot both be found.
  std::string full;  // every code but 26 and one more
  for (int c = 0; c < 256; ++c)
    if (c != 26 && c != 200) full += static_cast<char>(c);

  struct Case {
    std::string text;
    bool encode;
    const char* message;
  };
  // The first case is an already encoded text, built before the loop with the fixture's own flag
  // and text.
  const Case cases[] = {
      {tl::EncodeMemo("x", error, errorText), true, "String ist bereits codiert!"},
      {full, true, "String kann nicht codiert werden!"},
      {std::string("\x01\xEF\xFE\x01\x02\x01\xEF", 7), false, "String ist nicht codiert!"},
      {"plain text", false, "String ist nicht codiert!"},
      {std::string("\x01\xEF\xFE\x01\x02\x01\xEF\xFD", 8), false, "String ist nicht codiert!"},
  };
  // On the decode side, an 8-byte header cut to 7 bytes, text with no header and a header whose
  // last byte differs from what encoding writes are all refused.
  for (const Case& c : cases) {
    // Clearing before each case keeps the state from the previous case, or from building the
    // table, out of the checks.
    error = false;
    errorText.clear();
    EXPECT_EQ(c.encode ? Encode(c.text) : Decode(c.text), "") << c.message;
    EXPECT_TRUE(error) << c.message;
    EXPECT_EQ(errorText, c.message);
  }
  // Success leaves a set flag and text alone; the caller clears them.
  error = true;
  errorText = "alt";
  EXPECT_EQ(Decode(Encode("ok")), "ok");
  EXPECT_TRUE(error);
  EXPECT_EQ(errorText, "alt");
}

}  // namespace
