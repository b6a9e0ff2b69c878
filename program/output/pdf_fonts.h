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

#include <optional>
#include <string>
#include <string_view>

#include "program/output/pdf_writer.h"

namespace quorvell {

// The largest width table the writer reads, in bytes.
inline constexpr std::uint64_t kFontTableLimit = 32000;

// Applies the entries of a table to the widths. An entry without "=>" stops
// the parse: its text as collected (blanks outside quotes dropped) is
// returned; entries before it have been applied.
std::optional<std::string> ParseFontWidthTable(std::string_view contents, PdfCharWidths& widths);

}  // namespace quorvell
