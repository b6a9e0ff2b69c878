/*
 * Core date functions of the family. Functions taking a Value first resolve it through DateOrToday
 * or WholeOr, then work with the run time's DaysInMonth and Date::FromYmd. ddtod3n splits a date
 * for DiffDDays and addyear, which use the parts it writes whatever it returns. An invalid date is
 * reported through ReportInvalid and the work goes on. addmonth reaches its target through a month
 * index, while addmonth02 steps one month at a time.
 */
#include "library/util/date_check.h"

#include <algorithm>

#include "library/util/date_args.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace rt = platform::runtime;
using detail::DateOrToday;
using detail::WholeOr;

namespace {

// Months further than this are beyond every representable date.
constexpr std::int64_t kMonthLimit = 12 * 10000;

void ReportInvalid(const char* number, Date date) {
  // Reports through the application object and returns, so the caller goes on.
  rt::AppErrorMsg("Fehler "_a + number + ": Ungültiges Datum: "_a + rt::DToC(date));
}

Date LastOfMonth(int year, int month) {
  return Date::FromYmd(year, month, rt::DaysInMonth(year, month));
}

}  // namespace

bool pdate(const Value& value) { return value.IsDate() && !value.AsDate().IsEmpty(); }

// 2024 and 2000 are leap years; 1900 is not.
bool isleap(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

Date makedate(const Value& year, const Value& month, const Value& day) {
  const bool needToday = !year.IsNumeric() || !month.IsNumeric() || !day.IsNumeric();
  // Today is read only when some part falls back to it.
  const Date today = needToday ? rt::Today() : Date();
  const std::int64_t y = WholeOr(year, today.Year());
  const std::int64_t m = WholeOr(month, today.Month());
  const std::int64_t d = WholeOr(day, today.Day());
  // Day and month take up to two digits, the year up to four; a minus sign
  // or more digits name no day.
  if (y < 0 || m < 0 || d < 0 || y > 9999 || m > 99 || d > 99) return Date();
  // Read as the German text d.m.y, so that a short year follows the century
  // rule; the process date format is left alone.
  const std::string text = std::to_string(d) + "." + std::to_string(m) + "." + std::to_string(y);
  // The format is passed explicitly, so the process date format does not matter. A short year is
  // read through the process epoch: year 24, month 3, day 5 becomes "5.3.24".
  return rt::CToD(text, "DD.MM.YYYY", rt::ProcessSettings().epoch);
}

std::string makedategs(const Value& date) {
  const Date d = DateOrToday(date);
  // No leading zeros are written: 5 March 2024 gives "5.3.2024".
  return std::to_string(d.Day()) + "." + std::to_string(d.Month()) + "." + std::to_string(d.Year());
}

Date makedateg(const Value& date) { return rt::CToD(makedategs(date)); }

Date SToD(const Value& text) { return text.IsString() ? rt::SToD(text.AsString()) : Date(); }

bool ddtod3n(unsigned& day, unsigned& month, unsigned& year, Date date) {
  if (!pdate(date)) ReportInvalid("1010", date);
  day = static_cast<unsigned>(date.Day());
  month = static_cast<unsigned>(date.Month());
  year = static_cast<unsigned>(date.Year());
  // The parts are already written when this returns false; a four-digit year such as 2024 always
  // ends here.
  if (year > 99) return false;
  if (month == 0 || month > 12 || day == 0 || day > 31) return false;
  year += year < 50 ? 2000 : 1900;
  return true;
}

unsigned DiffDDays(Date start, Date end, std::uint8_t method) {
  if (!pdate(start)) ReportInvalid("1011", start);
  if (!pdate(end)) ReportInvalid("1012", end);
  unsigned sd = 0, sm = 0, sy = 0, ed = 0, em = 0, ey = 0;
  ddtod3n(sd, sm, sy, start);
  ddtod3n(ed, em, ey, end);
  std::int64_t count = 0;
  switch (method) {
    case 1: {
      // 30/360: every day above the 30th counts as the 30th; February has
      // no rule of its own.
      const std::int64_t endDay = std::min(30u, ed);
      // Example: 31 January to 28 February 2024 counts 1*30 + (28 - 30) = 28, plus 1 gives 29.
      const std::int64_t startDay = std::min(30u, sd);
      count = (static_cast<std::int64_t>(em) - sm) * 30 + (endDay - startDay) +
              (static_cast<std::int64_t>(ey) - sy) * 360;
      break;
    }
    case 2:
    case 3:
    case 4:
      count = end - start;
      break;
    default:
      count = 0;
  }
  // A negative count and any unknown method both end as 0, so the result is never below 1.
  if (count < 0) count = 0;
  return static_cast<unsigned>(count + 1);
}

unsigned daysDFromTo(Date start, Date end, std::uint8_t method) {
  // Equal dates still reach DiffDDays and give 1.
  if (end < start) return 0;
  return DiffDDays(start, end, method);
}

unsigned daysCFromTo(const std::string& start, const std::string& end, std::uint8_t method) {
  return DiffDDays(rt::CToD(start), rt::CToD(end), method);
}

unsigned DiffDDays02(Date start, Date end) {
  // Example: an end one day before the start gives -1 + 1 = 0; two days before gives -1, returned
  // as 0.
  const std::int64_t count = static_cast<std::int64_t>(end - start) + 1;
  return count < 0 ? 0u : static_cast<unsigned>(count);
}

Date addyear(Date date, int years) {
  unsigned day = 0, month = 0, year = 0;
  ddtod3n(day, month, year, date);
  const std::int64_t newYear = static_cast<std::int64_t>(year) + years;
  if (newYear < 1 || newYear > 9999) return Date();
  // Example: 29 February 2024 plus one year gives 28 February 2025.
  if (!rt::IsLeapYear(static_cast<int>(newYear)) && month == 2 && day > 28) day = 28;
  return Date::FromYmd(static_cast<int>(newYear), static_cast<int>(month), static_cast<int>(day));
}

Date addmonth(const Value& date, const Value& months, const Value& endOfMonth) {
  const Date d = DateOrToday(date);
  if (d.IsEmpty()) return Date();
  const std::int64_t n = WholeOr(months, 0);
  if (n > kMonthLimit || n < -kMonthLimit) return Date();
  const int lastDay = rt::DaysInMonth(d.Year(), d.Month());
  // Example: 30 April with the flag plus one month gives 31 May.
  const bool toEnd = endOfMonth.IsLogical() && endOfMonth.AsLogical() && d.Day() == lastDay;
  // Months counted from January of year 0; the target month across year ends.
  const std::int64_t index = static_cast<std::int64_t>(d.Year()) * 12 + (d.Month() - 1) + n;
  // Example: 31 January 2024 plus 1 gives index 2024*12 + 1, which is February 2024, cut to the
  // 29th. An index below 12 would fall in year 0.
  if (index < 12 || index >= 12 * 10000) return Date();
  const int year = static_cast<int>(index / 12);
  const int month = static_cast<int>(index % 12) + 1;
  const int targetLast = rt::DaysInMonth(year, month);
  return Date::FromYmd(year, month, toEnd ? targetLast : std::min(d.Day(), targetLast));
}

Date addmonth02(const Value& date, const Value& months) {
  const Date d = DateOrToday(date);
  if (d.IsEmpty()) return Date();
  const std::int64_t n = WholeOr(months, 1);
  if (n > kMonthLimit || n < -kMonthLimit) return Date();
  // Whole years first, then the remaining months one at a time.
  std::int64_t year = d.Year() + n / 12;
  std::int64_t remaining = n % 12;
  int month = d.Month();
  const int day = d.Day();
  auto lengthOf = [&] { return rt::DaysInMonth(static_cast<int>(year), month); };
  // The whole-year jump can leave the day past the month's end: 29 February 2024 plus 12 months
  // starts at the 28th.
  int workDay = day > lengthOf() ? 28 : day;
  while (remaining != 0) {
    if (remaining > 0) {
      if (++month > 12) {
        month = 1;
        ++year;
      }
      --remaining;
    } else {
      if (--month < 1) {
        month = 12;
        --year;
      }
      ++remaining;
    }
    // Each step first restores the original day and then cuts it. So 31 January plus 2 passes
    // through 29 February and lands on 31 March.
    if (workDay < day) workDay = day;
    while (workDay > lengthOf()) --workDay;
  }
  if (year < 1 || year > 9999) return Date();
  return Date::FromYmd(static_cast<int>(year), month, workDay);
}

Date bom(const Value& date) {
  const Date d = DateOrToday(date);
  return d.IsEmpty() ? Date() : Date::FromYmd(d.Year(), d.Month(), 1);
}

Date boy(const Value& date) {
  const Date d = DateOrToday(date);
  return d.IsEmpty() ? Date() : Date::FromYmd(d.Year(), 1, 1);
}

Date eoy(const Value& date) {
  const Date d = DateOrToday(date);
  return d.IsEmpty() ? Date() : Date::FromYmd(d.Year(), 12, 31);
}

Date EoM(const Value& date) {
  const Date d = DateOrToday(date);
  return d.IsEmpty() ? Date() : LastOfMonth(d.Year(), d.Month());
}

Date LastDayofMonth(Date date) { return date.IsEmpty() ? Date() : LastOfMonth(date.Year(), date.Month()); }

unsigned DaysOfMonth(Date date) {
  return date.IsEmpty() ? 0u : static_cast<unsigned>(rt::DaysInMonth(date.Year(), date.Month()));
}

int lenomon(const Value& value) {
  // Nothing given gives the length of today's month.
  if (value.IsNil()) return EoM(rt::Today()).Day();
  if (value.IsNumeric()) {
    const std::int64_t month = value.AsInteger();
    if (month < 1 || month > 12) return 0;
    // February follows the current year's leap rule.
    return rt::DaysInMonth(rt::Today().Year(), static_cast<int>(month));
  }
  if (value.IsDate()) return EoM(value).Day();
  return 0;
}

unsigned DayOfYear(Date date) {
  if (date.IsEmpty()) return 0;
  // Example: 1 February gives 31 + 1 = 32.
  return static_cast<unsigned>(date - Date::FromYmd(date.Year(), 1, 1) + 1);
}

}  // namespace tessaral
