/*
 * Tests rounding and number text. TextRound and TextFixed round on the shortest decimal text from
 * to_chars and serve as references. SameAsText compares Round bit for bit against TextRound, and
 * FormatFixed character for character against TextFixed, fed with hand-picked, boundary and random
 * values. Further tests pin half-away-from-zero results, RoundedUnits' range with WriteUnits'
 * text, the separators of FormatNumber, and ParseNumber.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/numbers.h"
#include "platform/runtime/settings.h"

namespace rt = platform::runtime;

namespace {

// The rounding as it was first written, on the text: the shortest decimal
// text that reads back as the value, its digits rounded half up, the result
// read back. Round must give the same double for every value.
double TextRound(double value, int decimals) {
  // NaN and infinities pass through unchanged, and either zero returns +0.0.
  if (!std::isfinite(value) || value == 0.0) return value == 0.0 ? 0.0 : value;
  char buf[64];
  // Scientific to_chars with no precision gives the shortest text that reads back as the value,
  // e.g. 2.675 gives "2.675e+00".
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  auto e = text.find('e');
  int exponent = 0;
  // The '+' after 'e' is skipped because from_chars does not accept a leading plus for integers.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  // keep is how many significant digits stay. For 2.675 at 2 places: exponent 0, keep 3, digits
  // "2675", and the next digit '5' rounds "267" up to "268". The scale is then -2, giving 2.68.
  long keep = static_cast<long>(exponent) + 1 + decimals;
  // If the text has no more digits than are kept, nothing needs rounding.
  if (keep >= static_cast<long>(digits.size())) return value;
  // keep below 0 means the first digit lies more than one place past the cut, so the value rounds
  // to 0. At keep 0 the first digit alone decides: 0.005 at 2 places carries to "1" with scale -2,
  // giving 0.01.
  if (keep < 0) return 0.0;
  bool up = digits[static_cast<std::size_t>(keep)] >= '5';
  digits.resize(static_cast<std::size_t>(keep));
  int scale = exponent + 1 - static_cast<int>(keep);
  if (up) {
    long i = keep - 1;
    for (; i >= 0; --i) {
      if (digits[static_cast<std::size_t>(i)] == '9') {
        digits[static_cast<std::size_t>(i)] = '0';
      } else {
        ++digits[static_cast<std::size_t>(i)];
        break;
      }
    }
    // A carry out of all nines adds a leading 1: 9.995 keeps "999", becomes "1000" and, at scale
    // -2, gives 10.
    if (i < 0) digits.insert(digits.begin(), '1');
  }
  // A result of all zeros returns +0.0, so a negative value that rounds away loses its sign.
  if (digits.empty() || digits.find_first_not_of('0') == std::string::npos) return 0.0;
  std::string composed = (negative ? "-" : "") + digits + "e" + std::to_string(scale);
  double result = 0.0;
  std::from_chars(composed.data(), composed.data() + composed.size(), result);
  return result;
}

// The fixed text as it was first written: the rounded value printed by
// to_chars and the separators put in afterwards.
std::string TextFixed(double value, int decimals, char decimalSeparator, char thousandsSeparator) {
  if (decimals < 0) decimals = 0;
  double rounded = TextRound(value, decimals);
  // Turns -0.0 into +0.0 so the text never reads "-0,00".
  if (rounded == 0.0) rounded = 0.0;
  char buf[400];
  // The value is already rounded, so fixed printing at exactly that many places adds no second
  // rounding. 400 bytes hold the 309 integer digits of the largest double plus the places.
  auto res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, decimals);
  std::string text(buf, static_cast<std::size_t>(res.ptr - buf));
  auto point = text.find('.');
  std::string integer = text.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  bool negative = !integer.empty() && integer.front() == '-';
  if (negative) integer.erase(0, 1);
  if (thousandsSeparator != '\0') {
    // Separators go in from the right every three digits and stop before the first digit:
    // "1234567" becomes "1.234.567".
    for (long i = static_cast<long>(integer.size()) - 3; i > 0; i -= 3)
      integer.insert(static_cast<std::size_t>(i), 1, thousandsSeparator);
  }
  std::string out = negative ? "-" + integer : integer;
  if (decimals > 0) out += decimalSeparator + fraction;
  return out;
}

// Comparing raw bits tells 0.0 from -0.0, which == would treat as equal.
std::uint64_t Bits(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Round and FormatFixed against the text forms for one value at one place
// count; false (with a message) on the first difference.
::testing::AssertionResult SameAsText(double value, int decimals) {
  const double expected = TextRound(value, decimals);
  const double got = rt::Round(value, decimals);
  // Two NaNs never compare equal by value and may differ in bits, so any NaN pair is accepted.
  if (Bits(got) != Bits(expected) && !(std::isnan(got) && std::isnan(expected)))
    return ::testing::AssertionFailure() << "Round(" << value << ", " << decimals << ") gave " << got << ", the text gives "
                                         << expected;
  // The text is checked once without a thousands separator and once with a dot.
  for (char thousands : {'\0', '.'}) {
    const std::string text = TextFixed(value, decimals, ',', thousands);
    const std::string fixed = rt::FormatFixed(value, decimals, ',', thousands);
    if (fixed != text)
      return ::testing::AssertionFailure() << "FormatFixed(" << value << ", "
                                           << decimals << ") gave \"" << fixed << "\", the text gives \"" << text
                                           << "\"";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(Round, EqualsTheRoundingOfTheShortestText) {
  // Halves at every place, their neighbours one step away, and both signs.
  std::vector<std::pair<double, int>> cases;
  for (int decimals = 0; decimals <= 6; ++decimals) {
    const double scale = std::pow(10.0, decimals);
    // Each tie (n + 0.5) / 10^d comes with the doubles just below and just above it, so both sides
    // of every half are checked.
    for (long n : {0L, 1L, 2L, 7L, 12L, 99L, 267L, 1004L, 99999L, 123456789L, 999999999999L}) {
      const double half = (static_cast<double>(n) + 0.5) / scale;
      for (double v : {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300)}) {
        cases.push_back({v, decimals});
        cases.push_back({-v, decimals});
      }
    }
  }
  // Large values, at and around the end of the arithmetic's own range,
  // places beyond it, tens and hundreds, the extremes of a double.
  for (double v : {4.5e13, 4.503599627370495e13, 2251799813685.2475, 225179981368.52475, 9007199254740993.0,
                   1e15 + 0.5, 1e16, 1.2345678901234567e17, 1e22, 1e23, 1.7976931348623157e308,
                   4.9406564584124654e-324, 2.2250738585072014e-308, 0.225179981368524, 123.456789012345678}) {
    // Negative place counts round to tens and hundreds; counts from 15 up go past the digits a
    // double holds.
    for (int decimals : {-3, -1, 0, 1, 2, 3, 5, 8, 14, 15, 16, 17, 20, 25}) {
      cases.push_back({v, decimals});
      cases.push_back({-v, decimals});
    }
  }
  for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN(), -0.0})
    cases.push_back({v, 2});

  // Random values: amounts with three places (every tenth a half at two),
  // decimals of a few places, magnitudes from 1e-12 to 1e18, and any bit
  // pattern at all.
  std::mt19937_64 random(20240315);
  std::uniform_int_distribution<int> places(0, 17);
  for (int i = 0; i < 20000; ++i) {
    // Up to 10^10 thousandths, so amounts below ten million with three places.
    const double amount = static_cast<double>(random() % 10000000000ULL) / 1000.0;
    cases.push_back({i % 2 ? amount : -amount, 2});
    const int p = 1 + static_cast<int>(random() % 8);
    const double decimal = static_cast<double>(random() % 100000000ULL) / std::pow(10.0, p);
    // The place count is below p, so rounding always drops at least one digit.
    cases.push_back({decimal, static_cast<int>(random() % static_cast<unsigned>(p))});
    const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-12, 18)(random));
    cases.push_back({i % 3 ? magnitude : -magnitude, places(random)});
    double any = 0;
    const std::uint64_t bits = random();
    std::memcpy(&any, &bits, sizeof any);
    // Any bit pattern, NaN, infinities and subnormals included, with place counts from -3 to 14.
    cases.push_back({any, places(random) - 3});
  }

  int failures = 0;
  for (const auto& [value, decimals] : cases) {
    const auto result = SameAsText(value, decimals);
    EXPECT_TRUE(result);
    // Checking stops after 20 failures to keep the output readable.
    if (!result && ++failures == 20) break;
  }
}

TEST(Round, HalfAwayFromZeroOnTheDecimalValue) {
  struct Case {
    double value;
    int decimals;
    double expected;
  };
  // 2.675 is stored slightly below 2.675 in binary, yet it gives 2.68 because rounding follows the
  // decimal value. Ties go away from zero: -2.5 gives -3, and 1250 at -2 places gives 1300.
  const Case cases[] = {
      {2.675, 2, 2.68},     {0.625, 2, 0.63},       {-1.005, 2, -1.01},  {1.005, 2, 1.01},
      {0.125, 2, 0.13},     {-0.125, 2, -0.13},     {2.5, 0, 3.0},       {-2.5, 0, -3.0},
      {1.4999999, 0, 1.0},  {0.0049, 2, 0.0},       {0.00004, 2, 0.0},   {9.995, 2, 10.0},
      {999.995, 2, 1000.0}, {1234.5678, 3, 1234.568}, {1250.0, -2, 1300.0}, {1249.0, -2, 1200.0},
      {8.325, 2, 8.33},     {1.0 / 3.0, 2, 0.33},   {12.0, 2, 12.0},     {0.5, 0, 1.0},
      {-0.004, 2, 0.0},     {1e-300, 2, 0.0},
  };
  for (const Case& c : cases) {
    double r = rt::Round(c.value, c.decimals);
    EXPECT_EQ(r, c.expected) << c.value << " at " << c.decimals;
    // Negative values that round to zero, such as -0.004, must give +0.0.
    EXPECT_FALSE(std::signbit(r) && r == 0.0) << "negative zero from " << c.value;
  }
}

TEST(RoundedUnits, CountsUnitsWithinTheirRangeAndWritesThemWithTheirPlaces) {
  // The units of Round, and nothing past the range where a double still
  // resolves a tenth of a unit.
  EXPECT_EQ(rt::RoundedUnits(2.675, 2), 268u);
  EXPECT_EQ(rt::RoundedUnits(0.0049, 2), 0u);
  EXPECT_EQ(rt::RoundedUnits(1234.5, 0), 1235u);
  // 1e13 at two places would be 10^15 units, past that range; 16 places, negative places, infinity
  // and NaN also give no value.
  EXPECT_EQ(rt::RoundedUnits(1e13, 2), std::nullopt);
  EXPECT_EQ(rt::RoundedUnits(1.0, 16), std::nullopt);
  EXPECT_EQ(rt::RoundedUnits(1.0, -1), std::nullopt);
  EXPECT_EQ(rt::RoundedUnits(std::numeric_limits<double>::infinity(), 2), std::nullopt);
  EXPECT_EQ(rt::RoundedUnits(std::numeric_limits<double>::quiet_NaN(), 2), std::nullopt);

  struct Case {
    std::uint64_t units;
    int decimals;
    const char* expected;
  };
  // The units are a count of the last place: 123456 at two places is "1234,56", a count below one
  // whole gets a leading zero, and the largest uint64 still fits kUnitsTextBytes.
  const Case cases[] = {
      {0, 0, "0"},         {0, 2, "0,00"},       {5, 2, "0,05"},
      {99, 2, "0,99"},     {100, 2, "1,00"},     {123456, 2, "1234,56"},
      {7, 0, "7"},         {10, 0, "10"},        {1, 15, "0,000000000000001"},
      {18446744073709551615ULL, 0, "18446744073709551615"},
      {18446744073709551615ULL, 15, "18446,744073709551615"},
  };
  for (const Case& c : cases) {
    // The extra byte, filled with '#', shows whether WriteUnits wrote past the returned end; it
    // writes no terminator.
    char text[rt::kUnitsTextBytes + 1];
    std::memset(text, '#', sizeof text);
    const char* end = rt::WriteUnits(text, c.units, c.decimals, ',');
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(end - text)), c.expected) << c.units << " / " << c.decimals;
    EXPECT_EQ(*end, '#') << "wrote past its text";
  }
}

TEST(NumberText, SeparatorsAndSign) {
  struct Case {
    double value;
    int decimals;
    bool thousands;
    const char* expected;
  };
  // FormatNumber takes its separators from the process settings. -0.001 and -0.0 print without a
  // minus once rounded to zero.
  const Case cases[] = {
      {1234.5, 2, false, "1234,50"}, {0.0, 2, false, "0,00"},       {-0.001, 2, false, "0,00"},
      {-0.0, 2, false, "0,00"},      {-12.345, 2, false, "-12,35"}, {1234567.891, 2, true, "1.234.567,89"},
      {-1234.0, 0, true, "-1.234"},  {999.0, 2, true, "999,00"},    {5.0, 0, false, "5"},
      {0.1, 1, false, "0,1"},        {1e9, 2, true, "1.000.000.000,00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rt::FormatNumber(c.value, c.decimals, c.thousands), c.expected) << c.value;
  // Without a place count, NumberText writes two places here.
  EXPECT_EQ(rt::NumberText(1234.5), "1234,50");
}

TEST(NumberText, DoesNotDependOnTheCLocale) {
  rt::ScopedSettings keep;
  // FormatNumber follows the process separators, while FormatFixed uses only its arguments;
  // neither looks at the C locale.
  rt::ProcessSettings().decimalSeparator = '.';
  rt::ProcessSettings().thousandsSeparator = ',';
  EXPECT_EQ(rt::FormatNumber(1234.5, 2, true), "1,234.50");
  EXPECT_EQ(rt::FormatFixed(1234.5, 2, ',', '.'), "1.234,50");
}

TEST(ParseNumber, AcceptsBothSeparators) {
  // ParseNumber trims blanks and takes a comma or a point, but unlike Val it rejects trailing
  // letters and empty text.
  EXPECT_EQ(rt::ParseNumber(" 1234,50 "), 1234.5);
  EXPECT_EQ(rt::ParseNumber("-3.25"), -3.25);
  EXPECT_EQ(rt::ParseNumber("12a"), std::nullopt);
  EXPECT_EQ(rt::ParseNumber(""), std::nullopt);
}
