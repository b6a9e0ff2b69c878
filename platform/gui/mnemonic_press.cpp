/*
 * Event filters that press a button on its shortcut key at once, instead of letting Qt's delayed
 * animated click run. One filter per button answers the Alt letter's shortcut event. One filter
 * per box answers plain letter keys by searching the box's buttons. Both end in PressByMnemonic.
 */
#include "platform/gui/mnemonic_press.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcutEvent>

namespace platform::gui {

namespace {

// The button's Alt letter (PressOnMnemonicAtOnce).
class MnemonicPress : public QObject {
 public:
  // Parented to the button, so the filter is deleted with it.
  explicit MnemonicPress(QAbstractButton& button) : QObject(&button), button_(button) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &button_ || event->type() != QEvent::Shortcut) return false;
    // An ambiguous letter is left to Qt, which moves the focus among the controls sharing it.
    if (static_cast<QShortcutEvent*>(event)->isAmbiguous()) return false;
    PressByMnemonic(button_);
    // Consuming the event keeps Qt from also starting its own delayed click.
    return true;
  }

 private:
  QAbstractButton& button_;
};

// A box's letters without Alt (PressOnBoxLettersAtOnce).
class BoxLetterPress : public QObject {
 public:
  explicit BoxLetterPress(QWidget& box) : QObject(&box), box_(box) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &box_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift does not block the match, so Shift with a letter still counts as that letter.
    if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) return false;
    for (QAbstractButton* button : box_.findChildren<QAbstractButton*>()) {
      const QKeySequence shortcut = button->shortcut();
      // Only the first key of the shortcut is compared, and the first visible, enabled button in
      // findChildren order wins.
      if (!shortcut.isEmpty() && shortcut[0].key() == key->key() && button->isVisible() && button->isEnabled()) {
        PressByMnemonic(*button);
        return true;
      }
    }
    return false;
  }

 private:
  QWidget& box_;
};

}  // namespace

void PressOnMnemonicAtOnce(QAbstractButton& button) { button.installEventFilter(new MnemonicPress(button)); }

void PressByMnemonic(QAbstractButton& button) {
  if (!button.isEnabled()) return;
  if (button.isCheckable() && (button.focusPolicy() & Qt::ClickFocus)) button.setFocus(Qt::ShortcutFocusReason);
  button.click();
}

void PressOnBoxLettersAtOnce(QWidget& box) { box.installEventFilter(new BoxLetterPress(box)); }

}  // namespace platform::gui
