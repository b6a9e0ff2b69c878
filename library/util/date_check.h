#pragma once
// The date family's core: validity, dates built from parts or texts, leap
// years, first and last days of months and years, adding months and years,
// the split of a date with the two-digit-year rule, and the day counts of the
// four day-count methods.
//
// Arguments of the kind Value accept anything; a value of another type than
// the function expects takes the default each function names. Invalid dates
// are reported through the application object's ERRORMSG ("Fehler 1010" to
// "Fehler 1012"); the program's object breaks out there, an object that
// returns lets the function go on with the parts of the empty date (0, 0, 0).

#include <cstdint>
#include <string>

#include "platform/runtime/date.h"
#include "platform/runtime/value.h"

namespace tessaral {

using platform::runtime::Date;
using platform::runtime::Value;

// True when the value is a date and not the empty date.
bool pdate(const Value& value);
inline bool pdate(Date date) { return !date.IsEmpty(); }
// Gregorian leap year.
bool isleap(unsigned year);

// The day of these parts; each part that is not a number takes today's. A
// year of one or two digits is read through the century rule (epoch). The
// empty date when the parts name no day.
Date makedate(const Value& year = {}, const Value& month = {}, const Value& day = {});
// The date (not a date: today) rebuilt from its text "d.m.yyyy" read in the
// process date format.
Date makedateg(const Value& date = {});
// That text itself ("5.3.2024").
std::string makedategs(const Value& date = {});
// Eight digits year, month, day; anything else the empty date.
Date SToD(const Value& text);

// Splits a date into day, month and year (reports 1010 for an invalid date).
// Returns false for every four-digit year; for a year of up to two digits the
// year is expanded (00-49: 2000-2049, 50-99: 1950-1999) and true returned
// when month and day are in range.
bool ddtod3n(unsigned& day, unsigned& month, unsigned& year, Date date);

// Days from start to end by the day-count method (1 30/360; 2, 3 and 4 the
// actual days; any other counts nothing), both ends counted: never below 1.
unsigned DiffDDays(Date start, Date end, std::uint8_t method);
// 0 when the end lies before the start, else DiffDDays.
unsigned daysDFromTo(Date start, Date end, std::uint8_t method);
// Both texts read as dates in the process date format, then DiffDDays.
unsigned daysCFromTo(const std::string& start, const std::string& end, std::uint8_t method);
// end - start + 1; 0 when the end lies more than one day before the start.
unsigned DiffDDays02(Date start, Date end);

// The same day some years later (earlier when negative); 29 February into a
// common year becomes 28 February.
Date addyear(Date date, int years);
// The date (not a date: today) some months away (not a number: 0). With the
// end-of-month flag (not logical: false) and a date on the last day of its
// month, the last day of the target month; otherwise the same day, cut to the
// target month's last day.
Date addmonth(const Value& date = {}, const Value& months = {}, const Value& endOfMonth = {});
// The date (not a date: today) some months away (not a number: 1), stepping
// month by month: the date's day where the month has it, else its last day.
Date addmonth02(const Value& date = {}, const Value& months = {});

// First day of the month, 1 January, 31 December of the date (not a date:
// today); the empty date for the empty date.
Date bom(const Value& date = {});
Date boy(const Value& date = {});
Date eoy(const Value& date = {});
// Last day of the month of the date (not a date: today).
Date EoM(const Value& date = {});
Date LastDayofMonth(Date date);
// Days of the date's month; 0 for the empty date.
unsigned DaysOfMonth(Date date);
// Days of a month: nothing given, today's month; a number, that month of the
// current year; a date, its month; 0 for anything else or no such month.
int lenomon(const Value& value = {});
// Day of the year, 1 for 1 January; 0 for the empty date.
unsigned DayOfYear(Date date);

}  // namespace tessaral
