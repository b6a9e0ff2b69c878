#include "program/output/statement_rows.h"

#include "platform/runtime/convert.h"
#include "platform/runtime/date.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

// The text without trailing blanks, and without blanks on either side, as
// views into it.
std::string_view RTrimmedView(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

std::string_view TrimmedView(std::string_view text) {
  text = RTrimmedView(text);
  std::size_t first = 0;
  while (first < text.size() && text[first] == ' ') ++first;
  return text.substr(first);
}

std::string_view TrimmedTextView(const rt::Value& value) {
  return value.IsString() ? TrimmedView(value.AsString()) : std::string_view();
}

// The columns that blank a zero also in rows that keep amount zeros.
bool ZeroAlwaysBlank(std::string_view field) {
  const std::string name = rt::Upper(TrimmedView(field));
  return name == "HNR" || name == "BBETRAG" || name == "TZSATZ";
}

// Appends the value's cell text before zero blanking; true for a number.
bool AppendValueText(std::string& out, const rt::Value& value) {
  if (value.IsNumeric()) {
    rt::AppendFixed(out, value.AsNumber(), value.Decimals(), rt::ProcessSettings().decimalSeparator);
    return true;
  }
  if (value.IsDate()) {
    out += rt::DToC(value.AsDate());
  } else if (value.IsString()) {
    out += RTrimmedView(value.AsString());
  } else if (!value.IsNil()) {
    out += rt::AsText(value);
  }
  return false;
}

bool IsZeroText(std::string_view text) { return text == "0,00" || text == "0"; }

bool KeepsZeros(std::string_view trimmedKind) {
  return trimmedKind == "SALDO" || trimmedKind == "VERRE" || trimmedKind == "NEUS" || trimmedKind == "ENDS";
}

}  // namespace

bool KeepsAmountZeros(std::string_view rowKind) { return KeepsZeros(TrimmedView(rowKind)); }

TableCell StatementCellText(const rt::Value& value, std::string_view rowKind, std::string_view field) {
  TableCell cell;
  cell.number = AppendValueText(cell.text, value);
  // The row kind and the column matter only for a zero.
  if (IsZeroText(cell.text) && (!KeepsAmountZeros(rowKind) || ZeroAlwaysBlank(field))) cell.text.clear();
  return cell;
}

std::string TrimmedText(const rt::Value& value) { return std::string(TrimmedTextView(value)); }

StatementRowReader::StatementRowReader(const TableRowSource& rows, const std::vector<std::string>& fields)
    : rows_(rows), kindField_(Find("BART")), secondField_(Find("BTEXT2")), thirdField_(Find("BTEXT3")) {
  columns_.reserve(fields.size());
  for (const std::string& name : fields) {
    Column& column = columns_.emplace_back();
    column.field = Find(name);
    column.zeroAlwaysBlank = ZeroAlwaysBlank(name);
  }
}

StatementRowReader::Field StatementRowReader::Find(std::string_view name) const {
  Field field;
  field.name = name;
  field.number = rows_.FieldNumber(name);
  return field;
}

void StatementRowReader::ReadField(Field& field) const {
  field.value = field.number != 0 ? rows_.FieldAt(field.number) : rows_.Field(field.name);
}

void StatementRowReader::Read() {
  for (Column& column : columns_) ReadField(column.field);
  ReadField(kindField_);
  ReadField(secondField_);
  ReadField(thirdField_);
  kind_ = TrimmedTextView(kindField_.value);
  second_ = TrimmedTextView(secondField_.value);
  third_ = TrimmedTextView(thirdField_.value);

  const bool keepsZeros = KeepsZeros(kind_);
  for (Column& column : columns_) {
    column.text.clear();
    column.number = AppendValueText(column.text, column.field.value);
    if (IsZeroText(column.text) && (!keepsZeros || column.zeroAlwaysBlank)) column.text.clear();
  }
}

}  // namespace quorvell
