#pragma once
// EAN-13 and EAN-8 barcodes (EAN/UPC symbology, ISO/IEC 15420) as a 128 x 32
// monochrome picture: the bars with their guard extensions and the digits
// below in a small bitmap font, written as a BMP file or returned as the
// lines of an RTF picture; the bars also as a bit-image command for a
// dot-matrix printer. The caller passes every digit, the check digit
// included; it is not computed here.
//
// A module string holds "1" for a bar module and "0" for a space module,
// with "A" standing for the start and end guard (101) and "B" for the
// centre guard (01010). A picture row is a text of 128 characters, "1"
// black and "0" white; in its bytes the leftmost pixel is the most
// significant bit, and a set bit is white.

#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace platform::os {
class File;
}

namespace tessaral {

inline constexpr int kBarcodeWidth = 128;
inline constexpr int kBarcodeHeight = 32;
inline constexpr std::size_t kBarcodeBmpSize = 574;

// Draws the code. A code whose numeric value exceeds 99999999 is drawn as
// EAN-13 with its value in 13 digits, any other as EAN-8 with its value in
// 8 digits (leading zeros added). With a file name the picture is written
// as a BMP file of 574 bytes and the result is empty (also when the file
// cannot be created); without one the result is the 35 lines of an RTF
// picture scaled by the percentages given.
std::vector<std::string> BarToBmp(std::string_view code, std::string_view file = {}, long scaleX = 100,
                                  long scaleY = 100);

// The module string of a code of 8 digits (EAN-8) or 13 digits (any other
// trimmed length: EAN-13, its first digit choosing the number sets of the
// left half).
std::string CodToStr(std::string_view code);

// The pattern of a digit (row 1 to 10 for the digits 0 to 9) in a set: "_A"
// odd parity and "_B" even parity (left half), "_C" right half, "_D" the
// guard 101, "_E" the centre guard 01010, "_F" 010101. The empty text for a
// row or set outside these.
std::string DaiCode(int row, std::string_view set);

// Rows 1 to 7 of the text set in the digit font: digits 7 columns wide, "."
// 2 columns with its bottom row black, ",", ";" and ":" 5, 7 and 3 white
// columns; any other character adds nothing.
std::vector<std::string> NumToAr(std::string_view text);

// The 16 bytes of a picture row.
std::vector<int> XXX(std::string_view row);
// 255 minus the value of up to 8 bits ("1" in position k weighs 2^(8-k)).
int YYY(std::string_view bits);
// Appends count copies of the row of bytes to the target: with mode "BMP"
// as a text of the bytes themselves, otherwise as a text of two hexadecimal
// digits per byte.
void ArToAr(std::vector<std::string>& target, const std::vector<int>& bytes, int count, std::string_view mode);
// Two upper-case hexadecimal digits of the number's lowest byte.
std::string DecHex(long number);

// Writes the 62-byte BMP header of a one-bit picture (black and white
// palette) at the start of the file; of width and height only the low byte
// is written.
platform::os::Status HeaderBmp(platform::os::File& file, int width, int height);

// The ESC/P dual-density bit-image command for the modules: ESC "L", the
// column count (two per module) in two bytes, then 255 255 for a "1" and
// 0 0 for any other character.
std::string BinToBar(std::string_view modules);

// à, è, é, ì, ò and ù converted from the OEM code page to the ANSI code
// page; nothing else changes.
std::string ConvChar(std::string_view text);

}  // namespace tessaral
