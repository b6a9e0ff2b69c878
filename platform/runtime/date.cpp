#include "platform/runtime/date.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "platform/runtime/numbers.h"
#include "platform/runtime/settings.h"

namespace platform::runtime {
namespace {

// A format letter in upper case; other characters as they stand.
char FormatLetter(char c) { return c == 'd' ? 'D' : c == 'm' ? 'M' : c == 'y' ? 'Y' : c; }

std::int32_t JulianDayNumber(int y, int m, int d) {
  // Gregorian calendar, proleptic before 1582.
  int a = (14 - m) / 12;
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

Ymd FromJulianDayNumber(std::int32_t jdn) {
  std::int32_t a = jdn + 32044;
  std::int32_t b = (4 * a + 3) / 146097;
  std::int32_t c = a - 146097 * b / 4;
  std::int32_t d = (4 * c + 3) / 1461;
  std::int32_t e = c - 1461 * d / 4;
  std::int32_t m = (5 * e + 2) / 153;
  Ymd out;
  out.day = e - (153 * m + 2) / 5 + 1;
  out.month = m + 3 - 12 * (m / 10);
  out.year = 100 * b + d - 4800 + m / 10;
  return out;
}

Ymd Split(Date date) { return date.IsEmpty() ? Ymd{} : FromJulianDayNumber(date.DayNumber()); }

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

bool Date::IsValidYmd(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

Date Date::FromYmd(int year, int month, int day) {
  return IsValidYmd(year, month, day) ? Date(JulianDayNumber(year, month, day)) : Date();
}

Ymd Date::Parts() const { return Split(*this); }
int Date::Year() const { return Split(*this).year; }
int Date::Month() const { return Split(*this).month; }
int Date::Day() const { return Split(*this).day; }
int Date::DoW() const { return IsEmpty() ? 0 : (day_ + 1) % 7 + 1; }

int ExpandYear(int twoDigitYear, int epoch) {
  int year = epoch / 100 * 100 + twoDigitYear;
  return year < epoch ? year + 100 : year;
}

void AppendDToC(std::string& out, Date date, std::string_view format) {
  // Every character of the format gives one character of the text: the
  // text is written into its room in place.
  const std::size_t at = out.size();
  out.resize(at + format.size());
  char* p = out.data() + at;
  const Ymd parts = Split(date);
  for (std::size_t i = 0; i < format.size();) {
    const char c = FormatLetter(format[i]);
    if (c != 'D' && c != 'M' && c != 'Y') {
      *p++ = format[i++];
      continue;
    }
    std::size_t run = 1;
    while (i + run < format.size() && FormatLetter(format[i + run]) == c) ++run;
    i += run;
    if (date.IsEmpty()) {
      std::memset(p, ' ', run);
      p += run;
      continue;
    }
    // The number's last `run` characters, zeros in front where it is
    // shorter (a year before the year 1 keeps its sign when it fits).
    const int number = c == 'D' ? parts.day : c == 'M' ? parts.month : parts.year;
    char digits[16];
    const char* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    const auto size = static_cast<std::size_t>(end - digits);
    if (size < run) {
      std::memset(p, '0', run - size);
      std::memcpy(p + (run - size), digits, size);
    } else {
      std::memcpy(p, end - run, run);
    }
    p += run;
  }
}

void AppendDToC(std::string& out, Date date) { AppendDToC(out, date, ProcessSettings().dateFormat); }

std::string DToC(Date date, std::string_view format) {
  std::string out;
  AppendDToC(out, date, format);
  return out;
}

std::string DToC(Date date) { return DToC(date, ProcessSettings().dateFormat); }

Date CToD(std::string_view text, std::string_view format, int epoch) {
  // The order in which day, month and year appear in the format.
  std::string order;
  for (char f : format) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(f)));
    if ((c == 'D' || c == 'M' || c == 'Y') && order.find(c) == std::string::npos) order += c;
  }
  if (order.size() != 3) return Date();
  int values[3] = {0, 0, 0};
  std::size_t widths[3] = {0, 0, 0};
  std::size_t group = 0;
  for (std::size_t i = 0; i < text.size() && group < 3;) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - start < 9) ++i;
    for (std::size_t k = start; k < i; ++k) values[group] = values[group] * 10 + (text[k] - '0');
    widths[group] = i - start;
    ++group;
  }
  if (group < 3) return Date();
  int day = 0, month = 0, year = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    if (order[k] == 'D') day = values[k];
    if (order[k] == 'M') month = values[k];
    if (order[k] == 'Y') year = widths[k] <= 2 ? ExpandYear(values[k], epoch) : values[k];
  }
  return Date::FromYmd(year, month, day);
}

Date CToD(std::string_view text) {
  const Settings& s = ProcessSettings();
  return CToD(text, s.dateFormat, s.epoch);
}

void WriteDToS(Date date, char* out) {
  // The day number of 1 January of the year 1; earlier days (and the empty
  // date) are written as DToC writes them.
  constexpr std::int32_t kFirstOfYearOne = 1721426;
  if (date.DayNumber() < kFirstOfYearOne) {
    const std::string text = date.IsEmpty() ? std::string(8, ' ') : DToC(date, "YYYYMMDD");
    std::memcpy(out, text.data(), 8);
    return;
  }
  // Year, month and day by multiplications and shifts only (Neri and
  // Schneider's calendar algorithm; the day counted from a March 1 far
  // enough back that every number stays positive): the engine writes a
  // date for every date field of every record.
  constexpr std::uint32_t kEras = 82;  // 400-year cycles before 1970
  const std::uint32_t n = static_cast<std::uint32_t>(date.DayNumber() - 2440588 + 719468 + 146097 * kEras);
  const std::uint32_t n1 = 4 * n + 3;
  const std::uint32_t century = n1 / 146097;
  const std::uint32_t n2 = n1 % 146097 | 3;
  const std::uint64_t p2 = std::uint64_t{2939745} * n2;
  const auto yearOfCentury = static_cast<std::uint32_t>(p2 >> 32);
  const std::uint32_t dayOfYear = static_cast<std::uint32_t>(p2) / 2939745 / 4;
  const std::uint32_t n3 = 2141 * dayOfYear + 197913;
  // January or February: the next calendar year (as a number, not a
  // branch: which days come is anyone's guess).
  const std::uint32_t january = dayOfYear >= 306 ? 1 : 0;
  const std::uint32_t year = 100 * century + yearOfCentury - 400 * kEras + january;
  const std::uint32_t month = (n3 >> 16) - 12 * january;
  const std::uint32_t day = (n3 & 0xFFFF) / 2141 + 1;
  const std::uint32_t hundreds = year / 100;
  std::memcpy(out, &kDigitPairs[2 * hundreds], 2);
  std::memcpy(out + 2, &kDigitPairs[2 * (year - 100 * hundreds)], 2);
  std::memcpy(out + 4, &kDigitPairs[2 * month], 2);
  std::memcpy(out + 6, &kDigitPairs[2 * day], 2);
}

std::string DToS(Date date) {
  std::string out(8, ' ');
  WriteDToS(date, out.data());
  return out;
}

Date SToD(std::string_view text) {
  if (text.size() != 8) return Date();
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return Date();
  auto number = [&](std::size_t pos, std::size_t len) {
    int n = 0;
    for (std::size_t i = pos; i < pos + len; ++i) n = n * 10 + (text[i] - '0');
    return n;
  };
  return Date::FromYmd(number(0, 4), number(4, 2), number(6, 2));
}

}  // namespace platform::runtime
