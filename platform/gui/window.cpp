/*
 * Binds the platform's Window objects to Qt widgets. Attach puts a back-pointer property on the
 * widget and installs an EventBridge filter. The bridge turns Qt's key, mouse, focus, paint,
 * resize, state, close and timer events into Event values carrying window-system message numbers,
 * and runs Window::Dispatch on them through Protect; Dispatch then routes each message to a named
 * handler. A shared Life block whose self pointer is cleared on destruction lets owned windows and
 * queued callbacks notice that a Window has ended, and LiveWindows keeps shown top-level windows
 * alive until Destroy or WidgetGone releases them. BuildControls creates a dialog template's
 * widgets and wires their change signals to NotifyOwner.
 */
#include "platform/gui/window.h"

#include <algorithm>
#include <memory>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QShortcutEvent>
#include <QTimer>
#include <QTimerEvent>
#include <QWindowStateChangeEvent>

#include "platform/gui/accelerator.h"
#include "platform/gui/control.h"
#include "platform/gui/dialog_template.h"
#include "platform/gui/drawing.h"
#include "platform/gui/geometry_values.h"
#include "platform/gui/input_picture.h"
#include "platform/gui/label_rows.h"
#include "platform/gui/menu.h"
#include "platform/gui/mnemonic_press.h"
#include "platform/gui/picture.h"
#include "platform/gui/protect.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/type_ahead.h"
#include "platform/gui/widget_properties.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/strings.h"

namespace platform::gui {
namespace {

using runtime::Args;
using runtime::Value;

// The widget property that leads from a widget to its window object.
constexpr char kWindowProperty[] = "qv_window";

// Reads only this widget's own property, never its parents' (FromHandle walks those); null once
// Destroy or ~Window has cleared the property.
Window* ExactWindow(const QWidget* widget) {
  if (widget == nullptr) return nullptr;
  const QVariant v = widget->property(kWindowProperty);
  return v.isValid() ? static_cast<Window*>(v.value<void*>()) : nullptr;
}

// Packs two 16-bit halves, low in bits 0-15 and high in bits 16-31; e.g. low 300 (0x12C), high 200
// (0xC8) gives 0x00C8012C, and -1 becomes 0xFFFF.
std::intptr_t MakeLParam(int low, int high) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(high & 0xFFFF) << 16) |
                                    static_cast<std::uint32_t>(low & 0xFFFF));
}

// Only Shift, Ctrl and Alt are mapped; Meta and the keypad flag are dropped.
unsigned ModifiersOf(Qt::KeyboardModifiers mods) {
  unsigned result = 0;
  if (mods & Qt::ShiftModifier) result |= kModShift;
  if (mods & Qt::ControlModifier) result |= kModControl;
  if (mods & Qt::AltModifier) result |= kModAlt;
  return result;
}

// Strong references to the windows Show has kept alive, so a shown window lasts while the program
// holds no other reference; ReleaseAlive removes an entry.
std::vector<std::shared_ptr<Window>>& LiveWindows() {
  static std::vector<std::shared_ptr<Window>> live;
  return live;
}

// HANDLE answers the widget's address as a number.
long long HandleNumber(Window& w) { return static_cast<long long>(reinterpret_cast<std::intptr_t>(w.Handle())); }

// A label's mnemonic goes to the first control after the label that Tab
// reaches now: a control that is off (a field the pickers fill, off while a
// record is edited) or hidden passes it on to the next one, as a dialog's
// mnemonics do. A button reached this way is pressed, unless other controls
// share the mnemonic: then each press moves the focus on to the next of
// them.
class LabelMnemonicFilter : public QObject {
 public:
  // Parented to the label, so it goes with it; the QPointers let a deleted follower be skipped
  // instead of used.
  LabelMnemonicFilter(QLabel* label, std::vector<QPointer<QWidget>> following)
      : QObject(label), label_(label), following_(std::move(following)) {}

 protected:
  // Returns true for every Shortcut event of the label, so the label's own buddy handling never
  // runs, even when no follower is usable.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != label_ || event->type() != QEvent::Shortcut) return false;
    for (const QPointer<QWidget>& widget : following_) {
      // Deleted, hidden and disabled followers pass the mnemonic on to the next.
      if (widget.isNull() || !widget->isVisible() || !widget->isEnabled()) continue;
      widget->setFocus(Qt::ShortcutFocusReason);
      // The date typed next into an edit named so replaces the date shown,
      // also where the edit had the focus already.
      if (auto* line = qobject_cast<QLineEdit*>(widget.data())) StartTypingAfresh(*line);
      // An ambiguous shortcut (several controls share the letter) only moves the focus, so
      // repeated presses step through them.
      auto* button = qobject_cast<QAbstractButton*>(widget.data());
      if (button != nullptr && !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        PressByMnemonic(*button);
      } else {
        // Marks the focus change as one made with the keyboard, so the window shows it as Tab
        // would.
        label_->window()->setAttribute(Qt::WA_KeyboardFocusChange);
      }
      // Only the first usable follower takes the mnemonic.
      break;
    }
    return true;
  }

 private:
  QLabel* label_;
  std::vector<QPointer<QWidget>> following_;
};

}  // namespace

// Translates the Qt events of a window's widgets into Dispatch calls.
class EventBridge : public QObject {
 public:
  // The parent is the watched widget (see Attach), so the bridge is deleted with it; ~Window sets
  // window_ to null so events arriving after the Window ended are ignored.
  EventBridge(Window* window, QObject* parent) : QObject(parent), window_(window) {}

  // Runs the window's Dispatch through the wrapper; true when the event
  // reached the platform's handling (Qt may go on with it).
  static bool Deliver(Window* target, Event& event) {
    // `keep` holds a shared reference for the call, so a Dispatch that destroys the window does
    // not end the object under it; the lock is empty for a window no shared_ptr owns. The answer
    // is true only when Protect reports that the call ran and the event still has reachedDefault,
    // which Dispatch sets.
    if (target == nullptr || target->IsDestroyed()) return false;
    auto keep = target->weak_from_this().lock();
    const bool ran = Protect([&] { target->Dispatch(event); });
    return ran && event.reachedDefault;
  }

  Window* window_;

 protected:
  // Returning true stops Qt's own handling; most cases invert Deliver's answer, so Qt goes on only
  // when the platform's handling reached the default.
  bool eventFilter(QObject* watched, QEvent* event) override {
    Window* w = window_;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (w == nullptr || w->IsDestroyed() || widget == nullptr) return false;
    switch (event->type()) {
      case QEvent::Close:
        return CloseBox(w, widget, event);
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        return Key(w, static_cast<QKeyEvent*>(event));
      case QEvent::ContextMenu: {
        std::shared_ptr<MENU> menu = w->ContextMenu();
        if (!menu) return false;
        const QPoint at = static_cast<QContextMenuEvent*>(event)->globalPos();
        auto keep = w->weak_from_this().lock();
        Protect([&] { menu->ShowAsPopupAt(w, at); });
        return true;
      }
      case QEvent::FocusIn:
      case QEvent::FocusOut: {
        // Focus changes are reported after the widget has handled them (an
        // edit that the Tab key reaches has selected its text by then), and
        // never refused: Qt's focus must stay consistent.
        auto keep = w->weak_from_this().lock();
        // The widget handles the focus event first; the filter then returns true so Qt does not
        // deliver it a second time.
        static_cast<QObject*>(widget)->event(event);
        // A pop-up menu takes no focus from the window, as in the window
        // system.
        if (w->IsDestroyed() || static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) return true;
        Event e{event->type() == QEvent::FocusIn ? WM_SETFOCUS : WM_KILLFOCUS};
        // Tells the handler the focus came with the activation of the window, not from a move
        // inside it.
        e.focusWithWindow = static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason;
        Deliver(w, e);
        return true;
      }
      case QEvent::Enter:
      case QEvent::Leave:
        // Only the window's main widget reports Enter and Leave; children's crossings are ignored,
        // and Qt goes on either way.
        if (widget == w->Handle()) {
          Event e{event->type() == QEvent::Enter ? WM_MOUSEHOVER : WM_MOUSELEAVE};
          Deliver(w, e);
        }
        return false;
      case QEvent::Paint: {
        // Painting is reported only for windows that asked for it; the widget paints first, then
        // WM_PAINT carries the painted widget's address in wParam.
        if (!w->reportsExpose_) return false;
        auto keep = w->weak_from_this().lock();
        static_cast<QObject*>(widget)->event(event);
        if (w->IsDestroyed()) return true;
        Event e{WM_PAINT, reinterpret_cast<std::uintptr_t>(widget)};
        Deliver(w, e);
        return true;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        return Mouse(w, widget, static_cast<QMouseEvent*>(event));
      case QEvent::MouseMove:
        // Moves are reported only from the canvas, and only after ReportMouseMoves.
        if (!w->reportsMouseMoves_ || widget != w->Canvas()) return false;
        return MouseMoved(w, static_cast<QMouseEvent*>(event));
      case QEvent::Resize:
        // The event comes from the handle but the size reported is the canvas's; e.g. two resizes
        // that both leave a restored canvas of 400×300 give a single WM_SIZE.
        if (widget == w->Handle()) {
          const QSize size = w->Canvas()->size();
          // A minimised window is reported by Dispatch's SC_MINIMIZE case, not here.
          const unsigned kind = widget->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
          // The window system reports changes only.
          if (w->reportedSize_ && *w->reportedSize_ == size && w->reportedKind_ == kind) return false;
          w->reportedSize_ = size;
          w->reportedKind_ = kind;
          // lParam carries the width in the low half and the height in the high half.
          Event e{WM_SIZE, kind, MakeLParam(size.width(), size.height())};
          Deliver(w, e);
        }
        return false;
      // changingState_ suppresses the report while the code changes the state itself, so its own
      // changes do not come back as system commands.
      case QEvent::WindowStateChange:
        // An MDI child's frame has minimise and maximise buttons of its own.
        if (widget == w->Handle() && (widget->isWindow() || qobject_cast<QMdiSubWindow*>(widget) != nullptr) &&
            !w->changingState_)
          StateChange(w, widget, static_cast<QWindowStateChangeEvent*>(event));
        return false;
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
        // Only top-level windows report activation.
        if (widget == w->Handle() && widget->isWindow()) {
          Event e{WM_ACTIVATE, event->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE};
          Deliver(w, e);
        }
        return false;
      default:
        return false;
    }
  }

  // timers_ maps Qt's timer id to the program's id; a tick of an id no longer mapped (a killed
  // timer) is dropped.
  void timerEvent(QTimerEvent* event) override {
    Window* w = window_;
    if (w == nullptr) return;
    auto it = w->timers_.find(event->timerId());
    if (it == w->timers_.end()) return;
    Event e{WM_TIMER, it->second};
    Deliver(w, e);
  }

 private:
  // The close box and the window manager's close: the system close command.
  static bool CloseBox(Window* w, QWidget* widget, QEvent* event) {
    // An MDI child's frame has a close box of its own.
    if (widget != w->Handle() || !(widget->isWindow() || qobject_cast<QMdiSubWindow*>(widget) != nullptr))
      return false;
    // ignore() keeps the widget open: the close runs as SC_CLOSE, which Dispatch turns into
    // WM_CLOSE and EndWindow, where QueryClose may refuse it.
    event->ignore();
    Event e{WM_SYSCOMMAND, SC_CLOSE};
    Deliver(w, e);
    return true;
  }

  // A key of the window's accelerator table: its command goes to the
  // window, unless the window's menu has the command's item disabled; then
  // the key is used up without a command. False when the table does not
  // hold the key.
  static bool Accelerate(Window* t, unsigned vk, unsigned mods) {
    // No table, or CommandOf answering 0, leaves the key to the rest of Key.
    if (!t->accelerator_) return false;
    const int id = t->accelerator_->CommandOf(vk, mods);
    if (id == 0) return false;
    // The key is consumed with no command when the menu has the item and it is disabled; a command
    // with no menu item still runs.
    if (t->menu_ && t->menu_->HasItem(id) && !t->menu_->IsItemEnabled(id)) return true;
    // lParam 0 and the kAcceleratorCommand notify code route the command to MenuCommand in
    // Dispatch.
    Event e{WM_COMMAND, MakeWParam(static_cast<unsigned>(id), kAcceleratorCommand), 0};
    e.menu = t->menu_.get();
    Deliver(t, e);
    return true;
  }

  // True consumes the key; false lets Qt and the widget go on with it.
  static bool Key(Window* w, QKeyEvent* key) {
    const bool press = key->type() == QEvent::KeyPress;
    // An Enter that moved the focus on is used up: it presses no default
    // button of the dialog it passes on to.
    if (press && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && w->FocusMovePending())
      return true;
    // A key goes to the window of the focus widget. When a control leaves a
    // key unhandled, Qt passes it on to the parents; they must not see it
    // a second time.
    if (QWidget* focus = QApplication::focusWidget()) {
      // When the focus widget belongs to another Window (e.g. a control inside this window), only
      // that Window's bridge acts on the key, so a key Qt propagates to the parent is not reported
      // twice.
      if (Window* origin = Window::FromHandle(focus); origin != nullptr && origin != w) return false;
    }
    // Auto-repeated releases are dropped, so a held key reports repeated presses and one release.
    if (!press && key->isAutoRepeat()) return false;
    const unsigned mods = ModifiersOf(key->modifiers());
    const bool ctrl = (mods & kModControl) != 0, alt = (mods & kModAlt) != 0;
    // Both the press and the release of a plain Esc are consumed; only the press sends IDCANCEL,
    // to the nearest window up the owner chain that takes Esc.
    if (key->key() == Qt::Key_Escape && !ctrl && !alt) {
      if (press) {
        Event e{WM_COMMAND, IDCANCEL, 0};
        Deliver(w->EscapeTarget(), e);
      }
      return true;
    }
    if (press && key->key() == Qt::Key_F4 && alt && !ctrl) {
      Window* target = w->DialogKeyTarget();
      // Accelerators come before the window system's close key: a window
      // whose table holds Alt+F4 gets that command instead, and so does the
      // shell of a child window in its MDI area (the shell's table serves
      // its children). A disabled command uses the key up.
      for (Window* t = target; t != nullptr; t = t->OwnerWindow()) {
        // VK_F1 + 3 is F4's virtual key; the walk stops after the first top-level window, so
        // owners beyond it are not asked.
        if (Accelerate(t, VK_F1 + 3, mods)) return true;
        if (t->Handle() == nullptr || t->Handle()->isWindow()) break;
      }
      Event e{WM_SYSCOMMAND, SC_CLOSE};
      Deliver(target, e);
      return true;
    }
    if (press && key->key() == Qt::Key_F6 && ctrl && !alt) {
      Event e{WM_SYSCOMMAND, (mods & kModShift) ? SC_PREVWINDOW : SC_NEXTWINDOW};
      // The key stays consumed unless the window's handling reached the default, in which case Qt
      // goes on with it.
      return !Deliver(w->DialogKeyTarget(), e);
    }
    const unsigned vk = VirtualKeyFromQt(key->key(), (key->modifiers() & Qt::KeypadModifier) != 0);
    // Keys without a virtual key reach Qt unreported.
    if (vk == 0) return false;
    // Accelerator keys of the window or of a window that owns it.
    if (press) {
      // The window first, then each owner in turn; the first table holding the key wins.
      for (Window* t = w; t != nullptr; t = t->OwnerWindow())
        if (Accelerate(t, vk, mods)) return true;
    }
    // The dialog manager asks a control which keys it wants before the key
    // reaches it.
    if (press && dynamic_cast<Control*>(w) != nullptr) {
      // Only controls are asked; the answer is not read here, and a control that the query
      // destroys uses the key up.
      auto keep = w->weak_from_this().lock();
      Event query{WM_GETDLGCODE, vk, 0};
      query.modifiers = mods;
      Deliver(w, query);
      if (w->IsDestroyed()) return true;
    }
    // Alt picks the SYS variants, as the window system does.
    unsigned message = press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    // Repeat count 1 in bits 0-15, bit 29 for Alt, bits 30 and 31 for a release, bit 30 alone for
    // an auto-repeated press; e.g. an Alt release gives 1 | 0x20000000 | 0xC0000000 = 0xE0000001.
    std::intptr_t lParam = 1;
    if (alt) lParam |= std::intptr_t{1} << 29;
    if (!press) lParam |= std::intptr_t{3} << 30;
    else if (key->isAutoRepeat()) lParam |= std::intptr_t{1} << 30;
    Event e{message, vk, lParam};
    e.modifiers = mods;
    return !Deliver(w, e);
  }

  static bool Mouse(Window* w, QWidget* widget, QMouseEvent* mouse) {
    QWidget* canvas = w->Canvas();
    // The position is given in canvas coordinates even when the event comes from another watched
    // part.
    const QPoint pos = canvas->mapFromGlobal(mouse->globalPosition().toPoint());
    // On a window, only clicks on the canvas itself: a click on a child
    // belongs to the child.
    if (dynamic_cast<Control*>(w) == nullptr && (widget == canvas || widget == w->Handle()) &&
        canvas->childAt(pos) != nullptr)
      return false;
    const bool dbl = mouse->type() == QEvent::MouseButtonDblClick;
    const bool down = mouse->type() == QEvent::MouseButtonPress || dbl;
    unsigned message = 0;
    switch (mouse->button()) {
      case Qt::LeftButton: message = dbl ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
      case Qt::RightButton: message = dbl ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
      case Qt::MiddleButton: message = dbl ? WM_MBUTTONDBLCLK : down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
      // Buttons other than left, right and middle are not reported.
      default: return false;
    }
    // e.g. a left press at canvas point (10,20) with Shift held gives wParam MK_LBUTTON | MK_SHIFT
    // and lParam 0x0014000A.
    Event e{message, ButtonFlags(mouse), MakeLParam(pos.x(), pos.y())};
    e.modifiers = ModifiersOf(mouse->modifiers());
    return !Deliver(w, e);
  }

  static bool MouseMoved(Window* w, QMouseEvent* mouse) {
    const QPoint pos = w->Canvas()->mapFromGlobal(mouse->globalPosition().toPoint());
    Event e{WM_MOUSEMOVE, ButtonFlags(mouse), MakeLParam(pos.x(), pos.y())};
    e.modifiers = ModifiersOf(mouse->modifiers());
    Deliver(w, e);
    // Always false: Qt handles the move as well.
    return false;
  }

  // buttons() is the state after the event, so a release does not include the button just let go.
  static unsigned ButtonFlags(QMouseEvent* mouse) {
    unsigned flags = 0;
    if (mouse->buttons() & Qt::LeftButton) flags |= MK_LBUTTON;
    if (mouse->buttons() & Qt::RightButton) flags |= MK_RBUTTON;
    if (mouse->buttons() & Qt::MiddleButton) flags |= MK_MBUTTON;
    if (mouse->modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (mouse->modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
  }

  // Checked in this order, so maximised to minimised gives SC_MINIMIZE and minimised to maximised
  // gives SC_MAXIMIZE; any other change, such as a normal window changing only its full-screen
  // state, reports nothing.
  static void StateChange(Window* w, QWidget* widget, QWindowStateChangeEvent* change) {
    const Qt::WindowStates old = change->oldState();
    const Qt::WindowStates now = widget->windowState();
    unsigned command = 0;
    if ((now & Qt::WindowMinimized) && !(old & Qt::WindowMinimized)) {
      command = SC_MINIMIZE;
    } else if ((now & Qt::WindowMaximized) && !(old & Qt::WindowMaximized)) {
      command = SC_MAXIMIZE;
    } else if (!(now & (Qt::WindowMinimized | Qt::WindowMaximized)) &&
               (old & (Qt::WindowMinimized | Qt::WindowMaximized))) {
      command = SC_RESTORE;
    }
    if (command == 0) return;
    Event e{WM_SYSCOMMAND, command};
    // Reaching the default is acceptance: Dispatch's SC_* cases then find the state already
    // matching and change nothing.
    if (Deliver(w, e)) return;
    // The command was refused: the window manager already acted, so the old
    // state goes back, once the state change is through.
    QPointer<QWidget> target(widget);
    // Captured weakly, with a QPointer to the widget, because the queued call may run after the
    // Window or the widget has gone.
    std::weak_ptr<Window::Life> life = w->life_;
    QMetaObject::invokeMethod(
        widget,
        [target, life, old] {
          auto l = life.lock();
          if (!target || !l || l->self == nullptr) return;
          // Quietly, so putting the old state back is not reported as a new command.
          l->self->ChangeStateQuietly([&] { target->setWindowState(old); });
        },
        Qt::QueuedConnection);
  }
};

// An owning Window gets this window into ownedWindows_ so Destroy reaches it and OwnerWindow
// follows its Life; any other owner is kept through a weak reference for Owner().
Window::Window(runtime::Object* owner) : life_(std::make_shared<Life>(Life{this})), ownerObject_(owner) {
  if (auto* ownerWindow = dynamic_cast<Window*>(owner)) {
    ownerLife_ = ownerWindow->life_;
    ownerWindow->ownedWindows_.push_back(this);
  } else if (owner != nullptr) {
    ownerWeak_ = owner->weak_from_this();
  }
}

Window::~Window() {
  // Cleared first, so owned windows and queued callbacks holding this Life see the window as gone.
  life_->self = nullptr;
  if (Window* owner = OwnerWindow()) std::erase(owner->ownedWindows_, this);
  // The bridge may outlive the Window until the widget is deleted; with window_ null its filter
  // and timers do nothing.
  if (bridge_) bridge_->window_ = nullptr;
  // Without an application (at the very end of the program) Qt's objects
  // are past use.
  if (widget_ && QCoreApplication::instance() != nullptr) {
    // Clearing the property keeps FromHandle and ExactWindow from finding the ended object.
    widget_->setProperty(kWindowProperty, QVariant());
    widget_->hide();
    widget_->deleteLater();
  }
}

runtime::ClassInfo& Window::StaticClass() {
  using W = Window;
  // Built once, on the first call, and then shared by every call.
  static runtime::ClassInfo info = runtime::ClassTable("WINDOW", &Object::StaticClass())
                                       .Def<&W::Show>("SHOW", SW_SHOW)
                                       .Def<&W::Hide>("HIDE")
                                       .Def<&W::Enable>("ENABLE")
                                       .Def<&W::Disable>("DISABLE")
                                       .Def<&W::Destroy>("DESTROY")
                                       .Def<&W::EndWindow>("ENDWINDOW")
                                       .Def<&HandleNumber>("HANDLE")
                                       .Prop<&W::Size>("SIZE")
                                       .Prop<&W::CanvasArea>("CANVASAREA")
                                       .Prop<&W::Origin>("ORIGIN")
                                       .Prop<&W::Caption, &W::SetCaption>("CAPTION")
                                       .Prop<&W::Owner>("OWNER");
  return info;
}

// A Window owner comes through its Life, so it reads null once that owner has ended.
runtime::Object* Window::Owner() const {
  if (ownerLife_) return ownerLife_->self;
  if (ownerObject_ == nullptr) return nullptr;
  // An owner that shared ownership keeps may be gone; one that nothing
  // shares (the application object of a test) lives for the whole run.
  if (!ownerWeak_.owner_before(std::weak_ptr<runtime::Object>()) &&
      !std::weak_ptr<runtime::Object>().owner_before(ownerWeak_))
    return ownerObject_;
  // An owner once held by shared pointers answers null after it expired.
  return ownerWeak_.expired() ? nullptr : ownerObject_;
}

Window* Window::OwnerWindow() const { return ownerLife_ ? ownerLife_->self : nullptr; }

// Nearest of the widget and its ancestors that carries a Window, so a part inside a control maps
// to the control.
Window* Window::FromHandle(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget())
    if (Window* window = ExactWindow(w)) return window;
  return nullptr;
}

// Stores the back-pointer, then the bridge; the bridge is a child of the widget and is deleted
// with it.
void Window::Attach(QWidget* widget, QWidget* canvas) {
  widget_ = widget;
  canvas_ = canvas;
  widget->setProperty(kWindowProperty, QVariant::fromValue(static_cast<void*>(this)));
  bridge_ = new EventBridge(this, widget);
  widget->installEventFilter(bridge_);
  // Qt may delete the widget itself (with the widget of an owner): the
  // window is then gone as if destroyed.
  std::weak_ptr<Life> life = life_;
  // The lambda holds only the weak Life, so after ~Window it finds self null and does nothing.
  QObject::connect(widget, &QObject::destroyed, [life] {
    if (auto l = life.lock(); l && l->self) l->self->WidgetGone();
  });
}

// Like Destroy, but the widget is already being deleted, so it is neither hidden nor scheduled for
// deletion; the timers belong to the bridge, a child of that widget.
void Window::WidgetGone() {
  if (destroyed_) return;
  destroyed_ = true;
  BeforeDestroy();
  // Copied because an owned window's Destroy may end that window, whose destructor erases it from
  // ownedWindows_ while the loop runs.
  const std::vector<Window*> owned = ownedWindows_;
  for (Window* window : owned) window->Destroy();
  timers_.clear();
  ReleaseAlive();  // may end this object: nothing after it
}

// Further widgets of a window (parts of a control) report through the same bridge; a no-op before
// Attach.
void Window::Watch(QWidget* part) {
  if (bridge_ && part) part->installEventFilter(bridge_);
}

// Origins are measured inside the owner's canvas, in global coordinates, or else inside the
// primary screen; the fixed 1024×768 applies only with no screen.
QRect Window::ReferenceRect() const {
  if (Window* owner = OwnerWindow(); owner != nullptr && owner->Canvas() != nullptr) {
    QWidget* canvas = owner->Canvas();
    return QRect(canvas->mapToGlobal(QPoint(0, 0)), canvas->size());
  }
  if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->geometry();
  return QRect(0, 0, 1024, 768);
}

Point Window::Origin() const {
  if (!widget_) return {};
  // y counts up from the bottom; e.g. a reference rect at (0,0) of height 768 and a frame at y 100
  // of height 200 give origin y 768 - 300 = 468.
  if (widget_->isWindow()) {
    const QRect frame = widget_->frameGeometry();
    const QRect ref = ReferenceRect();
    return {frame.x() - ref.x(), (ref.y() + ref.height()) - (frame.y() + frame.height())};
  }
  const QRect g = widget_->geometry();
  const int parentHeight = widget_->parentWidget() ? widget_->parentWidget()->height() : 0;
  // A child's y counts up from its parent's bottom; e.g. parent height 300, geometry y 50, height
  // 20 give 230.
  return {g.x(), parentHeight - (g.y() + g.height())};
}

void Window::SetOrigin(Point origin) {
  if (!widget_) return;
  if (widget_->isWindow()) {
    const QRect frame = widget_->frameGeometry();
    const QRect ref = ReferenceRect();
    // The inverse of Origin: origin y 468 with frame height 200 in a reference of height 768 moves
    // the frame to y 100.
    widget_->move(ref.x() + origin.x, ref.y() + ref.height() - origin.y - frame.height());
    return;
  }
  const int parentHeight = widget_->parentWidget() ? widget_->parentWidget()->height() : 0;
  widget_->move(origin.x, parentHeight - origin.y - widget_->height());
}

Dimension Window::Size() const {
  if (!widget_) return {};
  // A top-level window's size includes its frame; a child's is its widget size.
  const QSize s = widget_->isWindow() ? widget_->frameGeometry().size() : widget_->size();
  return {s.width(), s.height()};
}

void Window::SetSize(Dimension size) {
  if (!widget_) return;
  QSize inner(size.width, size.height);
  if (widget_->isWindow()) {
    // The size is the outer one; Qt sizes the client area.
    const QSize frame = widget_->frameGeometry().size() - widget_->size();
    inner -= frame;
  }
  // A size smaller than the frame yields an empty client area, never a negative one.
  inner = inner.expandedTo(QSize(0, 0));
  // A window whose minimum and maximum size match stays fixed, just at the new size.
  if (widget_->minimumSize() == widget_->maximumSize()) {
    widget_->setFixedSize(inner);  // a window the user cannot resize
  } else {
    widget_->resize(inner);
  }
}

Dimension Window::CanvasArea() const {
  QWidget* canvas = Canvas();
  if (canvas == nullptr) return {};
  return {canvas->width(), canvas->height()};
}

std::string Window::Caption() const { return widget_ ? FromQString(widget_->windowTitle()) : std::string(); }

void Window::SetCaption(const std::string& caption) {
  if (widget_) widget_->setWindowTitle(ToQString(caption));
}

void Window::SetIcon(std::shared_ptr<ICON> icon) {
  icon_ = std::move(icon);
  if (widget_ && icon_ && icon_->Loaded()) widget_->setWindowIcon(icon_->ToQIcon());
}

void Window::SetBackground(std::shared_ptr<BRUSH> brush) {
  background_ = std::move(brush);
  QWidget* canvas = Canvas();
  if (canvas == nullptr || !background_) return;
  if (background_->GetKind() == BRUSH::Kind::Hollow) {
    canvas->setAutoFillBackground(false);
    return;
  }
  QPalette palette = canvas->palette();
  palette.setBrush(QPalette::Window, background_->ToQBrush());
  canvas->setPalette(palette);
  canvas->setAutoFillBackground(true);
}

void Window::SetPointer(std::shared_ptr<POINTER> pointer) {
  pointer_ = std::move(pointer);
  if (!widget_) return;
  if (pointer_) {
    widget_->setCursor(pointer_->ToQCursor());
  } else {
    widget_->unsetCursor();
  }
}

std::optional<Color> Window::TextColor() const {
  if (!textColor_) return std::nullopt;
  const std::uint32_t ref = *textColor_;
  // The stored value is laid out red in the low byte, then green, then blue; e.g. 0x00336699 gives
  // red 0x99, green 0x66, blue 0x33.
  return Color(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF), static_cast<int>((ref >> 16) & 0xFF));
}

void Window::SetTextColor(Color color) {
  textColor_ = color.ColorRef();
  if (!widget_) return;
  QPalette palette = widget_->palette();
  // Set for the active and inactive groups only; the disabled colours stay Qt's.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Active, role, color.ToQColor());
    palette.setColor(QPalette::Inactive, role, color.ToQColor());
  }
  widget_->setPalette(palette);
}

void Window::SetFont(std::shared_ptr<FONT> font) {
  font_ = std::move(font);
  if (widget_ && font_) widget_->setFont(font_->ToQFont());
}

// A child widget is only shown or hidden; every state other than SW_HIDE shows it.
void Window::Show(int showState) {
  if (!widget_) return;
  if (!widget_->isWindow()) {
    widget_->setVisible(showState != SW_HIDE);
    return;
  }
  // Called before the SW_HIDE check, so even hiding keeps a top-level window in LiveWindows.
  KeepAlive();
  if (showState == SW_HIDE) {
    widget_->hide();
    return;
  }
  ChangeStateQuietly([&] {
    switch (showState) {
      case SW_SHOWMINIMIZED:
      case SW_MINIMIZE:
      case SW_SHOWMINNOACTIVE: widget_->showMinimized(); break;
      case SW_SHOWMAXIMIZED: widget_->showMaximized(); break;
      case SW_SHOWNORMAL:
      case SW_RESTORE: widget_->showNormal(); break;
      default: widget_->show(); break;
    }
  });
  // Raised and activated unless the state asks for no activation or a minimised window.
  if (showState != SW_SHOWNOACTIVATE && showState != SW_SHOWNA && showState != SW_SHOWMINNOACTIVE &&
      showState != SW_SHOWMINIMIZED && showState != SW_MINIMIZE) {
    widget_->raise();
    widget_->activateWindow();
  }
}

void Window::Hide() {
  if (widget_) widget_->hide();
}

bool Window::IsVisible() const { return widget_ && widget_->isVisible(); }
void Window::Enable() {
  if (widget_) widget_->setEnabled(true);
}
void Window::Disable() {
  if (widget_) widget_->setEnabled(false);
}
bool Window::IsEnabled() const { return widget_ && widget_->isEnabled(); }
void Window::SetFocus() {
  if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}
// Finds, in tab order inside the canvas, the first enabled, visible, writable line edit,
// plain-text edit or editable combo box; true when one exists, though it takes the focus only
// later.
bool Window::FocusFirstEdit() {
  QWidget* canvas = Canvas();
  if (canvas == nullptr) return false;
  // The focus chain runs in tab order through every widget of the top-level
  // window; the canvas's own come after the canvas.
  for (QWidget* w = canvas->nextInFocusChain(); w != canvas && w != nullptr; w = w->nextInFocusChain()) {
    if (!canvas->isAncestorOf(w) || !w->isEnabled() || !w->isVisibleTo(canvas)) continue;
    const auto* line = qobject_cast<QLineEdit*>(w);
    const auto* text = qobject_cast<QPlainTextEdit*>(w);
    const auto* combo = qobject_cast<QComboBox*>(w);
    if ((line != nullptr && !line->isReadOnly()) || (text != nullptr && !text->isReadOnly()) ||
        (combo != nullptr && combo->isEditable())) {
      // Once the event being handled is through: the field shows the
      // record's value by then and takes the focus as the user's field.
      // The keys typed meanwhile wait for it (unless the program gives the
      // focus to another widget of the window first).
      auto held = std::make_shared<KeysHeld>(w->window());
      // With w as the timer's context, a field deleted before the call never gets it; dropping the
      // lambda then ends the hold too.
      QTimer::singleShot(0, w, [w, held]() mutable {
        if (w->isEnabled() && w->isVisible()) w->setFocus(Qt::OtherFocusReason);
        // Ending the hold lets TypeAhead deliver the waiting keys, after this focus change.
        held.reset();
      });
      return true;
    }
  }
  return false;
}

bool Window::IsIconic() const { return widget_ && widget_->isMinimized(); }
bool Window::IsZoomed() const { return widget_ && widget_->isMaximized(); }

// A minimised window is restored before it is raised.
void Window::ToForeground() {
  if (!widget_) return;
  ChangeStateQuietly([&] {
    if (widget_->isMinimized()) widget_->showNormal();
    widget_->show();
  });
  widget_->raise();
  widget_->activateWindow();
}

void Window::SetTopMost(bool topMost) {
  // A no-op for child widgets and when the window already has that state.
  if (!widget_ || !widget_->isWindow() || IsTopMost() == topMost) return;
  // Changing the flags of a window hides it: one that was shown comes back
  // where it was, without taking the focus.
  const bool shown = widget_->isVisible();
  widget_->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
  // exStyle_ is kept in step with the flag.
  exStyle_ = topMost ? (exStyle_ | WS_EX_TOPMOST) : (exStyle_ & ~WS_EX_TOPMOST);
  if (shown) {
    const bool quiet = widget_->testAttribute(Qt::WA_ShowWithoutActivating);
    widget_->setAttribute(Qt::WA_ShowWithoutActivating, true);
    widget_->show();
    // The window's own WA_ShowWithoutActivating setting is put back afterwards.
    widget_->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
  }
}

void Window::SetExStyle(StyleBits bits, bool on) {
  const StyleBits before = exStyle_;
  exStyle_ = on ? (exStyle_ | bits) : (exStyle_ & ~bits);
  // ExStyleChanged runs only when a bit really changed.
  if (exStyle_ != before) ExStyleChanged();
}

bool Window::IsTopMost() const {
  return widget_ && widget_->isWindow() && widget_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

long Window::Dispatch(Event& event) {
  // Deliver reports this flag: an event counts as reaching the default once it gets here.
  event.reachedDefault = true;
  switch (event.message) {
    case WM_CLOSE:
      EndWindow();
      break;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are the window system's own.
      switch (event.wParam & 0xFFF0) {
        case SC_CLOSE: {
          // Dispatched on this object, so an override of Dispatch sees the WM_CLOSE; its base case
          // calls EndWindow.
          Event close{WM_CLOSE};
          Dispatch(close);
          break;
        }
        case SC_MINIMIZE:
          if (widget_ && widget_->isWindow() && !widget_->isMinimized()) {
            ChangeStateQuietly([&] { widget_->showMinimized(); });
          }
          // WM_SIZE with SIZE_MINIMIZED goes out whenever the window is minimised, even when it
          // already was; recording the kind makes the next restored Resize differ from the last
          // report.
          if (widget_ && widget_->isMinimized()) {
            reportedKind_ = SIZE_MINIMIZED;
            Event size{WM_SIZE, SIZE_MINIMIZED, 0};
            Dispatch(size);
          }
          break;
        case SC_MAXIMIZE:
          if (widget_ && widget_->isWindow() && !widget_->isMaximized())
            ChangeStateQuietly([&] { widget_->showMaximized(); });
          break;
        case SC_RESTORE:
          if (widget_ && widget_->isWindow() && (widget_->isMinimized() || widget_->isMaximized()))
            ChangeStateQuietly([&] { widget_->showNormal(); });
          break;
        default:
          break;
      }
      break;
    case WM_COMMAND:
      // Menu and accelerator commands carry lParam 0; control notifications carry the control
      // widget's address in lParam.
      if (event.lParam == 0 && (event.menu != nullptr || event.NotifyCode() == kAcceleratorCommand)) {
        MenuCommand(event);
      } else if (event.lParam != 0 && event.NotifyCode() == BN_CLICKED) {
        // A push button's click runs the method of the button's name.
        Control* button = event.control;
        // A named push button runs the window's method of that name when the window has one; every
        // other button click goes to ButtonClick.
        if (button != nullptr && button->IsInstanceOf("PUSHBUTTON") && !button->NameSym().IsEmpty() &&
            hasMethod(button->NameSym())) {
          send(button->NameSym());
        } else {
          ButtonClick(event);
        }
      } else if (event.NotifyCode() == EN_CHANGE || event.NotifyCode() == CBN_EDITCHANGE) {
        EditChange(event);
      } else if (event.lParam != 0 && event.control != nullptr && event.control->IsInstanceOf("EDIT") &&
                 (event.NotifyCode() == EN_SETFOCUS || event.NotifyCode() == EN_KILLFOCUS)) {
        EditFocusChange(event);
      } else if (event.NotifyCode() == LBN_SELCHANGE && event.control != nullptr &&
                 event.control->IsInstanceOf("BASELISTBOX")) {
        ListBoxSelect(event);
      }
      break;
    case WM_INITMENU: MenuInit(event); break;
    case WM_NOTIFY: {
      // NM_DBLCLK goes to the tree view handler for tree views, otherwise to the list view
      // handler.
      const bool tree = event.control != nullptr && event.control->IsInstanceOf("TREEVIEW");
      switch (event.NotifyCodeOf()) {
        case TVN_SELCHANGED: TreeViewSelectionChanged(event); break;
        case TCN_SELCHANGE: TabSelect(event); break;
        case LVN_ITEMCHANGED: ListViewItemChanged(event); break;
        case LVN_COLUMNCLICK: ListViewColumnClick(event); break;
        case NM_DBLCLK:
          if (tree) {
            TreeViewMouseButtonDoubleClick(event);
          } else {
            ListViewMouseButtonDoubleClick(event);
          }
          break;
        default: break;
      }
      break;
    }
    case WM_HSCROLL: HorizontalSlide(event); break;
    case WM_VSCROLL: VerticalSlide(event); break;
    case WM_SIZE: Resize(event); break;
    case WM_ACTIVATE:
      if (event.wParam == WA_INACTIVE) {
        Deactivate(event);
      } else {
        Activate(event);
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: FocusChange(event); break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: KeyDown(event); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: KeyUp(event); break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: MouseButtonDown(event); break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: MouseButtonUp(event); break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: MouseButtonDoubleClick(event); break;
    case WM_MOUSEMOVE: MouseMove(event); break;
    case WM_TIMER: Timer(event); break;
    case WM_MOUSEHOVER: MouseEnter(event); break;
    case WM_MOUSELEAVE: MouseExit(event); break;
    case WM_PAINT: Expose(event); break;
    case WM_NEXTDLGCTL:
      // With lParam nonzero, wParam is a widget that takes the focus only if it lies inside this
      // canvas; with lParam 0, a nonzero wParam moves to the previous stop.
      if (event.lParam != 0) {
        // wParam names the widget that takes the focus.
        if (auto* target = reinterpret_cast<QWidget*>(event.wParam); target != nullptr && Canvas() != nullptr &&
                                                                      Canvas()->isAncestorOf(target))
          target->setFocus(Qt::OtherFocusReason);
      } else {
        MoveFocus(event.wParam != 0);
      }
      break;
    default: break;
  }
  return 0;
}

// Cycles through the stops; e.g. with 4 stops and the focus on stop 0, previous picks (0 + 3) % 4
// = 3, and next from stop 3 picks 0.
void Window::MoveFocus(bool previous) {
  QWidget* root = Canvas();
  if (root == nullptr) return;
  // The controls that Tab reaches, in tab order.
  std::vector<QWidget*> stops;
  // Bounds the walk at the widget count plus one, so a focus chain that never returns to the
  // canvas still ends.
  const int guard = static_cast<int>(QApplication::allWidgets().size()) + 1;
  int steps = 0;
  for (QWidget* x = root->nextInFocusChain(); x != nullptr && x != root && steps < guard;
       x = x->nextInFocusChain(), ++steps) {
    // A widget with a focus proxy is skipped; the proxy itself counts as a stop if it is a tab
    // stop.
    if (!root->isAncestorOf(x) || x->focusProxy() != nullptr || !x->isVisible() || !x->isEnabled() ||
        (x->focusPolicy() & Qt::TabFocus) == 0)
      continue;
    stops.push_back(x);
  }
  if (stops.empty()) return;
  QWidget* focus = QApplication::focusWidget();
  int at = -1;
  for (std::size_t i = 0; i < stops.size(); ++i)
    if (focus != nullptr && (stops[i] == focus || stops[i]->isAncestorOf(focus))) at = static_cast<int>(i);
  const int n = static_cast<int>(stops.size());
  int next = 0;
  // With no focus among the stops, forward goes to the first stop and backward to the last.
  if (at < 0) {
    next = previous ? n - 1 : 0;
  } else {
    next = previous ? (at + n - 1) % n : (at + 1) % n;
  }
  stops[static_cast<std::size_t>(next)]->setFocus(previous ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

// Queued on the target's widget, after the current event; the handle is resolved to its nearest
// Window, and a target without a widget or already destroyed gets nothing.
void Window::PostMessage(QWidget* handle, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  Window* target = FromHandle(handle);
  if (target == nullptr || target->IsDestroyed() || target->Handle() == nullptr) return;
  // pendingFocusMoves_ counts queued focus moves so FocusMovePending can tell Key to swallow an
  // Enter that comes before them.
  if (message == WM_NEXTDLGCTL) ++target->pendingFocusMoves_;
  std::weak_ptr<Life> life = target->life_;
  QMetaObject::invokeMethod(
      target->Handle(),
      [life, message, wParam, lParam] {
        auto l = life.lock();
        if (!l || l->self == nullptr) return;
        Window* w = l->self;
        // The count drops before delivery, so the handler already sees the move as no longer
        // pending.
        if (message == WM_NEXTDLGCTL && w->pendingFocusMoves_ > 0) --w->pendingFocusMoves_;
        Event e{message, wParam, lParam};
        Deliver(w, e);
      },
      Qt::QueuedConnection);
}

// Records the current canvas size as already reported, so the next Resize to that same size stays
// silent.
void Window::NoteCanvasSize() {
  if (QWidget* canvas = Canvas()) {
    reportedSize_ = canvas->size();
    reportedKind_ = SIZE_RESTORED;
  }
}

// Every close is allowed unless a subclass says otherwise.
bool Window::QueryClose(Event&) { return true; }

// Runs the method named by the menu item's hyper label when the window has it; with no menu (an
// accelerator of a window without one) or no matching method nothing happens.
void Window::MenuCommand(Event& event) {
  const data::HyperLabel* label = event.menu != nullptr ? event.menu->GetHyperLabel(static_cast<int>(event.CommandId()))
                                                  : nullptr;
  if (label != nullptr && !label->NameSym().IsEmpty() && hasMethod(label->NameSym())) send(label->NameSym());
}

bool Window::Deliver(Window* target, Event& event) { return EventBridge::Deliver(target, event); }

void Window::SetMenu(std::shared_ptr<MENU> menu) {
  menu_ = std::move(menu);
  // The menu's table is taken only when the window has none of its own.
  if (!accelerator_ && menu_) accelerator_ = menu_->Accelerator();
}

// By default a close destroys the window.
void Window::Close(Event&) { Destroy(); }

bool Window::EndWindow() {
  // A window already destroyed counts as closed.
  if (destroyed_) return true;
  // Holds a reference across Close, since Destroy's ReleaseAlive may drop the last other one.
  auto keep = weak_from_this().lock();
  Event event{WM_CLOSE};
  if (!QueryClose(event)) return false;
  Close(event);
  return true;
}

void Window::Destroy() {
  // A second call, including one from WidgetGone after the deleteLater below, does nothing.
  if (destroyed_) return;
  destroyed_ = true;
  BeforeDestroy();
  // Copied for the reason given in WidgetGone: an owned window's end erases it from the list.
  const std::vector<Window*> owned = ownedWindows_;
  for (Window* window : owned) window->Destroy();
  for (const auto& [qtId, id] : timers_)
    if (bridge_) bridge_->killTimer(qtId);
  timers_.clear();
  if (widget_) {
    widget_->hide();
    widget_->setProperty(kWindowProperty, QVariant());
    // Deleted later, outside the current event; the widget's destroyed signal then finds
    // destroyed_ set or the Life cleared.
    widget_->deleteLater();
  }
  ReleaseAlive();  // may end this object: nothing after it
}

// Starting a timer with an id in use replaces it; a failed start (Qt id 0) records nothing.
void Window::SetTimer(unsigned id, int milliseconds) {
  KillTimer(id);
  if (!bridge_ || destroyed_) return;
  const int qtId = bridge_->startTimer(milliseconds);
  if (qtId != 0) timers_[qtId] = id;
}

void Window::KillTimer(unsigned id) {
  // Removes every Qt timer mapped to the id, not just the first.
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->second == id) {
      if (bridge_) bridge_->killTimer(it->first);
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
}

// A child widget's siblings are the other child widgets of its parent, topmost first; a top-level
// window's are all top-level widgets. Only live Window objects are kept, the window itself among
// them.
std::vector<Window*> Window::SiblingWindows() const {
  std::vector<Window*> out;
  if (!widget_) return out;
  QWidgetList level;
  if (QWidget* parent = widget_->parentWidget(); parent != nullptr && !widget_->isWindow()) {
    for (QObject* child : parent->children())
      if (auto* w = qobject_cast<QWidget*>(child); w != nullptr && !w->isWindow()) level.push_back(w);
    // Children are kept bottom first.
    std::reverse(level.begin(), level.end());
  } else {
    level = QApplication::topLevelWidgets();
  }
  for (QWidget* w : level)
    if (Window* window = ExactWindow(w); window != nullptr && !window->IsDestroyed()) out.push_back(window);
  return out;
}

bool Window::HasTimer(unsigned id) const {
  for (const auto& [qtId, timerId] : timers_)
    if (timerId == id) return true;
  return false;
}

void Window::ReportMouseMoves() {
  // Mouse tracking makes moves without a pressed button reach the canvas; nothing here turns it
  // off again.
  reportsMouseMoves_ = true;
  if (QWidget* canvas = Canvas()) canvas->setMouseTracking(true);
}

// The first control with the id; null when none has it.
Control* Window::ControlById(int id) const {
  for (Control* control : controls_)
    if (control->ControlID() == id) return control;
  return nullptr;
}

QWidget* Window::TemplateWidget(int id) const {
  for (const TemplateItem& item : templateItems_)
    if (item.controlTemplate->id == id) return item.widget;
  return nullptr;
}

Window::TemplateItem* Window::FindTemplateItem(int id) {
  for (TemplateItem& item : templateItems_)
    if (item.controlTemplate->id == id) return &item;
  return nullptr;
}

// Top-level windows receive the dialog keys (Alt+F4, Ctrl+F6).
bool Window::IsDialogKeyTarget() const { return widget_ && widget_->isWindow(); }

// The nearest window up the owner chain that is a dialog key target, or else the chain's last
// window.
Window* Window::DialogKeyTarget() {
  Window* last = this;
  for (Window* w = this; w != nullptr; w = w->OwnerWindow()) {
    if (w->IsDialogKeyTarget()) return w;
    last = w;
  }
  return last;
}

Window* Window::EscapeTarget() {
  Window* last = this;
  for (Window* w = this; w != nullptr; w = w->OwnerWindow()) {
    if (w->IsEscapeTarget()) return w;
    last = w;
  }
  return last;
}

// A no-op for a window no shared_ptr owns; a window already kept is not added twice.
void Window::KeepAlive() {
  auto self = std::static_pointer_cast<Window>(weak_from_this().lock());
  if (!self) return;
  auto& live = LiveWindows();
  if (std::find(live.begin(), live.end(), self) == live.end()) live.push_back(std::move(self));
}

void Window::ReleaseAlive() {
  auto& live = LiveWindows();
  auto it = std::find_if(live.begin(), live.end(), [this](const auto& p) { return p.get() == this; });
  if (it == live.end()) return;
  // Moved out before the erase so the vector is consistent when the window's destructor runs as
  // `last` goes.
  std::shared_ptr<Window> last = std::move(*it);
  live.erase(it);
  // `last` may be the final reference: this object ends when it goes.
}

// For WM_COMMAND the id goes in the low half and the code in the high half; for other messages the
// halves are swapped, and scroll messages pass the slider position as the id.
void Window::NotifyOwner(QWidget* widget, int id, unsigned code, unsigned message) {
  Event e{message, MakeWParam(message == WM_COMMAND ? static_cast<unsigned>(id) : code,
                              message == WM_COMMAND ? code : static_cast<unsigned>(id)),
          reinterpret_cast<std::intptr_t>(widget)};
  // The Control attached to that exact widget, or null when the widget is only a part.
  e.control = dynamic_cast<Control*>(ExactWindow(widget));
  EventBridge::Deliver(this, e);
}

void Window::WireNotifications(QWidget* widget, int id) {
  std::weak_ptr<Life> life = life_;
  QPointer<QWidget> source(widget);
  // Holds the Life weakly and the widget by QPointer, so a signal arriving after either has gone
  // is dropped.
  auto notify = [life, source, id](unsigned code) {
    auto l = life.lock();
    if (l && l->self && source) l->self->NotifyOwner(source, id, code);
  };
  // Changes that code makes are not reported as the user's.
  auto quiet = [source] { return source && source->property(kSettingSelectionProperty).toBool(); };
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    QObject::connect(button, &QAbstractButton::clicked, button, [notify] { notify(BN_CLICKED); });
  } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    // textEdited comes only from the user's typing, never from setText, so no property check is
    // needed.
    QObject::connect(line, &QLineEdit::textEdited, line, [notify] { notify(EN_CHANGE); });
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
    QObject::connect(text, &QPlainTextEdit::textChanged, text, [notify, source] {
      // textChanged fires for changes made by code too; kSettingTextProperty filters those out.
      if (source && !source->property(kSettingTextProperty).toBool()) notify(EN_CHANGE);
    });
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    // activated comes only from the user's choice.
    QObject::connect(combo, &QComboBox::activated, combo, [notify] { notify(CBN_SELCHANGE); });
    QObject::connect(combo, &QComboBox::editTextChanged, combo, [notify, quiet] {
      if (!quiet()) notify(CBN_EDITCHANGE);
    });
  } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [notify, quiet] {
      if (!quiet()) notify(LBN_SELCHANGE);
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [notify] { notify(LBN_DBLCLK); });
  } else if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) {
    // The slider reports the position its action leads to.
    auto slide = [life, source, slider](unsigned code) {
      auto l = life.lock();
      if (!l || !l->self || !source) return;
      const unsigned message = slider->orientation() == Qt::Horizontal ? WM_HSCROLL : WM_VSCROLL;
      // The position Qt's slider action leads to, so a step reports the new value, not the old
      // one.
      l->self->NotifyOwner(source, slider->sliderPosition(), code, message);
    };
    QObject::connect(slider, &QAbstractSlider::actionTriggered, slider, [slide](int action) {
      switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: slide(SB_LINEDOWN); break;
        case QAbstractSlider::SliderSingleStepSub: slide(SB_LINEUP); break;
        case QAbstractSlider::SliderPageStepAdd: slide(SB_PAGEDOWN); break;
        case QAbstractSlider::SliderPageStepSub: slide(SB_PAGEUP); break;
        case QAbstractSlider::SliderToMinimum: slide(SB_TOP); break;
        case QAbstractSlider::SliderToMaximum: slide(SB_BOTTOM); break;
        case QAbstractSlider::SliderMove: slide(SB_THUMBTRACK); break;
        default: break;
      }
    });
    // The end of a drag reports the final position as SB_THUMBPOSITION.
    QObject::connect(slider, &QAbstractSlider::sliderReleased, slider, [slide] { slide(SB_THUMBPOSITION); });
  }
}

void Window::BuildControls(std::shared_ptr<const DialogTemplate> dialog, Module module) {
  // Kept, because templateItems_ points at the ControlTemplate entries inside it.
  template_ = std::move(dialog);
  QWidget* canvas = Canvas();
  // Dialog units come from the template's font, as pixel rectangles for each control.
  const DialogUnits units = DialogBaseUnits(template_->fontFace, template_->fontSize);
  std::vector<QWidget*> made;
  std::map<int, QButtonGroup*> radioGroups;
  int group = 0;
  for (const ControlTemplate& control : template_->controls) {
    QWidget* widget = CreateControlWidget(control, module, canvas);
    QRect rect = units.ToPixels(control.x, control.y, control.width, control.height);
    // The qv_listHeight property marks a combo box made by CreateControlWidget.
    if (widget->property("qv_listHeight").isValid()) {
      // A combo box: the template's height is that of the open list.
      widget->setProperty("qv_listHeight", rect.height());
      rect.setHeight(widget->sizeHint().height());
    }
    widget->setGeometry(rect);
    widget->setEnabled((control.style & WS_DISABLED) == 0);
    widget->setVisible((control.style & WS_VISIBLE) != 0);
    // WS_GROUP starts a new radio group; e.g. radios A (WS_GROUP), B, C (WS_GROUP), D form the
    // groups {A, B} and {C, D}, and radios before any WS_GROUP share group 0.
    if (control.style & WS_GROUP) ++group;
    if (auto* radio = qobject_cast<QRadioButton*>(widget); radio && radio->autoExclusive()) {
      QButtonGroup*& buttons = radioGroups[group];
      if (buttons == nullptr) buttons = new QButtonGroup(canvas);
      buttons->addButton(radio);
    }
    // Paired with its template entry by index, the same order template_->controls has.
    templateItems_.push_back({&control, widget, nullptr});
    WireNotifications(widget, control.id);
    made.push_back(widget);
  }
  // The first control of the template is the top of the z-order and the
  // first stop of the tab order. A group box, though, lies below every
  // other control: its frame would otherwise paint over the controls inside.
  for (QWidget* widget : made) widget->lower();
  for (QWidget* widget : made)
    if (qobject_cast<QGroupBox*>(widget) != nullptr) widget->lower();
  QWidget* previous = nullptr;
  for (QWidget* widget : made) {
    // Only widgets that take Tab join the chain, in template order.
    if ((widget->focusPolicy() & Qt::TabFocus) == 0) continue;
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
  AlignLabelsWithEdits(made);
  // A label's "&" moves the focus to the next control that the Tab key
  // reaches (LabelMnemonicFilter).
  for (std::size_t i = 0; i < made.size(); ++i) {
    auto* label = qobject_cast<QLabel*>(made[i]);
    const ControlTemplate& control = template_->controls[i];
    // Only text labels of a STATIC class whose text has a mnemonic and lacks SS_NOPREFIX get one.
    if (label == nullptr || !label->pixmap().isNull() || (control.style & SS_NOPREFIX) ||
        StripMnemonic(control.text) == control.text || !runtime::Upper(control.className).starts_with("STATIC"))
      continue;
    std::vector<QPointer<QWidget>> following;
    // Every later tab stop in template order, so the filter can pass the mnemonic on past disabled
    // or hidden ones.
    for (std::size_t j = i + 1; j < made.size(); ++j)
      if (made[j]->focusPolicy() & Qt::TabFocus) following.emplace_back(made[j]);
    if (following.empty()) continue;
    // The buddy makes the label take its mnemonic; the filter decides where
    // it goes.
    label->setBuddy(following.front());
    // Set again after the buddy, so the label shows the template's "&" text with its mnemonic.
    label->setText(ToQString(control.text));
    // Parented to the label by its constructor, so it is deleted with it.
    label->installEventFilter(new LabelMnemonicFilter(label, std::move(following)));
  }
}

}  // namespace platform::gui
