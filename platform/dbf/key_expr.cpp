/*
 * Compiles index key expressions against a table's field list, evaluates them for one record at a
 * time, and turns results into the fixed-width bytes an index key holds. Compile parses the text
 * into a node tree that the Expression owns. Evaluate builds a fresh Evaluator for each record;
 * the Evaluator walks the tree and reads fields through a RecordAccessor, which is the live table
 * row, a record's stored bytes, or a record of blank fields. Shape first derives the key's type
 * and width from the tree with Shaper; where that depends on values, it evaluates the expression
 * on a blank record instead, and the result must be C, N, D or L and 1 to kMaxKeyLength wide.
 * KeyBytes and SeekBytes then encode a value to a KeyShape such as Shape returns.
 */
#include "platform/dbf/key_expr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/dbf/key_expr_node.h"
#include "platform/dbf/table_file.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/date.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

namespace rt = platform::runtime;
using expr_detail::Fn;
using expr_detail::Op;

namespace {

// Texts an expression builds stay within the run time's string size.
constexpr long kMaxTextResult = 65535;

// STR as the run time's Str (right-aligned, asterisks when too wide), but
// always with the decimal point: keys hold the bytes other xBase engines
// write, whatever decimal separator the process shows numbers with.
std::string KeyStr(const rt::Value& value, int length = -1, int decimals = -1) {
  // With no decimals given, an explicit length means none, and otherwise the value's own decimal
  // count applies. With no length, the width is ten places plus room for the point and decimals:
  // Decimals() of 2 and no length gives 13.
  if (decimals < 0) decimals = length >= 0 ? 0 : value.Decimals();
  if (length < 0) length = 10 + (decimals > 0 ? decimals + 1 : 0);
  std::string text = rt::FormatFixed(value.AsNumber(), decimals, '.');
  // Too wide becomes all asterisks: KeyStr(123456, 4) gives "****", while KeyStr(12, 6) gives "
  // 12".
  if (static_cast<int>(text.size()) > length) return std::string(static_cast<std::size_t>(length), '*');
  return rt::PadL(text, length);
}

// Names appear in error texts only; "?" covers a value outside the enumerators.
const char* FunctionName(Fn fn) {
  switch (fn) {
    case Fn::kUpper: return "UPPER";
    case Fn::kLower: return "LOWER";
    case Fn::kDToS: return "DTOS";
    case Fn::kStr: return "STR";
    case Fn::kSubStr: return "SUBSTR";
    case Fn::kLeft: return "LEFT";
    case Fn::kRight: return "RIGHT";
    case Fn::kRTrim: return "TRIM";
    case Fn::kLTrim: return "LTRIM";
    case Fn::kAllTrim: return "ALLTRIM";
    case Fn::kPadR: return "PADR";
    case Fn::kVal: return "VAL";
    case Fn::kIif: return "IIF";
  }
  return "?";
}

// Evaluation of one expression for one record.
class Evaluator {
 public:
  // Holds references only, so it must not outlive the call that makes it; Expression::Evaluate
  // builds one per record.
  Evaluator(const std::string& text, const std::vector<FieldDef>& structure, const RecordAccessor& record)
      : text_(text), structure_(structure), record_(record) {}

  // Evaluates operands left to right before applying the node; every failure throws through
  // ThrowExpressionError with the expression text attached.
  rt::Value Eval(const expr_detail::Node& n) {
    switch (n.op) {
      case Op::kLiteral: return n.literal;
      case Op::kField: return record_.FieldValue(n.field);
      // Parameter 0 stands for the record itself and has no value of its own, so using it bare
      // fails; any other parameter yields a default Value.
      case Op::kParam:
        if (n.param == 0) Fail("der Datensatz-Parameter ist kein Wert");
        return {};
      case Op::kParamField:
        // Only the first parameter is bound: to the record.
        if (n.param != 0) Fail("Nachricht an NIL: " + structure_[n.field].name);
        return record_.FieldValue(n.field);
      case Op::kCall: return Call(n);
      case Op::kAdd: return Add(Eval(*n.args[0]), Eval(*n.args[1]));
      case Op::kSub: return Sub(Eval(*n.args[0]), Eval(*n.args[1]));
      case Op::kNeg: {
        rt::Value v = Eval(*n.args[0]);
        // Negating through long double keeps the most negative integer from overflowing: Integer()
        // turns a result beyond long long into a float with no decimals.
        if (v.type() == rt::Type::Integer) return Integer(-static_cast<long double>(v.AsInteger()));
        if (v.type() == rt::Type::Float) return rt::Value::Float(-v.AsNumber(), v.Decimals());
        TypeFail("-", v, v);
      }
      case Op::kEqual:
      case Op::kExactEqual:
      case Op::kNotEqual:
      case Op::kLess:
      case Op::kLessEqual:
      case Op::kGreater:
      case Op::kGreaterEqual: return Compare(n.op, Eval(*n.args[0]), Eval(*n.args[1]));
      case Op::kContains: {
        rt::Value a = Eval(*n.args[0]);
        rt::Value b = Eval(*n.args[1]);
        if (!a.IsString() || !b.IsString()) TypeFail("$", a, b);
        // True when rt::At(a, b) reports a position above zero.
        return rt::Value(rt::At(a.AsString(), b.AsString()) > 0);
      }
      // && and || short-circuit, so the right operand is neither evaluated nor type-checked once
      // the left one decides.
      case Op::kAnd: return rt::Value(Logical(*n.args[0], ".AND.") && Logical(*n.args[1], ".AND."));
      case Op::kOr: return rt::Value(Logical(*n.args[0], ".OR.") || Logical(*n.args[1], ".OR."));
      case Op::kNot: return rt::Value(!Logical(*n.args[0], ".NOT."));
      case Op::kBlock: {
        rt::Value last;
        // Every part runs in order; only the last part's value is the result.
        for (const auto& part : n.args) last = Eval(*part);
        return last;
      }
    }
    return {};
  }

 private:
  // All errors leave through here, so code after a failing check needs no return value.
  [[noreturn]] void Fail(std::string_view detail) const { expr_detail::ThrowExpressionError(text_, detail); }

  [[noreturn]] void TypeFail(std::string_view op, const rt::Value& a, const rt::Value& b) const {
    Fail("Typfehler bei " + std::string(op) + " (" + rt::ValType(a) + ", " + rt::ValType(b) + ")");
  }

  [[noreturn]] void ArgFail(Fn fn) const { Fail("falsche Argumente für "_a + FunctionName(fn)); }

  // Whole-number results stay integers while they fit long long; outside that range they become
  // floats with no decimals.
  static rt::Value Integer(long double v) {
    if (v >= static_cast<long double>(std::numeric_limits<long long>::min()) &&
        v <= static_cast<long double>(std::numeric_limits<long long>::max())) {
      return rt::Value(static_cast<long long>(v));
    }
    return rt::Value::Float(static_cast<double>(v), 0);
  }

  // Two integers give the exact long double result; any float operand gives the double result with
  // the larger decimal count, so 1 decimal plus 2 decimals gives 2.
  static rt::Value Number(const rt::Value& a, const rt::Value& b, long double sum, double value) {
    if (a.type() == rt::Type::Integer && b.type() == rt::Type::Integer) return Integer(sum);
    return rt::Value::Float(value, std::max(a.Decimals(), b.Decimals()));
  }

  // A date some days on; a day the calendar does not hold is an error.
  rt::Value ShiftDate(rt::Date date, std::int64_t days) const {
    const rt::Date shifted = date + days;
    // Only a non-empty date is checked: a real date whose shifted result is empty is taken as
    // leaving the calendar and fails.
    if (!date.IsEmpty() && shifted.IsEmpty()) Fail("Datum außerhalb des Kalenders"_a);
    return rt::Value(shifted);
  }

  rt::Value Add(const rt::Value& a, const rt::Value& b) {
    // Concatenation goes through Limit, so it fails beyond kMaxTextResult bytes.
    if (a.IsString() && b.IsString()) return rt::Value(Limit(a.AsString() + b.AsString()));
    if (a.IsNumeric() && b.IsNumeric()) {
      return Number(a, b, static_cast<long double>(a.AsInteger()) + b.AsInteger(), a.AsNumber() + b.AsNumber());
    }
    // A date plus a number, in either order, shifts the date by the number's AsInteger() days.
    if (a.IsDate() && b.IsNumeric()) return ShiftDate(a.AsDate(), b.AsInteger());
    if (a.IsNumeric() && b.IsDate()) return ShiftDate(b.AsDate(), a.AsInteger());
    TypeFail("+", a, b);
  }

  rt::Value Sub(const rt::Value& a, const rt::Value& b) {
    if (a.IsString() && b.IsString()) {
      // The trailing blanks of the left text move to the end.
      std::string left = rt::RTrim(a.AsString());
      std::size_t blanks = a.AsString().size() - left.size();
      return rt::Value(Limit(left + b.AsString() + std::string(blanks, ' ')));
    }
    if (a.IsNumeric() && b.IsNumeric()) {
      return Number(a, b, static_cast<long double>(a.AsInteger()) - b.AsInteger(), a.AsNumber() - b.AsNumber());
    }
    // INT64_MIN has no negation in int64, so that one case shifts by INT64_MAX instead.
    if (a.IsDate() && b.IsNumeric()) return ShiftDate(a.AsDate(), b.AsInteger() == INT64_MIN ? INT64_MAX : -b.AsInteger());
    // Date minus date is the day count, as an integer.
    if (a.IsDate() && b.IsDate()) return rt::Value(static_cast<long long>(a.AsDate() - b.AsDate()));
    TypeFail("-", a, b);
  }

  // A text over kMaxTextResult bytes fails; it is never cut.
  std::string Limit(std::string s) const {
    if (static_cast<long>(s.size()) > kMaxTextResult) Fail("Text zu lang");
    return s;
  }

  // Operands of .AND., .OR. and .NOT. must be logical; op names the operator in the error.
  bool Logical(const expr_detail::Node& n, std::string_view op) {
    rt::Value v = Eval(n);
    if (!v.IsLogical()) TypeFail(op, v, v);
    return v.AsLogical();
  }

  // Texts compare as the run time compares them without SET EXACT: up to
  // the length of the right operand; == compares them whole.
  static int CompareText(const std::string& a, const std::string& b, bool exact) {
    // Bytes compare unsigned, with no code page collation. With equal prefixes a shorter left side
    // is less, and a longer left side counts as equal unless exact. So "ABC" = "AB" holds, while
    // "AB" = "ABC" and "ABC" == "AB" do not.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      auto x = static_cast<unsigned char>(a[i]);
      auto y = static_cast<unsigned char>(b[i]);
      if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    if (a.size() < b.size()) return -1;
    return exact ? 1 : 0;
  }

  rt::Value Compare(Op op, const rt::Value& a, const rt::Value& b) {
    const bool equality = op == Op::kEqual || op == Op::kExactEqual || op == Op::kNotEqual;
    int c = 0;
    // NIL may only meet equality tests: two NILs are equal, NIL against anything else is unequal,
    // and ordering with NIL fails.
    if (a.IsNil() || b.IsNil()) {
      if (!equality) TypeFail("Vergleich", a, b);
      c = a.IsNil() && b.IsNil() ? 0 : 1;
    } else if (a.IsString() && b.IsString()) {
      c = CompareText(a.AsString(), b.AsString(), op == Op::kExactEqual);
    } else if (a.IsNumeric() && b.IsNumeric()) {
      // Integers and floats mix freely here, compared as doubles.
      double x = a.AsNumber(), y = b.AsNumber();
      c = x < y ? -1 : (x > y ? 1 : 0);
    } else if (a.IsDate() && b.IsDate()) {
      c = a.AsDate() < b.AsDate() ? -1 : (a.AsDate() > b.AsDate() ? 1 : 0);
    } else if (a.IsLogical() && b.IsLogical()) {
      // .F. sorts before .T.: false minus true gives -1.
      c = static_cast<int>(a.AsLogical()) - static_cast<int>(b.AsLogical());
    } else {
      TypeFail("Vergleich", a, b);
    }
    switch (op) {
      case Op::kEqual:
      case Op::kExactEqual: return rt::Value(c == 0);
      case Op::kNotEqual: return rt::Value(c != 0);
      case Op::kLess: return rt::Value(c < 0);
      case Op::kLessEqual: return rt::Value(c <= 0);
      case Op::kGreater: return rt::Value(c > 0);
      case Op::kGreaterEqual: return rt::Value(c >= 0);
      default: return {};
    }
  }

  // Text and Count check an argument's type and otherwise fail with the function's name.
  const std::string& Text(Fn fn, const rt::Value& v) const {
    if (!v.IsString()) ArgFail(fn);
    return v.AsString();
  }

  // Above 65535 fails; below -65535 clamps to -65535; fractions truncate toward zero, so 3.9 gives
  // 3 and -3.9 gives -3.
  long Count(Fn fn, const rt::Value& v) const {
    if (!v.IsNumeric()) ArgFail(fn);
    double d = v.AsNumber();
    if (d > kMaxTextResult) Fail("Länge zu groß für "_a + std::string(FunctionName(fn)));
    return d < -kMaxTextResult ? -kMaxTextResult : static_cast<long>(d);
  }

  // The field a STR() argument names directly, if any: STR(field) takes
  // the field's width and decimals.
  const FieldDef* DirectNumericField(const expr_detail::Node& n) const {
    // Only a bare field node counts, so STR(field + 0) takes the default width instead.
    if ((n.op == Op::kField || n.op == Op::kParamField) && structure_[n.field].type == 'N') {
      return &structure_[n.field];
    }
    return nullptr;
  }

  rt::Value Call(const expr_detail::Node& n) {
    const Fn fn = n.fn;
    // IIF is handled before any argument is evaluated, so only the chosen branch runs; its
    // condition must be logical.
    if (fn == Fn::kIif) {
      rt::Value cond = Eval(*n.args[0]);
      if (!cond.IsLogical()) ArgFail(fn);
      return Eval(*n.args[cond.AsLogical() ? 1 : 2]);
    }
    // No function takes more than three arguments (the parser sees to it).
    std::array<rt::Value, 3> a;
    // Only slots for the arguments present are filled; the count checks below keep absent ones
    // from being read as given.
    const std::size_t count = std::min(n.args.size(), a.size());
    for (std::size_t i = 0; i < count; ++i) a[i] = Eval(*n.args[i]);
    switch (fn) {
      case Fn::kUpper: return rt::Value(rt::Upper(Text(fn, a[0])));
      case Fn::kLower: return rt::Value(rt::Lower(Text(fn, a[0])));
      case Fn::kDToS:
        if (!a[0].IsDate()) ArgFail(fn);
        return rt::Value(rt::DToS(a[0].AsDate()));
      case Fn::kStr: {
        if (!a[0].IsNumeric()) ArgFail(fn);
        // One argument: a bare numeric field keeps its own width and decimals, so a field 8 wide
        // with 2 decimals gives 8 characters; any other number takes KeyStr's default.
        if (count == 1) {
          if (const FieldDef* field = DirectNumericField(*n.args[0])) {
            return rt::Value(KeyStr(a[0], field->length, field->decimals));
          }
          return rt::Value(KeyStr(a[0]));
        }
        // A NIL length or NIL decimals mean the default. A length of 0 or below also falls back to
        // the default, and negative decimals become 0.
        int length = a[1].IsNil() ? -1 : static_cast<int>(Count(fn, a[1]));
        int decimals = count < 3 || a[2].IsNil() ? -1 : static_cast<int>(std::max(0L, Count(fn, a[2])));
        if (length == 0 || length < -1) length = -1;
        return rt::Value(KeyStr(a[0], length, decimals));
      }
      case Fn::kSubStr: {
        const std::string& s = Text(fn, a[0]);
        // start goes to rt::SubStr as given; only the count is kept at 0 or above.
        long start = Count(fn, a[1]);
        if (count < 3 || a[2].IsNil()) return rt::Value(rt::SubStr(s, start));
        return rt::Value(rt::SubStr(s, start, std::max(0L, Count(fn, a[2]))));
      }
      case Fn::kLeft: return rt::Value(rt::Left(Text(fn, a[0]), std::max(0L, Count(fn, a[1]))));
      case Fn::kRight: return rt::Value(rt::Right(Text(fn, a[0]), std::max(0L, Count(fn, a[1]))));
      case Fn::kRTrim: return rt::Value(rt::RTrim(Text(fn, a[0])));
      case Fn::kLTrim: return rt::Value(rt::LTrim(Text(fn, a[0])));
      case Fn::kAllTrim: return rt::Value(rt::AllTrim(Text(fn, a[0])));
      case Fn::kPadR: {
        std::string s;
        // Numbers, dates and logicals are padded as rt::AsText renders them; NIL and other types
        // fail.
        if (a[0].IsString()) {
          s = a[0].AsString();
        } else if (a[0].IsNumeric() || a[0].IsDate() || a[0].IsLogical()) {
          s = rt::AsText(a[0]);
        } else {
          ArgFail(fn);
        }
        long width = std::max(0L, Count(fn, a[1]));
        char fill = ' ';
        // A third argument sets the fill to the first byte of its text; an empty text keeps the
        // blank.
        if (count > 2 && !a[2].IsNil()) {
          const std::string& f = Text(fn, a[2]);
          if (!f.empty()) fill = f[0];
        }
        return rt::Value(rt::PadR(s, width, fill));
      }
      // VAL's type is whatever rt::Val returns.
      case Fn::kVal: return rt::Val(Text(fn, a[0]));
      case Fn::kIif: break;
    }
    return {};
  }

  const std::string& text_;
  const std::vector<FieldDef>& structure_;
  const RecordAccessor& record_;
};

// A record of blank fields: what a key looks like before any record exists.
class BlankRecord : public RecordAccessor {
 public:
  explicit BlankRecord(const std::vector<FieldDef>& structure) : structure_(structure) {}
  // Gives each field its empty value: blanks of the field's width for C, and zero for N (a float
  // that keeps the decimals when there are any). D gets an empty date, L gets .F., and other types
  // an empty text. Shape evaluates the expression on this record when the tree does not give the
  // width.
  rt::Value FieldValue(std::size_t position) const override {
    const FieldDef& f = structure_[position];
    switch (f.type) {
      // A negative width counts as zero.
      case 'C': return rt::Value(std::string(static_cast<std::size_t>(std::max(0, f.length)), ' '));
      case 'N': return f.decimals > 0 ? rt::Value::Float(0, f.decimals) : rt::Value(0);
      case 'D': return rt::Value(rt::Date());
      case 'L': return rt::Value(false);
      default: return rt::Value(std::string());
    }
  }

 private:
  const std::vector<FieldDef>& structure_;
};

// Static type and width of a node: nullopt where it depends on values.
class Shaper {
 public:
  explicit Shaper(const std::vector<FieldDef>& structure) : structure_(structure) {}

  // Gives nullopt where the width depends on record data or on a mix of types the rules below do
  // not cover; Expression::Shape then falls back on evaluation.
  std::optional<KeyShape> Of(const expr_detail::Node& n) const {
    switch (n.op) {
      case Op::kLiteral: return OfValue(n.literal);
      case Op::kField:
      case Op::kParamField: {
        const FieldDef& f = structure_[n.field];
        switch (f.type) {
          case 'C': return KeyShape{'C', f.length, 0};
          case 'N': return KeyShape{'N', f.length, f.decimals};
          case 'D': return KeyShape{'D', 8, 0};
          case 'L': return KeyShape{'L', 1, 0};
          // Fields of other types shape as 'M', which Shape rejects as a key.
          default: return KeyShape{'M', 0, 0};
        }
      }
      case Op::kAdd:
      case Op::kSub: {
        auto a = Of(*n.args[0]);
        auto b = Of(*n.args[1]);
        if (!a || !b) return std::nullopt;
        // Texts add their widths, with + and - alike: C 10 and C 5 give C 15.
        if (a->type == 'C' && b->type == 'C') return KeyShape{'C', a->length + b->length, 0};
        // Date minus date is a ten-place number; any other mix with a date is a date.
        if (a->type == 'D' && b->type == 'D') return KeyShape{'N', 10, 0};
        if (a->type == 'D' || b->type == 'D') return KeyShape{'D', 8, 0};
        if (a->type == 'N' && b->type == 'N') return NumberShape(std::max(a->decimals, b->decimals));
        return std::nullopt;
      }
      case Op::kNeg: return Of(*n.args[0]);
      case Op::kEqual:
      case Op::kExactEqual:
      case Op::kNotEqual:
      case Op::kLess:
      case Op::kLessEqual:
      case Op::kGreater:
      case Op::kGreaterEqual:
      case Op::kContains:
      case Op::kAnd:
      case Op::kOr:
      case Op::kNot: return KeyShape{'L', 1, 0};
      case Op::kBlock: return Of(*n.args.back());
      case Op::kCall: return OfCall(n);
      case Op::kParam: return std::nullopt;
    }
    return std::nullopt;
  }

 private:
  // Same default width as KeyStr: 10 places plus the point and decimals, so 2 decimals give 13.
  static KeyShape NumberShape(int decimals) { return KeyShape{'N', 10 + (decimals > 0 ? decimals + 1 : 0), decimals}; }

  static std::optional<KeyShape> OfValue(const rt::Value& v) {
    switch (v.type()) {
      case rt::Type::String: return KeyShape{'C', static_cast<int>(v.AsString().size()), 0};
      case rt::Type::Integer:
      case rt::Type::Float: return NumberShape(v.Decimals());
      case rt::Type::Date: return KeyShape{'D', 8, 0};
      case rt::Type::Logical: return KeyShape{'L', 1, 0};
      default: return std::nullopt;
    }
  }

  // A whole-number literal (also negative) among the arguments.
  static std::optional<long> Constant(const expr_detail::Node& n) {
    // Values beyond ±65535 give nullopt, where Count would fail or clamp at run time; others
    // truncate toward zero.
    if (n.op == Op::kLiteral && n.literal.IsNumeric()) {
      double d = n.literal.AsNumber();
      if (d > kMaxTextResult || d < -kMaxTextResult) return std::nullopt;
      return static_cast<long>(d);
    }
    if (n.op == Op::kNeg) {
      auto inner = Constant(*n.args[0]);
      if (inner) return -*inner;
    }
    return std::nullopt;
  }

  std::optional<KeyShape> OfCall(const expr_detail::Node& n) const {
    auto text = [&](std::optional<KeyShape> s) -> std::optional<KeyShape> {
      if (!s || s->type != 'C') return std::nullopt;
      return s;
    };
    switch (n.fn) {
      case Fn::kUpper:
      case Fn::kLower:
      case Fn::kRTrim:
      case Fn::kLTrim:
      case Fn::kAllTrim: return text(Of(*n.args[0]));
      case Fn::kDToS: return KeyShape{'C', 8, 0};
      case Fn::kStr: {
        if (n.args.size() == 1) {
          const expr_detail::Node& arg = *n.args[0];
          if ((arg.op == Op::kField || arg.op == Op::kParamField) && structure_[arg.field].type == 'N') {
            // Matches the run-time STR branch for a bare numeric field.
            return KeyShape{'C', structure_[arg.field].length, 0};
          }
          auto s = Of(arg);
          if (!s || s->type != 'N') return std::nullopt;
          return KeyShape{'C', NumberShape(s->decimals).length, 0};
        }
        auto length = Constant(*n.args[1]);
        // A length that is not a positive literal leaves the width to evaluation.
        if (!length || *length <= 0) return std::nullopt;
        return KeyShape{'C', static_cast<int>(*length), 0};
      }
      case Fn::kSubStr:
      case Fn::kLeft:
      case Fn::kRight: {
        auto s = text(Of(*n.args[0]));
        auto first = Constant(*n.args[1]);
        if (!s || !first) return std::nullopt;
        // The width comes from running the same run-time function on blanks of the input's width,
        // so it follows the run-time clipping rules; LEFT(field, 3) on a C 20 field gives 3.
        std::string sample(static_cast<std::size_t>(s->length), ' ');
        std::size_t width = 0;
        if (n.fn == Fn::kLeft) width = rt::Left(sample, std::max(0L, *first)).size();
        if (n.fn == Fn::kRight) width = rt::Right(sample, std::max(0L, *first)).size();
        if (n.fn == Fn::kSubStr) {
          if (n.args.size() < 3) {
            width = rt::SubStr(sample, *first).size();
          } else {
            auto count = Constant(*n.args[2]);
            if (!count) return std::nullopt;
            width = rt::SubStr(sample, *first, std::max(0L, *count)).size();
          }
        }
        return KeyShape{'C', static_cast<int>(width), 0};
      }
      case Fn::kPadR: {
        auto width = Constant(*n.args[1]);
        if (!width) return std::nullopt;
        return KeyShape{'C', static_cast<int>(std::max(0L, *width)), 0};
      }
      case Fn::kVal: return std::nullopt;
      case Fn::kIif: {
        auto a = Of(*n.args[1]);
        auto b = Of(*n.args[2]);
        // The branches must share a type; the longer length and the larger decimal count win, so C
        // 5 and C 8 give C 8.
        if (!a || !b || a->type != b->type) return std::nullopt;
        return KeyShape{a->type, std::max(a->length, b->length), std::max(a->decimals, b->decimals)};
      }
    }
    return std::nullopt;
  }

  const std::vector<FieldDef>& structure_;
};

// Encoding errors are plain run-time errors with a prefix, not tied to the expression text.
[[noreturn]] void KeyFail(std::string_view detail) { throw rt::RuntimeError("Indexschlüssel: "_a + std::string(detail)); }

// Writes the magnitude zero-padded to the shape's width, with a point for the decimals; a number
// needing more places fails. Example: 42 in N 5 with 0 decimals gives "00042".
std::string NumericKey(const rt::Value& value, const KeyShape& shape) {
  const double v = value.AsNumber();
  if (!std::isfinite(v)) KeyFail("keine endliche Zahl");
  std::string text = rt::FormatFixed(std::fabs(v), shape.decimals, '.');
  if (static_cast<int>(text.size()) > shape.length) {
    KeyFail("die Zahl " + rt::FormatFixed(v, shape.decimals, '.') + " passt nicht in " +
            std::to_string(shape.length) + " Stellen");
  }
  text.insert(0, static_cast<std::size_t>(shape.length) - text.size(), '0');
  // A value that prints as all zeros stays unsigned, so -0.001 with 2 decimals encodes like 0.
  const bool negative = v < 0 && text.find_first_of("123456789") != std::string::npos;
  if (negative) {
    for (char& c : text) {
      // Each digit c becomes 92 - c, which reverses digit order and puts every digit below '0'. In
      // width 2, -5 becomes bytes 44 39 and -3 becomes 44 41, so -5 sorts before -3 and every
      // negative before every positive.
      if (c >= '0' && c <= '9') c = static_cast<char>(92 - c);
    }
  }
  return text;
}

// The first letter of rt::ValType is compared with KeyShape::type.
char TypeLetter(const rt::Value& v) { return rt::ValType(v)[0]; }

// Text keys hold the bytes the table holds: the OEM code page while the
// process setting `ansi` is off.
std::string TableText(const std::string& text) {
  // Unlike KeyBytes, this converts even text with no byte of 0x80 or above.
  return rt::ProcessSettings().ansi ? text : rt::Cp1252ToCp850(text);
}

}  // namespace

rt::Value TableRecord::FieldValue(std::size_t position) const {
  // Structure positions count from 0, table fields from 1.
  return table_->GetField(static_cast<int>(position) + 1);
}

rt::Value StoredRecord::FieldValue(std::size_t position) const {
  // Reads from the given record bytes rather than the table's current row.
  return table_->FieldOfRecord(*bytes_, static_cast<int>(position) + 1);
}

Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
Expression::~Expression() = default;

// The Expression keeps its own copies of the text and field list; Parse and every Evaluator are
// given those copies, and block_ marks a root that is a list of parts.
Expression Expression::Compile(std::string_view text, std::span<const FieldDef> structure) {
  Expression e;
  e.text_ = std::string(text);
  e.structure_.assign(structure.begin(), structure.end());
  e.root_ = expr_detail::Parse(e.text_, e.structure_);
  e.block_ = e.root_->op == Op::kBlock;
  return e;
}

rt::Value Expression::Evaluate(const RecordAccessor& record) const {
  Evaluator evaluator(text_, structure_, record);
  return evaluator.Eval(*root_);
}

// A result that is not logical fails with the expression text.
bool Expression::EvaluateCondition(const RecordAccessor& record) const {
  rt::Value v = Evaluate(record);
  if (!v.IsLogical()) expr_detail::ThrowExpressionError(text_, "das Ergebnis ist kein logischer Wert");
  return v.AsLogical();
}

KeyShape Expression::Shape() const {
  // Static shaping comes first; evaluating on a blank record is the fallback.
  std::optional<KeyShape> shape = Shaper(structure_).Of(*root_);
  if (!shape) {
    BlankRecord blank(structure_);
    rt::Value v = Evaluate(blank);
    switch (v.type()) {
      case rt::Type::String: shape = KeyShape{'C', static_cast<int>(v.AsString().size()), 0}; break;
      case rt::Type::Integer:
      case rt::Type::Float:
        // A computed number is as wide as rt::Str prints it, with the value's own decimals.
        shape = KeyShape{'N', static_cast<int>(rt::Str(v).size()), v.Decimals()};
        break;
      case rt::Type::Date: shape = KeyShape{'D', 8, 0}; break;
      case rt::Type::Logical: shape = KeyShape{'L', 1, 0}; break;
      // Any other type becomes 'U' and fails the check below.
      default: shape = KeyShape{'U', 0, 0}; break;
    }
  }
  if (shape->type != 'C' && shape->type != 'N' && shape->type != 'D' && shape->type != 'L') {
    expr_detail::ThrowExpressionError(text_, "der Wert kann kein Indexschlüssel sein"_a);
  }
  // A zero width, as from a C field of width 0 or LEFT(x, 0), fails here as well.
  if (shape->length < 1 || shape->length > kMaxKeyLength) {
    expr_detail::ThrowExpressionError(text_, "Schlüssellänge "_a + std::to_string(shape->length) +
                                                 " liegt nicht zwischen 1 und " + std::to_string(kMaxKeyLength));
  }
  return *shape;
}

std::string KeyBytes(const rt::Value& value, const KeyShape& shape) {
  const char type = TypeLetter(value);
  // A value whose type letter differs from the shape's fails rather than being converted.
  if (type != shape.type) {
    KeyFail(std::string("Wert vom Typ ") + type + " in einem Index vom Typ " + shape.type);
  }
  switch (shape.type) {
    case 'C': {
      // Cut or padded to the key's width, then in the table's code page.
      const std::string& text = value.AsString();
      // Longer text is cut and shorter text padded with blanks: "ABC" into C 5 gives "ABC  ".
      std::string key(static_cast<std::size_t>(shape.length), ' ');
      std::memcpy(key.data(), text.data(), std::min(text.size(), key.size()));
      const bool plain = std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
      // A key with no byte of 0x80 or above skips conversion.
      return rt::ProcessSettings().ansi || plain ? key : rt::Cp1252ToCp850(key);
    }
    case 'D': return rt::DToS(value.AsDate());
    case 'L': return value.AsLogical() ? "T" : "F";
    case 'N': return NumericKey(value, shape);
    default: KeyFail("unbekannter Schlüsseltyp"_a);
  }
}

std::string SeekBytes(const rt::Value& value, const KeyShape& shape) {
  // Seek text is cut to the key width but never padded, so "AB" against a C 5 key yields two
  // bytes, not five; other values encode as full keys.
  if (shape.type == 'C' && value.IsString()) {
    const std::string& s = value.AsString();
    return TableText(s.size() > static_cast<std::size_t>(shape.length) ? s.substr(0, static_cast<std::size_t>(shape.length))
                                                                         : s);
  }
  return KeyBytes(value, shape);
}

}  // namespace platform::dbf
