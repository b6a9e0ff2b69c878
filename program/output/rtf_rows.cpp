// Table rows, paragraphs, raw and framed text of the RTF writer.

#include <vector>

#include "platform/runtime/clock.h"
#include "platform/runtime/date.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/output/rtf_writer.h"

namespace quorvell {

namespace rt = platform::runtime;
using namespace std::string_view_literals;

namespace {

// The parts of a text between the separators, as views into it.
std::vector<std::string_view> SplitViews(std::string_view text, char separator) {
  // Always at least one part: "" gives {""} and "a;;b" gives {"a", "", "b"}. The views point into
  // `text`, which has to outlive them.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::vector<std::string> Split(std::string_view text, char separator) {
  const std::vector<std::string_view> parts = SplitViews(text, separator);
  return {parts.begin(), parts.end()};
}

std::string WithLineBreaks(std::string_view text) {
  std::string out;
  AppendRtfLines(out, text);
  return out;
}

// The border entries of a cell: entries separated by ";" (each a side
// letter, optionally followed by a colour number), or else one entry per
// letter.
std::string Borders(std::string_view border) {
  // In letter mode "LTB" gives three entries; with ";" each entry keeps its colour, as "T3;B"
  // gives entries "T3" and "B".
  std::vector<std::string> entries;
  if (border.find(';') != std::string_view::npos) {
    for (const std::string& entry : Split(border, ';')) entries.push_back(rt::AllTrim(entry));
  } else {
    for (char c : border) entries.emplace_back(1, c);
  }
  // A "Q" anywhere thickens every side of the cell; the "Q" itself is then skipped as an entry
  // because it names no side.
  const std::string width = border.find('Q') != std::string_view::npos ? "20" : "1";
  std::string out;
  for (const std::string& entry : entries) {
    if (entry.empty()) continue;
    const char* side = nullptr;
    switch (entry[0]) {
      case 'T': side = "t"; break;
      case 'L': side = "l"; break;
      case 'R': side = "r"; break;
      case 'B': side = "b"; break;
      default: break;
    }
    if (!side) continue;
    out += std::string(" \\clbrdr") + side + "\\brdrs\\brdrw" + width;
    // "T3;B" gives \clbrdrt\brdrs\brdrw1\brdrcf3 and \clbrdrb\brdrs\brdrw1, each after a blank.
    if (entry.size() > 1) out += "\\brdrcf" + entry.substr(1);
  }
  return out;
}

void AppendCharacterFormat(std::string& out, const RTFCELL& cell) {
  // COLOR defaults to "0", so \cf is written unless the colour was set to empty.
  if (!cell.COLOR.empty()) {
    out += "\\cf";
    out += cell.COLOR;
  }
  if (cell.BOLD) out += "\\b";
  if (cell.UNDERLINE) out += "\\ul";
  if (cell.ITALIC) out += "\\i";
}

std::string CharacterFormat(const RTFCELL& cell) {
  std::string out;
  AppendCharacterFormat(out, cell);
  return out;
}

}  // namespace

// A code block's result is the cell's whole RTF, closed directly with \cell: no opening, font,
// page number or date are added.
void QVRTF::AppendCellContent_(std::string& out, const RTFCELL& cell) const {
  if (cell.TXT.IsCodeBlock()) {
    out += cell.TXT.Eval().AsString();
    out += "\\cell\r\n"sv;
    return;
  }
  AppendCellText_(out, cell, cell.TXT.AsString());
}

void QVRTF::AppendCellText_(std::string& out, const RTFCELL& cell, std::string_view text) const {
  AppendCellOpening_(out, cell, text.empty());
  AppendRtfLines(out, text);
  AppendCellClosing_(out, cell, text.empty());
}

// When `emptyText` is set, the character group is already closed here, so AppendCellClosing_ must
// get the same flag or the braces do not balance; BrowseRows precomputes openings for both flag
// values for this reason.
void QVRTF::AppendCellOpening_(std::string& out, const RTFCELL& cell, bool emptyText) const {
  out += "\\pard\\plain\\intbl \\sa10\\sl"sv;
  out += CLINESPACE_;
  out += "\\q"sv;
  out += cell.ALIGNMENT;
  out += "\\txttrn"sv;
  if (!cell.BACKCLR.empty()) {
    out += "\\cbpat"sv;
    out += cell.BACKCLR;
    out += ' ';
  }
  out += " {"sv;
  AppendCharacterFormat(out, cell);
  if (emptyText) {
    out += "\\f0\\fs10\\sl"sv;  // an empty cell in 5-point type
    out += CLINESPACE_;
    out += " }"sv;
  } else {
    out += "\\f"sv;
    out += cell.FONT;
    out += "\\fs"sv;
    out += cell.SIZE;
    out += "\\sl"sv;
    out += CLINESPACE_;
    out += ' ';
  }
}

// Page number and date follow the text as groups of their own; the page number is NPAGE_ at the
// moment of writing.
void QVRTF::AppendCellClosing_(std::string& out, const RTFCELL& cell, bool emptyText) const {
  if (!cell.PAGE && !cell.DATE) {
    out += emptyText ? "\\cell\r\n"sv : "}\\cell\r\n"sv;
    return;
  }
  if (!emptyText) out += '}';
  if (cell.PAGE) out += "{\\f" + cell.FONT + "\\fs" + cell.SIZE + " " + std::to_string(NPAGE_) + "}";
  if (cell.DATE) out += "{\\f" + cell.FONT + "\\fs" + cell.SIZE + " " + rt::DToC(rt::Today()) + "}";
  out += "\\cell\r\n"sv;
}

// The layout's first definition is split at ";": the first token starts the row and token i+1 ends
// cell i's definition. With tokens "P;X1;X2;X3" and two bottom-aligned cells the result is "P
// \clvertalb X1 \clvertalb X2"; three tokens are enough for two cells.
std::string QVRTF::RowDefinition_(int layout, const std::vector<RTFCELL>& cells) {
  if (layout < 0 || static_cast<std::size_t>(layout) > AROWDEF_.size() || AROWDEF_[layout - 1].empty())
    ERRORMSG("Fehler 11: Tabellenlayout " + std::to_string(layout) + " ist nicht definiert!");
  const std::vector<std::string_view> tokens = SplitViews(AROWDEF_[layout - 1].front(), ';');
  if (cells.size() > tokens.size() - 1)
    ERRORMSG("Fehler 12: Zu viele Zellen für Tabellenlayout "_a + std::to_string(layout) + "!");
  std::string definition(tokens.front());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const RTFCELL& cell = cells[i];
    definition += cell.VERTTOP ? " \\clvertalt"sv : cell.VERTCENTER ? " \\clvertalc"sv : " \\clvertalb"sv;
    if (!cell.STYLE.empty()) definition += RtfCellStyles(cell.STYLE);
    if (!cell.BORDER.empty()) definition += Borders(cell.BORDER);
    definition += ' ';
    definition += tokens[i + 1];
  }
  return definition;
}

// Every written row counts as one line in NCURROW_, which BrowseRows compares against MAXROW() to
// break the page.
void QVRTF::EndRow_(std::string& row) {
  row += "\\row\r\n"sv;
  PUTOUT_(row);
  ++NCURROW_;
}

QVRTF& QVRTF::TABLEROW(int layout, const std::vector<RTFCELL>& cells) {
  // Layout 0 writes an empty paragraph only when there are no cells; with cells it writes nothing.
  if (layout == 0) {
    if (cells.empty()) {
      PUTOUT_("\\pard\\plain \\ql \\txttrn {\\f0\\fs20  }\\par");
      PUTOUT_(kLineEnd);
    }
    return *this;
  }
  std::string row = TableRowText_(layout, cells);
  EndRow_(row);
  return *this;
}

// The row text is only returned; TABLEROW and BrowseRows end and write it through EndRow_.
std::string QVRTF::TableRowText_(int layout, const std::vector<RTFCELL>& cells) {
  std::string row = RowDefinition_(layout, cells);
  for (const RTFCELL& cell : cells)
    if (!cell.TXT.IsNil() && !cell.TXT.IsString() && !cell.TXT.IsCodeBlock())
      ERRORMSG("Fehler 13: Zelleninhalt ist weder Text noch Codeblock!");
  for (const RTFCELL& cell : cells) AppendCellContent_(row, cell);
  return row;
}

// The character group is left open; each caller closes it with "}\par".
std::string QVRTF::ParagraphStart_(const RTFCELL& cell) const {
  std::string out = "\\pard\\plain\\sl" + CLINESPACE_ + "\\q" + cell.ALIGNMENT + "\\txttrn";
  if (!cell.BACKCLR.empty()) out += "\\cbpat" + cell.BACKCLR + " ";
  out += RtfParagraphStyles(cell.STYLE);
  out += " {" + CharacterFormat(cell) + "\\f" + cell.FONT + "\\fs" + cell.SIZE;
  return out;
}

QVRTF& QVRTF::WRITELINE(const RTFCELL& cell) {
  if (cell.TXT.IsCodeBlock()) {
    // The block names a file whose RTF goes into the paragraph as it is.
    PUTOUT_(ParagraphStart_(cell));
    READFILE(cell.TXT.Eval().AsString());
    PUTOUT_("}\\par");
    PUTOUT_(kLineEnd);
    return *this;
  }
  if (!cell.TXT.IsNil() && !cell.TXT.IsString()) ERRORMSG("Fehler 13: Zelleninhalt ist weder Text noch Codeblock!");
  // The text is not escaped here, only its "|" become line breaks.
  PUTOUT_(ParagraphStart_(cell) + " " + WithLineBreaks(cell.TXT.AsString()) + "}\\par");
  PUTOUT_(kLineEnd);
  return *this;
}

QVRTF& QVRTF::WRITETEXT(const std::string& text) {
  PUTOUT_(text);
  return *this;
}

QVRTF& QVRTF::WRITEROWCOL(double row, double column, double width, double height, const std::string& text) {
  // Every measure is rounded to whole twips before it is written.
  const auto whole = [](double v) { return std::to_string(static_cast<long>(rt::Round(v, 0))); };
  PUTOUT_("{\\phpg\\posx" + whole(column * 108 + 850) + "\\pvpg\\posy" + whole(row * 194 + 850) + "\\absw" +
          whole(width * 194) + "\\absh" + whole(height * 194) + " \\f2 \\fs18 \\f2 \\fs18" + text + " \\par }");
  return *this;
}

}  // namespace quorvell
