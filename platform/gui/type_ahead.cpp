#include "platform/gui/type_ahead.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QKeyCombination>
#include <QKeySequence>
#include <QShortcutEvent>
#include <QTimer>

#include "platform/gui/activation_return.h"

namespace platform::gui {

namespace {

bool IsModifierKey(int key) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
      return true;
    default:
      return false;
  }
}

// Whether the window acts on the key itself: Esc, the keys that press its
// button with the focus, the Alt letter of one of its buttons.
bool TakesItself(const QWidget* window, int key, Qt::KeyboardModifiers modifiers) {
  if (key == Qt::Key_Escape) return true;
  if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
    return qobject_cast<const QAbstractButton*>(window->focusWidget()) != nullptr;
  if ((modifiers & Qt::AltModifier) == 0) return false;
  const QKeyCombination typed(modifiers & ~Qt::KeypadModifier, static_cast<Qt::Key>(key));
  const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
  return std::any_of(buttons.begin(), buttons.end(), [&](const QAbstractButton* button) {
    return button->isVisible() && button->isEnabled() && button->shortcut().count() == 1 &&
           button->shortcut()[0] == typed;
  });
}

// The first bytes of a key event of the X protocol, as the X connection
// hands it to the program: the event's kind, and at byte 12 the window the
// key goes to.
constexpr std::uint8_t kXKeyPress = 2;
constexpr std::uint8_t kXKeyRelease = 3;
constexpr std::size_t kXEventWindowAt = 12;

// On X, a key the window system delivers to a window that a modal window
// keeps from input never reaches the program: Qt drops it. That happens
// while the window manager has not yet given the keyboard to a modal window
// just shown (a wait window). While every window's keys are held, such a
// key is taken as one typed into the modal window, so that it is held with
// the others and none of them is lost.
class BlockedWindowKeys : public QAbstractNativeEventFilter {
 public:
  explicit BlockedWindowKeys(std::function<bool()> holdingEveryWindow)
      : holdingEveryWindow_(std::move(holdingEveryWindow)) {}

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t" || message == nullptr) return false;
    auto* bytes = static_cast<unsigned char*>(message);
    const std::uint8_t kind = bytes[0] & 0x7F;
    if ((kind != kXKeyPress && kind != kXKeyRelease) || !holdingEveryWindow_()) return false;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return false;
    std::uint32_t window = 0;
    std::memcpy(&window, bytes + kXEventWindowAt, sizeof window);
    const QWidget* target = QWidget::find(static_cast<WId>(window));
    if (target == nullptr || target->window() == modal) return false;
    const auto to = static_cast<std::uint32_t>(modal->winId());
    std::memcpy(bytes + kXEventWindowAt, &to, sizeof to);
    return false;
  }

 private:
  std::function<bool()> holdingEveryWindow_;
};

}  // namespace

// The keys held, in the order typed, and their delivery once no hold
// stands.
class TypeAhead : public QObject {
 public:
  static TypeAhead& Instance() {
    static QPointer<TypeAhead> instance;
    if (instance.isNull()) {
      instance = new TypeAhead(QCoreApplication::instance());
      QCoreApplication::instance()->installEventFilter(instance);
      QCoreApplication::instance()->installNativeEventFilter(&instance->blockedWindowKeys_);
    }
    return *instance;
  }

  void Add(const KeysHeld* hold) { holds_.push_back(hold); }
  void Remove(const KeysHeld* hold) {
    holds_.erase(std::remove(holds_.begin(), holds_.end(), hold), holds_.end());
    if (holds_.empty() && !queue_.empty()) ScheduleDelivery();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Shortcut) return HoldShortcut(watched, *static_cast<QShortcutEvent*>(event));
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    // Keys sent by the program (those delivered here among them) go their
    // way.
    if (!event->spontaneous() || !watched->isWidgetType()) {
      if (type != QEvent::ShortcutOverride) delivering_ = false;
      return false;
    }
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (IsModifierKey(key.key())) return false;
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* window = widget->window();
    // The window system delivers a key to the window's focus widget, or to
    // the window without one; a key sent to another widget is its own.
    if (widget != window && widget != window->focusWidget()) return false;
    if (!Held(window, key.key(), key.modifiers())) return false;
    if (type == QEvent::ShortcutOverride) {
      // Taken by the focus widget for now, so that no shortcut acts on it:
      // the key itself follows, and is held.
      event->accept();
      return true;
    }
    queue_.push_back(Key{type, key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
                         key.nativeModifiers(), key.text(), key.isAutoRepeat(), key.count(), window});
    return true;
  }

 private:
  struct Key {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode;
    quint32 virtualKey;
    quint32 nativeModifiers;
    QString text;
    bool autoRepeat;
    int count;
    QPointer<QWidget> window;  // the window it was delivered to
  };

  explicit TypeAhead(QObject* parent) : QObject(parent) {}

  // Whether a key delivered to the window waits: while keys wait to be
  // delivered, the keys that come after them wait behind them.
  bool Held(const QWidget* window, int key, Qt::KeyboardModifiers modifiers) const {
    if (holds_.empty()) return !queue_.empty();
    return std::any_of(holds_.begin(), holds_.end(),
                       [&](const KeysHeld* hold) { return hold->Holds(window, key, modifiers); });
  }

  // A shortcut of a window that a modal window keeps from input acts for a
  // key that the window itself never gets (the window system's word that
  // the modal window is active has not come yet): the key is held whole,
  // pressed and let go, as if the window had got it.
  bool HoldShortcut(QObject* owner, const QShortcutEvent& shortcut) {
    if (delivering_) {
      delivering_ = false;
      return false;
    }
    if (shortcut.key().isEmpty()) return false;
    QObject* object = owner;
    while (object != nullptr && !object->isWidgetType()) object = object->parent();
    QWidget* window = object != nullptr ? static_cast<QWidget*>(object)->window() : QApplication::activeWindow();
    const QKeyCombination combination = shortcut.key()[0];
    const int key = combination.key();
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (!Held(window, key, modifiers)) return false;
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
      queue_.push_back(Key{type, key, modifiers, 0, 0, 0, QString(), false, 1, window});
    return true;
  }

  void ScheduleDelivery() {
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
      scheduled_ = false;
      DeliverWaiting();
    });
  }

  // The widget a key typed now reaches: the focus widget of the open pop-up
  // or of the active window. Where no window is active (it went, or the
  // window system has not yet told of the next), the window the key was
  // delivered to becomes active again, as a key typed makes it.
  static QWidget* Receiver(const Key& key) {
    if (QWidget* popup = QApplication::activePopupWidget())
      return popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
    QWidget* window = QApplication::activeWindow();
    if (window == nullptr || !window->isVisible()) {
      window = QApplication::activeModalWidget();
      if (window == nullptr && !key.window.isNull() && key.window->isVisible()) window = key.window;
      if (window == nullptr) return nullptr;
      ActivateAgain(window);
    }
    return window->focusWidget() != nullptr ? window->focusWidget() : window;
  }

  // The keys in the order typed, while no hold stands. A key that opens a
  // modal window has the keys after it delivered inside that window's wait.
  void DeliverWaiting() {
    while (holds_.empty() && !queue_.empty()) {
      const Key key = queue_.front();
      queue_.pop_front();
      if (!queue_.empty()) ScheduleDelivery();
      QWidget* receiver = Receiver(key);
      if (receiver == nullptr) continue;
      // Sent so, a key press goes to the shortcuts first, as a key typed
      // does.
      QKeyEvent again(key.type, key.key, key.modifiers, key.scanCode, key.virtualKey, key.nativeModifiers, key.text,
                      key.autoRepeat, static_cast<quint16>(key.count));
      delivering_ = true;
      QApplication::sendEvent(receiver, &again);
      delivering_ = false;
    }
  }

  bool HoldingEveryWindow() const {
    return std::any_of(holds_.begin(), holds_.end(),
                       [](const KeysHeld* hold) { return hold->from_ == HeldFrom::kEveryWindowButWhatItTakes; });
  }

  std::vector<const KeysHeld*> holds_;
  std::deque<Key> queue_;
  bool scheduled_ = false;
  // A key is being delivered; its shortcut, the first to come, is its own.
  bool delivering_ = false;
  BlockedWindowKeys blockedWindowKeys_{[this] { return HoldingEveryWindow(); }};
};

KeysHeld::KeysHeld(QWidget* window, HeldFrom from)
    : window_(window),
      from_(from),
      modalBefore_(QApplication::activeModalWidget()),
      focusBefore_(window != nullptr ? window->focusWidget() : nullptr) {
  if (QCoreApplication::instance() != nullptr) TypeAhead::Instance().Add(this);
}

KeysHeld::~KeysHeld() {
  if (QCoreApplication::instance() != nullptr) TypeAhead::Instance().Remove(this);
}

bool KeysHeld::Holds(const QWidget* window, int key, Qt::KeyboardModifiers modifiers) const {
  // A box shown above the window has its keys.
  const QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && window == modal && modal != modalBefore_ && modal != window_) return false;
  if (from_ == HeldFrom::kWindow)
    return !window_.isNull() && window == window_ && window_->focusWidget() == focusBefore_.data();
  return window_.isNull() || window != window_ || !TakesItself(window_, key, modifiers);
}

}  // namespace platform::gui
