#pragma once
// The table driver's information function: a setting number and an optional
// new value in, the setting's previous value out. The table engine installs
// it; without an engine every setting answers nil.

#include <cstdint>
#include <functional>

#include "platform/runtime/value.h"

namespace platform::runtime {

using DriverInfoFunction = std::function<Value(std::int64_t setting, const Value& newValue)>;

void SetDriverInfo(DriverInfoFunction function);
Value DriverInfo(std::int64_t setting, const Value& newValue = {});

}  // namespace platform::runtime
