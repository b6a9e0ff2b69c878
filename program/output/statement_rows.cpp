/*
 * Turns the field values of the statement table into cell texts. StatementCellText formats one
 * value and blanks a zero text according to the row kind and the column. StatementRowReader does
 * the same for each row over a fixed list of columns: its constructor looks up each field's number
 * once, and Read takes numbers and dates straight from the stored record bytes where the source
 * offers them, or else from the value read by number or by name. AppendNumberFieldText is that
 * byte path for numbers. Kind, Second and Third are views into the reader's own Field values.
 */
#include "program/output/statement_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/dbf/dbf_field.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/date.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"

namespace quorvell {

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

// The text without trailing blanks, and without blanks on either side, as
// views into it.
std::string_view RTrimmedView(std::string_view text) {
  // Fields are padded with many blanks: eight at a time first.
  constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  std::size_t end = text.size();
  // Steps back eight bytes at a time while those eight bytes are all blanks; memcpy reads them
  // without an aligned load. For "ABC" padded to 20, end goes 20, 12, 4, and the byte loop below
  // then takes it to 3.
  for (std::uint64_t word; end >= 8; end -= 8) {
    std::memcpy(&word, text.data() + end - 8, sizeof word);
    if (word != kBlanks) break;
  }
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
  // The name is trimmed and upper-cased before the comparison, so "hnr " also matches.
  const std::string name = rt::Upper(TrimmedView(field));
  return name == "HNR" || name == "BBETRAG" || name == "TZSATZ";
}

// Appends the value's cell text before zero blanking; true for a number.
bool AppendValueText(std::string& out, const rt::Value& value) {
  if (value.IsNumeric()) {
    // A number takes its own decimals and the process's decimal separator, so 1.5 with two
    // decimals becomes "1,50" under a comma separator.
    rt::AppendFixed(out, value.AsNumber(), value.Decimals(), rt::ProcessSettings().decimalSeparator);
    return true;
  }
  if (value.IsDate()) {
    rt::AppendDToC(out, value.AsDate());
  } else if (value.IsString()) {
    out += RTrimmedView(value.AsString());
  } else if (!value.IsNil()) {
    out += rt::AsText(value);
  }
  return false;
}

// Only these two exact texts count as zero; any other zero text, such as "0,000", is kept.
bool IsZeroText(std::string_view text) { return text == "0,00" || text == "0"; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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

bool AppendNumberFieldText(std::string& out, std::string_view bytes, int decimals, char separator) {
  constexpr int kMostDigits = 15;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end && *p == ' ') ++p;
  // Blanks alone read as zero. With 2 decimals the substring is "0.00", and the separator step at
  // the end turns it into "0,00"; with 0 decimals it is "0". More than 15 decimals return false
  // before anything is appended.
  if (p == end) {
    // Blanks only: 0.
    constexpr std::string_view kZero = "0.000000000000000";
    if (decimals > kMostDigits) return false;
    out += kZero.substr(0, decimals > 0 ? static_cast<std::size_t>(decimals) + 2 : 1);
  } else {
    const bool negative = *p == '-';
    if (negative) ++p;
    const char* whole = p;
    while (p < end && IsDigit(*p)) ++p;
    const char* const wholeEnd = p;
    // At least one digit is required before the decimal point, so a bare "-" or ".50" falls
    // through to the caller's parse.
    if (wholeEnd == whole) return false;
    const char* fraction = p;
    if (decimals > 0) {
      // With decimals, a "." and exactly that many digits are required; without decimals, anything
      // after the digits fails the end check below.
      if (p == end || *p != '.') return false;
      fraction = ++p;
      while (p < end && IsDigit(*p)) ++p;
      if (p - fraction != decimals) return false;
    }
    if (p != end) return false;
    while (wholeEnd - whole > 1 && *whole == '0') ++whole;
    if ((wholeEnd - whole) + decimals > kMostDigits) return false;
    // A zero drops its sign: "-0.00" appends "0.00".
    const bool zero =
        wholeEnd - whole == 1 && *whole == '0' && std::all_of(fraction, end, [](char c) { return c == '0'; });
    if (negative && !zero) out += '-';
    // Appends from the first kept digit to the end of the bytes, including the "." and the
    // fraction.
    out.append(whole, static_cast<std::size_t>(end - whole));
  }
  // The "." sits decimals+1 places from the end of out on both paths, so it is replaced in place
  // by the separator.
  if (decimals > 0) out[out.size() - static_cast<std::size_t>(decimals) - 1] = separator;
  return true;
}

std::string TrimmedText(const rt::Value& value) { return std::string(TrimmedTextView(value)); }

StatementRowReader::StatementRowReader(const TableRowSource& rows, const std::vector<std::string>& fields)
    : rows_(rows), kindField_(Find("BART")), secondField_(Find("BTEXT2")), thirdField_(Find("BTEXT3")) {
  columns_.reserve(fields.size());
  for (const std::string& name : fields) {
    Column& column = columns_.emplace_back();
    column.field = Find(name);
    // Whether the column blanks zeros in every row is decided once, from its name, instead of on
    // every Read.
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
  // A field number of 0 means the source reads by name, or that the field was not found.
  field.value = field.number != 0 ? rows_.FieldAt(field.number) : rows_.Field(field.name);
}

void StatementRowReader::ColumnText(Column& column, char decimalSeparator) const {
  column.text.clear();
  column.isText = false;
  Field& field = column.field;
  if (field.number != 0) {
    if (const std::optional<tessaral::StoredField> stored = rows_.StoredAt(field.number)) {
      // StoredAt answers only for numeric or date fields, so anything that is not "N" is taken as
      // a date and converted from its stored bytes.
      column.number = stored->type == 'N';
      if (!column.number) {
        rt::AppendDToC(column.text, rt::SToD(stored->bytes));
      } else if (!AppendNumberFieldText(column.text, stored->bytes, stored->decimals, decimalSeparator)) {
        // Bytes that are not in the plain form are parsed as a number and formatted with the
        // field's decimals.
        rt::AppendFixed(column.text, dbf::ParseFieldNumber(stored->bytes), stored->decimals, decimalSeparator);
      }
      // Stored fields return here without a value being read, so isText stays false for them.
      return;
    }
  }
  ReadField(field);
  column.number = AppendValueText(column.text, field.value);
  column.isText = field.value.IsString();
}

void StatementRowReader::Read() {
  ReadField(kindField_);
  ReadField(secondField_);
  ReadField(thirdField_);
  // These views point into the values held by the reader's Field members, and they stay valid only
  // until the next Read replaces those values.
  kind_ = TrimmedTextView(kindField_.value);
  second_ = TrimmedTextView(secondField_.value);
  third_ = TrimmedTextView(thirdField_.value);

  const bool keepsZeros = KeepsZeros(kind_);
  const char decimalSeparator = rt::ProcessSettings().decimalSeparator;
  for (Column& column : columns_) {
    ColumnText(column, decimalSeparator);
    // The same zero rule as StatementCellText, with the row's keep-zeros answer and the separator
    // computed once for all columns.
    if (IsZeroText(column.text) && (!keepsZeros || column.zeroAlwaysBlank)) column.text.clear();
  }
}

}  // namespace quorvell
