#pragma once
// The syntax tree of a compiled expression (inside the evaluator only).

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/key_expr.h"
#include "platform/runtime/value.h"

namespace platform::dbf::expr_detail {

enum class Op {
  kLiteral,     // literal
  kField,       // field of the current record (field)
  kParam,       // block parameter used as a value (param)
  kParamField,  // param:FIELD (param, field)
  kCall,        // function (fn, args)
  kAdd,
  kSub,
  kNeg,
  kEqual,       // = (a text compares up to the right operand's length)
  kExactEqual,  // ==
  kNotEqual,    // != <> #
  kLess,
  kLessEqual,
  kGreater,
  kGreaterEqual,
  kContains,  // $
  kAnd,
  kOr,
  kNot,
  kBlock,  // {|params| body, ...} (param = number of parameters; args = body)
};

enum class Fn { kUpper, kLower, kDToS, kStr, kSubStr, kLeft, kRight, kRTrim, kLTrim, kAllTrim, kPadR, kVal, kIif };

struct Node {
  Op op = Op::kLiteral;
  runtime::Value literal;
  std::size_t field = 0;
  int param = 0;
  Fn fn = Fn::kUpper;
  std::vector<std::unique_ptr<Node>> args;
};

// Parses the text into a tree, binding field names to positions in the
// structure. Raises an engine error for anything outside the language.
std::unique_ptr<Node> Parse(std::string_view text, std::span<const FieldDef> structure);

// The engine error for a fault in this expression.
[[noreturn]] void ThrowExpressionError(std::string_view text, std::string_view detail);

}  // namespace platform::dbf::expr_detail
