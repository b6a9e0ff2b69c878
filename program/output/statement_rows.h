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

}  // namespace quorvell
