#pragma once
// Reversible text scramblers over 8-bit characters. They make a text
// unreadable at a glance; none of them is a cipher that withstands an
// attack. Positions count from 1.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tessaral {

// Every character but the blank moved up by a fixed shift (wrapping at
// 254). Code 127 scrambles to a blank and code 255 like code 1, so those
// two, and code 0, do not come back. The key takes no part.
std::string EnCrypt2(std::string_view text, std::string_view key = {});
std::string DeCrypt2(std::string_view text, std::string_view key = {});

// Each character combined with the repeated key by exclusive or; where the
// two are equal the key character itself stands. Applying it twice with
// the same key restores a text without zero bytes. An empty key leaves the
// text as it is.
std::string Encrypt3(std::string_view text, std::string_view key);
std::string DeCrypt3(std::string_view text, std::string_view key);

// A key of 20 letters and digits for Encrypt3/DeCrypt3, for callers that
// have none of their own; a program may set its own at start-up. Nothing
// in the library reads it.
extern std::string Key3;

// Each character combined with a 16-bit generator driven by the key; the
// same routine scrambles and unscrambles. A text and a key both shorter
// than 2 characters come back unchanged.
std::string Crypt4(std::string_view text, std::string_view key);
std::string Crypt5(std::string_view text, std::string_view key);

// Each character combined with a byte stream seeded by the key and with
// the key itself; the same routine scrambles and unscrambles. A key
// shorter than 3 characters leaves the text as it is.
std::string Crypt10(std::string_view text, std::string_view key);

// The number Crypt10 derives from its key: 1 plus, for each byte i (from
// 1) taken as a signed 8-bit number s, s + i - 1; doubled (32 bits) until
// it reaches 10000000. A sum of 0 or below cannot get there and is
// returned as it is. 1 for a key of up to 2 bytes.
std::int32_t PASSNUM__(const char* key, long length);

// A new zero-terminated copy of the text, owned by the caller.
std::unique_ptr<char[]> Str2Mem(std::string_view text);
// A copy of the text, every character (zero bytes too) included.
std::string Crypt2Str(std::string_view text);
std::string Crypt2Str01(std::string_view text);

}  // namespace tessaral
