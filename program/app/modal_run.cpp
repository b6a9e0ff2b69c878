#include "program/app/modal_run.h"

namespace quorvell {
namespace {

ModalRunner*& Installed() {
  static ModalRunner* runner = nullptr;
  return runner;
}

}  // namespace

void RunModal(platform::gui::DialogWindow& dialog) {
  if (ModalRunner* runner = Installed()) {
    runner->Run(dialog);
  } else {
    dialog.Show();
  }
}

ScopedModalRunner::ScopedModalRunner(ModalRunner& runner) : previous_(Installed()) { Installed() = &runner; }

ScopedModalRunner::~ScopedModalRunner() { Installed() = previous_; }

}  // namespace quorvell
