/*
 * Keeps the process-wide error and quit handlers and the loop that applies them. RunProtected
 * catches Break and RuntimeError from one body. A RuntimeError goes to the installed error
 * handler, whose answer chooses rerun, return or quit. The defaults print to stderr and exit with
 * status 1.
 */
#include "platform/runtime/recovery.h"

#include <cstdio>
#include <cstdlib>

namespace platform::runtime {
namespace {

ErrorHandler& TheErrorHandler() {
  // Until a window system is there: report on stderr and end the program.
  static ErrorHandler handler = [](const RuntimeError& error) {
    std::fprintf(stderr, "Fehler: %s\n", error.what());
    return ErrorAction::Quit;
  };
  return handler;
}

QuitHandler& TheQuitHandler() {
  static QuitHandler handler = [] { std::exit(1); };
  return handler;
}

}  // namespace

void SetErrorHandler(ErrorHandler handler) { TheErrorHandler() = std::move(handler); }
void SetQuitHandler(QuitHandler handler) { TheQuitHandler() = std::move(handler); }

bool RunProtected(const std::function<void()>& body) {
  for (;;) {
    try {
      body();
      return true;
    } catch (const Break&) {
      return false;
    } catch (const RuntimeError& error) {
      switch (TheErrorHandler()(error)) {
        case ErrorAction::Retry:
          // Retry runs the whole body again from its start, and this repeats for as long as the
          // handler keeps answering Retry.
          continue;
        case ErrorAction::Ignore:
          return false;
        case ErrorAction::Quit:
          // If the installed quit handler returns instead of ending the process, the result is
          // false, as for Ignore.
          TheQuitHandler()();
          return false;
      }
    }
  }
}

}  // namespace platform::runtime
