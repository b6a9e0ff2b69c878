// The PDF writer's fonts: the fourteen standard fonts by key, the fonts used
// in the document in order of first use, the selection of the current font
// with its font-change line, the width tables read on first use, and text
// widths measured with a used font's character widths.

#include "program/output/pdf_fonts.h"

#include <algorithm>

#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/strings.h"
#include "program/output/pdf_objects.h"
#include "program/output/pdf_writer.h"

namespace quorvell {

namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

// The number after "=>": an optional sign and decimal digits; anything else
// ends it, and no digits give 0. Held to a few digits more than any width.
long long WidthValue(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min<long long>(value * 10 + (text[i] - '0'), 1'000'000);
  return negative ? -value : value;
}

// A character code written in decimal digits only, 0..255.
std::optional<unsigned char> CodeValue(std::string_view text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 255) return std::nullopt;
  return static_cast<unsigned char>(value);
}

// Applies one entry; false when it has no "=>" or its width is no width a
// character can have.
bool ApplyEntry(const std::string& entry, PdfCharWidths& widths) {
  const std::size_t arrow = entry.find("=>");
  if (arrow == std::string::npos) return false;
  const std::string_view key = std::string_view(entry).substr(0, arrow);
  const long long value = WidthValue(std::string_view(entry).substr(arrow + 2));
  if (value < 0 || value > kMaxCharWidth) return false;
  const auto width = static_cast<std::int16_t>(value);
  if (key == "*") {
    widths.fill(width);
  } else if (key.size() >= 5 && rt::Upper(key.substr(0, 4)) == "CHR(" && key.back() == ')') {
    if (auto code = CodeValue(key.substr(4, key.size() - 5))) widths[*code] = width;
  } else if (key.size() >= 3 && key.front() == '\'' && key.back() == '\'') {
    widths[static_cast<unsigned char>(key[1])] = width;
  }
  return true;
}

}  // namespace

std::optional<std::string> ParseFontWidthTable(std::string_view contents, PdfCharWidths& widths) {
  std::string entry;
  bool quoted = false;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    const char c = contents[i];
    if (quoted) {
      if (c == '\\') {
        if (i + 1 < contents.size()) entry += contents[++i];
      } else {
        entry += c;
        if (c == '\'') quoted = false;
      }
      continue;
    }
    if (c == ',' || static_cast<unsigned char>(c) < 32) {
      if (!entry.empty() && !ApplyEntry(entry, widths)) return entry;
      entry.clear();
    } else if (c == '\'') {
      entry += c;
      quoted = true;
    } else if (c != ' ') {
      entry += c;
    }
  }
  if (!entry.empty() && !ApplyEntry(entry, widths)) return entry;
  return std::nullopt;
}

// --- the font lists -----------------------------------------------------------

void QVPDF::ADDFONT_(std::string_view key, std::string_view name) {
  ++coreFontsVersion_;
  const std::string upper = rt::Upper(key);
  for (PdfCoreFont& font : ACOREFONTS_) {
    if (font.key == upper) {
      font.name = std::string(name);
      return;
    }
  }
  ACOREFONTS_.push_back({upper, std::string(name)});
}

int QVPDF::FINDFONT_(std::string_view key) const {
  const std::string upper = rt::Upper(key);
  for (std::size_t i = 0; i < ACOREFONTS_.size(); ++i)
    if (ACOREFONTS_[i].key == upper) return static_cast<int>(i) + 1;
  return 0;
}

int QVPDF::FONTINDEX_(std::string_view name, bool& added) {
  added = false;
  const std::string upper = rt::Upper(name);
  for (std::size_t i = 0; i < AFONTS_.size(); ++i)
    if (rt::Upper(AFONTS_[i].name) == upper) return static_cast<int>(i) + 1;
  const int number = static_cast<int>(AFONTS_.size()) + 1;
  AFONTS_.push_back({std::string(name), number, std::nullopt});
  added = true;
  return number;
}

// --- selecting a font ---------------------------------------------------------

void QVPDF::PDFFONT(std::string family, std::string style, double size) {
  family = rt::Lower(family);
  if (family.empty()) family = CFONTFAMILY_;
  if (family == "arial") family = "helvetica";
  if (family == "symbol" || family == "zapfdingbats") style.clear();
  style = rt::Upper(style);
  if (style == "IB") style = "BI";
  if (size == 0) size = NFONTSIZEPT_;
  if (family == CFONTFAMILY_ && style == CFONTSTYLE_ && size == NFONTSIZEPT_) return;

  const int row = FINDFONT_(family + style);
  if (row == 0) ERRORMSG("QVPdf - Folgenden Font nicht gefunden: " + family + style);

  bool added = false;
  const int number = FONTINDEX_(ACOREFONTS_[static_cast<std::size_t>(row) - 1].name, added);
  // Read on first use; a row that lost its widths (or never got them) is
  // read again rather than measuring every text as 0. The current font
  // changes only afterwards, so a failing table leaves the previous one.
  if (!AFONTS_[static_cast<std::size_t>(number) - 1].widths) LOADFONTTABLE_(number, family, style);

  CFONTFAMILY_ = family;
  CFONTSTYLE_ = style;
  NFONTSIZEPT_ = size;
  NFONTSIZE_ = rt::Round(size / NK_, 2);
  if (NCURPAGE_ > 0) PUTOUT_("BT /F" + std::to_string(number) + " " + FMTREAL_(NFONTSIZE_, 2) + " Tf ET");
}

QVPDF& QVPDF::BOLD(bool on) {
  PDFFONT({}, on ? "B" : "", 0);
  return *this;
}

QVPDF& QVPDF::ITALIC(bool on) {
  PDFFONT({}, on ? "I" : "", 0);
  return *this;
}

QVPDF& QVPDF::BOLDITALIC(bool on) {
  PDFFONT({}, on ? "BI" : "", 0);
  return *this;
}

QVPDF& QVPDF::ADDRESS(bool on) { return ITALIC(on); }

void QVPDF::LOADFONTTABLE_(int fontNumber, std::string_view family, std::string_view style) {
  std::string name = rt::Lower(family);
  if (name == "times" || name == "helvetica" || name == "courier") name += rt::Lower(style);
  name += ".ftb";
  if (!CFONTPATH_.empty()) name = CFONTPATH_ + name;

  if (!os::FileExists(name)) ERRORMSG("File not found: " + os::DisplayPath(name));
  auto opened = os::File::Open(name, os::Access::kRead);
  if (!opened) ERRORMSG("Error opening file: " + os::DisplayPath(name));
  // Held as the scratch file until read, so that the clean-up closes it
  // should the run break off here.
  HTARGETFILE_.emplace(PdfScratchFile{std::move(*opened), 0});
  const auto size = HTARGETFILE_->file.Size();
  if (!size) ERRORMSG("Error reading file: " + os::DisplayPath(name));
  if (*size > kFontTableLimit) ERRORMSG("File too big: " + os::DisplayPath(name));
  const std::string contents = ReadScratch_(*HTARGETFILE_, *size);
  if (contents.size() != *size) ERRORMSG("Error reading file: " + os::DisplayPath(name));
  HTARGETFILE_.reset();

  auto& widths = AFONTS_[static_cast<std::size_t>(fontNumber) - 1].widths;
  widths.emplace();
  widths->fill(0);
  // A damaged table leaves the font without widths, so that it is never
  // measured with half a table. A table without a single width would print
  // every text invisibly, the amounts of a statement among them.
  std::string error;
  if (auto bad = ParseFontWidthTable(contents, *widths)) {
    error = *bad;
  } else if (std::all_of(widths->begin(), widths->end(), [](std::int16_t width) { return width == 0; })) {
    error = name;
  }
  if (!error.empty()) {
    widths.reset();
    ERRORMSG("Error in font width table: " + error);
  }
}

// --- measuring text -----------------------------------------------------------

int QVPDF::CurrentFontNumber_() {
  if (CFONTFAMILY_.empty()) return 0;
  FontLookup& lookup = fontLookup_;
  if (lookup.number < 0 || lookup.number > static_cast<int>(AFONTS_.size()) ||
      lookup.coreFontsVersion != coreFontsVersion_ || lookup.family != CFONTFAMILY_ || lookup.style != CFONTSTYLE_) {
    // The used-font list only grows, so a name found in it keeps its number.
    lookup.family = CFONTFAMILY_;
    lookup.style = CFONTSTYLE_;
    lookup.coreFontsVersion = coreFontsVersion_;
    lookup.number = 0;
    if (const int row = FINDFONT_(CFONTFAMILY_ + CFONTSTYLE_); row != 0) {
      bool added = false;
      lookup.number = FONTINDEX_(ACOREFONTS_[static_cast<std::size_t>(row) - 1].name, added);
    }
  }
  const int number = lookup.number;
  if (number == 0) return 0;
  return AFONTS_[static_cast<std::size_t>(number) - 1].widths ? number : 0;
}

const PdfCharWidths* QVPDF::CurrentWidths_() {
  const int number = CurrentFontNumber_();
  return number == 0 ? nullptr : &*AFONTS_[static_cast<std::size_t>(number) - 1].widths;
}

double QVPDF::GETSTRINGWIDTH(std::string_view text) {
  const int number = CurrentFontNumber_();
  return number == 0 ? 0 : PDFSTRINGWIDTH_(text, number);
}

double QVPDF::PDFSTRINGWIDTH_(std::string_view text, int fontNumber) const {
  if (text.empty() || fontNumber < 1 || fontNumber > static_cast<int>(AFONTS_.size())) return 0;
  const auto& widths = AFONTS_[static_cast<std::size_t>(fontNumber) - 1].widths;
  if (!widths) return 0;
  long long sum = 0;
  for (char c : text) sum += (*widths)[static_cast<unsigned char>(c)];
  return static_cast<double>(sum) * NFONTSIZE_ / 1000;
}

}  // namespace quorvell
