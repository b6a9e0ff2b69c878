#pragma once
// Reading an open work area from its first record to its last, for
// everything that prints or exports a table: the columns with their widths,
// the field values of the current record by name, and a reader that selects
// the work area, goes to its first record and afterwards puts the record
// and the selection back as it found them, also when the reading broke off
// with an error.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace platform::dbf {
class WorkArea;
}

namespace tessaral {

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

// A numeric or date field as the current record holds it: its type ('N' or
// 'D'), its decimals and its bytes (a number's text with "." and its
// decimals, a date as YYYYMMDD or blanks), a view that holds until the
// reader moves on.
struct StoredField {
  char type = 0;
  int decimals = 0;
  std::string_view bytes;
};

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
class WorkAreaRows {
 public:
  // Looks the alias up (trailing blanks and letter case do not matter).
  // When a work area holds it: remembers the current work area and the
  // record of the found one, selects it and goes to its first record.
  // Otherwise nothing changes and IsOpen() is false.
  explicit WorkAreaRows(std::string_view alias);
  // Restores what Restore restores, when it has not run; quietly, because
  // this runs while an error leaves the reader.
  ~WorkAreaRows();
  WorkAreaRows(const WorkAreaRows&) = delete;
  WorkAreaRows& operator=(const WorkAreaRows&) = delete;

  bool IsOpen() const { return area_ != nullptr; }
  // True at the end of the records, and always when the alias was not open.
  bool AtEnd() const;
  // The named field of the current record; nil when there is no such field.
  platform::runtime::Value Field(std::string_view name) const;
  // A reader of the same fields in every record finds each of them once:
  // its position in the work area (from 1), 0 when there is no such field
  // (or the alias was not open); then reads it by that position.
  int FieldPosition(std::string_view name) const;
  platform::runtime::Value FieldAt(int position) const;
  // A numeric or date field at a position, as the record holds it; nullopt
  // for the other fields.
  std::optional<StoredField> StoredAt(int position) const;
  void Skip();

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

}  // namespace tessaral
