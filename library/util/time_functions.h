#pragma once
// Time functions outside the FT_ family: day of the year from a table of
// month starts, whole years up to today, SYSTEMTIME conversions and
// differences between HH:MM:SS texts.
//
// HH:MM:SS texts: hours at characters 1-2, minutes at 4-5, seconds from 7
// on; the parts are read as numbers without checking the colons, so a text
// that is no time reads as 0 in its parts.

#include <cstdint>
#include <string>

#include "platform/os/systemtime.h"
#include "platform/runtime/date.h"
#include "platform/runtime/value.h"

namespace tessaral {

using platform::os::SYSTEMTIME;
using platform::runtime::Date;
using platform::runtime::Value;

// Day of the year from a table of month starts, counting 29 February in
// every year divisible by four (1 March 1900 gives 61). The first argument
// is a date, a text (eight digits year-month-day, else a date in the process
// format, else today), a year (with month and day following) or nothing
// (today).
long JDOY(const Value& dateOrYear = {}, const Value& month = {}, const Value& day = {});

// Whole years from the date to today; 0 for a date after today and for the
// empty date.
std::uint16_t CheckYears(Date date);

// The day of the structure's year, month and day; the empty date for none
// (or a null pointer).
Date SystemTimeToDate(const SYSTEMTIME* time);
// Its hour, minute and second as a time text with the process time
// separator; the empty text for a null pointer.
std::string SystemTimeToTimeString(const SYSTEMTIME* time);
// Hours, minutes and seconds, two digits each, joined by the process time
// separator; from 100 hours on the hours show all their digits.
std::string SecondsToTimeString(std::uint32_t seconds);

// Absolute differences of two HH:MM:SS texts: in seconds, in whole minutes
// since midnight and in whole hours since midnight.
unsigned DiffSecs(const std::string& first, const std::string& second);
unsigned DiffMins(const std::string& first, const std::string& second);
unsigned DiffHrs(const std::string& first, const std::string& second);

namespace detail {
// Seconds since midnight of an HH:MM:SS text.
long SecondsOfTime(const std::string& text);
}  // namespace detail

}  // namespace tessaral
