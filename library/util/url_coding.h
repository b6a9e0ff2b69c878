#pragma once
// Escaping texts for URLs and form data and back, and an open table (a work
// area) written as an HTML 3.2 table into the temporary folder and opened
// with the program the desktop associates with HTML files.

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace tessaral {

// The value of a hexadecimal digit: 0-9 for "0"-"9", 10-15 for "A"-"F" and
// "a"-"f"; 0 for any other character and for the empty text.
int ToDigit_(std::string_view character);

// A blank becomes "+"; the comma, "+", "=", "/", "~", "%", "?" and every
// character of code 128 or more become "%" and two upper-case hexadecimal
// digits; everything else is copied.
std::string Escape(std::string_view text);
// Every "+" becomes a blank first (so "%2B" stays a plus sign); then "%"
// and the two characters after it become the character of their code
// (characters missing at the end count as 0).
std::string UnEscape(std::string_view text);

// The author named in the Author META element of the table files.
const std::string& HtmlAuthorLine();
void SetHtmlAuthorLine(std::string author);

// Writes the work area of the alias as an HTML table into "<tick count>.HTM"
// in the temporary folder and, with show true, opens it. Arguments of
// another kind than these count as missing:
//   alias    text; trailing blanks and letter case do not matter
//   columns  array of rows {field name, (not read), base width}; missing or
//            empty: the work area's structure
//   title    text, default empty; markup in it is kept
//   scale    number; above 0 the column widths (each at least its field
//            name's length) are scaled in proportion to add up to it
//   reserved not read
//   show     logical, default true
// The records are written first to last in the work area's current order.
// Field names and field texts are plain text: "&", "<" and ">" in them are
// written as entities; a carriage return in a text becomes "<BR>". Numbers
// are written with their decimals and no blanks, dates as date texts,
// logicals as ".T." and ".F.".
//
// False, with nothing written, when the alias is not a text or no open
// table; false, after the hint "couldn´t create file <name>!", when the file
// cannot be created. Either way, and on success, the selected work area and
// the table's record are as before. Engine errors (a column naming no field)
// are raised.
bool HTMLBrowFile(const platform::runtime::Value& alias, const platform::runtime::Value& columns = {},
                  const platform::runtime::Value& title = {}, const platform::runtime::Value& scale = {},
                  const platform::runtime::Value& reserved = {}, const platform::runtime::Value& show = {});

// The values of the fields named by element 1 of each column row, in the
// current record of the current work area (engine error for a name that is
// no field).
platform::runtime::Value HTMLDataFile(const platform::runtime::Value& columns);

}  // namespace tessaral
