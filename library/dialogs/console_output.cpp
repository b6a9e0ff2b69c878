/*
 * Writes values to the platform's debug output joined by single blanks; ConsoleLine puts a line
 * break in front, ConsoleInline puts none.
 */
#include "library/dialogs/console_output.h"

#include <string>

#include "platform/os/debug.h"
#include "platform/runtime/convert.h"

namespace tessaral {
namespace {

std::string Joined(std::initializer_list<platform::runtime::Value> values) {
  std::string text;
  bool first = true;
  for (const platform::runtime::Value& value : values) {
    // A blank goes only between values, so ("a", 1) gives "a 1".
    if (!first) text += ' ';
    first = false;
    // Texts go in unchanged; every other value goes through AsText.
    text += value.IsString() ? value.AsString() : platform::runtime::AsText(value);
  }
  return text;
}

}  // namespace

void ConsoleLine(std::initializer_list<platform::runtime::Value> values) {
  platform::os::DebugOutput("\n" + Joined(values));
}

void ConsoleInline(std::initializer_list<platform::runtime::Value> values) {
  platform::os::DebugOutput(Joined(values));
}

}  // namespace tessaral
