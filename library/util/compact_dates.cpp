/*
 * Builds and reads the two compact date texts. The builders write each field with TwoDigitsOf, and
 * the readers cut fixed positions, turn each part into a number with ClampedNumberOf and pass the
 * three numbers to Validate, which adds the century. The Get6c…N accessors start from zeros and
 * ignore d6ctodn's result. A text of the wrong shape therefore gives 0, a failing one the number
 * as read, and a valid one the checked value.
 */
#include "library/util/compact_dates.h"

#include <algorithm>

#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"

namespace tessaral {
namespace {

namespace rt = platform::runtime;

// 5 gives "05"; a number of three or more digits is written in full, so 123 gives "123".
std::string TwoDigitsOf(unsigned n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The number value of a text; a text that is no number reads as 0.
unsigned ClampedNumberOf(std::string_view text) {
  const std::int64_t n = rt::Val(text).AsInteger();
  // The clamp turns a negative reading such as "-3" into 0 and keeps the cast to unsigned from
  // wrapping.
  return static_cast<unsigned>(std::clamp<std::int64_t>(n, 0, 0xFFFFFFFF));
}

bool Blank(std::string_view text) { return rt::AllTrim(text).empty(); }

// Steps common to both forms once the three numbers are read.
bool Validate(unsigned day, unsigned month, unsigned& year) {
  // The year is checked before the century is added; on failure the caller's year is left as read.
  if (year >= 100 || month == 0 || month > 12 || day >= 32 || day == 0) return false;
  // Example: 24 becomes 2024, 49 becomes 2049 and 50 becomes 1950.
  year += year < 50 ? 2000 : 1900;
  return true;
}

unsigned CenturyYear(unsigned twoDigits) { return twoDigits + (twoDigits < 50 ? 2000 : 1900); }

}  // namespace

std::string d3ntod6c(const unsigned& day, const unsigned& month, const unsigned& year) {
  // Only the last two digits of the year are kept: 5 March 2024 gives "240305".
  return TwoDigitsOf(year % 100) + TwoDigitsOf(month) + TwoDigitsOf(day);
}

std::string d3ntod8c(const unsigned& day, const unsigned& month, const unsigned& year) {
  return TwoDigitsOf(day) + "." + TwoDigitsOf(month) + "." + TwoDigitsOf(year % 100);
}

std::string d3ctod6c(std::string_view day, std::string_view month, std::string_view year) {
  // Blank parts are refused first because a blank would otherwise read as 0.
  if (Blank(day) || Blank(month) || Blank(year)) return {};
  const unsigned d = ClampedNumberOf(day), m = ClampedNumberOf(month), y = ClampedNumberOf(year);
  return d3ntod6c(d, m, y);
}

std::string d6ctod8c(std::string_view text) {
  // Positions are counted from 1 and nothing is checked: "240305" gives "05.03.24".
  return rt::SubStr(text, 5, 2) + "." + rt::SubStr(text, 3, 2) + "." + rt::SubStr(text, 1, 2);
}

bool d6ctodn(unsigned& day, unsigned& month, unsigned& year, std::string_view text) {
  if (text.size() != 6) return false;
  // The six-character form is year, month, day, so the day sits at offset 4.
  day = ClampedNumberOf(text.substr(4, 2));
  month = ClampedNumberOf(text.substr(2, 2));
  year = ClampedNumberOf(text.substr(0, 2));
  return Validate(day, month, year);
}

bool d8ctodn(unsigned& day, unsigned& month, unsigned& year, std::string_view text) {
  // The dots must stand at offsets 2 and 5, as in "05.03.24".
  if (text.size() != 8 || text[2] != '.' || text[5] != '.') return false;
  day = ClampedNumberOf(text.substr(0, 2));
  month = ClampedNumberOf(text.substr(3, 2));
  year = ClampedNumberOf(text.substr(6, 2));
  return Validate(day, month, year);
}

std::string ddtod8c(rt::Date date) { return rt::DToC(date); }

std::string Todaytod6c() {
  const rt::Date today = rt::Today();
  const unsigned d = today.Day(), m = today.Month(), y = today.Year();
  return d3ntod6c(d, m, y);
}

std::string Todaytod8c() {
  const rt::Date today = rt::Today();
  const unsigned d = today.Day(), m = today.Month(), y = today.Year();
  return d3ntod8c(d, m, y);
}

std::string Get6cDayC(std::string_view text) { return Blank(text) ? std::string() : rt::SubStr(text, 5, 2); }

std::string Get6cMonthC(std::string_view text) { return Blank(text) ? std::string() : rt::SubStr(text, 3, 2); }

std::string Get6cYearC(std::string_view text) {
  if (Blank(text)) return {};
  // The century follows the same two-digit-year rule as the readers.
  const std::string pair = rt::SubStr(text, 1, 2);
  // "240305" reads 24, which becomes 2024, so "20" is put before the pair; "991231" gives "1999".
  // A pair that is no number reads 0 and gets "20".
  return (CenturyYear(ClampedNumberOf(pair)) < 2000 ? "19" : "20") + pair;
}

unsigned Get6cDayN(std::string_view text) {
  unsigned day = 0, month = 0, year = 0;
  d6ctodn(day, month, year, text);
  return day;
}

unsigned Get6cMonthN(std::string_view text) {
  unsigned day = 0, month = 0, year = 0;
  d6ctodn(day, month, year, text);
  return month;
}

unsigned Get6cYearN(std::string_view text) {
  unsigned day = 0, month = 0, year = 0;
  d6ctodn(day, month, year, text);
  return year;
}

}  // namespace tessaral
