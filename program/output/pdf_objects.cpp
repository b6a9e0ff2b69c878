// The PDF writer's output channel, object numbering, number and string forms,
// and the start and end of a page.

#include "program/output/pdf_objects.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/runtime/codepage.h"
#include "platform/runtime/numbers.h"
#include "program/output/pdf_writer.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

// The PDFDocEncoding code of a code point, or nullopt when the encoding has
// none. Only the code points Windows-1252 can spell are asked for.
std::optional<unsigned char> PdfDocCode(char32_t cp) {
  if (cp == '\t' || cp == '\n' || cp == '\r') return static_cast<unsigned char>(cp);
  if (cp >= 0x20 && cp < 0x7F) return static_cast<unsigned char>(cp);
  if (cp >= 0xA1 && cp <= 0xFF && cp != 0xAD) return static_cast<unsigned char>(cp);
  struct Pair {
    char32_t cp;
    unsigned char code;
  };
  static constexpr std::array<Pair, 27> kTable = {{
      {0x20AC, 0xA0}, {0x201A, 0x91}, {0x0192, 0x86}, {0x201E, 0x8C}, {0x2026, 0x83}, {0x2020, 0x81},
      {0x2021, 0x82}, {0x02C6, 0x1A}, {0x2030, 0x8B}, {0x0160, 0x97}, {0x2039, 0x88}, {0x0152, 0x96},
      {0x017D, 0x99}, {0x2018, 0x8F}, {0x2019, 0x90}, {0x201C, 0x8D}, {0x201D, 0x8E}, {0x2022, 0x80},
      {0x2013, 0x85}, {0x2014, 0x84}, {0x02DC, 0x1F}, {0x2122, 0x92}, {0x0161, 0x9D}, {0x203A, 0x89},
      {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x98},
  }};
  for (const Pair& p : kTable)
    if (p.cp == cp) return p.code;
  return std::nullopt;
}

std::string EscapeLiteral(std::string_view text) {
  PdfLine line;
  line.Escaped(text);
  return std::string(line.View());
}

// Room for the text WriteReal writes.
constexpr std::size_t kRealBytes = rt::kUnitsTextBytes + 1;

// The text of PdfLine::Real for a finite value and decimals not below 0, at
// `out` (room for kRealBytes), straight from its rounded units; nullptr for
// a value beyond them.
char* WriteReal(char* out, double value, int decimals) {
  const double magnitude = std::fabs(value);
  std::uint64_t units = 0;
  int places = 0;
  // A whole number prints its digits at any place count; most coordinates
  // of a table are whole.
  const auto whole = static_cast<std::uint64_t>(magnitude < 9007199254740992.0 ? magnitude : 0);
  if (static_cast<double>(whole) == magnitude) {
    units = whole;
  } else if (const auto rounded = rt::RoundedUnits(magnitude, decimals)) {
    units = *rounded;
    places = decimals;
    while (places > 0 && units % 10 == 0) {
      units /= 10;
      --places;
    }
  } else {
    return nullptr;
  }
  if (units != 0 && value < 0) *out++ = '-';
  return rt::WriteUnits(out, units, places, '.');
}

}  // namespace

void PdfLine::Grow(std::size_t more) { bytes_.resize(2 * bytes_.size() + more); }

PdfLine& PdfLine::NewNumber(double value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  if (decimals < 0) decimals = 0;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  RecentNumber& recent = recent_[RecentSlot(bits, decimals)];
  char* const at = Room(kRealBytes);
  if (const char* const end = WriteReal(at, value, decimals)) {
    const auto size = static_cast<std::size_t>(end - at);
    if (size <= sizeof recent.text) {
      recent.bits = bits;
      recent.decimals = decimals;
      recent.size = static_cast<std::uint8_t>(size);
      std::memcpy(recent.text, at, sizeof recent.text);
    }
    size_ += size;
    return *this;
  }
  // Beyond the units: the fixed text with its trailing zeros dropped (a
  // finite value has a point exactly when it has decimals).
  std::string text = rt::FormatFixed(value, decimals, '.');
  if (decimals > 0) {
    std::size_t size = text.size();
    while (size > 1 && text[size - 1] == '0') --size;
    if (text[size - 1] == '.') --size;
    text.resize(size);
  }
  return *this << text;
}

PdfLine& PdfLine::Escaped(std::string_view text) {
  char* const start = Room(2 * text.size());
  char* p = start;
  for (char c : text) {
    if (c == '\\' || c == '(' || c == ')') *p++ = '\\';
    *p++ = c;
  }
  size_ += static_cast<std::size_t>(p - start);
  return *this;
}

std::string FMTREAL_(double value, int decimals) {
  PdfLine line;
  line.Real(value, decimals);
  return std::string(line.View());
}

std::string PdfNegated(double value, int decimals) {
  PdfLine line;
  line.Negated(value, decimals);
  return std::string(line.View());
}

std::string PdfInfoString(std::string_view text) {
  std::string mapped;
  mapped.reserve(text.size());
  bool literal = true;
  for (char c : text) {
    auto code = PdfDocCode(rt::CodePointFromCp1252(static_cast<unsigned char>(c)));
    if (!code) {
      literal = false;
      break;
    }
    mapped += static_cast<char>(*code);
  }
  if (literal) {
    PdfLine line;
    line << '(';
    line.Escaped(mapped) << ')';
    return std::string(line.View());
  }

  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "<FEFF";
  for (char c : text) {
    const char32_t cp = rt::CodePointFromCp1252(static_cast<unsigned char>(c));
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
  }
  return out + ">";
}

// --- output channel and objects -------------------------------------------

void QVPDF::WriteOutput_(std::string_view bytes) {
  if (LDIRECT_) {
    WriteDocumentBytes(HFILE_, NLENGTH_, bytes, Report_());
  } else {
    BUFOUT_(bytes);
  }
}

void QVPDF::PUTOUT_(std::string_view text) {
  if (IsBlankPiece(text)) return;
  if (LDIRECT_) {
    // The file gathers what it is given: the line and its end need not be
    // joined first.
    WriteOutput_(text);
    WriteOutput_("\n");
    return;
  }
  std::string line(text);
  line += '\n';
  WriteOutput_(line);
}

void QVPDF::PutLine_(PdfLine& line) {
  if (IsBlankPiece(line.View())) return;
  line << '\n';
  WriteOutput_(line.View());
}

void QVPDF::PutStreamData_(std::string_view bytes) {
  std::string data(bytes);
  data += '\n';
  WriteOutput_(data);
}

void QVPDF::BUFOUT_(std::string_view text) {
  AppendToDocumentBuffer(CBUFFER_, text, Report_());
  NLENGTH_ += text.size();
}

// Object numbers have no fixed limit: a statement of thousands of pages
// takes three objects a page.
QVPDF& QVPDF::NEWOBJ_() {
  ++NOBJ_;
  AOFFSETS_.push_back(NLENGTH_);
  PUTOUT_(std::to_string(NOBJ_) + " 0 obj");
  return *this;
}

std::string QVPDF::ESCAPE_(std::string_view text) const { return EscapeLiteral(text); }

// --- document and pages -----------------------------------------------------

QVPDF& QVPDF::PDFOPEN() {
  BEGINDOC_();
  return *this;
}

void QVPDF::BEGINDOC_() { PUTOUT_("%PDF-1.3"); }

QVPDF::PageState QVPDF::SavePageState_() const {
  return PageState{CFONTFAMILY_, CFONTSTYLE_, NFONTSIZEPT_, NLINEWIDTH_,
                   CDRAWCOLOR_,  CFILLCOLOR_, CTEXTCOLOR_, LCOLORFLAG_};
}

QVPDF& QVPDF::PDFADDPAGE() {
  const PageState saved = SavePageState_();
  if (NCURPAGE_ > 0) {
    LINFOOTER_ = true;
    FOOTER();
    LINFOOTER_ = false;
    ENDPAGE_();
  }
  PDFBEGINPAGE();
  PUTOUT_("2 J");
  PUTOUT_(FMTREAL_(saved.lineWidth, 4) + " w");
  if (!saved.fontFamily.empty()) PDFFONT(saved.fontFamily, saved.fontStyle, saved.fontSizePt);
  if (saved.drawColor != "0 G") PUTOUT_(saved.drawColor);
  if (saved.fillColor != "0 g") PUTOUT_(saved.fillColor);
  CTEXTCOLOR_ = saved.textColor;
  LCOLORFLAG_ = saved.colorFlag;
  HEADER();
  RestoreAfterHeader_(saved);
  return *this;
}

// Whatever the header changed is set back, so that the page body goes on
// with the settings in force before the page break.
void QVPDF::RestoreAfterHeader_(const PageState& saved) {
  if (NLINEWIDTH_ != saved.lineWidth) {
    NLINEWIDTH_ = saved.lineWidth;
    PUTOUT_(FMTREAL_(NLINEWIDTH_, 4) + " w");
  }
  if (!saved.fontFamily.empty()) PDFFONT(saved.fontFamily, saved.fontStyle, saved.fontSizePt);
  if (CDRAWCOLOR_ != saved.drawColor) {
    CDRAWCOLOR_ = saved.drawColor;
    PUTOUT_(CDRAWCOLOR_);
  }
  if (CFILLCOLOR_ != saved.fillColor) {
    CFILLCOLOR_ = saved.fillColor;
    PUTOUT_(CFILLCOLOR_);
  }
  CTEXTCOLOR_ = saved.textColor;
  LCOLORFLAG_ = saved.colorFlag;
}

QVPDF& QVPDF::PDFBEGINPAGE() {
  ++NCURPAGE_;
  NX_ = NLMARGIN_;
  NY_ = NTMARGIN_;
  NLASTH_ = 0;
  CFONTFAMILY_.clear();  // the next font selection writes its line on this page
  NEWOBJ_();
  const int n = NOBJ_;
  PUTOUT_("<< /Type /Page");
  PUTOUT_("/Parent 1 0 R");
  PUTOUT_("/Contents " + std::to_string(n + 1) + " 0 R >>");
  PUTOUT_("endobj");
  NEWOBJ_();
  PUTOUT_("<< /Length " + std::to_string(n + 2) + " 0 R >>");
  PUTOUT_("stream");
  NSTREAMSTART_ = NLENGTH_;
  PUTOUT_(FMTREAL_(NK_, 6) + " 0 0 " + FMTREAL_(NK_, 6) + " 0 " + FMTREAL_(NHPT_, 4) + " cm");
  return *this;
}

QVPDF& QVPDF::ENDPAGE_() {
  const std::uint64_t length = NLENGTH_ - NSTREAMSTART_;
  PUTOUT_("endstream");
  PUTOUT_("endobj");
  NEWOBJ_();
  PUTOUT_(std::to_string(length));
  PUTOUT_("endobj");
  return *this;
}

}  // namespace quorvell
