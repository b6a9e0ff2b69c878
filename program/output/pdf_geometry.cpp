// Positions, margins, the automatic page break, colours, the line width, and
// lines, rectangles and free text of the PDF writer. Positions are user
// units from the top-left corner; ordinates go out negated.

#include "program/output/pdf_objects.h"
#include "program/output/pdf_writer.h"

namespace quorvell {

double QVPDF::SETX(double x) {
  NX_ = x >= 0 ? x : NW_ + x;
  return NX_;
}

double QVPDF::SETY(double y) {
  NX_ = NLMARGIN_;
  NY_ = y >= 0 ? y : NH_ + y;
  return NY_;
}

void QVPDF::SETXY(double x, double y) {
  SETY(y);
  SETX(x);
}

void QVPDF::SETMARGINS(double left, double top) {
  NLMARGIN_ = left;
  NTMARGIN_ = top;
}

void QVPDF::SETAUTOPAGEBREAK(bool on, double margin) {
  LAUTOPAGEBREAK_ = on;
  NPAGEBREAKTRIGGER_ = NH_ - margin;
}

std::string QVPDF::ColorOperator_(double r, double g, double b, bool stroke) const {
  if ((r == 0 && g == 0 && b == 0) || g == -1) return FMTREAL_(r / 255, 3) + (stroke ? " G" : " g");
  return FMTREAL_(r / 255, 3) + " " + FMTREAL_(g / 255, 3) + " " + FMTREAL_(b / 255, 3) + (stroke ? " RG" : " rg");
}

void QVPDF::PutIfPageOpen_(std::string_view line) {
  if (NCURPAGE_ > 0) PUTOUT_(line);
}

QVPDF& QVPDF::SETTEXTCOLOR(double r, double g, double b) {
  CTEXTCOLOR_ = ColorOperator_(r, g, b, false);
  LCOLORFLAG_ = CFILLCOLOR_ != CTEXTCOLOR_;
  return *this;
}

QVPDF& QVPDF::SETFILLCOLOR(double r, double g, double b) {
  CFILLCOLOR_ = ColorOperator_(r, g, b, false);
  LCOLORFLAG_ = CFILLCOLOR_ != CTEXTCOLOR_;
  PutIfPageOpen_(CFILLCOLOR_);
  return *this;
}

QVPDF& QVPDF::SETDRAWCOLOR(double r, double g, double b) {
  CDRAWCOLOR_ = ColorOperator_(r, g, b, true);
  PutIfPageOpen_(CDRAWCOLOR_);
  return *this;
}

QVPDF& QVPDF::SETLINEWIDTH(double width) {
  NLINEWIDTH_ = width;
  PutIfPageOpen_(FMTREAL_(width, 4) + " w");
  return *this;
}

void QVPDF::LINE(double x1, double y1, double x2, double y2) {
  PdfLine line;
  line.Point(x1, y1) << " m ";
  line.Point(x2, y2) << " l S";
  PUTOUT_(line.View());
}

void QVPDF::RECT(double x, double y, double w, double h, std::string_view style) {
  const char* op = style == "F" ? "f" : (style == "FD" || style == "DF") ? "B" : "S";
  PdfLine line;
  line.Point(x, y) << ' ';
  line.Point(w, h) << " re " << op;
  PUTOUT_(line.View());
}

void QVPDF::DRAWTEXT(double x, double y, std::string_view text) {
  PdfLine line;
  if (LCOLORFLAG_) line << "q " << CTEXTCOLOR_ << ' ';
  line << "BT ";
  line.Real(x, 5) << ' ';
  line.Negated(y, 5) << " Td (";
  line.Escaped(text) << ") Tj ET";
  if (LCOLORFLAG_) line << " Q";
  PUTOUT_(line.View());
}

}  // namespace quorvell
