#pragma once
// Compact date texts with a two-digit year: the six-character form
// year-month-day without separators ("240305" for 5 March 2024) and the
// eight-character form day.month.year ("05.03.24"). Reading them back,
// years 00 to 49 are 2000 to 2049 and 50 to 99 are 1950 to 1999.

#include <string>
#include <string_view>

#include "platform/runtime/date.h"

namespace tessaral {

// Builders; they do not validate (a number of three digits is written in
// full and makes the text longer).
std::string d3ntod6c(const unsigned& day, const unsigned& month, const unsigned& year);
std::string d3ntod8c(const unsigned& day, const unsigned& month, const unsigned& year);
// The six-character form of three number texts; the empty text when any of
// them is empty or blank.
std::string d3ctod6c(std::string_view day, std::string_view month, std::string_view year);
// Characters 5-6, ".", 3-4, ".", 1-2.
std::string d6ctod8c(std::string_view text);

// Split and validate. A text of the wrong shape writes nothing; one that
// fails validation leaves the numbers read (year without century); a valid
// one gives the year with its century. The day is not checked against the
// month's length.
bool d6ctodn(unsigned& day, unsigned& month, unsigned& year, std::string_view text);
bool d8ctodn(unsigned& day, unsigned& month, unsigned& year, std::string_view text);

// The date in the current date format.
std::string ddtod8c(platform::runtime::Date date);
std::string Todaytod6c();
std::string Todaytod8c();

// Parts of a six-character text; the texts are empty for an empty or blank
// text.
std::string Get6cDayC(std::string_view text);
std::string Get6cMonthC(std::string_view text);
// The year with its century ("2024" for "240305").
std::string Get6cYearC(std::string_view text);
unsigned Get6cDayN(std::string_view text);
unsigned Get6cMonthN(std::string_view text);
unsigned Get6cYearN(std::string_view text);

}  // namespace tessaral
