#pragma once
// The calendar half of the date family: weekdays in both numberings, week
// numbers, week of the month, quarter, the last given weekday of a month,
// working days, weekday and month names in both directions, dates written
// by a picture or by the locale's short-date format, a descending sort key
// for date-times, and Easter with the feasts fixed to it.
//
// Weekday numbers run Sunday 1 .. Saturday 7, except DoW_, Week and Week2,
// which count Monday 1 .. Sunday 7.

#include <cstdint>
#include <string>

#include "platform/runtime/date.h"
#include "platform/runtime/value.h"

namespace tessaral {

using platform::runtime::Date;
using platform::runtime::Value;

// Weekday, Monday 1 .. Sunday 7; the empty date means today.
unsigned DoW_(Date date);
// ISO 8601 week number; 0 for the empty date.
std::uint16_t Week(Date date);
unsigned Week2(Date date);
// The ISO week, except that the last days of December which ISO gives to
// week 1 of the next year count on (53). Not a date: today; 0 for the empty
// date.
int Week3(const Value& date = {});
// Week of the month: the days before the first Monday form week 1. Not a
// date: today; 0 for the empty date.
int wom(const Value& date = {});
// Quarter 1 .. 4. Not a date: today; 0 for the empty date.
int noq(const Value& date = {});

// The last day of the date's month that falls on the weekday (Sunday 1); the
// empty date when none does.
Date GetLastDow(std::uint16_t weekday, Date date);
// Days Monday to Friday from start to end, both counted; 0 when there are
// none between them (also for an end before the start).
unsigned Workdays(Date start, Date end);

// Weekday number (Sunday 1) of the first name that begins with the text, in
// any case; 8 when none does, 0 for a value that is not a text.
int c2dow(const Value& text);
// Month number of the first name that begins with the text; 13 when none
// does, 0 for a value that is not a text.
int c2mon(const Value& text);
// Name of weekday 1 (Sunday) .. 7; the empty text otherwise.
std::string n2cdow(const Value& number);
// Name of month 1 .. 12; the empty text otherwise.
std::string n2cmon(const Value& number);

// Day (first two characters of the date text), month name and year:
// "05 März 2024".
std::string FullDate(Date date);
// The picture (not a text: "@W @M @D, @Y") with its tokens replaced: @W
// weekday name, @w weekday number (two positions), @M month name, @m month
// number (two positions), @D two-digit day, @d day, @Y four-digit year, @y
// its last two digits. Not a date: today.
std::string sDate(const Value& date = {}, const Value& picture = {});
// The date by the locale's short-date format; blanks for the empty date.
std::string Date2Win(Date date);
// A text of eight digits (year, month, day) or a date by Date2Win; the empty
// text for anything else.
std::string MkDate(const Value& value);
// 14-digit key that sorts later date-times ("20240131235959", colons
// allowed) first.
std::string DATETimeDescend(const Value& text);

// The feast's date in the year (not a number: this year) for years 1700 to
// 2199, else the empty date. Feasts (not a number: 1): 1 Easter Sunday (also
// any number below 7 but 2 to 6), 2 Good Friday, 3 Carnival Monday,
// 4 Ascension Day, 5 Whit Sunday, 6 Corpus Christi, 7 Mother's Day, 8 Day of
// Repentance and Prayer; higher numbers the empty date.
Date celebrate(const Value& year = {}, const Value& feast = {});

}  // namespace tessaral
