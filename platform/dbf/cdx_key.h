#pragma once
// Keys of compound index tags. Character and logical keys are the bytes an
// NTX key holds (key_expr.h); numbers and dates are stored as other xBase
// engines store them in compound files: the value as an 8-byte IEEE double,
// big-endian, with the sign bit set for values not below zero and every bit
// inverted for negative ones, so that the bytes sort as the numbers do. A
// date is its Julian day number (the empty date 0).

#include <string>

#include "platform/dbf/key_expr.h"
#include "platform/runtime/value.h"

namespace platform::dbf {

// The key length of a tag whose expression has this shape (8 for numbers
// and dates).
int CdxKeyLength(const KeyShape& shape);
// The byte that pads keys of this type and that a leaf leaves out at their
// end: a blank for character and logical keys, zero for the others.
char CdxPadByte(char type);
// The 8 bytes of a number.
std::string CdxNumberKey(double value);
// The key bytes of a value in a tag of this shape.
std::string CdxKeyBytes(const runtime::Value& value, const KeyShape& shape);
// The bytes a seek compares (a text shorter than the key stays short).
std::string CdxSeekBytes(const runtime::Value& value, const KeyShape& shape);

}  // namespace platform::dbf
