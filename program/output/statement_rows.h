#pragma once
// The one reader of an open work area that the table printers of the
// document writers use, and the cell texts of the statement table.
//
// A printer walks a TableRowSource (table_rows.h) from its first row to its
// end and asks for fields by name. WorkAreaRows is that source over a work
// area: it selects the work area, goes to its first record, and afterwards
// puts the record and the selection back as it found them, also when the
// printing broke off with an error. The cell texts of the statement table (number,
// date and text forms, zero amounts left blank by the row kind) are the
// same in every format and live here as well; each writer only makes them
// fit its own markup.

#include <string>
#include <string_view>
#include <vector>

#include "library/util/work_area_rows.h"
#include "platform/runtime/value.h"
#include "program/output/table_rows.h"

namespace quorvell {

using tessaral::CurrentRecordValues;
using tessaral::FitColumnWidths;
using tessaral::MissingField;
using tessaral::TableColumn;

// The library's reader of a work area as the source of a table printer.
class WorkAreaRows : public TableRowSource {
 public:
  // Looks the alias up (trailing blanks and letter case do not matter).
  // When a work area holds it: remembers the current work area and the
  // record of the found one, selects it and goes to its first record.
  // Otherwise nothing changes and IsOpen() is false. The end of the reader
  // restores what Restore restores, when it has not run.
  explicit WorkAreaRows(std::string_view alias) : rows_(alias) {}

  bool IsOpen() const { return rows_.IsOpen(); }
  // True at the end of the records, and always when the alias was not open.
  bool AtEnd() const override { return rows_.AtEnd(); }
  platform::runtime::Value Field(std::string_view name) const override { return rows_.Field(name); }
  void Skip() override { rows_.Skip(); }
  // A field by its position in the work area.
  int FieldNumber(std::string_view name) const override { return rows_.FieldPosition(name); }
  platform::runtime::Value FieldAt(int number) const override { return rows_.FieldAt(number); }
  std::optional<tessaral::StoredField> StoredAt(int number) const override { return rows_.StoredAt(number); }

  // Every field of the work area as a column as wide as its field length.
  std::vector<TableColumn> AllColumns() const { return rows_.AllColumns(); }

  // Goes back to the remembered record and selects the remembered work
  // area. Engine errors on the way are raised.
  void Restore() { rows_.Restore(); }

 private:
  tessaral::WorkAreaRows rows_;
};

// The text of a field value in a cell of the statement table.
struct TableCell {
  std::string text;
  bool number = false;  // numbers are aligned right, everything else left
};

// Row kinds whose amount columns keep a zero: the balance before a payment,
// the allocation of a payment, the new balance and the final balance.
bool KeepsAmountZeros(std::string_view rowKind);

// A number is its text with its own decimals and the decimal comma, without
// blanks or thousands separators; a date its date text; a text without its
// trailing blanks (nothing else is changed: the writer makes it fit its
// markup); nil is empty, other values take their text form. Then a text of
// exactly "0,00" or "0" becomes empty: in rows whose kind keeps amount
// zeros only in the columns HNR, BBETRAG and TZSATZ, in all other rows in
// every column.
TableCell StatementCellText(const platform::runtime::Value& value, std::string_view rowKind,
                            std::string_view field);

// A text field's value without leading and trailing blanks; the empty text
// for a value that is not a text. For the row kind (BART) and the
// continuation lines (BTEXT2, BTEXT3).
std::string TrimmedText(const platform::runtime::Value& value);

// A number field's text as AppendFixed gives it for the field's value (its
// decimals, the separator given, no thousands separator), made from the
// field's bytes where they have the plain form: blanks, an optional "-",
// digits, and "." with exactly the field's decimals (none without
// decimals), with at most 15 digits besides leading zeros; or blanks only,
// which read as 0. Such a value reads back as the number it prints as, so
// its text is its digits without leading zeros (one before the separator
// stays), the separator in place of "." and no sign for a zero. False,
// nothing appended, for any other bytes.
bool AppendNumberFieldText(std::string& out, std::string_view bytes, int decimals, char separator);

// The rows of the statement table as the table printers read them, one row
// after the other: the columns' fields, the row kind (BART) and the
// continuation lines (BTEXT2, BTEXT3) of the current row, each field found
// once in the source (TableRowSource::FieldNumber), and each column's cell
// text as StatementCellText gives it for the field's value. Numbers and
// dates that the source holds as a table's record does are made into their
// texts from the record's bytes, without a value. The texts are views that
// hold until the next Read.
class StatementRowReader {
 public:
  StatementRowReader(const TableRowSource& rows, const std::vector<std::string>& fields);

  // Reads the current row of the source.
  void Read();

  std::size_t Columns() const { return columns_.size(); }
  // Whether a column's field was found as a field of the source; false
  // also for every field of a source that reads by name only.
  bool Found(std::size_t column) const { return columns_[column].field.number != 0; }
  std::string_view Text(std::size_t column) const { return columns_[column].text; }
  bool IsNumber(std::size_t column) const { return columns_[column].number; }
  // Whether the field's value is a text (the printers escape those as data
  // read from a table).
  bool IsText(std::size_t column) const { return columns_[column].isText; }

  // The row kind and the continuation lines, without leading and trailing
  // blanks (empty where they are not texts).
  std::string_view Kind() const { return kind_; }
  std::string_view Second() const { return second_; }
  std::string_view Third() const { return third_; }

 private:
  struct Field {
    std::string name;
    int number = 0;
    platform::runtime::Value value;
  };
  struct Column {
    Field field;
    bool zeroAlwaysBlank = false;  // HNR, BBETRAG and TZSATZ
    std::string text;
    bool number = false;
    bool isText = false;
  };
  // The column's text before zero blanking; sets `number` and `isText`.
  void ColumnText(Column& column, char decimalSeparator) const;
  Field Find(std::string_view name) const;
  void ReadField(Field& field) const;

  const TableRowSource& rows_;
  std::vector<Column> columns_;
  Field kindField_;
  Field secondField_;
  Field thirdField_;
  std::string_view kind_;
  std::string_view second_;
  std::string_view third_;
};

}  // namespace quorvell
