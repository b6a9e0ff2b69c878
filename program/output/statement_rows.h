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

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"
#include "program/output/table_rows.h"

namespace platform::dbf {
class WorkArea;
}

namespace quorvell {

// A column of a printed table: the field it shows and its width (pixels in
// HTML, user units in PDF; the RTF writer lays out by its own layouts).
struct TableColumn {
  std::string field;
  double width = 0;
};

// The columns as a table prints them: each at least as wide as its field
// name is long; with a total width above 0, all of them scaled in
// proportion so that together they fill it.
std::vector<TableColumn> FitColumnWidths(std::vector<TableColumn> columns, double totalWidth = 0);

// How a field name that the work area lacks is answered.
enum class MissingField {
  kRaise,  // the engine's error, as any field access by a wrong name
  kNil,    // nil
};

// The values of the named fields of the current record of the current work
// area, in the order of the names.
std::vector<platform::runtime::Value> CurrentRecordValues(const std::vector<std::string>& names,
                                                          MissingField missing);

// The records of an open work area, first to last in its current order
// (records hidden as deleted are passed over).
class WorkAreaRows : public TableRowSource {
 public:
  // Looks the alias up (trailing blanks and letter case do not matter).
  // When a work area holds it: remembers the current work area and the
  // record of the found one, selects it and goes to its first record.
  // Otherwise nothing changes and IsOpen() is false.
  explicit WorkAreaRows(std::string_view alias);
  // Restores what Restore restores, when it has not run; quietly, because
  // this runs while an error leaves the printer.
  ~WorkAreaRows() override;
  WorkAreaRows(const WorkAreaRows&) = delete;
  WorkAreaRows& operator=(const WorkAreaRows&) = delete;

  bool IsOpen() const { return area_ != nullptr; }
  // True at the end of the records, and always when the alias was not open.
  bool AtEnd() const override;
  platform::runtime::Value Field(std::string_view name) const override;
  void Skip() override;

  // Every field of the work area as a column as wide as its field length.
  std::vector<TableColumn> AllColumns() const;

  // Goes back to the remembered record and selects the remembered work
  // area. Engine errors on the way are raised.
  void Restore();

 private:
  platform::dbf::WorkArea* area_ = nullptr;
  int previousArea_ = 0;
  std::uint32_t record_ = 0;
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
