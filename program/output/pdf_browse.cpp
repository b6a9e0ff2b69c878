// The rows of a table printed by the PDF writer.

#include "program/output/pdf_browse.h"

#include <algorithm>
#include <numeric>

#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"
#include "program/output/pdf_writer.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

// Row kinds whose amount columns keep their zeros: balance before a
// payment, allocation, new balance, final balance.
bool KeepsAmountZeros(std::string_view rowKind) {
  const std::string kind = rt::AllTrim(rowKind);
  return kind == "SALDO" || kind == "VERRE" || kind == "NEUS" || kind == "ENDS";
}

bool IsColumn(std::string_view field, std::string_view name) { return rt::Upper(rt::AllTrim(field)) == name; }

}  // namespace

PdfBrowseCell PdfBrowseCellText(const rt::Value& value, std::string_view rowKind, std::string_view field) {
  PdfBrowseCell cell;
  if (value.IsNumeric()) {
    cell.text = rt::AllTrim(rt::AsText(value));
    cell.number = true;
  } else if (value.IsString()) {
    cell.text = rt::RTrim(value.AsString());
  } else if (!value.IsNil()) {
    cell.text = rt::AsText(value);
  }
  const bool blankable = !KeepsAmountZeros(rowKind) || IsColumn(field, "HNR") || IsColumn(field, "BBETRAG") ||
                         IsColumn(field, "TZSATZ");
  if (blankable && (cell.text == "0,00" || cell.text == "0")) cell.text.clear();
  return cell;
}

std::vector<PdfBrowseColumn> PdfBrowseWidths(std::vector<PdfBrowseColumn> columns, double totalWidth) {
  for (PdfBrowseColumn& column : columns)
    column.width = std::max(column.width, static_cast<double>(column.field.size()));
  const double sum = std::accumulate(columns.begin(), columns.end(), 0.0,
                                     [](double s, const PdfBrowseColumn& c) { return s + c.width; });
  if (totalWidth > 0 && sum > 0)
    for (PdfBrowseColumn& column : columns) column.width = column.width * totalWidth / sum;
  return columns;
}

void QVPDF::PrintBrowseHeader_(const std::vector<PdfBrowseColumn>& columns, const std::vector<std::string>& headers) {
  std::vector<double> widths;
  widths.reserve(columns.size());
  for (const PdfBrowseColumn& column : columns) widths.push_back(column.width);
  TABLEROW(widths, headers);
}

void QVPDF::PrintBrowseRecord_(const std::vector<PdfBrowseColumn>& columns, const std::vector<rt::Value>& values,
                               std::string_view rowKind, std::string_view text2, std::string_view text3) {
  static const rt::Value kNil;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const PdfBrowseCell cell = PdfBrowseCellText(i < values.size() ? values[i] : kNil, rowKind, columns[i].field);
    PDFCELL(columns[i].width, 6, cell.text, "LR", 0, cell.number ? "R" : "L");
  }
  for (std::string_view continuation : {text2, text3}) {
    const std::string text = rt::AllTrim(continuation);
    if (text.empty()) continue;
    LN();
    for (const PdfBrowseColumn& column : columns)
      PDFCELL(column.width, 6, IsColumn(column.field, "BTEXT") ? std::string_view(text) : std::string_view(), "LR", 0,
              "L");
  }
  LN();
}

QVPDF& QVPDF::BrowseRows(TableRowSource& rows, std::vector<PdfBrowseColumn> columns, std::vector<std::string> headers,
                         double totalWidth) {
  columns = PdfBrowseWidths(std::move(columns), totalWidth);
  if (headers.empty())
    for (const PdfBrowseColumn& column : columns) headers.push_back(column.field);
  PrintBrowseHeader_(columns, headers);
  std::vector<rt::Value> values(columns.size());
  const auto text = [&rows](std::string_view field) {
    const rt::Value value = rows.Field(field);
    return value.IsString() ? value.AsString() : std::string();
  };
  while (!rows.AtEnd()) {
    for (std::size_t i = 0; i < columns.size(); ++i) values[i] = rows.Field(columns[i].field);
    PrintBrowseRecord_(columns, values, text("BART"), text("BTEXT2"), text("BTEXT3"));
    rows.Skip();
  }
  CloseBrowseTable_(columns);
  return *this;
}

void QVPDF::CloseBrowseTable_(const std::vector<PdfBrowseColumn>& columns) {
  double width = 0;
  for (const PdfBrowseColumn& column : columns) width += column.width;
  PDFCELL(width, 0, {}, "T");
}

}  // namespace quorvell
