// Writes a font-width table (.ftb) of the PDF writer from a font's Adobe
// font metrics (AFM):
//
//   qv_font_widths text    <font.afm> <out.ftb>   text font, by Windows-1252 code
//   qv_font_widths builtin <font.afm> <out.ftb>   symbol font, by its own codes
//
// A text font is addressed by the document through /WinAnsiEncoding, so each
// Windows-1252 code gets the width of the glyph that encoding names for it;
// the codes Windows-1252 leaves unused above the space show the bullet, the
// no-break space the space and the soft hyphen the hyphen, as PDF viewers
// draw them. Control characters get no entry (width 0). A symbol font
// (Symbol, ZapfDingbats) keeps its built-in encoding, so each code gets the
// width of the glyph the AFM lists under that code.
//
// The table starts with *=>0, then one entry per character, eight to a line:
// printable ASCII as a quoted character ('A'=>722, '\''=>191), all other
// codes as CHR(n)=>w. A glyph of the encoding that the AFM lacks fails the
// build.

#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The glyph names of /WinAnsiEncoding for the codes 32..255; empty where
// Windows-1252 defines no character (the viewer draws the bullet there).
constexpr std::array<const char*, 224> kWinAnsiNames = {
    // 0x20
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
    // 0x30
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon",
    "less", "equal", "greater", "question",
    // 0x40
    "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    // 0x50
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright",
    "asciicircum", "underscore",
    // 0x60
    "grave", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    // 0x70
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", "",
    // 0x80
    "Euro", "", "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger", "daggerdbl", "circumflex",
    "perthousand", "Scaron", "guilsinglleft", "OE", "", "Zcaron", "",
    // 0x90
    "", "quoteleft", "quoteright", "quotedblleft", "quotedblright", "bullet", "endash", "emdash", "tilde",
    "trademark", "scaron", "guilsinglright", "oe", "", "zcaron", "Ydieresis",
    // 0xA0
    "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section", "dieresis",
    "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered", "macron",
    // 0xB0
    "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph", "periodcentered",
    "cedilla", "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf", "threequarters",
    "questiondown",
    // 0xC0
    "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla", "Egrave", "Eacute",
    "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis",
    // 0xD0
    "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply", "Oslash", "Ugrave",
    "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls",
    // 0xE0
    "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla", "egrave", "eacute",
    "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis",
    // 0xF0
    "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide", "oslash", "ugrave",
    "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis",
};

struct Glyph {
  int code = -1;
  int width = 0;
  std::string name;
};

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The character metrics of an AFM file: lines "C code ; WX width ; N name ; ...".
std::optional<std::vector<Glyph>> ReadAfm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<Glyph> glyphs;
  bool inMetrics = false;
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.rfind("StartCharMetrics", 0) == 0) {
      inMetrics = true;
      continue;
    }
    if (line.rfind("EndCharMetrics", 0) == 0) break;
    if (!inMetrics) continue;
    Glyph glyph;
    bool hasWidth = false;
    std::stringstream fields(line);
    std::string field;
    while (std::getline(fields, field, ';')) {
      std::istringstream parts(Trim(field));
      std::string key;
      parts >> key;
      if (key == "C") {
        parts >> glyph.code;
      } else if (key == "CH") {
        std::string hex;
        parts >> hex;  // <hex>
        if (hex.size() > 2) glyph.code = static_cast<int>(std::stol(hex.substr(1, hex.size() - 2), nullptr, 16));
      } else if (key == "WX" || key == "W0X") {
        double width = 0;
        parts >> width;
        glyph.width = static_cast<int>(width + (width < 0 ? -0.5 : 0.5));
        hasWidth = true;
      } else if (key == "N") {
        parts >> glyph.name;
      }
    }
    if (hasWidth) glyphs.push_back(glyph);
  }
  if (glyphs.empty()) return std::nullopt;
  return glyphs;
}

std::string Entry(int code, int width) {
  std::string key;
  if (code >= 32 && code < 127) {
    key = "'";
    if (code == '\'' || code == '\\') key += '\\';
    key += static_cast<char>(code);
    key += "'";
  } else {
    key = "CHR(" + std::to_string(code) + ")";
  }
  return key + "=>" + std::to_string(width);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::string(argv[1]) != "text" && std::string(argv[1]) != "builtin")) {
    std::cerr << "usage: qv_font_widths text|builtin <font.afm> <out.ftb>\n";
    return 2;
  }
  const bool text = std::string(argv[1]) == "text";
  const std::string afm = argv[2];
  const std::string out = argv[3];

  const auto glyphs = ReadAfm(afm);
  if (!glyphs) {
    std::cerr << afm << ": no character metrics\n";
    return 1;
  }

  std::array<std::optional<int>, 256> widths{};
  if (text) {
    std::map<std::string, int> byName;
    for (const Glyph& g : *glyphs) byName.emplace(g.name, g.width);
    std::vector<std::string> missing;
    for (int code = 32; code < 256; ++code) {
      std::string name = kWinAnsiNames[static_cast<std::size_t>(code - 32)];
      if (name.empty()) name = "bullet";
      const auto it = byName.find(name);
      if (it == byName.end()) {
        missing.push_back(name);
        continue;
      }
      widths[static_cast<std::size_t>(code)] = it->second;
    }
    if (!missing.empty()) {
      std::cerr << afm << ": glyphs missing:";
      for (const auto& name : missing) std::cerr << ' ' << name;
      std::cerr << '\n';
      return 1;
    }
  } else {
    for (const Glyph& g : *glyphs)
      if (g.code >= 0 && g.code < 256) widths[static_cast<std::size_t>(g.code)] = g.width;
  }

  std::string table = "*=>0\r\n";
  int onLine = 0;
  for (int code = 0; code < 256; ++code) {
    if (!widths[static_cast<std::size_t>(code)]) continue;
    if (onLine > 0) table += ',';
    table += Entry(code, *widths[static_cast<std::size_t>(code)]);
    if (++onLine == 8) {
      table += "\r\n";
      onLine = 0;
    }
  }
  if (onLine > 0) table += "\r\n";

  // Written under a temporary name and renamed, so that a broken run never
  // leaves a half table that looks up to date.
  const std::string temporary = out + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << table;
    if (!file.flush()) {
      std::cerr << temporary << ": cannot write\n";
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), out.c_str()) != 0) {
    std::cerr << out << ": cannot write\n";
    return 1;
  }
  return 0;
}
