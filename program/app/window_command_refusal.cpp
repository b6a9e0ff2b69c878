/*
 * Chooses the notice for a refused event and shows it: WindowCommandNotice maps the event to a
 * text or to nullopt, and RefuseWindowCommand shows a box only when a text comes back, so the
 * caller's Dispatch can stop the event there.
 */
#include "program/app/window_command_refusal.h"

#include "platform/gui/box.h"
#include "platform/runtime/text.h"

namespace quorvell {

namespace gui = platform::gui;

std::optional<std::string> WindowCommandNotice(const gui::Event& event) {
  const std::string useTheButtons = "Benutzen Sie bitte die vorgesehenen Schaltflächen"_a;
  // Esc arrives as WM_COMMAND with IDCANCEL, not as a system command, so it is tested before the
  // WM_SYSCOMMAND filter and gets the same text as close.
  if (event.message == gui::WM_COMMAND && event.wParam == gui::IDCANCEL) return useTheButtons;
  if (event.message != gui::WM_SYSCOMMAND) return std::nullopt;
  switch (event.wParam) {
    case gui::SC_MAXIMIZE: return "Kein Maximize ";
    case gui::SC_MINIMIZE: return "Kein Minimize ";
    case gui::SC_SIZE: return "Kein RESIZE";
    case gui::SC_NEXTWINDOW:
    case gui::SC_PREVWINDOW: return "Kein Next/Previous-Fenster";
    case gui::SC_CLOSE: return useTheButtons;
    default: return std::nullopt;
  }
}

bool RefuseWindowCommand(gui::Window& window, const gui::Event& event) {
  const std::optional<std::string> notice = WindowCommandNotice(event);
  // No notice: nothing is shown, and false tells the caller to pass the event on.
  if (!notice) return false;
  gui::INFOBOX box(window.Handle(), "Benutzerhinweis", *notice);
  box.Show();
  return true;
}

}  // namespace quorvell
