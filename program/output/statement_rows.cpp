#include "program/output/statement_rows.h"

#include "platform/runtime/convert.h"
#include "platform/runtime/date.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/strings.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

bool IsColumn(std::string_view field, std::string_view name) { return rt::Upper(rt::AllTrim(field)) == name; }

}  // namespace

bool KeepsAmountZeros(std::string_view rowKind) {
  const std::string kind = rt::AllTrim(rowKind);
  return kind == "SALDO" || kind == "VERRE" || kind == "NEUS" || kind == "ENDS";
}

TableCell StatementCellText(const rt::Value& value, std::string_view rowKind, std::string_view field) {
  TableCell cell;
  if (value.IsNumeric()) {
    cell.text = rt::FormatNumber(value.AsNumber(), value.Decimals());
    cell.number = true;
  } else if (value.IsDate()) {
    cell.text = rt::DToC(value.AsDate());
  } else if (value.IsString()) {
    cell.text = rt::RTrim(value.AsString());
  } else if (!value.IsNil()) {
    cell.text = rt::AsText(value);
  }
  // The row kind and the column matter only for a zero.
  if ((cell.text == "0,00" || cell.text == "0") &&
      (!KeepsAmountZeros(rowKind) || IsColumn(field, "HNR") || IsColumn(field, "BBETRAG") ||
       IsColumn(field, "TZSATZ")))
    cell.text.clear();
  return cell;
}

std::string TrimmedText(const rt::Value& value) { return value.IsString() ? rt::AllTrim(value.AsString()) : ""; }

}  // namespace quorvell
