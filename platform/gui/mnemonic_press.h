#pragma once
// A button's Alt letter presses it at once, while the key is handled, as
// the window system's dialogs do: the keys typed right after it reach what
// the press opened or changed (a form whose first field took the focus, the
// window a box gave the keys back to), never the window as it stood before.
// (Qt's own buttons show themselves pressed for a moment and act only then,
// after the keys typed meanwhile.)

#include <QAbstractButton>
#include <QWidget>

namespace platform::gui {

// Makes the button's Alt letter press it at once. A letter that several
// controls of the window share moves the focus instead, as before.
void PressOnMnemonicAtOnce(QAbstractButton& button);

// Presses the button now, as its Alt letter does: a check box or a radio
// button takes the focus first.
void PressByMnemonic(QAbstractButton& button);

// A box answers its buttons' letters also without Alt: makes each press
// its button at once too.
void PressOnBoxLettersAtOnce(QWidget& box);

}  // namespace platform::gui
