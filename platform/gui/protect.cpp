#include "platform/gui/protect.h"

#include <cstdio>
#include <exception>

#include "platform/runtime/recovery.h"

namespace platform::gui {

bool Protect(const std::function<void()>& body) noexcept {
  // Exceptions that are neither a Break nor a RuntimeError are failures of
  // the run time all the same: they go to the error handler too.
  auto guarded = [&body] {
    try {
      body();
    } catch (const runtime::Break&) {
      throw;
    } catch (const runtime::RuntimeError&) {
      throw;
    } catch (const std::exception& e) {
      throw runtime::RuntimeError(e.what());
    } catch (...) {
      throw runtime::RuntimeError("Unbekannter Fehler");
    }
  };
  try {
    return runtime::RunProtected(guarded);
  } catch (...) {
    // The error handler itself failed; nothing may reach Qt.
    std::fputs("Fehler in der Fehlerbehandlung\n", stderr);
    return false;
  }
}

}  // namespace platform::gui
