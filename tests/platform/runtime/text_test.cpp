/*
 * Checks conversion between UTF-8 and the 8-bit code pages, together with case mapping. The _a
 * literal turns UTF-8 source text into CP1252 bytes, and every nonzero byte round-trips through
 * UTF-8. Where the lax conversion writes '?', the strict one answers nullopt. CP850 maps both ways
 * over all 256 bytes, and Upper and Lower map CP1252 letters while leaving other bytes alone.
 */
#include <gtest/gtest.h>

#include "platform/runtime/codepage.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace rt = platform::runtime;

TEST(Cp1252Literal, ConvertsAtCompileTime) {
  EXPECT_EQ("Datei"_a, "Datei");
  EXPECT_EQ("äöüß"_a, "\xE4\xF6\xFC\xDF");
  EXPECT_EQ("€ – „x“"_a, "\x80 \x96 \x84x\x93");
  EXPECT_EQ("Möchten Sie das Programm beenden?"_a, "M\xF6" "chten Sie das Programm beenden?");
  EXPECT_EQ(""_a, "");
}

TEST(CodePage, Cp1252AndUtf8RoundTripEveryByte) {
  std::string all;
  // Starts at 1, so byte 0 is not part of this round trip.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::string utf8 = rt::Cp1252ToUtf8(all);
  EXPECT_EQ(rt::Utf8ToCp1252(utf8), all);
  EXPECT_EQ(rt::Utf8ToCp1252Strict(utf8), all);
  EXPECT_EQ(rt::Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");  // euro sign
}

TEST(CodePage, Utf8BeyondCp1252) {
  const std::string cyrillic = "\xD0\x96";  // U+0416
  // The lax form writes a single '?' for the whole two-byte sequence.
  EXPECT_EQ(rt::Utf8ToCp1252("a" + cyrillic + "b"), "a?b");
  EXPECT_EQ(rt::Utf8ToCp1252Strict("a" + cyrillic), std::nullopt);
  EXPECT_EQ(rt::Utf8ToCp1252Strict("\xC3"), std::nullopt);  // cut-off sequence
}

TEST(CodePage, Cp850) {
  // German letters in the OEM code page.
  EXPECT_EQ(rt::Cp850ToCp1252("\x84\x94\x81\xE1\x8E\x99\x9A"), "äöüßÄÖÜ"_a);
  EXPECT_EQ(rt::Cp1252ToCp850("äöüßÄÖÜ"_a), "\x84\x94\x81\xE1\x8E\x99\x9A");
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Both orders restore all 256 bytes, which holds only if the two mappings are inverse over the
  // whole range.
  EXPECT_EQ(rt::Cp1252ToCp850(rt::Cp850ToCp1252(all)), all);
  EXPECT_EQ(rt::Cp850ToCp1252(rt::Cp1252ToCp850(all)), all);
}

TEST(CaseMapping, Cp1252Letters) {
  struct Case {
    std::string lower, upper;
  };
  const Case cases[] = {
      {"abc xyz", "ABC XYZ"},
      {"äöü"_a, "ÄÖÜ"_a},
      {"šœžÿ"_a, "ŠŒŽŸ"_a},
      {"àéîõø"_a, "ÀÉÎÕØ"_a},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::Upper(c.lower), c.upper);
    EXPECT_EQ(rt::Lower(c.upper), c.lower);
  }
  // No single upper-case letter for ß; ÷ and × are not letters.
  EXPECT_EQ(rt::Upper("straße"_a), "STRAßE"_a);
  EXPECT_EQ(rt::Upper("\xF7"), "\xF7");
  EXPECT_EQ(rt::Lower("\xD7"), "\xD7");
  // Digits, punctuation and blanks pass through unchanged.
  EXPECT_EQ(rt::Upper("1,50 %"), "1,50 %");
}
