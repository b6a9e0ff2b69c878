#pragma once
// The refusal of Esc and of the window commands that the application's data
// windows and dialogs share: Esc (the cancel command) and the system
// commands maximise, minimise, size, next window, previous window and close
// are answered with an information box owned by the window, captioned
// "Benutzerhinweis", and are not carried out. A window's Dispatch asks
// RefuseWindowCommand first and passes every event it does not refuse on
// to its base:
//
//   long Dispatch(Event& event) override {
//     if (RefuseWindowCommand(*this, event)) return 1;
//     return Base::Dispatch(event);
//   }

#include <optional>
#include <string>

#include "platform/gui/event.h"
#include "platform/gui/window.h"

namespace quorvell {

// The notice for a refused event; nullopt for an event that is not refused.
// The system command is compared as it comes, low four bits included.
std::optional<std::string> WindowCommandNotice(const platform::gui::Event& event);

// Shows the notice of a refused event in a box owned by the window and
// answers true; false (and nothing shown) for any other event.
bool RefuseWindowCommand(platform::gui::Window& window, const platform::gui::Event& event);

}  // namespace quorvell
