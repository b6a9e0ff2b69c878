/*
 * Wraps a compiled expression as a code block that evaluates it on the area's current record; the
 * area is captured by address, so it must outlive the block.
 */
#include "platform/dbf/expression_block.h"

#include <utility>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/table_file.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

namespace rt = platform::runtime;

rt::CodeBlock ExpressionBlock(std::shared_ptr<const Expression> expression, WorkArea& area) {
  WorkArea* target = &area;
  return [expression = std::move(expression), target](rt::Args) -> rt::Value {
    TableFile& table = target->Table();
    // Checked on every call, since the area may hold another table by then than when the block was
    // made.
    if (table.GetStructure() != expression->structure()) {
      ThrowEngineError("Der Ausdruck " + expression->text() + " gehört zu einer anderen Tabelle als "_a + table.Path());
    }
    return expression->Evaluate(TableRecord(table));
  };
}

rt::Value CompileExpressionBlock(std::string_view text, WorkArea& area) {
  auto expression = std::make_shared<const Expression>(Expression::Compile(text, area.Table().GetStructure()));
  return rt::Value(ExpressionBlock(std::move(expression), area));
}

}  // namespace platform::dbf
