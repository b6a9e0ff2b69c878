/*
 * Checks that gui::WaitForKeyOrButtonRelease runs the event loop until a key release or a left or
 * right button release, and swallows all key and mouse input up to and including that release.
 * Each test posts events to a Counter, calls the wait, and then drains what is left with
 * processEvents before comparing the counts.
 */
#include "platform/gui/input_wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace gui = platform::gui;

namespace {

// Counts the keys and clicks that reach it.
class Counter : public QWidget {
 public:
  int keyPresses = 0;
  int keyReleases = 0;
  int mousePresses = 0;
  int mouseReleases = 0;

 protected:
  void keyPressEvent(QKeyEvent*) override { ++keyPresses; }
  void keyReleaseEvent(QKeyEvent*) override { ++keyReleases; }
  void mousePressEvent(QMouseEvent*) override { ++mousePresses; }
  void mouseReleaseEvent(QMouseEvent*) override { ++mouseReleases; }
};

void PostKey(QWidget& target, QEvent::Type type, int key) {
  QCoreApplication::postEvent(&target, new QKeyEvent(type, key, Qt::NoModifier));
}

void PostMouse(QWidget& target, QEvent::Type type, Qt::MouseButton button) {
  const QPointF at(5, 5);
  QCoreApplication::postEvent(&target, new QMouseEvent(type, at, at, button, button, Qt::NoModifier));
}

TEST(WaitForKeyOrButtonRelease, EndsAtAKeyReleaseAndSwallowsTheInputBefore) {
  Counter widget;
  PostKey(widget, QEvent::KeyPress, Qt::Key_A);
  PostMouse(widget, QEvent::MouseButtonPress, Qt::LeftButton);
  PostKey(widget, QEvent::KeyRelease, Qt::Key_A);
  // Delivered after the wait has ended.
  PostKey(widget, QEvent::KeyPress, Qt::Key_B);
  gui::WaitForKeyOrButtonRelease();
  // The wait stops after A's release, so only B's press is still queued here; that is why
  // keyPresses is 1 and keyReleases is 0.
  QCoreApplication::processEvents();
  EXPECT_EQ(widget.keyPresses, 1);
  EXPECT_EQ(widget.keyReleases, 0);
  EXPECT_EQ(widget.mousePresses, 0);
}

TEST(WaitForKeyOrButtonRelease, TheLeftAndRightButtonsEndItTheMiddleButtonDoesNot) {
  // A fresh widget for each ending button keeps the counts separate, and SCOPED_TRACE names the
  // button on failure.
  for (const Qt::MouseButton ending : {Qt::LeftButton, Qt::RightButton}) {
    SCOPED_TRACE(ending);
    Counter widget;
    PostMouse(widget, QEvent::MouseButtonRelease, Qt::MiddleButton);
    PostMouse(widget, QEvent::MouseButtonRelease, ending);
    // Were the middle button to end the wait, this release would arrive.
    PostMouse(widget, QEvent::MouseButtonRelease, ending);
    gui::WaitForKeyOrButtonRelease();
    QCoreApplication::processEvents();
    // The middle release and the first ending release are swallowed, so only the second ending
    // release arrives.
    EXPECT_EQ(widget.mouseReleases, 1);
  }
}

TEST(WaitForKeyOrButtonRelease, OtherEventsGoOnAndTheFilterIsGoneAfterwards) {
  Counter widget;
  bool ran = false;
  QMetaObject::invokeMethod(&widget, [&ran] { ran = true; }, Qt::QueuedConnection);
  PostKey(widget, QEvent::KeyRelease, Qt::Key_Escape);
  gui::WaitForKeyOrButtonRelease();
  // The queued call ran during the wait, so events other than input keep being processed.
  EXPECT_TRUE(ran);
  // This press is posted after the wait returns; counting it shows the filter has been removed.
  PostKey(widget, QEvent::KeyPress, Qt::Key_C);
  QCoreApplication::processEvents();
  EXPECT_EQ(widget.keyPresses, 1);
}

}  // namespace
