#include "program/calc/conv_var.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "library/util/date_check.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/date.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace quorvell {

namespace rt = platform::runtime;
using rt::Date;
using rt::Type;

namespace {

const std::string kCrLf = "\r\n";

// Day 0 of the number form of dates.
Date DayZero() { return Date::FromYmd(1960, 1, 1); }

void Fail(bool& error, std::string& message, std::string text) {
  error = true;
  message = std::move(text);
}

// The part of an entered number before its decimals: before the last ",",
// failing that before the last "."; none when the text has neither.
std::optional<std::string> IntegerPart(const std::string& text) {
  if (std::size_t pos = rt::RAt(",", text)) return rt::Left(text, static_cast<long>(pos) - 1);
  if (std::size_t pos = rt::RAt(".", text)) return rt::Left(text, static_cast<long>(pos) - 1);
  return std::nullopt;
}

struct NumericRule {
  int code;
  std::size_t maxIntegerLength;
  double minimum;
  double maximum;
  const char* minimumText;
  const char* maximumText;
};

constexpr NumericRule kNumericRules[] = {
    {1, 11, -2147483648.0, 2147483647.0, "-2147483648", "2147483647"},
    {14, 10, 0.0, 4294967295.0, "0", "4294967295"},
    {300, 11, -999999999.0, 999999999.0, "-999999999", "999999999"},
    {510, 4, -100.0, 100.0, "-100", "100"},
};

std::string RangeMessage(const std::string& minimum, const std::string& maximum) {
  return "Der Wert liegt außerhalb des Bereichs:"_a + kCrLf + "Minimum: " + minimum + kCrLf + "Maximum: " + maximum;
}

Value CheckNumber(const NumericRule& rule, const std::string& text, bool& error, std::string& message) {
  const Value number = ReadEnteredNumber(text);
  const double v = number.AsNumber();
  const auto integerPart = IntegerPart(text);
  if ((integerPart && integerPart->size() > rule.maxIntegerLength) || v > rule.maximum || v < rule.minimum) {
    Fail(error, message, RangeMessage(rule.minimumText, rule.maximumText));
    switch (rule.code) {
      case 1: return Value();
      case 14: return Value(0u);
      default: return Value(0.0);
    }
  }
  switch (rule.code) {
    case 1: return number;
    case 14: return Value(static_cast<unsigned>(static_cast<std::uint32_t>(v)));
    default: return Value(v);
  }
}

Value CheckDate(int code, const std::string& text, bool& error, std::string& message) {
  const Date read = rt::CToD(text);
  bool ok = text.size() == 10 && tessaral::pdate(Value(read));
  if (code == 200) {
    if (!ok) {
      Fail(error, message,
           "Kein zulässiges Datum."_a + kCrLf + "Eingabe lautet: " + text + kCrLf + "Prüfungsergebnis: "_a +
               rt::DToC(read));
      return Value(Date());
    }
    return Value(read);
  }
  const Date minimum = code == 201 ? Date::FromYmd(1981, 5, 6) : Date::FromYmd(2000, 5, 1);
  const Date maximum = Date::FromYmd(2063, 5, 6);
  if (ok && (read < minimum || read > maximum)) ok = false;
  if (!ok) {
    Fail(error, message, RangeMessage(rt::DToC(minimum), rt::DToC(maximum)));
    return Value(Date());
  }
  return Value(read);
}

Value ConvertText(const std::string& text, const std::string& target, int rangeCode, bool& error,
                  std::string& message) {
  if (target == "N") return ReadEnteredNumber(text);
  for (const NumericRule& rule : kNumericRules)
    if (rule.code == rangeCode) return CheckNumber(rule, text, error, message);
  if (rangeCode == 200 || rangeCode == 201 || rangeCode == 202) return CheckDate(rangeCode, text, error, message);
  if (target == "D") {
    if (text.size() <= 2 || text.find('/') != std::string::npos) return Value(rt::CToD(text));
    return Value(rt::SToD(text));
  }
  if (target == "L") {
    const char first = text.empty() ? ' ' : rt::UpperChar(text.front());
    return Value(first == 'Y' || first == 'T');
  }
  Fail(error, message, "PROGRAMMEHLER:" + kCrLf + "Der neue Konvertierungstyp kann nicht zugeordnet werden!");
  return Value();
}

}  // namespace

Value ReadEnteredNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // The span of digits and separators.
  std::size_t end = i;
  while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                               text[end] == ','))
    ++end;
  const std::string_view span = text.substr(i, end - i);
  std::size_t point = span.rfind(',');
  if (point == std::string_view::npos) point = span.rfind('.');
  std::string number = negative ? "-" : "";
  int decimals = 0;
  bool anyDigit = false;
  for (std::size_t k = 0; k < span.size(); ++k) {
    const char c = span[k];
    if (k == point) {
      number += '.';
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      number += c;
      anyDigit = true;
      if (point != std::string_view::npos && k > point) ++decimals;
    }
  }
  if (!anyDigit) return point == std::string_view::npos ? Value(0) : Value::Float(0.0, decimals);
  double v = 0.0;
  std::from_chars(number.data(), number.data() + number.size(), v, std::chars_format::fixed);
  if (v == 0.0) v = 0.0;  // no negative zero
  if (point == std::string_view::npos && std::fabs(v) < 9.0e18) return Value(static_cast<long long>(v));
  return Value::Float(v, decimals);
}

Value CONVVAR(const Value& value, const Value& sample, int rangeCode, bool& error, std::string& message) {
  const std::string target = rt::ValType(sample);
  switch (value.type()) {
    case Type::Array: {
      rt::ArrayRef elements = value.AsArray();
      for (Value& element : *elements) element = CONVVAR(element, sample, rangeCode, error, message);
      return value;
    }
    case Type::CodeBlock:
      if (!sample.IsCodeBlock()) return value.Eval();
      break;
    default:
      break;
  }
  if (sample.IsCodeBlock()) return sample.Eval(std::span<const Value>(&value, 1));
  switch (value.type()) {
    case Type::Symbol:
      return target == "C" ? Value(value.AsSymbol().Name()) : Value(rt::Symbol());
    case Type::String:
      return ConvertText(value.AsString(), target, rangeCode, error, message);
    case Type::Integer:
    case Type::Float:
      if (target == "C") return Value(rt::LTrim(rt::Str(value)));
      if (target == "L") return Value(value.AsNumber() > 0);
      if (target == "D") return Value(DayZero() + static_cast<std::int32_t>(value.AsInteger()));
      return Value();
    case Type::Logical:
      if (target == "C") return Value(value.AsLogical() ? "T" : "F");
      if (target == "N") return Value(value.AsLogical() ? 1 : 0);
      return Value();
    case Type::Date:
      if (target == "C") return Value(rt::DToC(value.AsDate()));
      // The empty date has no day number of its own: it counts as day 0.
      if (target == "N") return Value(value.AsDate().IsEmpty() ? 0 : value.AsDate() - DayZero());
      return Value();
    default:
      return Value();
  }
}

bool VALIDVAR(const Value& value, const Value& sample, int rangeCode, bool& error, std::string& message) {
  CONVVAR(value, sample, rangeCode, error, message);
  return !error;
}

int RangeDigits(int rangeCode) {
  for (const NumericRule& rule : kNumericRules)
    if (rule.code == rangeCode) return static_cast<int>(std::string_view(rule.maximumText).size());
  return 0;
}

Value EMPTYVAR(const Value& value) {
  switch (value.type()) {
    case Type::Integer: return Value(0);
    case Type::Float: return Value::Float(0.0, value.Decimals());
    case Type::String: return Value(std::string());
    case Type::Date: return Value(Date());
    case Type::Logical: return Value(false);
    case Type::Array: return Value(rt::Array());
    case Type::Symbol: return Value(rt::Symbol());
    default: return Value();
  }
}

}  // namespace quorvell
