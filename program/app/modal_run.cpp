#include "program/app/modal_run.h"

namespace quorvell {
namespace {

ModalRunner*& InstalledModalRunner() {
  static ModalRunner* runner = nullptr;
  return runner;
}

}  // namespace

void RunModal(platform::gui::DialogWindow& dialog) {
  if (ModalRunner* runner = InstalledModalRunner()) {
    runner->Run(dialog);
  } else {
    dialog.Show();
  }
}

ScopedModalRunner::ScopedModalRunner(ModalRunner& runner) : previous_(InstalledModalRunner()) { InstalledModalRunner() = &runner; }

ScopedModalRunner::~ScopedModalRunner() { InstalledModalRunner() = previous_; }

}  // namespace quorvell
