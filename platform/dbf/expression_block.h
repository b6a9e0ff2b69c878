#pragma once
// Compiled expressions as the run time's code blocks over a work area.
//
// A block the system makes from a text ("{||" + key expression + "}", a
// data server's CompileCodeblock) is never run as code: the text is
// compiled by the key-expression evaluator (key_expr.h) for the structure of
// the area's table, and the block evaluates it for the record the area
// stands on when the block is called. The block's arguments are not read: a
// record parameter ({|p| p:FIELD}) is bound to that record.

#include <memory>
#include <string_view>

#include "platform/dbf/key_expr.h"
#include "platform/dbf/work_area.h"
#include "platform/runtime/value.h"

namespace platform::dbf {

// Wraps a compiled expression. Calling the block when the area is not in
// use, or holds a table of another structure than the expression was
// compiled for, raises an engine error.
runtime::CodeBlock ExpressionBlock(std::shared_ptr<const Expression> expression, WorkArea& area);

// Compiles the text for the area's table (engine error for a text the
// evaluator does not accept) and gives the block as a value.
runtime::Value CompileExpressionBlock(std::string_view text, WorkArea& area);

}  // namespace platform::dbf
