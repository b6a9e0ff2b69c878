#include "platform/gui/top_level.h"

#include <QApplication>

#include "platform/gui/instance_channel.h"
#include "platform/gui/qt_text.h"

namespace platform::gui {
namespace {

// Another instance answers at once or not at all; a slow one is not waited
// for long.
constexpr int kQueryTimeoutMs = 1000;

std::string& Channel() {
  static std::string channel = DefaultInstanceChannel();
  return channel;
}

}  // namespace

TopLevelWindow TopLevelWindow::Local(QWidget* widget) {
  TopLevelWindow window;
  window.local_ = widget;
  return window;
}

TopLevelWindow TopLevelWindow::OtherInstance(std::string channel, std::string title) {
  TopLevelWindow window;
  window.channel_ = std::move(channel);
  window.title_ = std::move(title);
  return window;
}

std::string TopLevelWindow::Title() const {
  if (local_) return FromQString(local_->windowTitle());
  return title_;
}

bool TopLevelWindow::ToForeground() const {
  if (local_) {
    if (local_->isMinimized()) local_->showNormal();
    local_->show();
    local_->raise();
    local_->activateWindow();
    return true;
  }
  if (channel_.empty()) return false;
  return RequestRaise(channel_, kQueryTimeoutMs);
}

std::vector<TopLevelWindow> EnumTopLevelWindows() {
  std::vector<TopLevelWindow> windows;
  if (QApplication::instance() != nullptr) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      const Qt::WindowType type = widget->windowType();
      if (type == Qt::Desktop || type == Qt::ToolTip) continue;
      windows.push_back(TopLevelWindow::Local(widget));
    }
  }
  const std::string& channel = InstanceChannel();
  if (!channel.empty() && !IsServedHere(channel)) {
    if (auto title = QueryRunningTitle(channel, kQueryTimeoutMs))
      windows.push_back(TopLevelWindow::OtherInstance(channel, *title));
  }
  return windows;
}

const std::string& InstanceChannel() { return Channel(); }

void SetInstanceChannel(std::string channel) { Channel() = std::move(channel); }

}  // namespace platform::gui
