/*
 * Writes the focused control's hyperlabel description into the control-text area of the status bar
 * of the shell that holds a page.
 */
#include "library/shell/control_description.h"

#include "library/dialogs/window_functions.h"
#include "platform/gui/control.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/status_bar.h"

namespace tessaral {

void ShowControlDescription(const platform::gui::Window& page, const platform::gui::Event& event) {
  if (!event.GotFocus()) return;
  // Only a ShellWindow has a status bar, so any other shell, or none, ends the call silently.
  auto* shell = dynamic_cast<platform::gui::ShellWindow*>(GetShell(&page));
  if (shell == nullptr) return;
  const std::shared_ptr<platform::gui::STATUSBAR> bar = shell->StatusBar();
  if (!bar) return;
  bar->SetControlText(event.control != nullptr ? event.control->GetHyperLabel().Description() : std::string());
}

}  // namespace tessaral
