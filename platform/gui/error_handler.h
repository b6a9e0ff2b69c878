#pragma once
// The default error handler: a RuntimeError that no code handled (it
// reached the wrapper around an entry from Qt, protect.h) is appended to the
// error log (UTF-8) and shown in the error box with the buttons Abbrechen
// (quit the program), Wiederholen (run the handler again) and Ignorieren
// (leave it), Ignorieren the default. Paths in it read as the user spells
// them. A wait for another station that ended refused (nothing was
// written) gets a box of its own: Wiederholen or Abbrechen, which leaves the
// step out; the program goes on either way. A refusal whose wait the
// station's watcher gave up at its limit (RefusedError::answered: the clerk
// said Abbrechen at the box that asked there) is logged and shows no box:
// the step is left out, as the clerk said.
// The box goes through the box presenter, so tests answer it from a script.

#include <string>

#include "platform/runtime/recovery.h"

namespace platform::gui {

// Makes the default error handler the run time's (SetErrorHandler).
void InstallDefaultErrorHandler();

// The handler: logs the error, shows the box and turns the answer into the
// action. A box that cannot be shown counts as quit.
runtime::ErrorAction DefaultErrorHandler(const runtime::RuntimeError& error);

// The error log, a Windows path; "ERROR.LOG" in the current folder (the
// data folder) unless set. Empty: nothing is logged.
void SetErrorLogPath(std::string windowsPath);
const std::string& ErrorLogPath();

}  // namespace platform::gui
