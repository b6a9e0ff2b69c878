#include "platform/runtime/numbers.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"

namespace platform::runtime {

namespace {

// 10^0 .. 10^22: every one of them a double exactly.
constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kExactPowers = 22;

// 10^0 .. 10^19: every power a 64-bit count reaches.
constexpr auto kDigitPowers = [] {
  std::array<std::uint64_t, kUnitsDigits> powers{};
  std::uint64_t p = 1;
  for (std::uint64_t& power : powers) {
    power = p;
    if (&power != &powers.back()) p *= 10;
  }
  return powers;
}();

// Whole numbers up to 2^53 are doubles exactly.
constexpr std::uint64_t kExactIntegers = 1ULL << 53;

// The places the arithmetic below rounds at directly.
constexpr int kDirectDecimals = kUnitsMaxDecimals;

// Below these limits a double resolves well below a tenth of the place
// rounded at: |value| * 10^(decimals + 1) < 2^51, so a double's spacing
// there is under 10^-(decimals + 1). One limit per place count.
constexpr auto kDirectLimits = [] {
  std::array<double, kDirectDecimals + 1> limits{};
  for (int d = 0; d <= kDirectDecimals; ++d)
    limits[static_cast<std::size_t>(d)] = 2251799813685248.0 / kPowers[d + 1];
  return limits;
}();

// The double nearest to units * 10^-decimals.
double ScaledUnits(std::uint64_t units, int decimals) {
  if (units <= kExactIntegers && decimals >= -kExactPowers && decimals <= kExactPowers) {
    // One correctly rounded operation on two exact doubles.
    const double u = static_cast<double>(units);
    return decimals >= 0 ? u / kPowers[decimals] : u * kPowers[-decimals];
  }
  // Twenty digits at most, then the exponent.
  char text[48];
  auto end = std::to_chars(text, text + kUnitsDigits, units).ptr;
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text, -decimals).ptr;
  double result = 0.0;
  std::from_chars(text, end, result);
  return result;
}

// Round for what RoundedUnits leaves: very large values, many places, tens
// and hundreds, infinities. Works on the digits of the shortest text that
// reads back as the value.
double RoundByDigits(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  char text[64];
  const auto res = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific);
  // d[.ddd]e±x: at most 17 digits.
  std::uint64_t digits = 0;
  long count = 0;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (*p == '.') continue;
    digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    ++count;
  }
  ++p;
  if (*p == '+') ++p;
  int exponent = 0;
  std::from_chars(p, res.ptr, exponent);
  // value = 0.d1d2...dn * 10^(exponent + 1)
  const long keep = static_cast<long>(exponent) + 1 + decimals;
  if (keep >= count) return value;
  if (keep < 0) return 0.0;
  const auto dropped = static_cast<std::size_t>(count - keep);
  std::uint64_t units = digits / kDigitPowers[dropped];
  if ((digits / kDigitPowers[dropped - 1]) % 10 >= 5) ++units;
  if (units == 0) return 0.0;
  // units * 10^(exponent + 1 - keep), and exponent + 1 - keep is -decimals.
  const double result = ScaledUnits(units, decimals);
  return value < 0 ? -result : result;
}

// Writes sign, whole part (grouped by three from the right when a
// thousands separator is given) and, for decimals above 0, the separator
// and the fraction.
void AppendParts(std::string& out, bool negative, std::string_view whole, std::string_view fraction, int decimals,
                 char decimalSeparator, char thousandsSeparator) {
  if (negative) out += '-';
  if (thousandsSeparator == '\0' || whole.size() <= 3) {
    out.append(whole);
  } else {
    std::size_t group = whole.size() % 3;
    if (group == 0) group = 3;
    out.append(whole.substr(0, group));
    for (std::size_t i = group; i < whole.size(); i += 3) {
      out += thousandsSeparator;
      out.append(whole.substr(i, 3));
    }
  }
  if (decimals > 0) {
    out += decimalSeparator;
    out.append(fraction);
  }
}

}  // namespace

// Why it is exact: the values that read back as the double form an interval
// narrower than 10^-(decimals + 1). The shortest text lies in it. A rounding
// boundary B = (n + 1/2) * 10^-decimals lies in it exactly when B read as a
// double gives the value; then every other decimal of the interval is longer
// than B (none with fewer places comes that close to B, and B is its only
// decimal with decimals + 1 places), so the shortest text is B itself and
// rounds up. Otherwise the whole interval, the text with it, lies on the
// value's side of B. So "text >= B" is "value >= B as a double", and B as a
// double is one correctly rounded division of two exact doubles.
std::optional<std::uint64_t> RoundedUnits(double magnitude, int decimals) {
  if (decimals < 0 || decimals > kDirectDecimals ||
      !(magnitude < kDirectLimits[static_cast<std::size_t>(decimals)]))
    return std::nullopt;
  const double scale = kPowers[decimals];
  const double twice = 2 * scale;
  // The product is off by far less than one unit: the count is this one or
  // a neighbour. It lies below 2^48, so the cut to a whole number is its
  // floor.
  auto units = static_cast<std::uint64_t>(magnitude * scale);
  const auto u = static_cast<double>(units);
  if (magnitude >= (2 * u + 1) / twice) {
    units += 1;
  } else if (units > 0 && magnitude < (2 * u - 1) / twice) {
    units -= 1;
  }
  return units;
}

char* WriteUnits(char* out, std::uint64_t units, int decimals, char decimalSeparator) {
  // The length first, then the digits from the right straight to their
  // place, at least one before the separator. The digit count comes from
  // the bit length (times log10 2, at most one too few) and one comparison.
  const auto atLeast = static_cast<std::size_t>((static_cast<unsigned>(std::bit_width(units | 1)) * 1233) >> 12);
  std::size_t digits = atLeast + ((units | 1) >= kDigitPowers[atLeast] ? 1 : 0);
  if (digits < static_cast<std::size_t>(decimals) + 1) digits = static_cast<std::size_t>(decimals) + 1;
  char* const end = out + digits + (decimals > 0 ? 1 : 0);
  char* p = end;
  for (int i = 0; i < decimals; ++i) {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  }
  if (decimals > 0) *--p = decimalSeparator;
  while (p - out >= 2) {
    const std::size_t pair = static_cast<std::size_t>(units % 100) * 2;
    units /= 100;
    *--p = kDigitPairs[pair + 1];
    *--p = kDigitPairs[pair];
  }
  if (p > out) *--p = static_cast<char>('0' + units);
  return end;
}

double Round(double value, int decimals) {
  if (value == 0.0) return 0.0;
  if (const auto units = RoundedUnits(std::fabs(value), decimals)) {
    if (*units == 0) return 0.0;
    const double result = static_cast<double>(*units) / kPowers[decimals];
    return value < 0 ? -result : result;
  }
  return RoundByDigits(value, decimals);
}

void AppendFixed(std::string& out, double value, int decimals, char decimalSeparator, char thousandsSeparator) {
  if (decimals < 0) decimals = 0;
  if (const auto units = RoundedUnits(std::fabs(value), decimals)) {
    char text[kUnitsTextBytes + 8];
    char* t = text;
    if (*units != 0 && value < 0) *t++ = '-';
    if (thousandsSeparator == '\0') {
      t = WriteUnits(t, *units, decimals, decimalSeparator);
      out.append(text, static_cast<std::size_t>(t - text));
      return;
    }
    // Grouped: the plain text first, then its whole part copied over in
    // groups of three and the rest as it stands.
    char plain[kUnitsTextBytes];
    const char* const plainEnd = WriteUnits(plain, *units, decimals, decimalSeparator);
    const std::ptrdiff_t whole = plainEnd - plain - (decimals > 0 ? decimals + 1 : 0);
    for (std::ptrdiff_t i = 0; i < whole; ++i) {
      if (i > 0 && (whole - i) % 3 == 0) *t++ = thousandsSeparator;
      *t++ = plain[i];
    }
    std::memcpy(t, plain + whole, static_cast<std::size_t>(plainEnd - plain - whole));
    t += plainEnd - plain - whole;
    out.append(text, static_cast<std::size_t>(t - text));
    return;
  }
  double rounded = RoundByDigits(value, decimals);
  if (rounded == 0.0) rounded = 0.0;  // drops the sign of -0
  char text[400];
  const auto res = std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed, decimals);
  std::string_view digits(text, static_cast<std::size_t>(res.ptr - text));
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  const auto point = digits.find('.');
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
  AppendParts(out, negative, digits.substr(0, point), fraction, decimals, decimalSeparator, thousandsSeparator);
}

std::string FormatFixed(double value, int decimals, char decimalSeparator, char thousandsSeparator) {
  std::string out;
  AppendFixed(out, value, decimals, decimalSeparator, thousandsSeparator);
  return out;
}

std::string FormatNumber(double value, int decimals, bool withThousands) {
  const Settings& s = ProcessSettings();
  return FormatFixed(value, decimals, s.decimalSeparator, withThousands ? s.thousandsSeparator : '\0');
}

std::string NumberText(double value) { return FormatNumber(value, 2, false); }

std::optional<double> ParseNumber(std::string_view text) {
  std::string t = AllTrim(text);
  if (t.empty()) return std::nullopt;
  const char sep = ProcessSettings().decimalSeparator;
  for (char& c : t)
    if (c == sep) c = '.';
  if (t.front() == '+') t.erase(0, 1);
  double value = 0.0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::fixed);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
  return value;
}

}  // namespace platform::runtime
