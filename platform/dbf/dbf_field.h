#pragma once
// Values in the bytes of a record.
//
//   C  text, padded with blanks; a longer text is cut to the width
//   N  the number right-aligned with "." and the field's decimals, blanks
//      in front; a number too wide for the field is an error
//   D  "YYYYMMDD", or eight blanks for the empty date
//   L  "T" or "F" ("Y"/"y"/"t" also read as true)
//   M  the memo's first block number, right-aligned, or blanks for none
//
// Text of C and M fields is in the OEM code page (CP850) on disk while the
// process setting `ansi` is off and in Windows-1252 while it is on; inside
// the system it is always Windows-1252.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dbf/dbf_header.h"
#include "platform/runtime/value.h"

namespace platform::dbf {

// Table text <-> system text, by the process setting `ansi`.
std::string ToTableText(std::string_view text);
std::string FromTableText(std::string_view bytes);

// The value a C, N, D or L field holds (not M: see the memo helpers).
// Numbers come back as floats that remember the field's decimals; blank or
// unreadable numbers read as 0, unreadable dates as the empty date.
runtime::Value DecodeField(const FieldDef& field, std::string_view bytes);

// Writes a value of the field's type into the field's bytes (exactly
// field.length of them at `out`). Raises an engine error, writing nothing,
// when the value has another type or a number does not fit the field.
// `path` names the table in the message.
void EncodeField(const FieldDef& field, const runtime::Value& value, char* out, std::string_view path);

// The text of a number in an N field of this width and decimals, or nullopt
// when it needs more room (also for infinities and NaN).
std::optional<std::string> NumberFieldText(double value, int length, int decimals);
// Whether NumberFieldText has a text for the value, without building it.
bool NumberFitsField(double value, int length, int decimals);

// Reads a number the way xBase engines read numeric fields: leading blanks,
// a sign, digits, a point and digits; reading stops at anything else.
double ParseFieldNumber(std::string_view bytes);

// The block number in a memo field; 0 for none (blanks or "0"). Raises a
// "damaged file" error for anything but blanks and digits.
std::uint32_t DecodeMemoBlock(std::string_view bytes, std::string_view path);
// Ten bytes: the block number right-aligned, or blanks for 0.
void EncodeMemoBlock(std::uint32_t block, char* out);

}  // namespace platform::dbf
