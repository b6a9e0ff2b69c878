// Keys typed ahead: while a hold stands they wait, and once it has ended
// they reach the focus widget of that moment in the order typed, through
// the shortcuts as typed keys do; the keys a wait window acts on itself, and
// those of a box shown above a held window, never wait.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "platform/gui/activation_return.h"
#include "platform/gui/mnemonic_press.h"
#include "platform/gui/type_ahead.h"
#include "tests/support/user_input.h"

namespace gui = platform::gui;

namespace {

using qvtest::Pump;

// Each key pressed and let go in the window, one after another, with
// nothing else handled between them; a key with Alt is typed as Alt held.
void TypeAtOnce(QWidget& window, const std::string& keys, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWindow* handle = window.windowHandle();
  for (char c : keys) {
    const auto key = static_cast<Qt::Key>(QChar(c).toUpper().unicode());
    const QString text = modifiers == Qt::NoModifier ? QString(QChar(c)) : QString();
    qt_handleKeyEvent(handle, QEvent::KeyPress, key, modifiers, text);
    qt_handleKeyEvent(handle, QEvent::KeyRelease, key, modifiers, text);
  }
}

// A window with two edits, shown and active, the focus in the first.
struct TwoEdits {
  TwoEdits() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    gui::ActivateAgain(&window);
    first->setFocus();
    Pump();
  }
  QWidget window;
  QLineEdit* first = new QLineEdit(&window);
  QLineEdit* second = new QLineEdit(&window);
};

// Keys that come while the focus is on its way to a field wait for it, and
// a shortcut typed among them acts in its place in the order: the field
// gets what was typed before it and after it, the shortcut's text between.
TEST(TypeAhead, KeysHeldForAWindowReachTheFieldThatHasTheFocusOnceTheHoldEnds) {
  TwoEdits edits;
  auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_X), &edits.window);
  QObject::connect(shortcut, &QShortcut::activated, [&] { edits.second->insert("x"); });
  auto hold = std::make_optional<gui::KeysHeld>(&edits.window);
  TypeAtOnce(edits.window, "12");
  TypeAtOnce(edits.window, "x", Qt::AltModifier);
  TypeAtOnce(edits.window, "3");
  Pump();
  EXPECT_EQ(edits.first->text(), "");
  EXPECT_EQ(edits.second->text(), "");
  // The focus reaches the field; the hold ends.
  QTimer::singleShot(0, edits.second, [&] {
    edits.second->setFocus();
    hold.reset();
  });
  Pump();
  Pump();
  EXPECT_EQ(edits.first->text(), "");
  EXPECT_EQ(edits.second->text(), "12x3");
  // Keys typed now go straight to the field.
  TypeAtOnce(edits.window, "4");
  EXPECT_EQ(edits.second->text(), "12x34");
}

// The wait window acts on its own keys at once (its button's Alt letter);
// every other key, typed to it or to the window under it, waits until the
// wait has ended and reaches the window active then.
TEST(TypeAhead, TheWaitWindowKeepsItsOwnKeysAndTheOthersActAfterTheWait) {
  TwoEdits edits;
  QWidget wait;
  auto* cancel = new QPushButton("&Abbruch", &wait);
  gui::PressOnMnemonicAtOnce(*cancel);
  bool cancelled = false;
  QObject::connect(cancel, &QPushButton::clicked, [&] { cancelled = true; });
  auto hold = std::make_optional<gui::KeysHeld>(&wait, gui::HeldFrom::kEveryWindowButWhatItTakes);
  wait.show();
  gui::ActivateAgain(&wait);
  Pump();
  TypeAtOnce(wait, "56");
  TypeAtOnce(wait, "a", Qt::AltModifier);
  TypeAtOnce(wait, "7");
  EXPECT_TRUE(cancelled);
  // The wait ends: the window under it is active again.
  wait.hide();
  gui::ActivateAgain(&edits.window);
  TypeAtOnce(edits.window, "8");
  EXPECT_EQ(edits.first->text(), "");
  hold.reset();
  Pump();
  Pump();
  EXPECT_EQ(edits.first->text(), "5678");
}

// A box shown above the wait window, while the keys of every window wait,
// has its keys: it is answered by them.
TEST(TypeAhead, ABoxShownAboveTheWaitWindowGetsItsKeys) {
  TwoEdits edits;
  QWidget wait;
  wait.show();
  gui::ActivateAgain(&wait);
  gui::KeysHeld hold(&wait, gui::HeldFrom::kEveryWindowButWhatItTakes);
  QMessageBox box(QMessageBox::Question, "Frage", "Weiter?", QMessageBox::Yes | QMessageBox::No, &wait);
  box.button(QMessageBox::Yes)->setText("&Ja");
  box.setWindowModality(Qt::ApplicationModal);
  bool typed = false;
  QTimer::singleShot(0, &box, [&] {
    gui::ActivateAgain(&box);
    typed = true;
    TypeAtOnce(box, "j", Qt::AltModifier);
  });
  // A safety: the box ends all the same.
  QTimer::singleShot(2000, &box, [&] { box.done(-1); });
  box.exec();
  EXPECT_TRUE(typed);
  EXPECT_EQ(box.clickedButton(), box.button(QMessageBox::Yes));
}

}  // namespace
