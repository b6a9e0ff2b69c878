/*
 * Checks the token helpers that split, pick, change and join separator-delimited texts, and the
 * array utilities around them. Texts and the local Strings builder turn array values into and out
 * of plain string lists, so each case compares readable vectors. Pairs of functions are held to
 * one shared table of cases, which shows the trimming and blank-keeping splitters, and Token and
 * Token2, side by side.
 */
#include "library/util/tokens.h"

#include <gtest/gtest.h>

#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "tests/library/util/text_test_util.h"

namespace rt = platform::runtime;
namespace tl = tessaral;
using rt::Array;
using rt::Value;

namespace {

using utiltest::Texts;

// Builds an array value of text elements in the given order.
Value Strings(std::initializer_list<const char*> items) {
  Array a;
  for (const char* s : items) a.emplace_back(s);
  return Value(std::move(a));
}

using Strs = std::vector<std::string>;

// Token and Token2 take their arguments in a different order. In these cases they differ past the
// last token, where Token gives an empty text and Token2 gives the last token.
TEST(TokenTest, EdgeCases) {
  enum Fn { kToken, kToken2 };
  struct Case {
    Fn fn;
    const char* text;
    long n;
    const char* separator;
    const char* expected;
  };
  const Case cases[] = {
      {kToken, "", 1, ",", ""},          // the empty text holds one empty token
      {kToken, "", 2, ",", ""},
      {kToken, "x,y", 3, ",", ""},       // beyond the count
      {kToken2, "x,y", 3, ",", "y"},     // beyond the count: the last token
      {kToken2, "x,y,z", 0, ",", "x"},
      {kToken2, "x,y,z", 2, ",", "y"},
      {kToken, ",x", 1, ",", ""},        // leading separator
      {kToken, ",x", 2, ",", "x"},
      {kToken, "x,", 2, ",", ""},        // trailing separator
      {kToken, "x,,y", 2, ",", ""},
      {kToken, "x,,y", 3, ",", "y"},
      {kToken, "x,y,z", 0, ",", "x"},    // n of 0 or less: the first token
      {kToken, "x,y,z", -4, ",", "x"},
      {kToken, " a , b ", 2, ",", " b "},  // blanks stay
      {kToken, "C:\\QV\\SYS", 2, "\\", "QV"},
      {kToken, "a;b", 2, ";", "b"},
      {kToken, "a;b", 2, ",", ""},
  };
  for (const Case& c : cases) {
    const std::string got = c.fn == kToken ? tl::Token(c.text, c.n, c.separator) : tl::Token2(c.text, c.separator, c.n);
    EXPECT_EQ(got, c.expected) << (c.fn == kToken ? "Token(" : "Token2(") << c.text << ", " << c.n << ")";
  }
  EXPECT_EQ(tl::Token("p,q", 2), "q");  // the default separator is ","
}

TEST(TokenTest, SplittingTrimsOrKeepsBlanks) {
  struct Case {
    const char* text;
    Strs trimmed;    // String2Array and StringToArray
    Strs asStands;   // Conv2Array and StToAr
  };
  // Both kinds of splitter give one empty element for an empty text, and keep empty pieces before,
  // between and after separators. Only the trimming kind strips blanks from each piece.
  const Case cases[] = {
      {"", {""}, {""}},
      {"x,,y", {"x", "", "y"}, {"x", "", "y"}},
      {"x,", {"x", ""}, {"x", ""}},
      {",", {"", ""}, {"", ""}},
      {"  a , b,c  ", {"a", "b", "c"}, {"  a ", " b", "c  "}},
      {"solo", {"solo"}, {"solo"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Texts(tl::String2Array(c.text)), c.trimmed) << c.text;
    EXPECT_EQ(Texts(tl::StringToArray(Value(c.text))), c.trimmed) << c.text;
    EXPECT_EQ(Texts(tl::Conv2Array(c.text)), c.asStands) << c.text;
    EXPECT_EQ(Texts(tl::StToAr(c.text, ",")), c.asStands) << c.text;
  }
  EXPECT_EQ(Texts(tl::String2Array(" a ; b ", ";")), (Strs{"a", "b"}));
  EXPECT_EQ(Texts(tl::StToAr("a;b", ";")), (Strs{"a", "b"}));
  // Conv2Array has no separator argument and splits on commas only, so a semicolon text stays
  // whole.
  EXPECT_EQ(Texts(tl::Conv2Array("a;b")), (Strs{"a;b"}));
}

TEST(TokenTest, ArraysPassThroughTheAnyValueSplitters) {
  const Value array = Strings({"a", "b"});
  EXPECT_EQ(tl::StringToArray(array), array.AsArray());  // the same array, not a copy
  EXPECT_EQ(tl::StringToCharAr(array), array.AsArray());
  // A text splits into one element per character, and an empty text gives no elements at all,
  // unlike the token splitters.
  EXPECT_EQ(Texts(tl::StringToCharAr(Value("BIU"))), (Strs{"B", "I", "U"}));
  EXPECT_TRUE(tl::StringToCharAr(Value(""))->empty());
  // A number is neither text nor array, so it raises a runtime error.
  EXPECT_THROW(tl::StringToArray(Value(12)), rt::RuntimeError);
}

TEST(TokenTest, ChangeTokenNormalisesBlanksAndAppendsBeyondTheCount) {
  // The rebuilt text trims the old tokens and joins them with the separator and one blank. A
  // position past the end appends the new token once, with no empty fillers in between.
  EXPECT_EQ(tl::ChangeToken("x,y,z", 2, "w"), "x, w, z");
  EXPECT_EQ(tl::ChangeToken("x,y,z", 5, "w"), "x, y, z, w");
  const std::string once = tl::ChangeToken("Spalte1 ,  120 ,L", 2, "80");
  EXPECT_EQ(once, "Spalte1, 80, L");
  EXPECT_EQ(tl::ChangeToken(once, 2, "90"), "Spalte1, 90, L");  // blanks do not grow
  EXPECT_EQ(tl::ChangeToken("a;b", 1, " c ", ";"), " c ; b");      // the new token is not trimmed
  // Position 0 replaces the first token.
  EXPECT_EQ(tl::ChangeToken("a,b", 0, "c"), "c, b");
}

TEST(TokenTest, Joins) {
  // Array2String and MakeString__ put a blank after each separator. ArrayToString and Conv2Str
  // join with the separator alone and return a text value unchanged.
  EXPECT_EQ(tl::Array2String(*Strings({"a", "b", "c"}).AsArray(), ","), "a, b, c");
  EXPECT_EQ(tl::Array2String(*Strings({"only"}).AsArray(), ","), "only");
  EXPECT_EQ(tl::Array2String(Array{}, ","), "");
  EXPECT_EQ(tl::ArrayToString(Strings({"a", "b"})), "a,b");
  EXPECT_EQ(tl::ArrayToString(Strings({"a", "b"}), ";"), "a;b");
  EXPECT_EQ(tl::ArrayToString(Strings({})), "");
  EXPECT_EQ(tl::ArrayToString(Value("as is")), "as is");
  EXPECT_EQ(tl::Conv2Str(Strings({"a", "", "c"})), "a,,c");
  EXPECT_EQ(tl::Conv2Str(Strings({})), "");
  EXPECT_EQ(tl::Conv2Str(Value("t")), "t");
  EXPECT_EQ(tl::MakeString__(*Strings({"x", "y"}).AsArray()), "x, y");
  EXPECT_EQ(tl::MakeString__(Array{}), "");
  // CharArToString joins with no separator at all.
  EXPECT_EQ(tl::CharArToString(*Strings({"a", "bc", "d"}).AsArray()), "abcd");
  // A non-text element, or a value that is neither text nor array, raises a runtime error.
  EXPECT_THROW(tl::Array2String(Array{Value(1)}, ","), rt::RuntimeError);
  EXPECT_THROW(tl::Conv2Str(Value(3)), rt::RuntimeError);
}

TEST(TokenTest, CountingAndTokenTypes) {
  // Matches may overlap, so aa is found at positions 0, 1 and 2 of aaaa. The third argument
  // selects case-sensitive matching, and an empty pattern counts nothing.
  EXPECT_EQ(tl::ChrCount("aa", "aaaa", true), 3);  // overlapping matches count
  EXPECT_EQ(tl::ChrCount("A", "banana", false), 3);
  EXPECT_EQ(tl::ChrCount("A", "banana", true), 0);
  EXPECT_EQ(tl::ChrCount("", "banana", true), 0);
  // The two-character separators >; and >, win over single ones, and a comma wins over a semicolon
  // wherever the two stand.
  EXPECT_EQ(tl::FindTokenType("a,b>;c"), ">;");
  EXPECT_EQ(tl::FindTokenType("a;b>,c"), ">,");
  EXPECT_EQ(tl::FindTokenType("a;b,c"), ",");
  EXPECT_EQ(tl::FindTokenType("a;b"), ";");
  EXPECT_EQ(tl::FindTokenType("ab"), "No Token");
}

TEST(TokenTest, ArraysAndValues) {
  const Value three = Strings({"a", "b", "c"});
  // MyADel removes the element at the 1-based position inside the shared array and returns it; a
  // position past the end removes nothing.
  EXPECT_EQ(Texts(tl::MyADel(three.AsArray(), 2)), (Strs{"a", "c"}));
  EXPECT_EQ(three.AsArray()->size(), 2u);  // the array itself is shortened
  EXPECT_EQ(Texts(tl::MyADel(three.AsArray(), 9)), (Strs{"a", "c"}));

  const Array rows{Value(Array{Value("NAME"), Value("C"), Value("10"), Value("0")}),
                   Value(Array{Value("BETRAG"), Value("N"), Value("12"), Value("2")})};
  // ArrayToStruct returns new rows whose third and fourth entries are turned from digit texts into
  // numbers.
  const rt::ArrayRef out = tl::ArrayToStruct(rows);
  ASSERT_EQ(out->size(), 2u);
  const Array& first = *(*out)[0].AsArray();
  EXPECT_EQ(first[0].AsString(), "NAME");
  EXPECT_EQ(first[1].AsString(), "C");
  EXPECT_TRUE(first[2].IsNumeric());
  EXPECT_EQ(first[2].AsInteger(), 10);
  EXPECT_EQ(first[3].AsInteger(), 0);
  EXPECT_EQ((*(*out)[1].AsArray())[3].AsInteger(), 2);
  EXPECT_TRUE((*rows[0].AsArray())[2].IsString());  // the input rows stay as they were

  // Value2String formats under the settings ScopedSettings provides: a date as day.month.year, and
  // a float with its decimals and a decimal comma.
  rt::ScopedSettings settings;
  EXPECT_EQ(tl::Value2String(Value("t")), "t");
  EXPECT_EQ(tl::Value2String(Value(rt::Date::FromYmd(2024, 3, 5))), "05.03.2024");
  EXPECT_EQ(tl::Value2String(Value(42)), "42");
  EXPECT_EQ(tl::Value2String(Value::Float(12.5, 2)), "12,50");
  // Str3Punkt uses a point, pads on the left to the width and rounds: -3.14159 to three places is
  // -3.142, exactly six characters.
  EXPECT_EQ(tl::Str3Punkt(1234.5, 10, 2), "   1234.50");
  EXPECT_EQ(tl::Str3Punkt(-3.14159, 6, 3), "-3.142");
}

}  // namespace
