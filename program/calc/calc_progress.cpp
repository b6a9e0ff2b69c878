#include "program/calc/calc_progress.h"

#include <optional>
#include <utility>

#include <QApplication>

#include "library/dialogs/progress_dialogs.h"
#include "library/dialogs/window_functions.h"
#include "platform/gui/activation_return.h"
#include "platform/gui/event_pump.h"
#include "platform/gui/picture.h"
#include "platform/gui/type_ahead.h"

namespace quorvell {

namespace {

namespace gui = platform::gui;

class DrawnProgress : public CalcProgress {
 public:
  // The keys typed from now on, but those that act on the box itself (its
  // Abbruch), wait until the box has gone and the window before has the
  // keys again, and act then, in the order typed.
  DrawnProgress()
      : keysHeldBefore_(std::in_place, nullptr, gui::HeldFrom::kEveryWindowButWhatItTakes),
        dialog_(std::make_shared<tessaral::dlgFeedbackDraw>(nullptr)) {
    keysHeld_.emplace(dialog_->Handle(), gui::HeldFrom::kEveryWindowButWhatItTakes);
    keysHeldBefore_.reset();
  }
  ~DrawnProgress() override { EndDialog(); }

  void SetIcon(const platform::runtime::Value& icon) override {
    if (!icon.IsObject()) return;
    if (auto picture = std::dynamic_pointer_cast<gui::ICON>(icon.AsObject())) dialog_->SetIcon(picture);
  }
  void SetCaption(const std::string& caption) override { dialog_->SetCaption(caption); }
  void SetCount(std::uint32_t count) override {
    dialog_->SetCount(count > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<std::int32_t>(count));
  }
  void SetPointer(int kind) override { dialog_->SetPointer(std::make_shared<gui::POINTER>(kind)); }
  void EnableCancel(bool enable) override { dialog_->EnableCancel(enable); }
  // Over the program's window, as every box is; it takes the activation
  // while it is shown and hands it back when it ends.
  void Show() override {
    tessaral::CenterOverActiveWindow(dialog_.get());
    if (!activationReturn_) activationReturn_.emplace();
    dialog_->Show();
  }
  bool Update(std::uint32_t step, const std::string& text) override { return dialog_->Update(step, text); }
  // The window leaves the screen now: the statement is written and handed to
  // the viewer before the program next waits for input, and until then the
  // window system would keep the ended box, unpainted, over the program.
  void EndDialog() override {
    dialog_->EndDialog();
    gui::ProcessPendingEvents();
    activationReturn_.reset();
    keysHeld_.reset();
  }

  tessaral::dlgFeedbackDraw& Dialog() { return *dialog_; }

 private:
  std::optional<gui::KeysHeld> keysHeldBefore_;  // while the box is made
  std::shared_ptr<tessaral::dlgFeedbackDraw> dialog_;
  std::optional<gui::ActivationReturn> activationReturn_;
  std::optional<gui::KeysHeld> keysHeld_;
};

// No box: every update goes on.
class NoProgress : public CalcProgress {
 public:
  void SetIcon(const platform::runtime::Value&) override {}
  void SetCaption(const std::string&) override {}
  void SetCount(std::uint32_t) override {}
  void SetPointer(int) override {}
  void EnableCancel(bool) override {}
  void Show() override {}
  bool Update(std::uint32_t, const std::string&) override { return false; }
  void EndDialog() override {}
};

CalcProgressFactory& Factory() {
  static CalcProgressFactory factory;
  return factory;
}

}  // namespace

std::unique_ptr<CalcProgress> FeedbackDrawProgress() { return std::make_unique<DrawnProgress>(); }

std::unique_ptr<CalcProgress> SilentProgress() { return std::make_unique<NoProgress>(); }

std::unique_ptr<CalcProgress> MakeCalcProgress() {
  if (Factory()) {
    if (std::unique_ptr<CalcProgress> progress = Factory()()) return progress;
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) return FeedbackDrawProgress();
  return SilentProgress();
}

CalcProgressFactory SetCalcProgressFactory(CalcProgressFactory factory) {
  CalcProgressFactory previous = std::move(Factory());
  Factory() = std::move(factory);
  return previous;
}

}  // namespace quorvell
