#pragma once
// Non-local exits and the default error handler.
//
// An operation that reports its failure to the user (ERRORMSG) and then
// abandons the work throws Break; it is caught at the recovery point of the
// running operation, and RAII guards on the way restore what they hold.
// Failures of the run time and the engine throw RuntimeError; when no code
// handles one it reaches the default error handler.

#include <functional>
#include <stdexcept>
#include <string>

namespace platform::runtime {

// Leaves the running operation; the message was already shown.
class Break : public std::exception {
 public:
  const char* what() const noexcept override { return "break to the recovery point"; }
};

class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(const std::string& description) : std::runtime_error(description) {}
};

enum class ErrorAction { Retry, Ignore, Quit };

// Decides what happens to a RuntimeError that no code handled: the GUI layer
// installs the error box (retry, ignore, quit); tests install a recorder.
using ErrorHandler = std::function<ErrorAction(const RuntimeError& error)>;
// Ends the program after Quit (closes every work area first).
using QuitHandler = std::function<void()>;

void SetErrorHandler(ErrorHandler handler);
void SetQuitHandler(QuitHandler handler);

// Runs one entry from the event loop: a Break ends it quietly, a
// RuntimeError goes to the error handler, which may run the body again.
// Returns true when the body ran to its end.
bool RunProtected(const std::function<void()>& body);

}  // namespace platform::runtime
