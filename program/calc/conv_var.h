#pragma once
// Conversion and checking of edited values. The data-entry windows read
// their fields as text and convert them to the type of a sample value; for
// text input a range code names the validity rule:
//    1 whole number (32-bit signed)      200 date (dd.mm.yyyy)
//   14 unsigned whole number (32-bit)    201 date from 06.05.1981 to 06.05.2063
//  300 number within +-999,999,999       202 date from 01.05.2000 to 06.05.2063
//  510 number within +-100
// A failure sets the error flag (never cleared here: the caller clears it
// before the call) and the message; CONVVAR raises no error of its own.

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace quorvell {

using platform::runtime::Value;

// The value converted to the type of the sample (nil when no rule applies).
// An array is converted element by element, in place.
Value CONVVAR(const Value& value, const Value& sample, int rangeCode, bool& error, std::string& message);

// True when CONVVAR succeeds, i.e. the error flag is false afterwards (it is
// not reset first).
bool VALIDVAR(const Value& value, const Value& sample, int rangeCode, bool& error, std::string& message);

// The most digits a number of the range may have before its decimals (9
// for 300: within +-999,999,999); 0 for a range of no numbers.
int RangeDigits(int rangeCode);

// The empty value of the value's own type.
Value EMPTYVAR(const Value& value);

// The numeric value of an entered number: an optional sign, digits with
// thousands points and a decimal comma. The last "," (failing that, the last
// ".") separates the decimals, as the range checks count the whole part;
// other points and commas group digits. Reading stops at the first other
// character; a text without digits is 0.
Value ReadEnteredNumber(std::string_view text);

}  // namespace quorvell
