#include "platform/gui/status_bar.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include "platform/gui/qt_text.h"
#include "platform/runtime/binding.h"

namespace platform::gui {

STATUSBAR::STATUSBAR(QWidget* window) {
  auto* main = qobject_cast<QMainWindow*>(window);
  bar_ = main != nullptr ? main->statusBar() : new QStatusBar(window);
  controlText_ = new QLabel(bar_);
  controlText_->setObjectName(QStringLiteral("qv_controlText"));
  bar_->addWidget(controlText_, 1);
  bar_->show();
}

runtime::ClassInfo& STATUSBAR::StaticClass() {
  static runtime::ClassInfo info = runtime::ClassTable("STATUSBAR", &runtime::Object::StaticClass())
                                       .Prop<&STATUSBAR::ControlText, &STATUSBAR::SetControlText>("CONTROLTEXT");
  return info;
}

std::string STATUSBAR::ControlText() const { return controlText_ ? controlTextWhole_ : std::string(); }

void STATUSBAR::SetControlText(const std::string& text) {
  if (!controlText_) return;
  controlTextWhole_ = text;
  // The bar is one line high: a hint of several lines shows its first.
  controlText_->setText(ToQString(text.substr(0, text.find_first_of("\r\n"))));
}

std::string STATUSBAR::TimeText() const { return timeText_ ? FromQString(timeText_->text()) : std::string(); }

void STATUSBAR::SetTimeText(const std::string& text) {
  if (!bar_) return;
  if (!timeText_) {
    timeText_ = new QLabel(bar_);
    bar_->addPermanentWidget(timeText_);
  }
  timeText_->setText(ToQString(text));
}

}  // namespace platform::gui
