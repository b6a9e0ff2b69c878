/*
 * Implements the out-of-line parts of Value: the type of the reference alternatives, conversions
 * that need more than a get_if, and identity comparison. Variant indexes 7 to 10 hold an array, a
 * strong object, a weak object and a code block; type() maps 0 to 6 inline and passes the rest to
 * ReferenceType.
 */
#include "platform/runtime/value.h"

#include <cmath>
#include <limits>

#include "platform/runtime/object.h"
#include "platform/runtime/settings.h"

namespace platform::runtime {

// A null pointer leaves the value nil; if it were stored, the value would report Type::Object,
// since index 8 is never checked for null.
Value::Value(std::shared_ptr<Object> v) {
  if (v) data_ = std::move(v);
}

Value Value::Weak(const std::shared_ptr<Object>& object) {
  Value v;
  if (object) v.data_ = ObjectWeak(object);
  return v;
}

Type Value::ReferenceType() const {
  switch (data_.index()) {
    case 7: return std::get<ArrayRef>(data_) ? Type::Array : Type::Nil;
    case 8: return Type::Object;
    case 9: return std::get<ObjectWeak>(data_).expired() ? Type::Nil : Type::Object;
    default: return Type::CodeBlock;
  }
}

std::int64_t Value::FloatAsInteger() const {
  if (auto* f = std::get_if<FloatValue>(&data_)) {
    // Beyond the range of 64 bits the nearest end stands in; not a number is 0.
    const double v = f->value;
    if (std::isnan(v)) return 0;
    // 2^63 is the first double above the int64 range, where the cast would be undefined: 1e19
    // gives the maximum, and -3.7 truncates to -3.
    if (v >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (v < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
  }
  return 0;
}

int Value::Decimals() const {
  if (auto* f = std::get_if<FloatValue>(&data_))
    return f->decimals >= 0 ? f->decimals : ProcessSettings().decimals;
  return 0;
}

const std::string& Value::EmptyString() {
  static const std::string kEmpty;
  return kEmpty;
}

Symbol Value::AsSymbol() const {
  auto* s = std::get_if<Symbol>(&data_);
  return s ? *s : Symbol();
}

ArrayRef Value::AsArray() const {
  auto* a = std::get_if<ArrayRef>(&data_);
  return a ? *a : nullptr;
}

std::shared_ptr<Object> Value::AsObject() const {
  if (auto* o = std::get_if<std::shared_ptr<Object>>(&data_)) return *o;
  if (auto* w = std::get_if<ObjectWeak>(&data_)) return w->lock();
  return nullptr;
}

Value Value::Eval(Args args) const {
  auto* b = std::get_if<BlockRef>(&data_);
  return b && *b && **b ? (**b)(args) : Value();
}

// Types are compared first, so 1 and 1.0 differ, while a null array, an expired weak reference and
// nil are all identical; a live weak reference and a strong one to the same object are identical.
bool Value::Identical(const Value& other) const {
  if (type() != other.type()) return false;
  switch (type()) {
    case Type::Nil: return true;
    case Type::Integer: return AsInteger() == other.AsInteger();
    case Type::Float: return AsNumber() == other.AsNumber();
    case Type::Date: return AsDate() == other.AsDate();
    case Type::String: return AsString() == other.AsString();
    case Type::Logical: return AsLogical() == other.AsLogical();
    case Type::Symbol: return AsSymbol() == other.AsSymbol();
    case Type::Array: return AsArray() == other.AsArray();
    case Type::Object: return AsObject() == other.AsObject();
    case Type::CodeBlock: return std::get<BlockRef>(data_) == std::get<BlockRef>(other.data_);
  }
  return false;
}

}  // namespace platform::runtime
