#include <gtest/gtest.h>

#include <string>

#include "library/util/ini_scramble.h"
#include "library/util/random_numbers.h"
#include "library/util/text_scramblers.h"
#include "platform/os/private_profile.h"
#include "platform/runtime/text.h"

namespace tl = tessaral;
using namespace std::string_literals;

namespace {

// Whether the private-profile functions give the text back as it was, and
// no quote stands at either end.
bool FitsAnIniFile(const std::string& text) {
  if (!platform::os::IsStorableProfileValue(text)) return false;
  return text.empty() || (text.front() != '"' && text.front() != '\'' && text.back() != '"' && text.back() != '\'');
}

std::string AllCodes(int from, int to) {
  std::string text;
  for (int c = from; c <= to; ++c) text += static_cast<char>(c);
  return text;
}

TEST(ShiftTest, ShiftsByPosition) {
  EXPECT_EQ(tl::EnCryptShift("abc"), "bdf");
  EXPECT_EQ(tl::DeCryptShift("bdf"), "abc");
  EXPECT_EQ(tl::EnCryptShift("\xFF" "a"), "\x01" "c");
  EXPECT_EQ(tl::DeCryptShift("\x01" "c"), "\0a"s);
  // The shift never yields a zero byte, and every code but 255 comes back,
  // also beyond 255 positions.
  const std::string text = AllCodes(0, 254) + AllCodes(0, 254) + AllCodes(0, 254);
  const std::string shifted = tl::EnCryptShift(text);
  EXPECT_EQ(shifted.find('\0'), std::string::npos);
  EXPECT_EQ(tl::DeCryptShift(shifted), text);
}

TEST(EnCryptIniTest, RoundTripsWithARandomPrefix) {
  const std::string pool = "abcXYZ019 .,;:!?-/()\"'";
  for (int length = 0; length <= 200; length += 7) {
    std::string text;
    for (int i = 0; i < length; ++i) text += pool[tl::SystemRandomBelow(pool.size())];
    const std::string first = tl::EnCryptIni(text);
    EXPECT_EQ(tl::DeCryptIni(first), text);
    EXPECT_TRUE(FitsAnIniFile(first)) << text;
    if (FitsAnIniFile(tl::EnCryptShift("ABCDEFGHIJKLMNO/" + text))) {
      EXPECT_EQ(first.size(), text.size() + 16);  // the usual prefix of 15
    }
    EXPECT_NE(tl::EnCryptIni(text), first);
  }
  EXPECT_EQ(tl::DeCryptIni(tl::EnCryptIni("a/b/c")), "a/b/c");
  EXPECT_EQ(tl::DeCryptIni(""), "");
  EXPECT_EQ(tl::DeCryptIni("abc"), "");  // no "/" after unshifting
}

// A value whose characters the shift turns into a line break, or into a
// blank or quote at the end, must still land in a form an ini file holds.
TEST(EnCryptIniTest, AlwaysGivesAStorableValue) {
  for (int c = 1; c <= 255; ++c) {
    for (const std::string& text : {std::string(1, static_cast<char>(c)), "x"s + static_cast<char>(c) + "y",
                                    std::string(3, static_cast<char>(c))}) {
      const std::string scrambled = tl::EnCryptIni(text);
      ASSERT_TRUE(FitsAnIniFile(scrambled)) << "code " << c;
      ASSERT_EQ(tl::DeCryptIni(scrambled), text) << "code " << c;
    }
  }
  // The shift at the usual positions makes a line feed of this one.
  const std::string troublesome = "\xF8";
  EXPECT_FALSE(FitsAnIniFile(tl::EnCryptShift("ABCDEFGHIJKLMNO/" + troublesome)));
  EXPECT_TRUE(FitsAnIniFile(tl::EnCryptIni(troublesome)));
  // Long texts come back as well.
  const std::string all = AllCodes(1, 255) + AllCodes(1, 254);
  EXPECT_EQ(tl::DeCryptIni(tl::EnCryptIni(all)), all);
}

TEST(EnCryptIniTest, StoredValuesStillDecode) {
  // Values scrambled behind prefixes of any length.
  EXPECT_EQ(tl::DeCryptIni(tl::EnCryptShift("ABCDEFGHIJKLMNO/Geheim")), "Geheim");
  EXPECT_EQ(tl::DeCryptIni(tl::EnCryptShift("q/Geheim/2")), "Geheim/2");
  EXPECT_EQ(tl::DeCryptIni(tl::EnCryptShift(std::string(40, 'Z') + "/Größe"_a)), "Größe"_a);
}

TEST(TextScramblersTest, EnCrypt2KeepsBlanks) {
  const std::string text = " a b  Zürich "_a;
  const std::string scrambled = tl::EnCrypt2(text, "egal");
  for (std::size_t i = 0; i < text.size(); ++i) EXPECT_EQ(scrambled[i] == ' ', text[i] == ' ') << i;
  EXPECT_NE(scrambled, text);
  const std::string codes = AllCodes(1, 126) + AllCodes(128, 254);
  EXPECT_EQ(tl::DeCrypt2(tl::EnCrypt2(codes)), codes);
}

TEST(TextScramblersTest, Encrypt3UndoesItself) {
  EXPECT_EQ(tl::Encrypt3("banana", "a"), "\x03" "a\x0F" "a\x0F" "a");  // every "a" stays
  const std::string text = "Schlüssel zum Glück"_a;
  const std::string scrambled = tl::Encrypt3(text, tl::Key3);
  EXPECT_NE(scrambled, text);
  EXPECT_EQ(tl::DeCrypt3(scrambled, tl::Key3), text);
  EXPECT_EQ(tl::Encrypt3(text, ""), text);
  EXPECT_EQ(tl::Key3.size(), 20u);
}

TEST(TextScramblersTest, Crypt4UndoesItself) {
  EXPECT_EQ(tl::Crypt4("a", "k"), "a");
  EXPECT_NE(tl::Crypt4("a", "ke"), "a");
  const std::string text = "Forderung\0mit Nullbyte"s + " und Umlauten: äöüÄÖÜ"_a;
  const std::string scrambled = tl::Crypt4(text, "Schlüssel"_a);
  EXPECT_EQ(scrambled.size(), text.size());
  EXPECT_NE(scrambled, text);
  EXPECT_EQ(tl::Crypt5(scrambled, "Schlüssel"_a), text);
  EXPECT_NE(tl::Crypt4(text, "Schlusel"), scrambled);
  EXPECT_EQ(tl::Crypt4(tl::Crypt4(text, ""), ""), text);
}

TEST(TextScramblersTest, Crypt10AndItsKeyNumber) {
  EXPECT_EQ(tl::PASSNUM__("ab", 2), 1);
  // 1 + 97 + (98 + 1) + (99 + 2) = 298, doubled 16 times.
  EXPECT_EQ(tl::PASSNUM__("abc", 3), 298 * 65536);
  // 1 - 60 + (-42 + 1) + (-36 + 2) = -134: no doubling reaches the limit.
  const std::string umlauts = "ÄÖÜ"_a;
  EXPECT_EQ(tl::PASSNUM__(umlauts.data(), 3), -134);

  EXPECT_EQ(tl::Crypt10("Text", "ab"), "Text");
  EXPECT_EQ(tl::Crypt10("", "abc"), "");
  for (const std::string& key : {"abc"s, umlauts, "\xFF\xFF\xFF\xFF"s}) {
    const std::string text = "Forderungsaufstellung vom 1.2.2024";
    const std::string scrambled = tl::Crypt10(text, key);
    EXPECT_NE(scrambled, text);
    EXPECT_EQ(tl::Crypt10(scrambled, key), text);
  }
}

TEST(TextScramblersTest, MemoryCopies) {
  const std::string text = "a\0b"s;
  const auto block = tl::Str2Mem(text);
  EXPECT_EQ(std::string(block.get(), 4), "a\0b\0"s);
  EXPECT_EQ(tl::Crypt2Str(text), text);
  EXPECT_EQ(tl::Crypt2Str01(text), text);
}

}  // namespace
