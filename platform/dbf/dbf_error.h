#pragma once
// Errors of the table engine. A damaged file, a field that does not exist, a
// value that does not fit its field: each is raised as a RuntimeError with a
// German text naming the file, so that it reaches the default error handler
// instead of crashing or silently losing data.

#include <string_view>

namespace platform::dbf {

// "Datei beschädigt: <path> (<detail>)"
[[noreturn]] void ThrowDamaged(std::string_view path, std::string_view detail);

// Any other engine error, with the text as given.
[[noreturn]] void ThrowEngineError(std::string_view text);

}  // namespace platform::dbf
