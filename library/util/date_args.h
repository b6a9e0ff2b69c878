#pragma once
// Defaults of the date family's untyped arguments.

#include <cstdint>

#include "platform/runtime/clock.h"
#include "platform/runtime/value.h"

namespace tessaral::detail {

// The date a value holds; today for a value that is not a date.
inline platform::runtime::Date DateOrToday(const platform::runtime::Value& value) {
  return value.IsDate() ? value.AsDate() : platform::runtime::Today();
}

// The whole part of a number; the fallback for a value that is not one.
inline std::int64_t WholeOr(const platform::runtime::Value& value, std::int64_t fallback) {
  return value.IsNumeric() ? value.AsInteger() : fallback;
}

}  // namespace tessaral::detail
