#pragma once
// The FT_ family of date and time functions: Easter by the Gregorian
// computus, day and week of the year, first and last day of a month, working
// days, elapsed times, and times of day as HH:MM:SS, as HHMM (four digits,
// 24-hour; four blanks for an invalid time) and as 12-hour texts ("9:30 am",
// "1:45 pm", "12:00 n" noon, "12:00 m" midnight).

#include <string>

#include "platform/runtime/date.h"
#include "platform/runtime/value.h"

namespace tessaral {

using platform::runtime::Array;
using platform::runtime::Date;
using platform::runtime::Value;

// Easter Sunday of the year: a number, a date's year, a text's number value,
// nothing for this year. The empty date for years up to 1582 and for other
// values.
Date FT_Easter(const Value& year = {});
// Day of the year (1 for 1 January); nil for a value that is not a date, 0
// for the empty date.
Value FT_DOY(const Value& date);
// Week of the year, weeks beginning on Sunday (week 1 runs from 1 January to
// the first Saturday); nil for a value that is not a date, 0 for the empty
// date.
Value FT_WOY(const Value& date);
// First and last day of the date's month (not a date: today).
Date FT_FDay(const Value& date = {});
Date FT_LDay(const Value& date = {});
// Days Monday to Friday between the two dates in either order, both
// counted; 0 when either is not a date.
long FT_WorkDays(const Value& start, const Value& end);
// How many calendar days after the start lies the day that is that many
// working days later.
long FT_AddWorkDays(Date start, long workDays);
// Elapsed time from a start to an end, each a date with a time (HH:MM:SS,
// missing: midnight) or a time text alone (today). Four rows for days,
// hours, minutes and seconds, each {whole units of the remainder, total
// elapsed time in that unit}.
Array FT_Elapsed(const Value& startDate = {}, const Value& endDate = {}, const Value& startTime = {},
                 const Value& endTime = {});
// The absolute difference of two HH:MM:SS texts as HH:MM:SS.
std::string FT_ElTime(const std::string& first, const std::string& second);
// Minutes from the first time to the second (HHMM or HH:MM); negative when
// the second is earlier.
long FT_ElapMin(const std::string& first, const std::string& second);
// Whole days, remaining hours and remaining minutes, as texts.
Array FT_Min2DHM(long minutes);
// A 12-hour text as HHMM; four blanks for a text that is no such time.
std::string FT_Civ2Mil(const std::string& text);
// HHMM as a 12-hour text.
std::string FT_Mil2Civ(const std::string& text);
// HHMM as minutes since midnight.
long FT_Mil2Min(const std::string& text);
// Minutes (taken modulo one day) as HHMM.
std::string FT_Min2Mil(long minutes);
// The current time as HHMM.
std::string FT_Sys2Mil();

}  // namespace tessaral
