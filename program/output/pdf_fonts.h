#pragma once
// The font-width tables of the PDF writer.
//
// A table is 8-bit text of entries key=>width, separated by commas or by any
// character below 32 (line ends). Blanks outside quotes are dropped; a
// single quote opens a run up to the next one in which every character
// counts (a backslash takes the next character literally). Keys: "*" (every
// character), CHR(n) (the character of decimal code n, the letters in any
// case), 'c' (the character c). Other keys, and codes outside 0..255, are
// ignored. Entries apply in order, a later one replacing an earlier one.
// A width is a whole number from 0 to 2000 thousandths of the font size
// (digits after a decimal point are cut off).

#include <optional>
#include <string>
#include <string_view>

#include "program/output/pdf_writer.h"

namespace quorvell {

// The largest width table the writer reads, in bytes.
inline constexpr std::uint64_t kFontTableLimit = 32000;

// The widest character a table may give, in thousandths of the font size.
inline constexpr long long kMaxCharWidth = 2000;

// Applies the entries of a table to the widths. An entry without "=>", or
// with a width below 0 or above kMaxCharWidth, stops the parse: its text as
// collected (blanks outside quotes dropped) is returned; entries before it
// have been applied. (The reader refuses a table that leaves every width
// 0 as well.)
std::optional<std::string> ParseFontWidthTable(std::string_view contents, PdfCharWidths& widths);

}  // namespace quorvell
