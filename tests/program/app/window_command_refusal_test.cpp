// The notices that refuse Esc and the window commands.

#include <gtest/gtest.h>

#include "platform/runtime/text.h"
#include "program/app/window_command_refusal.h"

namespace {

namespace gui = platform::gui;

TEST(WindowCommandRefusal, NoticesByEvent) {
  const std::string buttons = "Benutzen Sie bitte die vorgesehenen Schaltflächen"_a;
  struct Case {
    unsigned message;
    std::uintptr_t wParam;
    std::optional<std::string> notice;
  };
  const Case cases[] = {
      {gui::WM_COMMAND, gui::IDCANCEL, buttons},
      {gui::WM_SYSCOMMAND, gui::SC_CLOSE, buttons},
      {gui::WM_SYSCOMMAND, gui::SC_MAXIMIZE, "Kein Maximize "},
      {gui::WM_SYSCOMMAND, gui::SC_MINIMIZE, "Kein Minimize "},
      {gui::WM_SYSCOMMAND, gui::SC_SIZE, "Kein RESIZE"},
      {gui::WM_SYSCOMMAND, gui::SC_NEXTWINDOW, "Kein Next/Previous-Fenster"},
      {gui::WM_SYSCOMMAND, gui::SC_PREVWINDOW, "Kein Next/Previous-Fenster"},
      // Compared as they come: with low bits set the command is not refused.
      {gui::WM_SYSCOMMAND, gui::SC_MAXIMIZE | 2, std::nullopt},
      {gui::WM_SYSCOMMAND, gui::SC_SIZE | 8, std::nullopt},
      {gui::WM_SYSCOMMAND, gui::SC_MOVE, std::nullopt},
      {gui::WM_SYSCOMMAND, gui::SC_RESTORE, std::nullopt},
      // Only the cancel command itself; a button with id 2 in the high word
      // is another command.
      {gui::WM_COMMAND, gui::MakeWParam(gui::IDCANCEL, 1), std::nullopt},
      {gui::WM_COMMAND, 1, std::nullopt},
      {gui::WM_CLOSE, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const gui::Event event{c.message, c.wParam};
    EXPECT_EQ(quorvell::WindowCommandNotice(event), c.notice) << c.message << " " << c.wParam;
  }
}

}  // namespace
