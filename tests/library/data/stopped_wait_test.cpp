// The clerk's stop of a wait for another station stands until the clerk
// next acts on the program's windows: a key or a mouse button there ends it;
// the key or button that answers a box, the release of a key, and a key held
// down that repeats do not.
#include "library/data/stopped_wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

namespace {

namespace tl = tessaral;

void SendKey(QWidget& to, QEvent::Type type, bool autoRepeat = false) {
  QKeyEvent key(type, Qt::Key_Escape, Qt::NoModifier, QString(), autoRepeat);
  QApplication::sendEvent(&to, &key);
}

void SendClick(QWidget& to) {
  const QPointF at(2, 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, to.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&to, &press);
}

TEST(StoppedWaitTest, OnlyTheClerksNextKeyOrClickOnTheProgramsWindowsEndsTheStop) {
  QWidget program;
  auto* field = new QWidget(&program);
  QMessageBox box;
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  struct Case {
    const char* name;
    std::function<void()> input;
    bool ends;
  };
  const Case cases[] = {
      {"a key pressed on the program's window", [&] { SendKey(*field, QEvent::KeyPress); }, true},
      {"a click on the program's window", [&] { SendClick(*field); }, true},
      {"a key pressed on a box", [&] { SendKey(*cancel, QEvent::KeyPress); }, false},
      {"a click on a box's button", [&] { SendClick(*cancel); }, false},
      {"a key's release on the program's window", [&] { SendKey(*field, QEvent::KeyRelease); }, false},
      {"a key held down that repeats", [&] { SendKey(*field, QEvent::KeyPress, true); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t before = tl::WaitsStoppedByClerk();
    tl::NoteWaitStoppedByClerk();
    EXPECT_EQ(tl::WaitsStoppedByClerk(), before + 1);
    ASSERT_TRUE(tl::WaitStoppedByClerk());
    c.input();
    EXPECT_EQ(tl::WaitStoppedByClerk(), !c.ends);
    tl::ForgetWaitStoppedByClerk();
  }
}

}  // namespace
