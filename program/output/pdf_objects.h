#pragma once
// Number and string forms of the PDF writer.

#include <string>
#include <string_view>

namespace quorvell {

// The number the way PDF expects it: rounded to `decimals` places, a point
// as decimal separator, trailing zeros and a trailing point removed
// (2.834645669 with 6 gives 2.834646, 20 with 4 gives 20). Any magnitude is
// written in full; the text never depends on the C locale.
std::string FMTREAL_(double value, int decimals);
// The same text appended to `out`: the content-stream operators put their
// numbers straight into the line they build.
void AppendReal(std::string& out, double value, int decimals);

// An ordinate as the content stream writes it, negated: 20 gives "-20".
// A negative value gives its positive form ("5" for -5), never "--5".
std::string PdfNegated(double value, int decimals);
// The same text appended to `out`.
void AppendNegated(std::string& out, double value, int decimals);
// A point or a size of the content stream appended to `out` as "x -y",
// four decimals each, as lines, rectangles and cell frames take them.
void AppendPoint(std::string& out, double x, double y);

// The text inside a PDF string literal, appended to `out`: a backslash
// before every backslash and parenthesis.
void AppendEscapedLiteral(std::string& out, std::string_view text);

// A text of the document information as a complete PDF string token. Text
// whose every character PDFDocEncoding can spell is written as a literal
// "(...)" in that encoding (Windows-1252 bytes 0x80-0x9F moved to their
// PDFDocEncoding codes, the escaping of ESCAPE_); any other text as a
// UTF-16BE hex string with a byte-order mark.
std::string PdfInfoString(std::string_view text);

}  // namespace quorvell
