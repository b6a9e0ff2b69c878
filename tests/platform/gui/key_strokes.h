#pragma once
// A key struck on a widget: pressed and released, both events sent at once
// (not posted), so the widget has handled them when the call returns.

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace guitest {

inline void PressKey(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

}  // namespace guitest
