#pragma once
// The top-level windows that a search by window title sees: every top-level
// window of this program and the shell window of a running instance of it,
// which answers on the single-instance channel (instance_channel.h) with its
// title. A TopLevelWindow stands for one of them as a window handle does: it
// may be null, it tells its title and it can be brought to the front.

#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

namespace platform::gui {

class TopLevelWindow {
 public:
  TopLevelWindow() = default;  // the null handle
  static TopLevelWindow Local(QWidget* widget);
  static TopLevelWindow OtherInstance(std::string channel, std::string title);

  bool IsNull() const { return !local_ && channel_.empty(); }
  bool IsLocal() const { return local_ != nullptr; }
  // The window of this program; null for another instance's.
  QWidget* Widget() const { return local_; }
  // The title (Windows-1252): the window's title now, or the title the
  // other instance reported when the windows were listed.
  std::string Title() const;
  // Restores a minimised window, raises and activates it; another instance
  // is asked to do so with its shell. True when done.
  bool ToForeground() const;

  friend bool operator==(const TopLevelWindow& a, const TopLevelWindow& b) {
    return a.local_ == b.local_ && a.channel_ == b.channel_;
  }

 private:
  QPointer<QWidget> local_;
  std::string channel_;
  std::string title_;
};

// This program's top-level windows, hidden ones too, in Qt's order, then
// the shell of a running instance when one answers on the channel (a
// channel that this thread serves itself is not asked).
std::vector<TopLevelWindow> EnumTopLevelWindows();

// The single-instance channel the search asks; DefaultInstanceChannel()
// unless set (tests set their own).
const std::string& InstanceChannel();
void SetInstanceChannel(std::string channel);

}  // namespace platform::gui
