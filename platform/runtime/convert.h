#pragma once
// The run time's conversions of values: type letters, the text form, Str,
// Transform with output pictures, Val and Empty.

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace platform::runtime {

// "U" nil, "N" number, "D" date, "C" text, "L" logical, "A" array,
// "O" object, "#" symbol, "B" code block.
std::string ValType(const Value& value);

// The text form of a value: numbers with their decimals and the process
// decimal separator, no blanks; dates by DToC; ".T."/".F."; "NIL"; the
// symbol's name; "{[n]}" for an array of n elements; "{ClassName}" for an
// object; "{||...}" for a code block.
std::string AsText(const Value& value);

// A number right-aligned in `length` characters with `decimals` places (the
// process decimal separator). Without a length: 10 places for the whole part
// plus the value's own decimals; a length alone means no decimals. A number
// wider than the length gives asterisks. Non-numbers give the empty text.
std::string Str(const Value& value, int length = -1, int decimals = -1);

// Formats a value by an output picture: "@<functions> <template>" or a bare
// template. Functions: E (decimal comma, thousands point), R (template
// characters other than placeholders are inserted), B (left-justified),
// Z (blank when zero), ! (upper case). Number templates use 9 and # for
// digits, '.' for the decimal separator, ',' for the thousands separator
// (shown only between digits) and '*' or '$' as fill digits.
std::string Transform(const Value& value, std::string_view picture);

// Reads the number at the start of a text (leading blanks skipped, '.' or
// the process decimal separator); an integer unless the text has decimals,
// then a float that remembers them. 0 when the text holds no number.
Value Val(std::string_view text);

// Nil, 0, blank text, the empty date, false, an empty array, an object
// reference that is gone.
bool Empty(const Value& value);

}  // namespace platform::runtime
