// The RTF cell record, its factory, the style codes and data texts.

#include "program/output/rtf_cell.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/runtime/convert.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/strings.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

// Codes of a ";"-separated list, each without surrounding blanks; a text
// without ";" is one code as it stands.
std::vector<std::string> SplitCodes(std::string_view text) {
  // With no ";" the text is kept whole and untrimmed, so "A10" gives {"A10"}; with one, " B10 ;
  // H5" gives {"B10", "H5"}.
  std::vector<std::string> codes;
  if (text.find(';') == std::string_view::npos) {
    codes.emplace_back(text);
    return codes;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(';', start);
    // Each piece runs to the next ";" or to the end and is trimmed; a trailing ";" yields a last
    // empty code, as "A10;" gives {"A10", ""}, which both style readers skip.
    codes.push_back(rt::AllTrim(text.substr(start, end == std::string_view::npos ? text.size() - start : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return codes;
}

// The twips of a code as decimal text, e.g. "H5": 5 mm times 56.7 is 283.5, which rounds to "284".
std::string Twips(std::string_view code) { return std::to_string(RtfStyleTwips(code)); }

}  // namespace

// Size, alignment, border, attributes and field number are taken whenever present, even as empty
// texts; flags, font, colour and style only when not empty.
RTFCELL MKRTFCELL(rt::Value text, const std::optional<std::string>& size, const std::optional<std::string>& alignment,
                  const std::optional<std::string>& border, const std::optional<std::string>& attributes,
                  std::optional<long> fieldNumber, const std::optional<std::string>& flags,
                  const std::optional<std::string>& font, const std::optional<std::string>& colour,
                  const std::optional<std::string>& style) {
  RTFCELL cell;
  cell.TXT = std::move(text);
  if (size) cell.SIZE = *size;
  if (alignment) {
    const std::string letters = rt::Lower(*alignment);
    const auto has = [&](char c) { return letters.find(c) != std::string::npos; };
    // Horizontal letters are tried in a fixed order, so "rc" gives "c"; BrowseRows' "lm" gives
    // left and vertically centred, its "cw" centred and bottom.
    cell.ALIGNMENT = has('c') ? "c" : has('r') ? "r" : has('j') ? "j" : "l";
    // An alignment text sets one vertical flag, but VERTBOT keeps its default true, so "t" leaves
    // top and bottom both set and the writer's precedence picks top.
    if (has('t'))
      cell.VERTTOP = true;
    else if (has('m'))
      cell.VERTCENTER = true;
    else
      cell.VERTBOT = true;
  }
  if (border) cell.BORDER = rt::Upper(*border);
  if (attributes) {
    const std::string letters = rt::Lower(*attributes);
    if (letters.find('b') != std::string::npos) cell.BOLD = true;
    if (letters.find('u') != std::string::npos) cell.UNDERLINE = true;
    if (letters.find('i') != std::string::npos) cell.ITALIC = true;
  }
  if (fieldNumber) cell.FIELDNUM = *fieldNumber;
  if (flags && !flags->empty()) {
    const std::string letters = rt::Lower(*flags);
    if (letters.find('p') != std::string::npos) cell.PAGE = true;
    if (letters.find('d') != std::string::npos) cell.DATE = true;
  }
  if (font && !font->empty()) cell.FONT = *font;
  if (colour && !colour->empty()) {
    // "3/7" gives text colour "3" and background "7"; "3/" gives an empty background, which means
    // none.
    const std::size_t slash = colour->find('/');
    if (slash == std::string::npos) {
      cell.COLOR = *colour;
    } else {
      cell.COLOR = colour->substr(0, slash);
      cell.BACKCLR = colour->substr(slash + 1);
    }
  }
  if (style && !style->empty()) cell.STYLE = rt::Upper(*style);
  return cell;
}

std::string GETSTYLE(std::string_view code, std::string_view prefix) {
  // Lookup by exact code; GETSTYLE("A12", "\\cl") gives \clbgfdiag, and a lower-case or
  // trimmed-off code finds nothing.
  static constexpr std::pair<std::string_view, std::string_view> kPatterns[] = {
      {"A10", "bghoriz"},   {"A11", "bgvert"},     {"A12", "bgfdiag"},   {"A13", "bgbdiag"},
      {"A14", "bgcross"},   {"A15", "bgdcross"},   {"A16", "bgdkhoriz"}, {"A17", "bgdkvert"},
      {"A18", "bgdkfdiag"}, {"A19", "bgdkbdiag"},  {"A20", "bgdkcross"}, {"A21", "bgdkdcross"},
      {"A22", "bgdcross"},
  };
  for (const auto& [key, keyword] : kPatterns)
    if (code == key) return std::string(prefix) + std::string(keyword);
  return {};
}

std::string GETSTYLE2(std::string_view code) {
  // The two digits of the code become the shading value followed by "00": "B15" gives
  // \clshdngraw1500.
  for (std::string_view key : {"B10", "B15", "B20", "B25", "B30"})
    if (code == key) return "\\clshdngraw" + std::string(code.substr(1)) + "00";
  return {};
}

std::string GETSTYLE3(std::string_view code) {
  // Same scheme as GETSTYLE2: "C20" gives \shading2000.
  for (std::string_view key : {"C10", "C15", "C20", "C25", "C30"})
    if (code == key) return "\\shading" + std::string(code.substr(1)) + "00";
  return {};
}

long RtfStyleTwips(std::string_view code) {
  // The number is read from everything after the first letter, so the letter itself may be
  // anything.
  const double mm = code.empty() ? 0 : rt::Val(code.substr(1)).AsNumber();
  return static_cast<long>(rt::Round(mm * 56.7, 0));
}

// Only the letters A, B, D, E, F, G and H count in a cell definition; C, I, J, K, L, M and unknown
// codes add nothing here. "B20;H8" gives \clshdngraw2000\trrh454 (8 times 56.7 is 453.6).
std::string RtfCellStyles(std::string_view styles) {
  std::string out;
  if (styles.empty()) return out;
  for (const std::string& code : SplitCodes(styles)) {
    if (code.empty()) continue;
    switch (code[0]) {
      case 'A': out += GETSTYLE(code, "\\cl"); break;
      case 'B': out += GETSTYLE2(code); break;
      case 'D': out += "\\cltxbtlr"; break;
      case 'E': out += "\\cltxtbrl"; break;
      // "F" opens a vertical merge with bottom-to-top text, "G" joins the cell to the merge above;
      // both end with a blank that ends the control word.
      case 'F': out += "\\clvmrg\\clvmgf\\cltxbtlr "; break;
      case 'G': out += "\\clvmrg "; break;
      case 'H': out += "\\trrh" + Twips(code); break;
      default: break;
    }
  }
  return out;
}

// The paragraph counterpart: "A" codes take the plain "\" prefix, and "I10;M2" gives \li567\sa113.
std::string RtfParagraphStyles(std::string_view styles) {
  std::string out;
  if (styles.empty()) return out;
  for (const std::string& code : SplitCodes(styles)) {
    if (code.empty()) continue;
    switch (code[0]) {
      case 'A': out += GETSTYLE(code); break;
      case 'C': out += GETSTYLE3(code); break;
      case 'I': out += "\\li" + Twips(code); break;
      case 'K': out += "\\ri" + Twips(code); break;
      case 'J': {
        // A "-" anywhere in the code makes the first-line indent negative.
        const long twips = std::labs(RtfStyleTwips(code));
        // The size is made positive first and the sign comes only from a "-", so "J-5" gives
        // \fi-284.
        out += "\\fi" + std::to_string(code.find('-') != std::string::npos ? -twips : twips);
        break;
      }
      case 'L': out += "\\sb" + Twips(code); break;
      case 'M': out += "\\sa" + Twips(code); break;
      default: break;
    }
  }
  return out;
}

std::string RtfDataText(std::string_view text) {
  std::string out;
  // Room for some escapes beyond the text's own length.
  out.reserve(text.size() + text.size() / 8);
  AppendRtfDataText(out, text);
  return out;
}

// Runs of plain bytes are copied in one append each; "a{b\r\nc" becomes a\{b\par c. A "|" is left
// as it is, so it still starts a new line when the text is written.
void AppendRtfDataText(std::string& out, std::string_view text) {
  std::size_t run = 0;  // where the bytes that stay as they are begin
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\\' && c != '{' && c != '}' && c != '\r' && c != '\n') continue;
    out.append(text.data() + run, i - run);
    if (c == '\r' || c == '\n') {
      // A CR directly followed by LF makes a single break: the LF is consumed here and the run
      // resumes after it.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\\par ";
    } else {
      out += '\\';
      out += c;
    }
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

// "a|b|" gives a\par b\par; nothing is escaped, so outside texts need AppendRtfDataText first.
void AppendRtfLines(std::string& out, std::string_view text) {
  for (std::size_t start = 0;;) {
    const std::size_t bar = text.find('|', start);
    if (bar == std::string_view::npos) {
      out.append(text.substr(start));
      return;
    }
    out.append(text.substr(start, bar - start));
    out += "\\par ";
    start = bar + 1;
  }
}

}  // namespace quorvell
