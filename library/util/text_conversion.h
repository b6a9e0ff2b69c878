#pragma once
// Text conversion of Windows-1252 text: to HTML with named entities, plain
// text made safe for HTML markup, German umlauts, plain text into a minimal
// RTF document, and the memo codec that makes a text free of the codes 0
// and 26 for storing it in a memo field.

#include <string>
#include <string_view>

namespace tessaral {

// Printable 7-bit characters pass unchanged (markup stays markup), codes
// 160 to 255 become their named HTML entities, every other code is dropped.
std::string Ansi2Html(std::string_view text);
// Plain text made safe for HTML markup: "&", "<" and ">" as the entities
// &amp;, &lt; and &gt;; every other byte unchanged. For text between tags.
std::string EscapeHtmlText(std::string_view text);
// As EscapeHtmlText, and the quotation mark as &quot;. For a value inside a
// quoted attribute.
std::string EscapeHtmlAttribute(std::string_view text);
// Text read from a table as markup: escaped as EscapeHtmlText, each carriage
// return a line break "<BR>", line feeds dropped.
std::string DataMarkup(std::string_view text);
// The seven German letters as HTML entities; nothing else changes.
std::string HtmlConvert(std::string_view text);
// Ü, Ä, Ö and ß spelled out as UE, AE, OE and SS.
std::string Transform_Umlaute(std::string_view text);
// A minimal RTF document holding the text; an empty or blank text is
// returned as it is.
std::string Text2Rtf(std::string_view text);
// The text inserted behind the first "\fs20" of an RTF document; the text
// followed by the RTF text when that is no RTF document or lacks "\fs20".
std::string Rtf2Text(std::string_view text, std::string_view rtf);

// Encoded memo text: the marker 1, 239, 254, the substitutes of the codes 0
// and 26, the marker again, then the text with both codes substituted. On
// failure the result is the empty text, the error flag true and the error
// text set; on success both are left as they were.
std::string EncodeMemo(std::string_view text, bool& error, std::string& errorText);
std::string DecodeMemo(std::string_view text, bool& error, std::string& errorText);

}  // namespace tessaral
