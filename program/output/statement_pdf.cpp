// The statement of claim as a PDF document.

#include "program/output/statement_pdf.h"

namespace quorvell {

void FOPDF_::HEADER() {
  PDFFONT("Arial", "B", 20);
  PDFCELL(30, 5, CTITLE_, 0, 0, "");
  LNBREAK();
  LNBREAK();
}

void FOPDF_::FOOTER() {
  SETY(-15);
  PDFFONT("Arial", "I", 8);
  PDFCELL(0, 10, "Seite " + std::to_string(PAGENO()), 0, 0, "C");
}

}  // namespace quorvell
