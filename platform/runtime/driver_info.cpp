#include "platform/runtime/driver_info.h"

#include <utility>

namespace platform::runtime {
namespace {

DriverInfoFunction& Installed() {
  static DriverInfoFunction function;
  return function;
}

}  // namespace

void SetDriverInfo(DriverInfoFunction function) { Installed() = std::move(function); }

Value DriverInfo(std::int64_t setting, const Value& newValue) {
  return Installed() ? Installed()(setting, newValue) : Value();
}

}  // namespace platform::runtime
