#pragma once
// Token lists and string arrays. A token list is a text of items separated
// by one separator character (default ","); tokens count from 1 and there is
// one more token than separators, so the empty text holds one empty token.
// Blanks around tokens belong to them, except where a function trims.
//
// Functions that take "any value" follow the run time: an array or a text
// as described, any other value is a type error (RuntimeError), as is a
// non-text element in a join.

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace tessaral {

using platform::runtime::Array;
using platform::runtime::ArrayRef;

// Token n; the empty text when n exceeds the number of tokens; token 1 for
// n of 0 or less.
std::string Token(std::string_view text, long n, std::string_view separator = ",");
// Token n; the last token when n exceeds the number of tokens.
std::string Token2(std::string_view text, std::string_view separator, long n);
// The list with token n replaced (appended when n exceeds the count), every
// old token trimmed and all joined with the separator and one blank. An n
// below 1 replaces the first token.
std::string ChangeToken(std::string_view text, long n, std::string_view newToken, std::string_view separator = ",");
// The first of ">,", ">;", ",", ";" that the text holds; "No Token" when none.
std::string FindTokenType(std::string_view text);
// Occurrences of search in text, overlapping ones included; without the
// case flag both are compared in upper case.
long ChrCount(std::string_view search, std::string_view text, bool caseSensitive);

// One element per token, blanks around each removed.
ArrayRef String2Array(std::string_view text, std::string_view separator = ",");
// An array is returned as it is; a text is split as String2Array splits.
ArrayRef StringToArray(const platform::runtime::Value& value, std::string_view separator = ",");
// The tokens as they stand; the last element is the rest after the last
// separator.
ArrayRef Conv2Array(std::string_view text, std::string_view separator = ",");
ArrayRef StToAr(std::string_view text, std::string_view separator);
// An array is returned as it is; a text gives its single characters.
ArrayRef StringToCharAr(const platform::runtime::Value& value);

// Elements joined, each but the last followed by the separator and a blank.
std::string Array2String(const Array& array, std::string_view separator);
// A text is returned as it is; an array's elements each followed by the
// separator, then the last character removed.
std::string ArrayToString(const platform::runtime::Value& value, std::string_view separator = ",");
// A text as it is; an array's elements joined with ",".
std::string Conv2Str(const platform::runtime::Value& value);
// Elements joined with ", ".
std::string MakeString__(const Array& array);
// Elements concatenated.
std::string CharArToString(const Array& array);

// Removes the element at position (1-based) and shortens the array; a
// position outside the array changes nothing.
ArrayRef MyADel(const ArrayRef& array, long position);
// New rows with elements 3 and 4 (length and decimals) read from text as
// numbers; everything else copied.
ArrayRef ArrayToStruct(const Array& rows);
// A text as it is; a date as its date text; a number as its number text
// without blanks; the empty text for any other value.
std::string Value2String(const platform::runtime::Value& value);
// The number right-aligned in width with the given decimals, every ","
// turned into ".".
std::string Str3Punkt(double number, int width, int decimals);

}  // namespace tessaral
