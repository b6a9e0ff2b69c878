#pragma once
// Text made fit for an HTML document of the program. The HTML writer passes
// every text it is given unchanged, markup included; text that is not
// markup (settings, references, table cells) is escaped first.
//
// The documents declare ISO-8859-1, which lacks the characters Windows-1252
// puts at 128 to 159 ("€", "„", "“", "–" …); a browser that takes the
// declaration at its word shows them as nothing or as control characters,
// and Ansi2Html drops them. Every text of a document therefore passes one of
// the conversions below, which write them as numeric character references.

#include <string>
#include <string_view>

#include "library/util/text_conversion.h"

namespace quorvell {

using tessaral::DataMarkup;
using tessaral::EscapeHtmlAttribute;
using tessaral::EscapeHtmlText;

// The 27 characters Windows-1252 defines at 128 to 159 as numeric character
// references (€ → "&#8364;"); the five codes it leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) are dropped; every other byte stays as it is.
std::string Cp1252References(std::string_view text);

// Markup with its 8-bit characters as entities: the references above, then
// Ansi2Html (Latin-1 letters as named entities, control characters gone,
// markup kept).
std::string EntityMarkup(std::string_view markup);
// EntityMarkup appended to `out`.
void AppendEntityMarkup(std::string& out, std::string_view markup);

// The texts of a table cell, converted in one pass and appended to `out`:
// plain text as EntityMarkup(EscapeHtmlText(text)), text read from a table
// as EntityMarkup(DataMarkup(text)).
void AppendTextEntities(std::string& out, std::string_view text);
void AppendDataEntities(std::string& out, std::string_view text);

// Plain text between tags: EscapeHtmlText, then the references above.
std::string TextMarkup(std::string_view text);

// Plain text inside a quoted attribute: EscapeHtmlAttribute, then the
// references above.
std::string AttributeMarkup(std::string_view text);

}  // namespace quorvell
