#pragma once
// What a user does to the windows of a GUI test, posted as events: they are
// handled by the next event processing (inside a dialog's next update, or
// the test's own Pump). Header-only, for the test programs that link Qt.

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace qvtest {

// Handles what is pending, also what the window system reports back about
// changes made in the first round, and the deletions that were posted.
inline void Pump() {
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A left click in the middle of a widget.
inline void PostClick(QWidget* widget) {
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  const QPointF global = widget->mapToGlobal(at);
  QApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                  Qt::LeftButton, Qt::NoModifier));
  QApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                  Qt::NoButton, Qt::NoModifier));
}

// Esc as the user types it: to the widget that has the focus.
inline void PostEsc(QWidget* window) {
  QWidget* widget = window->focusWidget() != nullptr ? window->focusWidget() : window;
  QApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  QApplication::postEvent(widget, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
}

// The visible top-level window with the title; null when none shows.
inline QWidget* ShownWindow(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == title) return w;
  return nullptr;
}

}  // namespace qvtest
