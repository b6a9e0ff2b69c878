#pragma once
// Defaults of the date and time family's untyped arguments, and the
// numbers they share.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/value.h"

namespace tessaral::detail {

// Sunday and Saturday as the run time's DoW numbers them.
inline constexpr int kSunday = 1;
inline constexpr int kSaturday = 7;

// The date a value holds; today for a value that is not a date.
inline platform::runtime::Date DateOrToday(const platform::runtime::Value& value) {
  return value.IsDate() ? value.AsDate() : platform::runtime::Today();
}

// The whole part of a number; the fallback for a value that is not one.
inline std::int64_t WholeOr(const platform::runtime::Value& value, std::int64_t fallback) {
  return value.IsNumeric() ? value.AsInteger() : fallback;
}

// The whole number a text begins with, as Val reads it.
inline long NumberOf(std::string_view text) { return static_cast<long>(platform::runtime::Val(text).AsInteger()); }

// Two digits, with a leading zero; the last two of a longer number.
inline std::string TwoDigits(long n) {
  return platform::runtime::Right(platform::runtime::PadL(std::to_string(n), 2, '0'), 2);
}

}  // namespace tessaral::detail
