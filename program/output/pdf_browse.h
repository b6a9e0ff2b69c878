#pragma once
// The rows of a table printed by the PDF writer: the cell texts with the
// statement table's zero blanking, the column widths, and the writer's
// row printers (declared in pdf_writer.h). PDFBROWSE walks a work area and
// hands each record to them.

#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace quorvell {

// A column of a printed table: the field it shows and its width in user
// units.
struct PdfBrowseColumn {
  std::string field;
  double width = 0;
};

struct PdfBrowseCell {
  std::string text;
  bool number = false;  // numbers are right-aligned, everything else left
};

// The text of a field value in a table cell. A number is its text with its
// decimals and the decimal comma, a date its date text, a text without its
// trailing blanks; nil is empty, other values take their text form. Then
// the zero blanking by the row kind (the field BART, trimmed): rows of the
// kinds "SALDO", "VERRE", "NEUS" and "ENDS" blank a text of exactly "0,00"
// or "0" only in the columns HNR, BBETRAG and TZSATZ; all other rows blank
// it in every column.
PdfBrowseCell PdfBrowseCellText(const platform::runtime::Value& value, std::string_view rowKind,
                                std::string_view field);

// The columns as printed: each as wide as the larger of its width and the
// length of its field name; with a total width above 0, all of them scaled
// in proportion so that they fill it.
std::vector<PdfBrowseColumn> PdfBrowseWidths(std::vector<PdfBrowseColumn> columns, double totalWidth = 0);

}  // namespace quorvell
