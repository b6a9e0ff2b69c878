#pragma once
// The rows of a table as the document writers' table printers read them:
// the fields of the current row by name, and the step to the next row. The
// statement printers wrap the selected work area in one of these.
//
// A printer reads the same fields in every row. A source that can find a
// field once and then read it faster than by its name (a work area: by its
// position) numbers it in FieldNumber and reads it by that number in
// FieldAt; the others read every field by name.

#include <optional>
#include <string_view>

#include "library/util/work_area_rows.h"
#include "platform/runtime/value.h"

namespace quorvell {

class TableRowSource {
 public:
  virtual ~TableRowSource() = default;
  virtual bool AtEnd() const = 0;
  // The named field of the current row; nil when the row has no such field.
  virtual platform::runtime::Value Field(std::string_view name) const = 0;
  virtual void Skip() = 0;

  // The field's number for FieldAt, from 1; 0: read it by name (the
  // default, and a work area's answer for a field it lacks).
  virtual int FieldNumber(std::string_view /*name*/) const { return 0; }
  // The field of the current row by a number FieldNumber gave.
  virtual platform::runtime::Value FieldAt(int /*number*/) const { return {}; }
  // The same field as its record holds it, where it is a numeric or date
  // field of a table (the printer then makes its text from the bytes);
  // nullopt for every other field, and by default.
  virtual std::optional<tessaral::StoredField> StoredAt(int /*number*/) const { return std::nullopt; }
};

}  // namespace quorvell
