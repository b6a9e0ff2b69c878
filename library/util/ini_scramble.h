#pragma once
// Scrambled ini values: a value is stored as a random prefix of letters and
// digits, a "/" and the value, shifted by position (EnCryptShift), so that
// it cannot be read at a glance. This hides a value from a casual look; it
// does not protect it from anyone who knows the scheme.

#include <string>
#include <string_view>

namespace tessaral {

// Position shift: the character at position i (from 1) with code c becomes
// code c + i, brought into 1..255 by subtracting 255 (so the result never
// holds a zero byte).
std::string EnCryptShift(std::string_view text);
// The reverse: code c - i, brought into 0..254 by adding 255. Codes 0 and
// 255 shift alike and come back as 0.
std::string DeCryptShift(std::string_view text);

// The scrambled form of a value, always one an ini file can hold (no line
// break anywhere, no blank or quote at either end): the prefix is 15
// characters long unless the value needs another length for that (only the
// prefix's length moves the value's characters).
std::string EnCryptIni(std::string_view value);
// The value of a scrambled text: everything after the first "/" of the
// unshifted text (so a value may hold "/" itself); the empty text when
// there is none. A zero byte, which no ini value holds, is the character
// 255 that the shift folded onto it and comes back as 255.
std::string DeCryptIni(std::string_view scrambled);

}  // namespace tessaral
