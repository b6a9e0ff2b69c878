#pragma once
// The rows of a table as the document writers' table printers read them:
// the fields of the current row by name, and the step to the next row. The
// statement printers wrap the selected work area in one of these.

#include <string_view>

#include "platform/runtime/value.h"

namespace quorvell {

class TableRowSource {
 public:
  virtual ~TableRowSource() = default;
  virtual bool AtEnd() const = 0;
  // The named field of the current row; nil when the row has no such field.
  virtual platform::runtime::Value Field(std::string_view name) const = 0;
  virtual void Skip() = 0;
};

}  // namespace quorvell
