/*
 * Tests conversion between runtime values and text. Transform lays a value out by a picture
 * string, Str pads a number to a width, and Val reads text back as a number that keeps its place
 * count. Empty and ValType classify values, and AsText gives their display form. The expected
 * texts use a comma as the decimal point and a dot for thousands, so they depend on the process
 * settings that settings.h supplies.
 */
#include <gtest/gtest.h>

#include "platform/runtime/convert.h"
#include "platform/runtime/settings.h"

namespace rt = platform::runtime;
using rt::Value;

TEST(Convert, TransformPictures) {
  struct Case {
    Value value;
    const char* picture;
    const char* expected;
  };
  // The field width comes from the picture. "@E 999,999" is seven wide, so 1234 gives "  1.234"
  // with the separators swapped. 1234567 needs more digit places than the picture has, so it
  // becomes seven stars. In the same way 12345678.9 under "9999999.99" becomes ten stars, filling
  // the whole picture.
  const Case cases[] = {
      {Value(1234), "@E 999,999", "  1.234"},
      {Value(123), "@E 999,999", "    123"},
      {Value(1234567), "@E 999,999", "*******"},
      {Value(1234.5), "9999999.99", "   1234,50"},
      {Value(-12.345), "9999999.99", "    -12,35"},
      {Value(0.5), "9999999.99", "      0,50"},
      {Value(0.5), ".99", ",50"},
      {Value(0), "99999", "    0"},
      {Value(12345678.9), "9999999.99", "**********"},
      {Value(1234567.891), "@E 9,999,999.99", "1.234.567,89"},
      {Value(0), "@Z 9999", "    "},
      {Value(42), "@B 9999", "42  "},
      {Value(7), "9999", "   7"},
      {Value("1234567"), "@R 9999,999", "1234,567"},
      {Value("abc"), "@!", "ABC"},
      {Value("abcdef"), "XXX", "abc"},
      {Value("ab"), "!!!!", "AB  "},
      {Value(rt::Date::FromYmd(2024, 3, 5)), "99.99.9999", "05.03.2024"},
      {Value(rt::Date()), "99.99.9999", "  .  .    "},
      {Value(true), "", "T"},
      {Value(false), "Y", "N"},
  };
  // The picture is streamed on failure because it is what tells the cases apart.
  for (const Case& c : cases) EXPECT_EQ(rt::Transform(c.value, c.picture), c.expected) << c.picture;
}

TEST(Convert, Str) {
  struct Case {
    Value value;
    int length, decimals;
    const char* expected;
  };
  // A length or decimals of -1 leaves Str's own default: 123 comes out ten wide. 3.6 in a width of
  // 3 rounds to "  4", and 123456 in a width of 4 overflows to stars. -0.001 at two places loses
  // its minus, and a text value gives an empty string.
  const Case cases[] = {
      {Value(123), -1, -1, "       123"},
      {Value::Float(1234.5, 2), -1, -1, "      1234,50"},
      {Value(1234.5), -1, -1, "      1234,50"},  // unknown decimals: the process setting
      {Value::Float(3.14159, 5), 6, 2, "  3,14"},
      {Value(3.6), 3, -1, "  4"},
      {Value(123456), 4, -1, "****"},
      {Value(-0.001), 5, 2, " 0,00"},
      {Value("x"), 5, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::Str(c.value, c.length, c.decimals), c.expected);
}

TEST(Convert, ValRemembersDecimals) {
  // Val skips the leading blanks, reads "12,50" and stops at the trailing word. It records the two
  // places it saw, which is why Str later writes them back.
  Value v = rt::Val("  12,50 EUR");
  EXPECT_EQ(v.type(), rt::Type::Float);
  EXPECT_EQ(v.AsNumber(), 12.5);
  EXPECT_EQ(v.Decimals(), 2);
  EXPECT_EQ(rt::Str(v), "        12,50");
  EXPECT_EQ(rt::Val("-7").type(), rt::Type::Integer);
  EXPECT_EQ(rt::Val("-7").AsInteger(), -7);
  // Text with no number in front reads as 0.
  EXPECT_EQ(rt::Val("abc").AsInteger(), 0);
  EXPECT_EQ(rt::Val("3.25").AsNumber(), 3.25);
}

TEST(Convert, EmptyAndTypes) {
  // A value counts as empty when it is NIL, a zero number, blank-only text, the empty date, false,
  // or an empty array.
  const Value empties[] = {Value(), Value(0), Value(0.0), Value("  \t"), Value(rt::Date()), Value(false),
                           Value(rt::Array{})};
  for (const Value& v : empties) EXPECT_TRUE(rt::Empty(v)) << rt::ValType(v);
  // An array holding one NIL already counts as full.
  const Value full[] = {Value(1), Value("a"), Value(rt::Date::FromYmd(2024, 1, 1)), Value(true),
                        Value(rt::Array{Value()})};
  for (const Value& v : full) EXPECT_FALSE(rt::Empty(v)) << rt::ValType(v);
  EXPECT_EQ(rt::ValType(Value()), "U");
  EXPECT_EQ(rt::ValType(Value(1.5)), "N");
  EXPECT_EQ(rt::ValType(Value("x")), "C");
  EXPECT_EQ(rt::ValType(Value(rt::Symbol("x"))), "#");
  EXPECT_EQ(rt::ValType(Value(rt::CodeBlock([](rt::Args) { return Value(); }))), "B");
}

TEST(Convert, TextForm) {
  EXPECT_EQ(rt::AsText(Value()), "NIL");
  EXPECT_EQ(rt::AsText(Value::Float(1234.5, 2)), "1234,50");
  EXPECT_EQ(rt::AsText(Value(17)), "17");
  EXPECT_EQ(rt::AsText(Value(true)), ".T.");
  EXPECT_EQ(rt::AsText(Value(rt::Date::FromYmd(2024, 3, 5))), "05.03.2024");
  // The text form of an array shows only its element count in braces.
  EXPECT_EQ(rt::AsText(Value(rt::Array{Value(1), Value(2)})), "{[2]}");
}
