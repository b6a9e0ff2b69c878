#include "program/app/error_quit.h"

#include <utility>

#include <QApplication>
#include <QWidget>

#include "platform/dbf/work_areas.h"
#include "platform/gui/window.h"
#include "platform/runtime/recovery.h"
#include "program/app/data_entry_window.h"

namespace quorvell {

void DropUnsavedEdits() {
  for (QWidget* widget : QApplication::allWidgets()) {
    auto* window = dynamic_cast<DataEntryWindow*>(platform::gui::Window::FromHandle(widget));
    if (window == nullptr || window->Handle() != widget || window->IsDestroyed()) continue;
    try {
      window->DiscardEdit();
    } catch (...) {
      // The program ends anyway; the next window's edit goes all the same.
    }
  }
}

void InstallErrorQuit(std::function<void(int)> exit) {
  platform::runtime::SetQuitHandler([exit = std::move(exit)] {
    DropUnsavedEdits();
    try {
      platform::dbf::Areas().CloseAll();
    } catch (...) {
      // Ending anyway: the tables close with the process.
    }
    exit(1);
  });
}

}  // namespace quorvell
