#pragma once
// Dynamically typed values: the arguments and results of calls by name and
// the contents of untyped fields. Arrays and objects are held by reference,
// as the run time shares them; a weak object reference reads as nil once its
// object is gone.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/runtime/date.h"
#include "platform/runtime/symbol.h"

namespace platform::runtime {

class Object;
class Value;

using Array = std::vector<Value>;
using ArrayRef = std::shared_ptr<Array>;
using Args = std::span<const Value>;
using CodeBlock = std::function<Value(Args)>;

enum class Type { Nil, Integer, Float, Date, String, Logical, Array, Object, Symbol, CodeBlock };

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}                                          // NOLINT
  Value(int v) : data_(static_cast<std::int64_t>(v)) {}             // NOLINT
  Value(long v) : data_(static_cast<std::int64_t>(v)) {}            // NOLINT
  Value(long long v) : data_(static_cast<std::int64_t>(v)) {}       // NOLINT
  Value(unsigned v) : data_(static_cast<std::int64_t>(v)) {}        // NOLINT
  // A float computed without known decimals takes the process setting.
  Value(double v) : data_(FloatValue{v, -1}) {}                     // NOLINT
  Value(bool v) : data_(v) {}                                       // NOLINT
  Value(Date v) : data_(v) {}                                       // NOLINT
  Value(std::string v) : data_(std::move(v)) {}                     // NOLINT
  Value(std::string_view v) : data_(std::string(v)) {}              // NOLINT
  Value(const char* v) : data_(std::string(v)) {}                   // NOLINT
  Value(Symbol v) : data_(v) {}                                     // NOLINT
  Value(ArrayRef v) : data_(std::move(v)) {}                        // NOLINT
  Value(Array v) : data_(std::make_shared<Array>(std::move(v))) {}  // NOLINT
  Value(std::shared_ptr<Object> v);                                 // NOLINT
  template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
  Value(std::shared_ptr<T> v) : Value(std::shared_ptr<Object>(std::move(v))) {}  // NOLINT
  Value(CodeBlock v) : data_(std::make_shared<const CodeBlock>(std::move(v))) {}  // NOLINT

  static Value Float(double v, int decimals) { return Value(FloatValue{v, decimals}); }
  static Value Weak(const std::shared_ptr<Object>& object);

  // The readers of the plain types stand here, inline: the table engine
  // calls them for every field it reads or writes.
  Type type() const {
    switch (data_.index()) {
      case 0: return Type::Nil;
      case 1: return Type::Integer;
      case 2: return Type::Float;
      case 3: return Type::Date;
      case 4: return Type::String;
      case 5: return Type::Logical;
      case 6: return Type::Symbol;
      default: return ReferenceType();
    }
  }
  bool IsNil() const { return type() == Type::Nil; }
  bool IsNumeric() const { return type() == Type::Integer || type() == Type::Float; }
  bool IsString() const { return type() == Type::String; }
  bool IsDate() const { return type() == Type::Date; }
  bool IsLogical() const { return type() == Type::Logical; }
  bool IsArray() const { return type() == Type::Array; }
  bool IsObject() const { return type() == Type::Object; }
  bool IsSymbol() const { return type() == Type::Symbol; }
  bool IsCodeBlock() const { return type() == Type::CodeBlock; }

  // Readers answer the type's empty value for a value of another type.
  // A float is truncated (saturated beyond 64 bits).
  std::int64_t AsInteger() const {
    if (auto* i = std::get_if<std::int64_t>(&data_)) return *i;
    return FloatAsInteger();
  }
  double AsNumber() const {
    if (auto* i = std::get_if<std::int64_t>(&data_)) return static_cast<double>(*i);
    if (auto* f = std::get_if<FloatValue>(&data_)) return f->value;
    return 0.0;
  }
  int Decimals() const;  // 0 for integers; the remembered or the process setting
  const std::string& AsString() const {
    auto* s = std::get_if<std::string>(&data_);
    return s ? *s : EmptyString();
  }
  bool AsLogical() const {
    auto* b = std::get_if<bool>(&data_);
    return b && *b;
  }
  Date AsDate() const {
    auto* d = std::get_if<Date>(&data_);
    return d ? *d : Date();
  }
  Symbol AsSymbol() const;
  ArrayRef AsArray() const;
  std::shared_ptr<Object> AsObject() const;

  // Evaluates a code block; nil for any other value.
  Value Eval(Args args = {}) const;

  // Same type and same contents; arrays, objects and blocks by identity.
  bool Identical(const Value& other) const;

 private:
  struct FloatValue {
    double value;
    int decimals;  // -1: not known, the process setting applies
  };
  using ObjectWeak = std::weak_ptr<Object>;
  using BlockRef = std::shared_ptr<const CodeBlock>;
  explicit Value(FloatValue v) : data_(v) {}
  // The type of an array, object or code block (a weak reference whose
  // object is gone is nil).
  Type ReferenceType() const;
  std::int64_t FloatAsInteger() const;
  static const std::string& EmptyString();

  std::variant<std::monostate, std::int64_t, FloatValue, Date, std::string, bool, Symbol, ArrayRef,
               std::shared_ptr<Object>, ObjectWeak, BlockRef>
      data_;
};

// The i-th argument (0-based), nil when absent.
inline const Value& Arg(Args args, std::size_t i) {
  static const Value kNil;
  return i < args.size() ? args[i] : kNil;
}

}  // namespace platform::runtime
