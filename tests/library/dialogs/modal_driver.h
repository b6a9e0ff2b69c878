#pragma once
// Acts on a modal dialog of the library while its Show waits: a zero timer
// looks for the running dialog of the class, runs the action on it once,
// and, should the action leave the dialog open, ends it after a while so
// that no test can block on it.

#include <functional>
#include <memory>

#include <QApplication>
#include <QTimer>

#include "platform/gui/dialog.h"

namespace qvtest_dialogs {

template <class D>
class ModalDriver {
 public:
  explicit ModalDriver(std::function<void(D&)> act) : act_(std::move(act)), timer_(std::make_unique<QTimer>()) {
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Tick(); });
    timer_->start(0);
  }

  // How often the action ran (0 or 1), and whether the dialog had to be
  // ended by force.
  int acted = 0;
  bool forced = false;

 private:
  void Tick() {
    auto* dialog = dynamic_cast<D*>(platform::gui::Window::FromHandle(QApplication::activeModalWidget()));
    if (dialog == nullptr || !dialog->IsRunning()) return;
    if (acted == 0) {
      ++acted;
      act_(*dialog);
    } else if (++waited_ > 200) {
      forced = true;
      dialog->Destroy();
    }
  }

  std::function<void(D&)> act_;
  std::unique_ptr<QTimer> timer_;
  int waited_ = 0;
};

}  // namespace qvtest_dialogs
