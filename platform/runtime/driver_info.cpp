/*
 * Holds one installed function in a function-local static; DriverInfo forwards to it and answers
 * nil while none is set.
 */
#include "platform/runtime/driver_info.h"

#include <utility>

namespace platform::runtime {
namespace {

DriverInfoFunction& InstalledDriverInfo() {
  static DriverInfoFunction function;
  return function;
}

}  // namespace

void SetDriverInfo(DriverInfoFunction function) { InstalledDriverInfo() = std::move(function); }

Value DriverInfo(std::int64_t setting, const Value& newValue) {
  return InstalledDriverInfo() ? InstalledDriverInfo()(setting, newValue) : Value();
}

}  // namespace platform::runtime
