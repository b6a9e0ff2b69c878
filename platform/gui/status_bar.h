#pragma once
// The status bar of a shell window: a bar along the bottom of the shell
// whose control-text area shows short texts about the control or record at
// hand (the description of the focused control, hints of the data-entry
// windows). A shell has one once it is switched on (EnableStatusBar).

#include <string>

#include <QPointer>
#include <QStatusBar>

#include "platform/runtime/object.h"

class QLabel;
class QWidget;

namespace platform::gui {

class STATUSBAR : public runtime::Object {
 public:
  // The bar goes into the main window `window` (a QMainWindow).
  explicit STATUSBAR(QWidget* window);

  static runtime::ClassInfo& StaticClass();  // "STATUSBAR"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The text of the control-text area, whole; empty once the bar is gone.
  // The bar shows its first line.
  std::string ControlText() const;
  void SetControlText(const std::string& text);

  // The time field at the right end (the clock of a shell that keeps
  // one); made at the first text, empty until then.
  std::string TimeText() const;
  void SetTimeText(const std::string& text);

  QStatusBar* Handle() const { return bar_; }

 private:
  QPointer<QStatusBar> bar_;
  QPointer<QLabel> controlText_;
  std::string controlTextWhole_;
  QPointer<QLabel> timeText_;
};

}  // namespace platform::gui
