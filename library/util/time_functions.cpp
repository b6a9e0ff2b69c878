/*
 * Reads dates and HH:MM:SS texts from the run time's values and turns them into day-of-year
 * numbers, whole years, time texts and differences. The difference functions all go through
 * detail::SecondsOfTime, which reads the text at fixed positions through VALS.
 */
#include "library/util/time_functions.h"

#include <cstdlib>

#include "library/util/date_check.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/date_names.h"
#include "platform/runtime/strings.h"

namespace tessaral {

namespace rt = platform::runtime;

namespace {

// The number value of a part of a text (positions from 1).
long VALS(const std::string& text, long start, long length) {
  return static_cast<long>(rt::Val(rt::SubStr(text, start, length)).AsInteger());
}

}  // namespace

long detail::SecondsOfTime(const std::string& text) {
  // For "08:15:30" this is 8 x 3600 + 15 x 60 + 30 = 29730.
  return VALS(text, 1, 2) * 3600 + VALS(text, 4, 2) * 60 + static_cast<long>(rt::Val(rt::SubStr(text, 7)).AsInteger());
}

long JDOY(const Value& dateOrYear, const Value& month, const Value& day) {
  long y = 0, m = 0, d = 0;
  Date date;
  bool haveDate = true;
  if (dateOrYear.IsNil()) {
    date = rt::Today();
  } else if (dateOrYear.IsDate()) {
    date = dateOrYear.AsDate();
  } else if (dateOrYear.IsString()) {
    // A text is tried first as eight digits, then in the process date format; a text neither
    // accepts falls back to today, never to the empty date.
    date = SToD(dateOrYear);
    if (date.IsEmpty()) date = rt::CToD(dateOrYear.AsString());
    if (date.IsEmpty()) date = rt::Today();
  } else {
    haveDate = false;
    y = static_cast<long>(dateOrYear.AsInteger());
    m = static_cast<long>(month.AsInteger());
    d = static_cast<long>(day.AsInteger());
  }
  if (haveDate) {
    y = date.Year();
    m = date.Month();
    d = date.Day();
  }
  static const std::string kMonthStarts = "000031059090120151181212243273304334";
  // Each month takes three characters of the table: month 2 reads characters 4 to 6, 31, so 15
  // February gives 46; a month outside 1 to 12 adds nothing.
  const long before = (m >= 1 && m <= 12) ? VALS(kMonthStarts, (m - 1) * 3 + 1, 3) : 0;
  return before + d + ((y % 4 == 0 && m > 2) ? 1 : 0);
}

std::uint16_t CheckYears(Date date) {
  if (date.IsEmpty()) return 0;
  const Date today = rt::Today();
  int years = today.Year() - date.Year();
  // One year less while the anniversary is still ahead this year: a date of 15 June, seen on 14
  // June 24 years later, gives 23.
  if (today.Month() < date.Month() || (today.Month() == date.Month() && today.Day() < date.Day())) --years;
  return years < 0 ? 0 : static_cast<std::uint16_t>(years);
}

Date SystemTimeToDate(const SYSTEMTIME* time) {
  return time ? Date::FromYmd(time->wYear, time->wMonth, time->wDay) : Date();
}

std::string SystemTimeToTimeString(const SYSTEMTIME* time) {
  if (!time) return {};
  // 13:05:09 gives 47109 seconds, which TString turns back into the time text.
  return rt::TString(static_cast<unsigned long long>(time->wHour) * 3600 + time->wMinute * 60u + time->wSecond);
}

std::string SecondsToTimeString(std::uint32_t seconds) { return rt::TString(seconds); }

unsigned DiffSecs(const std::string& first, const std::string& second) {
  return static_cast<unsigned>(std::labs(detail::SecondsOfTime(first) - detail::SecondsOfTime(second)));
}

unsigned DiffMins(const std::string& first, const std::string& second) {
  // Both times are cut to whole minutes before subtracting, so "08:15:59" and "08:16:00", one
  // second apart, differ by 1 minute.
  return static_cast<unsigned>(std::labs(detail::SecondsOfTime(first) / 60 - detail::SecondsOfTime(second) / 60));
}

unsigned DiffHrs(const std::string& first, const std::string& second) {
  return static_cast<unsigned>(
      std::labs(detail::SecondsOfTime(first) / 3600 - detail::SecondsOfTime(second) / 3600));
}

}  // namespace tessaral
