/*
 * Checks the runtime's string helpers, which count positions from 1. Trimming removes only blanks,
 * and padding also cuts long strings down to the width. SubStr reads negative starts from the end,
 * searches answer 0 when nothing is found, and StrTran can replace a chosen run of matches.
 */
#include <gtest/gtest.h>

#include "platform/runtime/strings.h"

namespace rt = platform::runtime;

TEST(Strings, Trimming) {
  EXPECT_EQ(rt::AllTrim("  a b  "), "a b");
  EXPECT_EQ(rt::LTrim("  a b  "), "a b  ");
  EXPECT_EQ(rt::RTrim("  a b  "), "  a b");
  EXPECT_EQ(rt::AllTrim("    "), "");
  EXPECT_EQ(rt::AllTrim("\ta\t"), "\ta\t");  // only blanks are trimmed
}

TEST(Strings, Padding) {
  EXPECT_EQ(rt::PadR("ab", 4), "ab  ");
  EXPECT_EQ(rt::PadL("ab", 4, '0'), "00ab");
  // Width 5 leaves 3 fill characters, so 1 goes to the left and 2 to the right.
  EXPECT_EQ(rt::PadC("ab", 5, '*'), "*ab**");
  // A string longer than the width keeps its first characters under all three paddings.
  EXPECT_EQ(rt::PadR("abcdef", 3), "abc");
  EXPECT_EQ(rt::PadL("abcdef", 3), "abc");
  EXPECT_EQ(rt::PadC("abcdef", 3), "abc");
  EXPECT_EQ(rt::PadR("ab", 0), "");
  EXPECT_EQ(rt::PadR("ab", -2), "");
}

TEST(Strings, Substrings) {
  struct Case {
    long start, count;
    const char* expected;
  };
  // A start of -2 begins two characters from the end. Both 0 and -10 clamp to the first character,
  // and a count of 0 or less yields "".
  const Case cases[] = {
      {1, 3, "abc"}, {0, 2, "ab"}, {4, 10, "def"}, {7, 1, ""},
      {-2, 5, "ef"}, {-10, 2, "ab"}, {3, 0, ""}, {3, -1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rt::SubStr("abcdef", c.start, c.count), c.expected) << c.start << "," << c.count;
  EXPECT_EQ(rt::SubStr("abcdef", 3), "cdef");
  EXPECT_EQ(rt::Left("abcdef", 2), "ab");
  EXPECT_EQ(rt::Left("ab", 5), "ab");
  EXPECT_EQ(rt::Left("ab", -1), "");
  EXPECT_EQ(rt::Right("abcdef", 2), "ef");
  EXPECT_EQ(rt::Right("ab", 5), "ab");
  EXPECT_EQ(rt::Right("ab", 0), "");
}

TEST(Strings, Searching) {
  EXPECT_EQ(rt::At("c", "abcabc"), 3u);
  EXPECT_EQ(rt::RAt("c", "abcabc"), 6u);
  EXPECT_EQ(rt::At("x", "abc"), 0u);
  // An empty needle is never found, by either search.
  EXPECT_EQ(rt::At("", "abc"), 0u);
  EXPECT_EQ(rt::RAt("", "abc"), 0u);
  EXPECT_EQ(rt::At("bc", "abcabc"), 2u);
}

TEST(Strings, Replacing) {
  EXPECT_EQ(rt::StrTran("a.b.c", "."), "abc");
  EXPECT_EQ(rt::StrTran("a.b.c", ".", ","), "a,b,c");
  // The fourth argument picks the first match to replace and the fifth how many: from the second
  // dot on, or only the first dot.
  EXPECT_EQ(rt::StrTran("a.b.c.d", ".", ",", 2), "a.b,c,d");
  EXPECT_EQ(rt::StrTran("a.b.c.d", ".", ",", 1, 1), "a,b.c.d");
  // Matches do not overlap: the first two a's become b, leaving one a behind.
  EXPECT_EQ(rt::StrTran("aaa", "aa", "b"), "ba");
  EXPECT_EQ(rt::StrTran("abc", "", "x"), "abc");
  EXPECT_EQ(rt::Replicate("ab", 3), "ababab");
  EXPECT_EQ(rt::Replicate("ab", 0), "");
  EXPECT_EQ(rt::Space(3), "   ");
  EXPECT_EQ(rt::Stuff("abcdef", 3, 2, "XYZ"), "abXYZef");
  // A start past the end appends; a delete count beyond the end removes only up to the end.
  EXPECT_EQ(rt::Stuff("abc", 4, 5, "d"), "abcd");
  EXPECT_EQ(rt::Stuff("abc", 2, 99, ""), "a");
}
