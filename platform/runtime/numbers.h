#pragma once
// The one rounding rule of the system and number texts that never depend on
// the C locale.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::runtime {

// "00", "01", .. "99": the writers of digits put two at a time.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    t[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// Rounds half away from zero at `decimals` places (negative: to tens,
// hundreds ...), taking the value as the decimal number it prints as:
// 2.675 -> 2.68, 0.625 -> 0.63, -1.005 -> -1.01. Never yields -0.
double Round(double value, int decimals);

// The most places RoundedUnits rounds at.
inline constexpr int kUnitsMaxDecimals = 15;
// The digits of the largest count of units.
inline constexpr std::size_t kUnitsDigits = 20;
// Room for any text WriteUnits writes.
inline constexpr std::size_t kUnitsTextBytes = kUnitsDigits + 1 + kUnitsMaxDecimals;

// The magnitude (not negative) rounded as Round rounds it, counted in units
// of 10^-decimals, for 0 to kUnitsMaxDecimals places and magnitudes where a
// double still resolves a tenth of such a unit (below 2^51 / 10^(decimals +
// 1)); nullopt beyond. Writers that shape a number their own way start from
// these units.
std::optional<std::uint64_t> RoundedUnits(double magnitude, int decimals);
// Writes units * 10^-decimals at `out` (room for kUnitsTextBytes): the whole
// part, at least one digit, and for decimals above 0 (at most
// kUnitsMaxDecimals) the separator and exactly `decimals` digits. Returns
// the end of the text.
char* WriteUnits(char* out, std::uint64_t units, int decimals, char decimalSeparator);

// The value rounded to `decimals` places with the given separators; a
// thousands separator of '\0' means none. A value that rounds to zero has no
// sign.
std::string FormatFixed(double value, int decimals, char decimalSeparator, char thousandsSeparator = '\0');
// The same text appended to `out`: writers of many numbers put them straight
// into the line they build.
void AppendFixed(std::string& out, double value, int decimals, char decimalSeparator,
                 char thousandsSeparator = '\0');

// The same with the separators of the process settings.
std::string FormatNumber(double value, int decimals, bool withThousands = false);

// The number text of amounts and rates: two decimals, the decimal separator
// of the process settings, no thousands separator, no blanks ("1234,50").
std::string NumberText(double value);

// Reads a number written with '.' or the process decimal separator; leading
// and trailing blanks are allowed; nullopt for anything else.
std::optional<double> ParseNumber(std::string_view text);

}  // namespace platform::runtime
