#include "platform/runtime/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"

namespace platform::runtime {

double Round(double value, int decimals) {
  if (!std::isfinite(value) || value == 0.0) return value == 0.0 ? 0.0 : value;
  // The shortest text that reads back as the value is the decimal number
  // the user sees; rounding works on its digits.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  auto e = text.find('e');
  int exponent = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  // value = 0.d1d2...dn * 10^(exponent + 1)
  long keep = static_cast<long>(exponent) + 1 + decimals;
  if (keep >= static_cast<long>(digits.size())) return value;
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
    if (i < 0) digits.insert(digits.begin(), '1');
  }
  if (digits.empty() || digits.find_first_not_of('0') == std::string::npos) return 0.0;
  std::string composed = (negative ? "-" : "") + digits + "e" + std::to_string(scale);
  double result = 0.0;
  std::from_chars(composed.data(), composed.data() + composed.size(), result);
  return result;
}

std::string FormatFixed(double value, int decimals, char decimalSeparator, char thousandsSeparator) {
  if (decimals < 0) decimals = 0;
  double rounded = Round(value, decimals);
  if (rounded == 0.0) rounded = 0.0;  // drops the sign of -0
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, decimals);
  std::string text(buf, static_cast<std::size_t>(res.ptr - buf));
  auto point = text.find('.');
  std::string integer = text.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  bool negative = !integer.empty() && integer.front() == '-';
  if (negative) integer.erase(0, 1);
  if (thousandsSeparator != '\0') {
    for (long i = static_cast<long>(integer.size()) - 3; i > 0; i -= 3)
      integer.insert(static_cast<std::size_t>(i), 1, thousandsSeparator);
  }
  std::string out = negative ? "-" + integer : integer;
  if (decimals > 0) out += decimalSeparator + fraction;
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
