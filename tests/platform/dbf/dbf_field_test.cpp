#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/dbf/dbf_field.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

std::string Encode(const dbf::FieldDef& f, const rt::Value& v) {
  std::string out(static_cast<std::size_t>(f.length), '#');
  dbf::EncodeField(f, v, out.data(), "T.DBF");
  return out;
}

}  // namespace

TEST(FieldCodec, NumbersAreRoundedRightAlignedAndNeverStars) {
  struct Case {
    double value;
    int length;
    int decimals;
    const char* text;  // nullptr: does not fit
  };
  const Case cases[] = {
      {1234.5, 10, 2, "   1234.50"},      {-0.5, 10, 2, "     -0.50"},   {0.0, 10, 2, "      0.00"},
      {2.675, 10, 2, "      2.68"},       {-1.005, 6, 2, " -1.01"},      {-0.004, 6, 2, "  0.00"},
      {9999999.99, 10, 2, "9999999.99"},  {9999999.995, 10, 2, nullptr}, {12345678.9, 10, 2, nullptr},
      {-999999.99, 10, 2, "-999999.99"},  {-1000000.0, 10, 2, nullptr},  {42.4, 3, 0, " 42"},
      {999.5, 3, 0, nullptr},             {7.0, 1, 0, "7"},              {-7.0, 1, 0, nullptr},
      {1e300, 19, 0, nullptr},          {-0.0, 6, 2, "  0.00"},        {-42.0, 6, 2, "-42.00"},
  };
  for (const Case& c : cases) {
    auto text = dbf::NumberFieldText(c.value, c.length, c.decimals);
    if (c.text == nullptr) {
      EXPECT_FALSE(text.has_value()) << c.value << " N" << c.length << "." << c.decimals << " gave " << *text;
    } else {
      ASSERT_TRUE(text.has_value()) << c.value;
      EXPECT_EQ(*text, c.text) << c.value;
    }
  }
  EXPECT_FALSE(dbf::NumberFieldText(std::numeric_limits<double>::quiet_NaN(), 10, 2));
  EXPECT_FALSE(dbf::NumberFieldText(std::numeric_limits<double>::infinity(), 10, 2));
}

// Amounts are whole numbers of their last decimal, divided: their text is
// those units with the point set, whatever path the writing takes.
TEST(FieldCodec, AmountsFromUnitsOfTheLastDecimalAreWrittenExactly) {
  auto expected = [](long long units, int decimals, int length) {
    const std::string digits = std::to_string(units < 0 ? -units : units);
    std::string padded = std::string(digits.size() <= static_cast<std::size_t>(decimals)
                                         ? static_cast<std::size_t>(decimals) + 1 - digits.size()
                                         : 0,
                                     '0') +
                         digits;
    padded.insert(padded.size() - static_cast<std::size_t>(decimals), ".");
    if (units < 0) padded.insert(0, "-");
    return std::string(static_cast<std::size_t>(length) - padded.size(), ' ') + padded;
  };
  struct Sweep {
    int decimals;
    int length;
    long long from, to, step;
  };
  const Sweep sweeps[] = {
      {2, 10, -200000, 200000, 1},
      {2, 16, 99999999999900, 99999999999999 + 1, 1},
      {2, 19, -4503599627370000, -4503599627370000 + 1000, 7},
      {3, 12, -50000, 50000, 3},
      {4, 14, 123456780000, 123456790000, 997},
      {1, 5, -999, 999, 1},
  };
  for (const Sweep& sweep : sweeps) {
    double scale = 1;
    for (int d = 0; d < sweep.decimals; ++d) scale *= 10;
    for (long long units = sweep.from; units < sweep.to; units += sweep.step) {
      auto text = dbf::NumberFieldText(static_cast<double>(units) / scale, sweep.length, sweep.decimals);
      ASSERT_TRUE(text.has_value()) << units;
      ASSERT_EQ(*text, expected(units, sweep.decimals, sweep.length)) << units << " / 10^" << sweep.decimals;
    }
  }
}

TEST(FieldCodec, ReadsNumbersLikeXbaseEngines) {
  struct Case {
    std::string_view bytes;
    double value;
  };
  const Case cases[] = {{"   1234.50", 1234.5}, {"     -0.50", -0.5}, {"          ", 0.0}, {"**********", 0.0},
                        {"  12.5abc ", 12.5},   {"+3", 3.0},          {"-", 0.0},          {"  7.", 7.0},
                        {"-0.00", 0.0},         {std::string_view("\0\0\0", 3), 0.0}};
  for (const Case& c : cases) EXPECT_EQ(dbf::ParseFieldNumber(c.bytes), c.value) << c.bytes;
  EXPECT_FALSE(std::signbit(dbf::ParseFieldNumber("-0.00")));

  rt::Value v = dbf::DecodeField({"B", 'N', 10, 2}, "      0.00");
  EXPECT_EQ(v.type(), rt::Type::Float);
  EXPECT_EQ(v.Decimals(), 2);
  EXPECT_EQ(dbf::DecodeField({"H", 'N', 10, 0}, "        12").Decimals(), 0);
}

TEST(FieldCodec, TextDatesAndLogicals) {
  rt::ScopedSettings keep;
  rt::ProcessSettings().ansi = false;
  const dbf::FieldDef name{"NAME", 'C', 6, 0};
  // CP850 on disk: Ä is 0x8E, ü is 0x81; too long texts are cut.
  EXPECT_EQ(Encode(name, "Ä"_a), "\x8E     ");
  EXPECT_EQ(Encode(name, "Müllerstraße"_a), "M\x81ller");
  EXPECT_EQ(dbf::DecodeField(name, "M\x81ller").AsString(), "Müller"_a);
  EXPECT_EQ(dbf::DecodeField(name, "ab    ").AsString(), "ab    ");  // blanks are kept
  rt::ProcessSettings().ansi = true;
  EXPECT_EQ(Encode(name, "Ä"_a), "\xC4     ");
  EXPECT_EQ(dbf::DecodeField(name, "\xC4").AsString(), "Ä"_a);

  const dbf::FieldDef date{"D", 'D', 8, 0};
  EXPECT_EQ(Encode(date, rt::Date::FromYmd(2024, 2, 29)), "20240229");
  EXPECT_EQ(Encode(date, rt::Date()), "        ");
  EXPECT_EQ(dbf::DecodeField(date, "20240229").AsDate(), rt::Date::FromYmd(2024, 2, 29));
  EXPECT_TRUE(dbf::DecodeField(date, "        ").AsDate().IsEmpty());
  EXPECT_TRUE(dbf::DecodeField(date, "20230229").AsDate().IsEmpty());

  const dbf::FieldDef flag{"L", 'L', 1, 0};
  EXPECT_EQ(Encode(flag, true), "T");
  EXPECT_EQ(Encode(flag, false), "F");
  for (const char* t : {"T", "t", "Y", "y"}) EXPECT_TRUE(dbf::DecodeField(flag, t).AsLogical()) << t;
  for (const char* f : {"F", "N", " ", "?"}) EXPECT_FALSE(dbf::DecodeField(flag, f).AsLogical()) << f;
}

TEST(FieldCodec, WrongTypesAndTooWideNumbersWriteNothing) {
  struct Case {
    dbf::FieldDef field;
    rt::Value value;
  };
  const Case cases[] = {
      {{"C", 'C', 4, 0}, rt::Value(5)},         {{"N", 'N', 10, 2}, rt::Value("5")},
      {{"N", 'N', 10, 2}, rt::Value(12345678.9)}, {{"D", 'D', 8, 0}, rt::Value("20240101")},
      {{"L", 'L', 1, 0}, rt::Value(1)},         {{"N", 'N', 10, 2}, rt::Value()},
  };
  for (const Case& c : cases) {
    std::string out(static_cast<std::size_t>(c.field.length), '#');
    EXPECT_THROW(dbf::EncodeField(c.field, c.value, out.data(), "T.DBF"), rt::RuntimeError) << c.field.name;
    EXPECT_EQ(out, std::string(out.size(), '#')) << c.field.name;
  }
  try {
    std::string out(10, ' ');
    dbf::EncodeField({"BETRAG", 'N', 10, 2}, rt::Value(12345678.9), out.data(), "T.DBF");
    FAIL();
  } catch (const rt::RuntimeError& e) {
    EXPECT_EQ(std::string(e.what()), "Zahl zu groß für Feld BETRAG (N 10,2) in T.DBF: 12345678.90"_a);
  }
}

TEST(FieldCodec, MemoBlockNumbers) {
  char out[10];
  dbf::EncodeMemoBlock(17, out);
  EXPECT_EQ(std::string(out, 10), "        17");
  dbf::EncodeMemoBlock(0, out);
  EXPECT_EQ(std::string(out, 10), "          ");
  EXPECT_EQ(dbf::DecodeMemoBlock("        17", "T"), 17u);
  EXPECT_EQ(dbf::DecodeMemoBlock("0000000017", "T"), 17u);
  EXPECT_EQ(dbf::DecodeMemoBlock("17        ", "T"), 17u);
  EXPECT_EQ(dbf::DecodeMemoBlock("          ", "T"), 0u);
  for (const char* bad : {"      1x  ", "  1 2     ", "9999999999", "-1        "})
    EXPECT_THROW(dbf::DecodeMemoBlock(bad, "T"), rt::RuntimeError) << bad;
}
