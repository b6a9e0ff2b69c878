#pragma once
// RTFCELL: one paragraph or table cell of the RTF writer, its factory
// MKRTFCELL, the style-code tables and the conversion of outside texts into
// text that may stand in a cell.
//
// A cell's text is RTF as it stands: "|" starts a new line, and a caller may
// embed control words. Texts that come from outside the program (field
// values, the internal reference, the closing text) therefore pass through
// RtfDataText first, so that a "{", "}" or "\" in them prints as itself.

#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace quorvell {

struct RTFCELL {
  // The content: a text, or a code block that the writer evaluates when it
  // writes the cell (a table cell takes its result as the cell's RTF, a
  // paragraph the name of a file to copy in). Nil counts as the empty text.
  platform::runtime::Value TXT = std::string();
  std::string SIZE = "20";  // font size in half points
  std::string FONT = "0";   // index in the document's font table
  // Border letters "T", "L", "R", "B", in sequence ("LTB") or as entries
  // separated by ";" with a colour number after the letter ("T3;B"); a "Q"
  // anywhere draws thick lines. Table cells only.
  std::string BORDER;
  bool BOLD = false;
  bool UNDERLINE = false;
  bool ITALIC = false;
  std::string ALIGNMENT = "l";  // "l", "c", "r" or "j"
  long FIELDNUM = 0;            // kept for the caller; no writer reads it
  bool PAGE = false;            // table cells: the page number follows the text
  bool DATE = false;            // table cells: today's date follows the text
  std::string COLOR = "0";      // text colour, index in the colour table
  // Vertical alignment of a table cell: top wins over centre, centre over
  // bottom.
  bool VERTTOP = false;
  bool VERTCENTER = false;
  bool VERTBOT = true;
  std::string BACKCLR;  // background colour index; empty: none
  std::string STYLE;    // style codes separated by ";" (see GETSTYLE)
};

// Builds a cell from letter codes; an argument left out (nullopt, nil)
// keeps the cell's default.
//   size: half points ("16" is 8 points).
//   alignment: read in lower case; "c", else "r", else "j", else left; "t"
//     top, else "m" centre, else bottom. Other letters are ignored.
//   border: upper-cased.
//   attributes: "b" bold, "u" underline, "i" italic, in any case.
//   flags (not empty): "p" page number, "d" today's date, in any case.
//   font (not empty): the font index.
//   colour (not empty): "fg" or "fg/bg".
//   style (not empty): upper-cased.
RTFCELL MKRTFCELL(platform::runtime::Value text = {}, const std::optional<std::string>& size = {},
                  const std::optional<std::string>& alignment = {}, const std::optional<std::string>& border = {},
                  const std::optional<std::string>& attributes = {}, std::optional<long> fieldNumber = {},
                  const std::optional<std::string>& flags = {}, const std::optional<std::string>& font = {},
                  const std::optional<std::string>& colour = {}, const std::optional<std::string>& style = {});

// Background patterns "A10" to "A22": the prefix ("\" for a paragraph, "\cl"
// for a table cell) followed by the pattern keyword; the empty text for any
// other code.
std::string GETSTYLE(std::string_view code, std::string_view prefix = "\\");
// Cell shading "B10", "B15", "B20", "B25", "B30"; empty for any other code.
std::string GETSTYLE2(std::string_view code);
// Paragraph shading "C10", "C15", "C20", "C25", "C30"; empty for any other
// code.
std::string GETSTYLE3(std::string_view code);

// What the style codes of a cell add to a table cell's definition and to a
// paragraph. Codes are separated by ";" and lose surrounding blanks.
std::string RtfCellStyles(std::string_view styles);
std::string RtfParagraphStyles(std::string_view styles);

// The length of a style code (the number after its letter, in millimetres)
// in twips, rounded half away from zero; a code without a number gives 0.
long RtfStyleTwips(std::string_view code);

// A text from outside the program made fit to stand in a cell or paragraph:
// "\", "{" and "}" are escaped, and each line end (CR LF, CR or LF) becomes
// a paragraph break. Windows-1252 characters stay as they are: the document
// declares that code page.
std::string RtfDataText(std::string_view text);
// The same appended to `out`.
void AppendRtfDataText(std::string& out, std::string_view text);

// A cell's or paragraph's text appended to `out` as it goes into the
// document: each "|" starts a new line ("\par ").
void AppendRtfLines(std::string& out, std::string_view text);

}  // namespace quorvell
