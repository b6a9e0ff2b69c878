#pragma once
// The console of the library's debug listings (the dumps of the list and
// tree views). The platform's debug output (platform/os/debug.h) stands in
// for the terminal: ConsoleLine begins a new line and writes its values on
// it, separated by blanks; ConsoleInline writes its values on the current
// line. Texts are written as they are, other values by their text form
// (numbers without blanks, nil as NIL, a symbol by its name).

#include <initializer_list>

#include "platform/runtime/value.h"

namespace tessaral {

void ConsoleLine(std::initializer_list<platform::runtime::Value> values = {});
void ConsoleInline(std::initializer_list<platform::runtime::Value> values);

}  // namespace tessaral
