/*
 * Tests how single DBF field values are written and read back. Numbers are written right-aligned
 * and rounded, or refused when too wide, and are read the way Xbase engines and the C library read
 * them. Character fields are tested in both code pages, along with dates, logicals and memo block
 * numbers. The sweeps build each expected text on their own path (UnitsText, a shortest-text
 * rounding lambda, a strtod reference) and compare byte for byte. Where a value does not fit, the
 * tests require a RuntimeError and an output buffer still full of the '#' it was filled with.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/dbf/dbf_field.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

// The buffer starts as '#' so that any byte the encoder leaves unwritten shows. "T.DBF" is the
// table name that error messages carry.
std::string Encode(const dbf::FieldDef& f, const rt::Value& v) {
  std::string out(static_cast<std::size_t>(f.length), '#');
  dbf::EncodeField(f, v, out.data(), "T.DBF");
  return out;
}

// The text of units / 10^decimals built from the units' decimal digits: the
// sign, the whole digits (a zero when there are none), the point and the
// decimals.
std::string UnitsText(long long units, int decimals) {
  // Pads with zeros so at least one whole digit stands before the point. For units -5 and decimals
  // 2: digits "5", two zeros give "005", the point at 3-2=1 gives "0.05", and the sign gives
  // "-0.05". With decimals 0 no point is set.
  const std::string digits = std::to_string(units < 0 ? -units : units);
  std::string text = std::string(digits.size() <= static_cast<std::size_t>(decimals)
                                     ? static_cast<std::size_t>(decimals) + 1 - digits.size()
                                     : 0,
                                 '0') +
                     digits;
  if (decimals > 0) text.insert(text.size() - static_cast<std::size_t>(decimals), ".");
  if (units < 0) text.insert(0, "-");
  return text;
}

}  // namespace

TEST(FieldCodec, NumbersAreRoundedRightAlignedAndNeverStars) {
  struct Case {
    double value;
    int length;
    int decimals;
    const char* text;  // nullptr: does not fit
  };
  // 2.675 and -1.005 as doubles lie just off their decimal text, yet they round up in magnitude,
  // so rounding works on the shortest decimal text. 9999999.995 rounds to 10000000.00, eleven
  // bytes in ten. -0.004 and -0.0 come out unsigned. -7 needs two bytes in a field of one.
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
  // NaN and infinity give no text at all.
  EXPECT_FALSE(dbf::NumberFieldText(std::numeric_limits<double>::quiet_NaN(), 10, 2));
  EXPECT_FALSE(dbf::NumberFieldText(std::numeric_limits<double>::infinity(), 10, 2));
}

// Amounts are whole numbers of their last decimal, divided: their text is
// those units with the point set, whatever path the writing takes.
TEST(FieldCodec, AmountsFromUnitsOfTheLastDecimalAreWrittenExactly) {
  auto expected = [](long long units, int decimals, int length) {
    const std::string text = UnitsText(units, decimals);
    return std::string(static_cast<std::size_t>(length) - text.size(), ' ') + text;
  };
  struct Sweep {
    int decimals;
    int length;
    long long from, to, step;
  };
  // Each sweep walks units from `from` to `to` in `step`. The third runs near 2^52 units, where
  // dividing by 100 rarely yields the exact amount, yet the text must still come out as the units.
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
    // Powers of ten up to 10^8 are exact doubles, so the only inexact step is the division below.
    for (int d = 0; d < sweep.decimals; ++d) scale *= 10;
    for (long long units = sweep.from; units < sweep.to; units += sweep.step) {
      auto text = dbf::NumberFieldText(static_cast<double>(units) / scale, sweep.length, sweep.decimals);
      ASSERT_TRUE(text.has_value()) << units;
      ASSERT_EQ(*text, expected(units, sweep.decimals, sweep.length)) << units << " / 10^" << sweep.decimals;
    }
  }
}

// Numbers of up to nine digits with up to eight decimals, in every width
// from one byte to 26: right-aligned and padded with blanks where they fit,
// nothing written where they need one byte more. Whole numbers are given
// both as integers and as floats, amounts as floats of their units.
TEST(FieldCodec, ShortNumbersInEveryWidthAndDecimals) {
  std::vector<long long> units = {0, 1, 5, 9, 10, 99, 100, 1234, 99999, 1000000, 12345678, 99999999, 100000000,
                                  123456789, 999999999};
  std::mt19937_64 random(1215);
  // Shifting by i % 28 spreads the random values from nine digits down to single digits.
  for (int i = 0; i < 40; ++i) units.push_back(static_cast<long long>(random() % 1000000000ull >> (i % 28)));
  for (long long magnitude : units) {
    for (long long u : {magnitude, -magnitude}) {
      for (int decimals = 0; decimals <= 8; ++decimals) {
        double scale = 1;
        for (int d = 0; d < decimals; ++d) scale *= 10;
        struct Given {
          rt::Value value;
          std::string text;
        };
        std::vector<Given> given = {
            {rt::Value::Float(static_cast<double>(u) / scale, decimals), UnitsText(u, decimals)}};
        // The integer form stands for the whole number u with `decimals` zeros, e.g. 42 at two
        // decimals is "42.00". The bound keeps u*tens at most 10^14.
        if (u > -1000000 && u < 1000000) {
          long long tens = 1;
          for (int d = 0; d < decimals; ++d) tens *= 10;
          given.push_back({rt::Value(u), UnitsText(u * tens, decimals)});
        }
        for (const Given& g : given) {
          const auto size = static_cast<int>(g.text.size());
          for (int length = 1; length <= 26; ++length) {
            const dbf::FieldDef field{"N", 'N', length, decimals};
            std::string out(static_cast<std::size_t>(length), '#');
            // One byte short: the encoder must throw and leave every '#' in place.
            if (length < size) {
              ASSERT_THROW(dbf::EncodeField(field, g.value, out.data(), "T.DBF"), rt::RuntimeError)
                  << g.text << " N" << length << "." << decimals;
              ASSERT_EQ(out, std::string(static_cast<std::size_t>(length), '#')) << g.text << " N" << length;
              continue;
            }
            dbf::EncodeField(field, g.value, out.data(), "T.DBF");
            ASSERT_EQ(out, std::string(static_cast<std::size_t>(length - size), ' ') + g.text)
                << " N" << length << "." << decimals;
          }
        }
      }
    }
  }
}

// Whole numbers, given as integers or as floats: their text built here from
// the decimal digits of the number, for every width around the number's
// size (where it just fits, and where it needs one byte more).
TEST(FieldCodec, WholeNumbersFromIntegersAndFloatsAreWrittenExactly) {
  auto expected = [](long long n, int decimals) {
    // Negating through unsigned keeps LLONG_MIN correct: 0ull minus its bit pattern is
    // 9223372036854775808.
    std::string text = n < 0 ? "-" + std::to_string(0ull - static_cast<unsigned long long>(n)) : std::to_string(n);
    if (decimals > 0) text += "." + std::string(static_cast<std::size_t>(decimals), '0');
    return text;
  };
  std::vector<long long> numbers = {0, 1, -1, 7, -7, 42, -42};
  long long p = 1;  // 10, 100, ... 10^18; one more step would overflow
  for (int digits = 1; digits <= 18; ++digits) {
    p *= 10;
    for (long long n : {p - 1, p, p + 1}) {
      numbers.push_back(n);
      numbers.push_back(-n);
    }
  }
  for (long long n = -2000; n <= 2000; n += 3) numbers.push_back(n);
  numbers.push_back(std::numeric_limits<long long>::max());
  numbers.push_back(std::numeric_limits<long long>::min());
  for (long long n : numbers) {
    for (int decimals : {0, 1, 2, 4, 15}) {
      const std::string text = expected(n, decimals);
      const auto size = static_cast<int>(text.size());
      for (int length : {size - 1, size, size + 3}) {
        if (length < 1 || length > 40) continue;
        const dbf::FieldDef field{"N", 'N', length, decimals};
        std::string fromInteger(static_cast<std::size_t>(length), '#');
        std::string fromFloat(static_cast<std::size_t>(length), '#');
        bool integerFits = true, floatFits = true;
        try {
          dbf::EncodeField(field, rt::Value(n), fromInteger.data(), "T.DBF");
        } catch (const rt::RuntimeError&) {
          integerFits = false;
        }
        try {
          // Above 2^53 the float may differ from n, so for such n the test only requires the
          // integer and float paths to agree.
          dbf::EncodeField(field, rt::Value::Float(static_cast<double>(n), decimals), fromFloat.data(), "T.DBF");
        } catch (const rt::RuntimeError&) {
          floatFits = false;
        }
        // An integer is written as the float it reads as.
        ASSERT_EQ(integerFits, floatFits) << n << " N" << length << "." << decimals;
        ASSERT_EQ(fromInteger, fromFloat) << n << " N" << length << "." << decimals;
        // Below 10^15 the float is the number itself: exactly its digits,
        // right-aligned, or nothing written when they do not fit.
        if (n <= -1000000000000000 || n >= 1000000000000000) continue;
        if (length < size) {
          EXPECT_FALSE(integerFits) << n << " N" << length << "." << decimals;
          EXPECT_EQ(fromInteger, std::string(static_cast<std::size_t>(length), '#')) << n;
        } else {
          ASSERT_TRUE(integerFits) << n << " N" << length << "." << decimals;
          EXPECT_EQ(fromInteger, std::string(static_cast<std::size_t>(length - size), ' ') + text)
              << n << " N" << length << "." << decimals;
        }
      }
    }
  }
}

// Amounts at, next to and between the units of the last decimal, positive
// and negative, in widths that just fit, fall one short or leave room: the
// field's text against one built here from the shortest text of the double
// (what the user sees), rounded half away from zero on its digits.
TEST(FieldCodec, AmountsAroundTheLastDecimalMatchTheirShortestTextRounded) {
  // std::to_chars in fixed format without a precision gives the shortest digits that read back as
  // the same double. Half away from zero is applied to those digits, with the sign set aside. For
  // 9.995 at two decimals: the dropped digit is '5', "9.99" carries to "0.00", and the leftover
  // carry gives "10.00".
  auto expected = [](double value, int decimals) {
    char buffer[400];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
    std::string text(static_cast<const char*>(buffer), end);
    const bool negative = text.front() == '-';
    if (negative) text.erase(0, 1);
    if (text.find('.') == std::string::npos) text += '.';
    const std::size_t point = text.find('.');
    text.append(static_cast<std::size_t>(decimals) + 1, '0');
    // Only the first dropped digit decides. Appending decimals+1 zeros guarantees that digit
    // exists even when the text had fewer decimals.
    bool up = text[point + static_cast<std::size_t>(decimals) + 1] >= '5';
    text.resize(point + static_cast<std::size_t>(decimals) + 1);
    for (std::size_t i = text.size(); up && i-- > 0;) {
      if (text[i] == '.') continue;
      if (text[i] != '9') {
        ++text[i];
        up = false;
      } else {
        text[i] = '0';
      }
    }
    if (up) text.insert(0, "1");
    // With no decimals the kept text ends in the point, which is removed here: "7." becomes "7".
    if (decimals == 0) text.pop_back();
    // A minus sign returns only if a nonzero digit is left, so -0.004 at two decimals is "0.00".
    if (negative && text.find_first_not_of("0.") != std::string::npos) text.insert(0, "-");
    return text;
  };
  std::vector<long long> units;
  for (long long u = 0; u <= 1000; ++u) units.push_back(u);
  for (long long p = 10; p <= 100000000000; p *= 10) {
    for (long long u : {p - 1, p, p + 1}) units.push_back(u);
  }
  std::mt19937_64 random(20261215);
  for (int i = 0; i < 600; ++i) units.push_back(static_cast<long long>(random() % 100000000000ull >> (i % 30)));
  // Up to 2^51 units, where a double holds only a few values per unit and
  // most of them are none of the units.
  for (int i = 0; i < 1000; ++i) units.push_back(static_cast<long long>(random() >> (13 + i % 12)));
  for (int decimals : {1, 2, 3, 4}) {
    double scale = 1;
    for (int d = 0; d < decimals; ++d) scale *= 10;
    for (long long u : units) {
      for (int sign : {1, -1}) {
        const double exact = static_cast<double>(sign * u) / scale;
        // The exact quotient, one double below, one and two doubles above, and points a quarter, a
        // half and three quarters of a unit past it.
        const double values[] = {exact,
                                 std::nextafter(exact, -1e300),
                                 std::nextafter(exact, 1e300),
                                 std::nextafter(std::nextafter(exact, 1e300), 1e300),
                                 (static_cast<double>(sign * u) + 0.25) / scale,
                                 (static_cast<double>(sign * u) + 0.5) / scale,
                                 (static_cast<double>(sign * u) + 0.75) / scale};
        for (double value : values) {
          if (value != 0 && std::fabs(value) < 1e-9) continue;  // the neighbours of zero
          const std::string text = expected(value, decimals);
          const auto size = static_cast<int>(text.size());
          for (int length : {size - 1, size, size + 3}) {
            const dbf::FieldDef field{"BETRAG", 'N', length, decimals};
            std::string out(static_cast<std::size_t>(length), '#');
            if (length < size) {
              ASSERT_THROW(dbf::EncodeField(field, rt::Value::Float(value, decimals), out.data(), "T.DBF"),
                           rt::RuntimeError)
                  << value << " N" << length << "." << decimals;
              ASSERT_EQ(out, std::string(static_cast<std::size_t>(length), '#')) << value;
              continue;
            }
            dbf::EncodeField(field, rt::Value::Float(value, decimals), out.data(), "T.DBF");
            ASSERT_EQ(out, std::string(static_cast<std::size_t>(length - size), ' ') + text)
                << std::hexfloat << value << std::defaultfloat << " = " << value << " N" << length << "." << decimals;
          }
        }
      }
    }
  }
}

TEST(FieldCodec, ReadsNumbersLikeXbaseEngines) {
  struct Case {
    std::string_view bytes;
    double value;
  };
  // Blanks, stars and NUL bytes read as zero. Bytes after the number are ignored, a lone minus is
  // zero and a trailing point is allowed.
  const Case cases[] = {{"   1234.50", 1234.5}, {"     -0.50", -0.5}, {"          ", 0.0}, {"**********", 0.0},
                        {"  12.5abc ", 12.5},   {"+3", 3.0},          {"-", 0.0},          {"  7.", 7.0},
                        {"-0.00", 0.0},         {std::string_view("\0\0\0", 3), 0.0}};
  for (const Case& c : cases) EXPECT_EQ(dbf::ParseFieldNumber(c.bytes), c.value) << c.bytes;
  // ASSERT_EQ cannot tell -0.0 from 0.0, so the sign bit is checked on its own.
  EXPECT_FALSE(std::signbit(dbf::ParseFieldNumber("-0.00")));

  // A decoded number is a Float carrying the field's decimal count.
  rt::Value v = dbf::DecodeField({"B", 'N', 10, 2}, "      0.00");
  EXPECT_EQ(v.type(), rt::Type::Float);
  EXPECT_EQ(v.Decimals(), 2);
  EXPECT_EQ(dbf::DecodeField({"H", 'N', 10, 0}, "        12").Decimals(), 0);
}

// Field texts of every shape against the C library's reading of the part
// the rule takes (blanks, a plus sign, then a minus sign, digits and one
// point): amounts, long digit strings, many decimals, signs and junk.
TEST(FieldCodec, ReadsEveryNumberTextAsTheCLibraryReadsIt) {
  // The reference skips blanks and NULs, allows one '+' (zero if a '-' follows it), then takes an
  // optional '-', digits and at most one point. Without a digit the value is 0. Tracing: "+-5"
  // gives 0, "1.2.3" takes "1.2", and "  -0" gives strtod's -0.0, which compares equal to 0 and so
  // returns a positive 0.0.
  auto reference = [](std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\0')) ++i;
    if (i < bytes.size() && bytes[i] == '+') {
      ++i;
      if (i < bytes.size() && bytes[i] == '-') return 0.0;
    }
    std::string taken;
    if (i < bytes.size() && bytes[i] == '-') taken += bytes[i++];
    bool point = false, digit = false;
    for (; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9') {
        digit = true;
      } else if (c == '.' && !point) {
        point = true;
      } else {
        break;
      }
      taken += c;
    }
    if (!digit) return 0.0;
    const double value = std::strtod(taken.c_str(), nullptr);
    // Beyond the range of a double the field reads as unreadable: 0.
    return value == 0.0 || std::isinf(value) ? 0.0 : value;
  };
  std::vector<std::string> texts = {"",           "-",          "+",           ".",          "-.",
                                    ".5",         "-.5",        "5.",          "+-5",        "++5",
                                    "1.2.3",      "  -0",       "9007199254740993", "9007199254740992.5",
                                    "12345678901234567890", "0.0000000000000000000000123", "-99999999999999.99",
                                    "0000000000000000000000001.5", "17976931348623157" + std::string(300, '0')};
  std::mt19937 random(7);
  // Four runs of the digits weight the random texts toward numbers, with points, minus signs, a
  // blank, a plus and a letter mixed in.
  const std::string alphabet = "0123456789012345678901234567890123456789..-- +a";
  for (int k = 0; k < 60000; ++k) {
    // About a third of the texts get up to three leading blanks.
    std::string text(random() % 3 == 0 ? random() % 4 : 0, ' ');
    const std::size_t length = 1 + random() % 26;
    for (std::size_t c = 0; c < length; ++c) text += alphabet[random() % alphabet.size()];
    texts.push_back(text);
  }
  for (int k = 0; k < 60000; ++k) {
    // Amounts as fields hold them, and numbers with up to 24 decimals.
    const long long units = static_cast<long long>(random() % 2000000000000ull) - 1000000000000;
    const int decimals = k % 3 == 0 ? static_cast<int>(random() % 25) : 2;
    std::string digits = std::to_string(units < 0 ? -units : units);
    if (decimals > 0) {
      if (digits.size() <= static_cast<std::size_t>(decimals))
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
      digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    }
    texts.push_back(std::string(k % 5, ' ') + (units < 0 ? "-" : "") + digits);
  }
  for (const std::string& text : texts) {
    const double value = dbf::ParseFieldNumber(text);
    const double expected = reference(text);
    ASSERT_EQ(value, expected) << "\"" << text << "\"";
    // The sign bit is compared too, since ASSERT_EQ cannot tell -0.0 from 0.0.
    ASSERT_EQ(std::signbit(value), std::signbit(expected)) << "\"" << text << "\"";
  }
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
  // With the ANSI setting the same letter is written as the single byte 0xC4 and read back from
  // it.
  rt::ProcessSettings().ansi = true;
  EXPECT_EQ(Encode(name, "Ä"_a), "\xC4     ");
  EXPECT_EQ(dbf::DecodeField(name, "\xC4").AsString(), "Ä"_a);

  const dbf::FieldDef date{"D", 'D', 8, 0};
  EXPECT_EQ(Encode(date, rt::Date::FromYmd(2024, 2, 29)), "20240229");
  // An empty date is written as eight blanks. Blank or impossible dates such as 2023-02-29 read
  // back as empty.
  EXPECT_EQ(Encode(date, rt::Date()), "        ");
  EXPECT_EQ(dbf::DecodeField(date, "20240229").AsDate(), rt::Date::FromYmd(2024, 2, 29));
  EXPECT_TRUE(dbf::DecodeField(date, "        ").AsDate().IsEmpty());
  EXPECT_TRUE(dbf::DecodeField(date, "20230229").AsDate().IsEmpty());

  const dbf::FieldDef flag{"L", 'L', 1, 0};
  EXPECT_EQ(Encode(flag, true), "T");
  EXPECT_EQ(Encode(flag, false), "F");
  // Only T, t, Y and y read as true; anything else, even a blank, is false.
  for (const char* t : {"T", "t", "Y", "y"}) EXPECT_TRUE(dbf::DecodeField(flag, t).AsLogical()) << t;
  for (const char* f : {"F", "N", " ", "?"}) EXPECT_FALSE(dbf::DecodeField(flag, f).AsLogical()) << f;
}

TEST(FieldCodec, WrongTypesAndTooWideNumbersWriteNothing) {
  struct Case {
    dbf::FieldDef field;
    rt::Value value;
  };
  // Mismatched value types, an amount too wide for N 10,2 and an empty Value must each throw
  // without touching the buffer.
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
    // The message names the field, its type, length and decimals, the table, and the value shown
    // with the field's decimals.
    EXPECT_EQ(std::string(e.what()), "Zahl zu groß für Feld BETRAG (N 10,2) in T.DBF: 12345678.90"_a);
  }
}

TEST(FieldCodec, MemoBlockNumbers) {
  char out[10];
  // Block 0 is written as blanks. Reading accepts right- or left-aligned digits and leading zeros,
  // and blanks read as 0; the four inputs in the loop below must throw.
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
