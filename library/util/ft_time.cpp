#include "library/util/ft_time.h"

#include <cstdlib>

#include "library/util/date_args.h"
#include "library/util/time_functions.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"

namespace tessaral {

namespace rt = platform::runtime;
using detail::DateOrToday;
using detail::kSaturday;
using detail::kSunday;
using detail::NumberOf;
using detail::TwoDigits;

namespace {

const std::string kNoTime = "    ";

// Seconds since midnight of a time text for elapsed times: hours before the
// first colon, minutes the two characters after it, seconds after the last
// colon when there is a second one.
long ElapsedSeconds(const std::string& text) {
  const long hours = NumberOf(text);
  const std::size_t first = rt::At(":", text);
  if (first == 0) return hours * 3600;
  const long minutes = NumberOf(rt::SubStr(text, static_cast<long>(first) + 1, 2));
  const std::size_t last = rt::RAt(":", text);
  const long seconds = last != first ? NumberOf(rt::SubStr(text, static_cast<long>(last) + 1)) : 0;
  return hours * 3600 + minutes * 60 + seconds;
}

}  // namespace

Date FT_Easter(const Value& year) {
  long y = 0;
  if (year.IsNil()) {
    y = rt::Today().Year();
  } else if (year.IsString()) {
    y = NumberOf(year.AsString());
  } else if (year.IsDate()) {
    y = year.AsDate().Year();
  } else if (year.IsNumeric()) {
    y = static_cast<long>(year.AsInteger());
  } else {
    return Date();
  }
  if (y <= 1582 || y > 9999) return Date();
  const long g = y % 19 + 1;
  const long c = y / 100 + 1;
  const long x = 3 * c / 4 - 12;
  const long z = (8 * c + 5) / 25 - 5;
  const long d = 5 * y / 4 - x - 10;
  long e = (11 * g + 20 + z - x) % 30;
  if (e < 0) e += 30;
  if ((e == 25 && g > 11) || e == 24) ++e;
  long n = 44 - e;
  if (n < 21) n += 30;
  n = n + 7 - ((d + n) % 7);
  const int year4 = static_cast<int>(y);
  return n > 31 ? Date::FromYmd(year4, 4, static_cast<int>(n - 31)) : Date::FromYmd(year4, 3, static_cast<int>(n));
}

Value FT_DOY(const Value& date) {
  if (!date.IsDate()) return Value();
  const Date d = date.AsDate();
  if (d.IsEmpty()) return Value(0);
  return Value(d - Date::FromYmd(d.Year(), 1, 1) + 1);
}

Value FT_WOY(const Value& date) {
  if (!date.IsDate()) return Value();
  const Date d = date.AsDate();
  if (d.IsEmpty()) return Value(0);
  const Date jan1 = Date::FromYmd(d.Year(), 1, 1);
  const int firstWeekDays = 8 - jan1.DoW();
  const int rest = (d - jan1) - firstWeekDays + 1;
  // Every Sunday after the first week begins the next week.
  return Value(rest > 0 ? (rest + 6) / 7 + 1 : 1);
}

Date FT_FDay(const Value& date) {
  const Date d = DateOrToday(date);
  return d - (d.Day() - 1);
}

Date FT_LDay(const Value& date) {
  const Date d = DateOrToday(date);
  const Date inNextMonth = d + (45 - d.Day());
  return inNextMonth - inNextMonth.Day();
}

long FT_WorkDays(const Value& start, const Value& end) {
  if (!start.IsDate() || !end.IsDate()) return 0;
  Date from = start.AsDate(), to = end.AsDate();
  if (from.IsEmpty() || to.IsEmpty()) return 0;
  if (from == to) return (from.DoW() == kSunday || from.DoW() == kSaturday) ? 0 : 1;
  if (to < from) std::swap(from, to);
  if (from.DoW() == kSunday) from = from + 1;
  else if (from.DoW() == kSaturday) from = from + 2;
  if (to.DoW() == kSunday) to = to - 2;
  else if (to.DoW() == kSaturday) to = to - 1;
  const long n = (to - from) + 1;
  long rest = n % 7;
  if (to.DoW() + 1 < from.DoW()) rest -= 2;
  const long days = (n / 7) * 5 + rest;
  return days > 0 ? days : 0;
}

long FT_AddWorkDays(Date start, long workDays) {
  const long w = start.DoW();
  if (w == kSaturday) return ((workDays - 1) % 5) + ((workDays - 1) / 5) * 7 + 2;
  return ((workDays + w - 2) % 5) + ((workDays + w - 2) / 5) * 7 + 2 - w;
}

Array FT_Elapsed(const Value& startDate, const Value& endDate, const Value& startTime, const Value& endTime) {
  Value startClock = startTime, endClock = endTime;
  Date from, to;
  if (startDate.IsString()) {
    startClock = startDate;
    from = rt::Today();
  } else {
    from = DateOrToday(startDate);
  }
  if (endDate.IsString()) {
    endClock = endDate;
    to = rt::Today();
  } else {
    to = DateOrToday(endDate);
  }
  const std::string startText = startClock.IsString() ? startClock.AsString() : "00:00:00";
  const std::string endText = endClock.IsString() ? endClock.AsString() : "00:00:00";
  const long long total = static_cast<long long>(to - from) * 86400 + ElapsedSeconds(endText) - ElapsedSeconds(startText);

  Array rows;
  long long remainder = total;
  for (long long unit : {86400LL, 3600LL, 60LL, 1LL}) {
    const long long whole = remainder / unit;
    rows.emplace_back(Array{Value(whole), Value(static_cast<double>(total) / static_cast<double>(unit))});
    remainder -= whole * unit;
  }
  return rows;
}

std::string FT_ElTime(const std::string& first, const std::string& second) {
  const long z = std::labs(detail::SecondsOfTime(second) - detail::SecondsOfTime(first));
  const long hours = z / 3600;
  const long minutes = (z - hours * 3600) / 60;
  const long seconds = z - hours * 3600 - minutes * 60;
  return TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(seconds);
}

long FT_ElapMin(const std::string& first, const std::string& second) {
  auto minutes = [](const std::string& text) {
    const std::string t = rt::StrTran(text, ":");
    return NumberOf(rt::SubStr(t, 1, 2)) * 60 + NumberOf(rt::SubStr(t, 3, 2));
  };
  return minutes(second) - minutes(first);
}

Array FT_Min2DHM(long minutes) {
  return Array{Value(std::to_string(minutes / 1440)), Value(std::to_string(minutes % 1440 / 60)),
               Value(std::to_string(minutes % 1440 % 60))};
}

std::string FT_Civ2Mil(const std::string& text) {
  std::string t = rt::LTrim(text);
  const std::size_t colon = rt::At(":", t);
  // The hours take one or two characters before the colon.
  if (colon == 0 || colon > 3) return kNoTime;
  t.insert(0, 3 - colon, '0');
  if (t.compare(0, 2, "12") == 0) t.replace(0, 2, "00");
  const std::string hours = rt::SubStr(t, 1, 2);
  const std::string minutes = rt::SubStr(t, 4, 2);
  const bool zero = hours == "00" && minutes == "00";
  const char marker = rt::UpperChar(t.size() >= 7 ? t[6] : ' ');
  switch (marker) {
    case 'N': return zero ? "1200" : kNoTime;
    case 'M': return zero ? "0000" : kNoTime;
    case 'A': return TwoDigits(NumberOf(hours)) + TwoDigits(NumberOf(minutes));
    case 'P': return TwoDigits(NumberOf(hours) + 12) + TwoDigits(NumberOf(minutes));
    default: return kNoTime;
  }
}

std::string FT_Mil2Civ(const std::string& text) {
  const long h = NumberOf(rt::Left(text, 2));
  const std::string m = rt::Right(text, 2);
  if ((h == 0 || h == 24) && m == "00") return "12:00 m";
  if (h == 12) return m == "00" ? "12:00 n" : "12:" + m + " pm";
  if (h < 12) return (h == 0 ? std::string("12") : rt::PadL(std::to_string(h), 2)) + ":" + m + " am";
  return rt::PadL(std::to_string(h - 12), 2) + ":" + m + " pm";
}

long FT_Mil2Min(const std::string& text) {
  return NumberOf(rt::SubStr(text, 1, 2)) * 60 + NumberOf(rt::SubStr(text, 3, 2));
}

std::string FT_Min2Mil(long minutes) {
  const long inDay = ((minutes % 1440) + 1440) % 1440;
  return TwoDigits(inDay / 60) + TwoDigits(inDay % 60);
}

std::string FT_Sys2Mil() {
  const rt::LocalTime now = rt::Now();
  return TwoDigits(now.hour) + TwoDigits(now.minute);
}

}  // namespace tessaral
