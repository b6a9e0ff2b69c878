// Text on the PDF page: the cell (a rectangle at the current position with
// one line of text), the wrapped cell that breaks a text into lines and can
// justify them, the line count, table rows of equal-height wrapped cells,
// and the small moves of the writer vocabulary (LN, LNBREAK, PDFOUT, BAR).

#include <algorithm>

#include "platform/runtime/numbers.h"
#include "program/output/pdf_objects.h"
#include "program/output/pdf_writer.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

std::string WithoutLineFeeds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\n') out += c;
  return out;
}

}  // namespace

QVPDF& QVPDF::PDFCELL(double w, double h, std::string_view text, const PdfBorder& border, int ln,
                      std::string_view align, int fill) {
  if (NY_ + h > NPAGEBREAKTRIGGER_ && LAUTOPAGEBREAK_ && !LINFOOTER_) {
    const double x = NX_;
    PDFADDPAGE();
    NX_ = x;
    if (NWS_ > 0) PUTOUT_(FMTREAL_(NWS_, 4) + " Tw");
  }
  if (w == 0) w = NW_ - NLMARGIN_ - NX_;

  // Built in the writer's own line, which keeps its room from cell to cell;
  // the page break above is past, so nothing else writes a cell meanwhile.
  PdfLine& s = cellLine_;
  s.Clear();
  const int frame = border.frame();
  if (fill == 1 || frame == 1) {
    s.Point(NX_, NY_) << ' ';
    s.Point(w, h) << " re " << (fill == 1 && frame == 1 ? "B " : fill == 1 ? "f " : "S ");
  }
  if (border.isText()) {
    const auto edge = [&](char letter, double x1, double y1, double x2, double y2) {
      if (!border.hasEdge(letter)) return;
      s.Point(x1, y1) << " m ";
      s.Point(x2, y2) << " l S ";
    };
    edge('L', NX_, NY_, NX_, NY_ + h);
    edge('T', NX_, NY_, NX_ + w, NY_);
    edge('R', NX_ + w, NY_, NX_ + w, NY_ + h);
    edge('B', NX_, NY_ + h, NX_ + w, NY_ + h);
  }
  if (!text.empty()) {
    double dx = NCMARGIN_;
    if (align == "R") {
      dx = w - NCMARGIN_ - GETSTRINGWIDTH(text);
    } else if (align == "C") {
      dx = (w - GETSTRINGWIDTH(text)) / 2;
    }
    if (LCOLORFLAG_) s << "q " << CTEXTCOLOR_ << ' ';
    s << "BT ";
    s.Real(NX_ + dx, 5) << ' ';
    s.Negated(NY_ + 0.5 * h + 0.3 * NFONTSIZE_, 5) << " Td (";
    s.Escaped(text) << ") Tj ET";
    if (LCOLORFLAG_) s << " Q";
  }
  if (!s.View().empty()) PutLine_(s);

  NLASTH_ = h;
  if (ln == 1) {
    NX_ = NLMARGIN_;
    NY_ += h;
  } else {
    NX_ += w;
  }
  return *this;
}

std::vector<QVPDF::WrappedLine> QVPDF::WrapLines_(std::string_view s, double wmax, const PdfCharWidths& widths) {
  std::vector<WrappedLine> lines;
  std::size_t nb = s.size();
  if (nb > 0 && s[nb - 1] == '\r') --nb;  // a closing carriage return adds no line
  std::size_t i = 0;
  std::size_t j = 0;  // start of the current line
  std::size_t sep = std::string_view::npos;
  long long l = 0;
  long long ls = 0;
  int ns = 0;
  while (i < nb) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '\r') {
      lines.push_back({j, i - j, LineEnd::kReturn, 0, 0});
      ++i;
      j = i;
      sep = std::string_view::npos;
      l = 0;
      ns = 0;
      continue;
    }
    if (c == ' ') {
      sep = i;
      ls = l;
      ++ns;
    }
    l += widths[c];
    if (l > wmax) {
      if (sep == std::string_view::npos) {
        if (i == j) ++i;  // a character wider than the cell still gets a line
        lines.push_back({j, i - j, LineEnd::kWrapAtChar, 0, 0});
      } else {
        lines.push_back({j, sep - j, LineEnd::kWrapAtBlank, ls, ns});
        i = sep + 1;
      }
      sep = std::string_view::npos;
      j = i;
      l = 0;
      ns = 0;
    } else {
      ++i;
    }
  }
  lines.push_back({j, i - j, LineEnd::kLast, 0, 0});
  return lines;
}

QVPDF& QVPDF::MULTICELL(double w, double h, std::string_view text, const PdfBorder& border, std::string_view align,
                        int fill) {
  const int number = CurrentFontNumber_();
  if (number == 0 || NFONTSIZE_ <= 0) return *this;
  PDFMULTICELL_(w, h, text, border.frame(), align, fill, number);
  return *this;
}

void QVPDF::PDFMULTICELL_(double w, double h, std::string_view text, int border, std::string_view align, int fill,
                          int fontNumber) {
  if (fontNumber < 1 || fontNumber > static_cast<int>(AFONTS_.size()) || NFONTSIZE_ <= 0) return;
  const auto& widths = AFONTS_[static_cast<std::size_t>(fontNumber) - 1].widths;
  if (!widths) return;

  const double x0 = NX_;
  if (w == 0) w = NW_ - NLMARGIN_ - NX_;
  const double wmax = (w - 2 * NCMARGIN_) * 1000 / NFONTSIZE_;
  const std::string s = WithoutLineFeeds(text);
  const bool justify = align == "J";

  bool first = true;
  for (const WrappedLine& line : WrapLines_(s, wmax, *widths)) {
    if (justify) {
      // Only a line broken at a blank is stretched; every other line, the
      // last one too, is set with no extra spacing.
      if (line.end == LineEnd::kWrapAtBlank) {
        NWS_ = line.blanks > 1
                   ? (wmax - static_cast<double>(line.widthToBlank)) / 1000 * NFONTSIZE_ / (line.blanks - 1)
                   : 0;
        PUTOUT_(FMTREAL_(NWS_, 6) + " Tw");
      } else {
        NWS_ = 0;
        PUTOUT_("0 Tw");
      }
    }
    PDFCELL(w, h, std::string_view(s).substr(line.start, line.length), 0, 1, align, fill);
    if (line.end != LineEnd::kLast) NX_ = x0;
    if (border > 0) MultiCellFrame_(x0, w, h, first, line.end == LineEnd::kReturn);
    first = false;
  }
}

// Called once the line's cell has moved y to the next line. The top edge of
// the block is an open path that the following line strokes; a line ended
// by a carriage return gets its sides only, any other line its sides and
// the rule below it.
void QVPDF::MultiCellFrame_(double x0, double w, double h, bool first, bool explicitBreak) {
  const double y = NY_;
  const double yb = y - h;
  const double x1 = x0 + w;
  PdfLine line;
  const auto point = [&line](double x, double yy, std::string_view op) {
    line.Real(x, 5) << ' ';
    line.Negated(yy, 5) << op;
  };
  if (first) {
    point(x0, yb, " m ");
    point(x1, yb, " l");
    PUTOUT_(line.View());
    line.Clear();
  }
  point(x0, yb, " m ");
  point(x0, y, " l ");
  if (explicitBreak) {
    point(x1, yb, " m ");
    point(x1, y, " l S");
  } else {
    point(x1, y, " l ");
    point(x1, yb, " l S");
  }
  PUTOUT_(line.View());
}

bool QVPDF::FitsOneLine_(const PdfCharWidths* widths, double w, std::string_view text) const {
  if (widths == nullptr || NFONTSIZE_ <= 0) return true;
  if (w == 0) w = NW_ - NLMARGIN_ - NX_;
  const double wmax = (w - 2 * NCMARGIN_) * 1000 / NFONTSIZE_;
  // WrapLines_ on the text without its line feeds: a carriage return that
  // is not the last character, or a width past wmax, starts another line.
  long long l = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') continue;
    if (c == '\r') return text.find_first_not_of('\n', i + 1) == std::string_view::npos;
    l += (*widths)[c];
    if (l > wmax) return false;
  }
  return true;
}

std::vector<std::string> QVPDF::CellLines_(double w, std::string_view text) {
  const int number = CurrentFontNumber_();
  if (number == 0 || NFONTSIZE_ <= 0) return {};
  if (w == 0) w = NW_ - NLMARGIN_ - NX_;
  const double wmax = (w - 2 * NCMARGIN_) * 1000 / NFONTSIZE_;
  const std::string s = WithoutLineFeeds(text);
  std::vector<std::string> lines;
  for (const WrappedLine& line : WrapLines_(s, wmax, *AFONTS_[static_cast<std::size_t>(number) - 1].widths))
    lines.push_back(s.substr(line.start, line.length));
  return lines;
}

int QVPDF::NBLINES(double w, std::string_view text) { return static_cast<int>(CellLines_(w, text).size()); }

QVPDF& QVPDF::TABLEROW(const std::vector<double>& widths, const std::vector<std::string>& cells) {
  const std::size_t n = std::min(widths.size(), cells.size());
  // Whole units for the frame, the wrapped text and the line count alike,
  // so that the row is exactly as high as its tallest cell prints.
  std::vector<double> w(n);
  int lines = 0;
  for (std::size_t i = 0; i < n; ++i) {
    w[i] = rt::Round(widths[i], 0);
    lines = std::max(lines, NBLINES(w[i], cells[i]));
  }
  const double height = 5.0 * lines;
  CHECKPAGEBREAK(height);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = NX_;
    const double y = NY_;
    RECT(x, y, w[i], height);
    MULTICELL(w[i], 5, cells[i], 0, "C");
    SETXY(x + w[i], y);
  }
  LN(height);
  return *this;
}

QVPDF& QVPDF::LN(std::optional<double> h) {
  NX_ = NLMARGIN_;
  NY_ += h ? *h : NLASTH_;
  return *this;
}

QVPDF& QVPDF::CHECKPAGEBREAK(double h) {
  if (NY_ + h > NPAGEBREAKTRIGGER_) PDFADDPAGE();
  return *this;
}

QVPDF& QVPDF::PDFOUT(std::string_view text) { return PDFCELL(0, 5, text); }

QVPDF& QVPDF::BAR(double h) {
  PDFCELL(0, h, {}, 1);
  return LNBREAK();
}

}  // namespace quorvell
