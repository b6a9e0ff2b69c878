#include "platform/gui/error_handler.h"

#include <cstdio>

#include "platform/dbf/dbf_error.h"
#include "platform/gui/box.h"
#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/text.h"

namespace platform::gui {
namespace {

std::string& LogPath() {
  static std::string path = "ERROR.LOG";
  return path;
}

// Appends one line; a log that cannot be written is no reason to fail
// further (the box still shows).
void AppendToLog(const std::string& description) {
  const std::string& path = LogPath();
  if (path.empty()) return;
  const runtime::LocalTime now = runtime::Now();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d.%02d.%04d %02d:%02d:%02d ", now.date.Day(), now.date.Month(),
                now.date.Year(), now.hour, now.minute, now.second);
  // The log is read with the tools of the system it lies on: UTF-8.
  (void)os::AppendToFile(path, runtime::Cp1252ToUtf8(std::string(stamp) + description) + "\r\n");
}

}  // namespace

void SetErrorLogPath(std::string windowsPath) { LogPath() = std::move(windowsPath); }
const std::string& ErrorLogPath() { return LogPath(); }

runtime::ErrorAction DefaultErrorHandler(const runtime::RuntimeError& error) {
  // Paths in the user's spelling, in the box and the log alike.
  const std::string description = os::DisplayPathsIn(error.what());
  AppendToLog(description);
  const std::string product = runtime::AppText("PRONAME");
  if (const auto* refusal = dynamic_cast<const dbf::RefusedError*>(&error)) {
    // The clerk's answer at the wait's limit left the step out already.
    if (refusal->answered()) return runtime::ErrorAction::Ignore;
    // A wait for another station that ended before anything was written:
    // the step is tried again or left out, and the program goes on.
    BoxRequest refused;
    refused.caption = product.empty() ? std::string("Hinweis") : product + ": Hinweis";
    refused.text = description + "\r\n\r\n" +
                   "Der Schritt wurde nicht ausgeführt. Wiederholen führt ihn noch einmal aus, Abbrechen lässt ihn aus; das Programm läuft weiter."_a;
    refused.style = kBoxRetryCancel | kBoxIconExclamation | kBoxTaskModal;
    return GetBoxPresenter().Show(refused) == BoxReply::Retry ? runtime::ErrorAction::Retry
                                                              : runtime::ErrorAction::Ignore;
  }
  BoxRequest request;
  request.caption = product.empty() ? std::string("Laufzeitfehler") : product + ": Laufzeitfehler";
  request.text = description + "\r\n\r\n" +
                 "Abbrechen beendet das Programm, Wiederholen führt den Schritt noch einmal aus, Ignorieren setzt es fort."_a;
  // The default is Ignorieren: a key pressed in haste never ends the program.
  request.style = kBoxAbortRetryIgnore | kBoxDefaultButton3 | kBoxIconStop | kBoxTaskModal;
  switch (GetBoxPresenter().Show(request)) {
    case BoxReply::Retry: return runtime::ErrorAction::Retry;
    case BoxReply::Ignore: return runtime::ErrorAction::Ignore;
    default: return runtime::ErrorAction::Quit;
  }
}

void InstallDefaultErrorHandler() { runtime::SetErrorHandler(DefaultErrorHandler); }

}  // namespace platform::gui
