/*
 * Provides calendar helpers over the run time's Date: ISO-style week numbers, week of month,
 * quarter, workday counts, weekday and month names in both directions, dates formatted from a
 * picture or the Windows short-date pattern, a descending timestamp key and feast days derived
 * from Easter. Most take a Value and fall back to today through DateOrToday. Week arithmetic first
 * turns the run time's weekday, Sunday 1, into Monday 1 through Sunday 7.
 */
#include "library/util/calendar.h"

#include <algorithm>

#include "library/util/date_args.h"
#include "library/util/date_check.h"
#include "platform/os/locale_info.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/date_names.h"
#include "platform/runtime/strings.h"

namespace tessaral {

namespace rt = platform::runtime;
using detail::DateOrToday;
using detail::kSaturday;
using detail::kSunday;
using detail::TwoDigits;
using detail::WholeOr;

namespace {

constexpr int kWednesday = 4;

// Monday 1 .. Sunday 7 of a real date.
int IsoDow(Date date) {
  const int w = date.DoW() - 1;
  return w == 0 ? 7 : w;
}

// The first Monday on or after a day.
Date FirstMondayFrom(Date day) {
  const int w = IsoDow(day);
  return w == 1 ? day : day + (8 - w);
}

// Whole weeks between two days; the later day first.
int WeeksBetween(Date later, Date earlier) { return (later - earlier) / 7; }

// The text right-aligned in two positions.
std::string RightTwo(int n) { return rt::PadL(std::to_string(n), 2); }

// The Windows locale text of a locale information code for this thread.
std::string LOOKUPLOCALEINFO(unsigned code) { return platform::os::GetLocaleInfo(code); }

// Case-insensitive: the name begins with the text (the empty text begins
// every name).
bool BeginsWith(const std::string& name, const std::string& text) {
  const std::string upperName = rt::Upper(name);
  const std::string upperText = rt::Upper(text);
  return upperName.starts_with(upperText);
}

// Gauss's rule with century corrections m and n; when 22 + d + e passes 31 the day lies in April,
// e.g. d = 29 and e = 3 give 54, so April 29 + 3 - 9 = 23.
Date GaussEaster(int year) {
  int m = 24, n = 5;
  if (year < 1800) {
    m = 23;
    n = 3;
  } else if (year < 1900) {
    m = 23;
    n = 4;
  } else if (year >= 2100) {
    m = 24;
    n = 6;
  }
  const int a = year % 19, b = year % 4, c = year % 7;
  const int d = (19 * a + m) % 30;
  const int e = (2 * b + 4 * c + 6 * d + n) % 7;
  int day = 22 + d + e;
  if (day <= 31) return Date::FromYmd(year, 3, day);
  day = d + e - 9;
  if (day == 26) day = 19;
  if (day == 25 && d == 28 && a > 10) day = 18;
  return Date::FromYmd(year, 4, day);
}

}  // namespace

unsigned DoW_(Date date) {
  if (date.IsEmpty()) date = rt::Today();
  return static_cast<unsigned>(IsoDow(date));
}

unsigned Week2(Date date) {
  if (date.IsEmpty()) return 0;
  const int year = date.Year();
  const Date jan1 = Date::FromYmd(year, 1, 1);
  const int w = IsoDow(jan1);
  const Date monday = FirstMondayFrom(jan1);
  // A year whose 1 January falls on Tuesday to Thursday has the days before
  // its first Monday in week 1.
  auto startsEarly = [](int weekday) { return weekday >= 2 && weekday <= 4; };
  if (date < monday) {
    // Days before the first Monday belong to week 1 when 1 January is Monday to Thursday.
    if (w <= 4) return 1;
    // Friday to Sunday: the last week of the previous year.
    const Date prevJan1 = Date::FromYmd(year - 1, 1, 1);
    const int prevW = IsoDow(prevJan1);
    // After a leap year that began on a Wednesday, a year beginning on Friday puts its 2 January
    // at 51 whole weeks + 1 + 1 = week 53.
    return static_cast<unsigned>(WeeksBetween(date, FirstMondayFrom(prevJan1)) + 1 + (startsEarly(prevW) ? 1 : 0));
  }
  int week = WeeksBetween(date, monday) + 1 + (startsEarly(w) ? 1 : 0);
  // A week 53 whose 31 December falls on Monday to Wednesday is week 1 of the next year, since
  // that week's Thursday lies there.
  if (week > 52 && IsoDow(Date::FromYmd(year, 12, 31)) <= 3) week = 1;
  return static_cast<unsigned>(week);
}

std::uint16_t Week(Date date) { return static_cast<std::uint16_t>(Week2(date)); }

int Week3(const Value& date) {
  const Date d = DateOrToday(date);
  if (d.IsEmpty()) return 0;
  const Date jan1 = Date::FromYmd(d.Year(), 1, 1);
  const Date monday = FirstMondayFrom(jan1);
  if (d < monday) {
    if (IsoDow(d) >= 5) return Week(Date::FromYmd((d - 10).Year(), 12, 31));
    return 1;
  }
  const int w = IsoDow(jan1);
  // When 1 January is Tuesday to Thursday the days before the first Monday form week 1, so
  // counting starts one week earlier.
  const Date base = (w >= 2 && w <= 4) ? monday - 7 : monday;
  return WeeksBetween(d, base) + 1;
}

int wom(const Value& date) {
  const Date d = DateOrToday(date);
  if (d.IsEmpty()) return 0;
  const Date first = Date::FromYmd(d.Year(), d.Month(), 1);
  const Date monday = FirstMondayFrom(first);
  if (d < monday) return 1;
  // A month not starting on Monday has its opening days as week 1; with the first Monday on the
  // 6th, the 13th gives 1 + 1 + 1 = 3.
  return WeeksBetween(d, monday) + 1 + (monday != first ? 1 : 0);
}

int noq(const Value& date) {
  const Date d = DateOrToday(date);
  return d.IsEmpty() ? 0 : (d.Month() - 1) / 3 + 1;
}

Date GetLastDow(std::uint16_t weekday, Date date) {
  if (date.IsEmpty()) return Date();
  Date found;
  // Walks the whole month keeping the last match, so weekday uses the run time's DoW numbering; a
  // weekday outside 1 to 7 answers the default-constructed Date.
  for (Date day = Date::FromYmd(date.Year(), date.Month(), 1); day.Month() == date.Month(); day = day + 1)
    if (day.DoW() == weekday) found = day;
  return found;
}

unsigned Workdays(Date start, Date end) {
  if (start.IsEmpty() || end.IsEmpty()) return 0;
  while (start.DoW() == kSaturday || start.DoW() == kSunday) start = start + 1;
  while (end.DoW() == kSaturday || end.DoW() == kSunday) end = end - 1;
  // Start was moved forward to Monday and end back to Friday; a span inside one weekend turns
  // negative and answers 0.
  const int n = (end - start) + 1;
  if (n <= 0) return 0;
  int weeks = n / 7;
  // The remaining days run across a weekend.
  if (end.DoW() + 1 < start.DoW()) ++weeks;
  const int days = n - 2 * weeks;
  return days > 0 ? static_cast<unsigned>(days) : 0u;
}

int c2dow(const Value& text) {
  if (!text.IsString()) return 0;
  // Names come from the run time for day n - 1 after a fixed Sunday, so 1 is Sunday; the empty
  // text matches 1 and no match answers 8.
  const Date sunday = Date::FromYmd(1990, 10, 7);
  for (int n = 1; n <= 7; ++n)
    if (BeginsWith(rt::CDoW(sunday + (n - 1)), text.AsString())) return n;
  return 8;
}

int c2mon(const Value& text) {
  if (!text.IsString()) return 0;
  for (int n = 1; n <= 12; ++n)
    if (BeginsWith(rt::CMonth(Date::FromYmd(1990, n, 1)), text.AsString())) return n;
  return 13;
}

std::string n2cdow(const Value& number) {
  const std::int64_t n = WholeOr(number, 0);
  if (n < 1 || n > 7) return {};
  // The day before the Sunday c2dow starts from, plus n, keeps 1 = Sunday.
  return rt::CDoW(Date::FromYmd(1990, 10, 6) + static_cast<std::int32_t>(n));
}

std::string n2cmon(const Value& number) {
  const std::int64_t n = WholeOr(number, 0);
  if (n < 1 || n > 12) return {};
  return rt::CMonth(Date::FromYmd(1990, static_cast<int>(n), 1));
}

std::string FullDate(Date date) {
  // The day is the first two characters of DToC as they stand; an empty date leaves four blanks
  // for the year.
  const std::string year = date.IsEmpty() ? std::string(4, ' ') : rt::PadL(std::to_string(date.Year()), 4, '0');
  return rt::Left(rt::DToC(date), 2) + " " + rt::CMonth(date) + " " + year;
}

std::string sDate(const Value& date, const Value& picture) {
  const Date d = DateOrToday(date);
  std::string out = picture.IsString() ? picture.AsString() : std::string("@W @M @D, @Y");
  // Upper-case tokens go first; @w and @m are right-aligned in two positions, @w using the run
  // time's Sunday-1 weekday number, and @d has no padding.
  out = rt::StrTran(out, "@W", rt::CDoW(d));
  out = rt::StrTran(out, "@w", RightTwo(d.DoW()));
  out = rt::StrTran(out, "@M", rt::CMonth(d));
  out = rt::StrTran(out, "@m", RightTwo(d.Month()));
  out = rt::StrTran(out, "@D", TwoDigits(d.Day()));
  out = rt::StrTran(out, "@d", std::to_string(d.Day()));
  out = rt::StrTran(out, "@Y", rt::PadL(std::to_string(d.Year()), 4, '0'));
  out = rt::StrTran(out, "@y", TwoDigits(d.Year() % 100));
  return out;
}

std::string Date2Win(Date date) {
  std::string picture = rt::Upper(LOOKUPLOCALEINFO(platform::os::LOCALE_SSHORTDATE));
  if (date.IsEmpty()) return std::string(picture.size(), ' ');
  // Counted before any replacement, so the counts describe the locale pattern alone, e.g.
  // DD.MM.YYYY gives 2, 2 and 4.
  const auto days = std::count(picture.begin(), picture.end(), 'D');
  const auto months = std::count(picture.begin(), picture.end(), 'M');
  const auto years = std::count(picture.begin(), picture.end(), 'Y');

  if (days == 1) picture = rt::StrTran(picture, "D", std::to_string(date.Day()));
  if (days == 2) picture = rt::StrTran(picture, "DD", TwoDigits(date.Day()));

  if (months == 1) picture = rt::StrTran(picture, "M", std::to_string(date.Month()));
  if (months == 2) picture = rt::StrTran(picture, "MM", TwoDigits(date.Month()));
  if (months == 3)
    picture = rt::StrTran(picture, "MMM",
                          LOOKUPLOCALEINFO(platform::os::LOCALE_SABBREVMONTHNAME1 + date.Month() - 1));

  const std::string fullYear = rt::PadL(std::to_string(date.Year()), 4, '0');
  const int thisYear = rt::Today().Year();
  if (years == 4) {
    picture = rt::StrTran(picture, "YYYY", fullYear);
  } else if (date.Year() >= thisYear - 80 && date.Year() <= thisYear + 19) {
    if (years == 2) picture = rt::StrTran(picture, "YY", TwoDigits(date.Year() % 100));
  } else {
    // Outside the window a two-digit year would be misread: show all four.
    picture = rt::StrTran(picture, "YY", fullYear);
  }
  return picture;
}

std::string MkDate(const Value& value) {
  if (value.IsString()) return Date2Win(SToD(value));
  if (value.IsDate()) return Date2Win(value.AsDate());
  return {};
}

std::string DATETimeDescend(const Value& text) {
  constexpr std::int64_t kTop = 99999999999999;  // fourteen nines
  // Colons are dropped, leading blanks skipped and digits read up to the first other character,
  // capped at fourteen nines so the int64 product cannot overflow; 12:30 reads 1230 and answers
  // 99999999998769, so later times sort first.
  const std::string digits = rt::StrTran(text.IsString() ? text.AsString() : std::string(), ":");
  std::size_t i = 0;
  while (i < digits.size() && digits[i] == ' ') ++i;
  std::int64_t number = 0;
  for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i) {
    number = number * 10 + (digits[i] - '0');
    if (number > kTop) {
      number = kTop;
      break;
    }
  }
  return rt::PadL(std::to_string(kTop - number), 14, '0');
}

Date celebrate(const Value& year, const Value& feast) {
  const std::int64_t y = year.IsNumeric() ? year.AsInteger() : rt::Today().Year();
  const std::int64_t f = WholeOr(feast, 1);
  // Years outside 1700 to 2199 answer the default-constructed Date.
  if (y < 1700 || y > 2199) return Date();
  const int yy = static_cast<int>(y);
  // Codes below 7 other than 2 to 6, 0 and negatives among them, answer Easter Sunday itself.
  if (f < 7) {
    const Date easter = GaussEaster(yy);
    switch (f) {
      case 2: return easter - 2;
      case 3: return easter - 48;
      case 4: return easter + 39;
      case 5: return easter + 49;
      case 6: return easter + 60;
      default: return easter;
    }
  }
  if (f == 7) {
    Date day = Date::FromYmd(yy, 5, 1);
    while (day.DoW() != kSunday) day = day + 1;
    // The first Sunday of May plus a week: the second Sunday of May.
    return day + 7;
  }
  if (f == 8) {
    Date day = Date::FromYmd(yy, 11, 2);
    while (day.DoW() != kWednesday) day = day + 1;
    // The first Wednesday from 2 November plus two weeks falls between 16 and 22 November; codes
    // above 8 answer the default Date.
    return day + 14;
  }
  return Date();
}

}  // namespace tessaral
