#pragma once
// The event path, from Qt to a handler:
//   Qt event or signal of a window's widget (or of a control's widget)
//   -> EventBridge (window.cpp) translates it into an Event (event.h) and
//      runs the target's Dispatch through Protect (protect.h)
//   -> Dispatch: an override may consume the event; the base Dispatch is
//      the platform's handling and calls the typed handler (KeyDown,
//      Resize, QueryClose, ButtonClick, ...)
//   -> a control's notification (a click, an edit change) goes to its
//      owner window as WM_COMMAND or WM_NOTIFY: a push button runs the
//      owner's method of the button's name, a menu command the method of
//      the item's name, both by name through the run time.
// Dialogs (dialog.h), data windows (data_window.h) and the MDI shell
// (shell_window.h) are windows and take the same path.
//
// Windows of the GUI classes over Qt Widgets. A Window wraps one QWidget
// (owned by composition: the widget goes when the window is destroyed) and
// gives it the platform's conventions:
//
// - Owner: a window, the application object or nobody; apart from the Qt
//   parent. An owned top-level window stays above its owner and is
//   destroyed with it.
// - Origin: the lower-left corner of the window, measured from the
//   lower-left corner of the owner's canvas (of the screen for a window
//   without owner window), y counting upwards. Size is the outer size;
//   CanvasArea the size of the client area that controls sit on.
// - Events reach Dispatch as {message, wParam, lParam} (event.h). The base
//   Dispatch is the platform's own handling: it calls the typed handlers
//   (QueryClose and Close, Resize, KeyDown, FocusChange, ButtonClick ...)
//   and lets Qt go on with the event. An override that returns without
//   calling its base consumes the event.
// - Every entry from Qt (events, signals, timers) runs through Protect
//   (protect.h); no exception reaches Qt.
// - A top-level window stays alive while it is shown, also when the code
//   that made it has let go of it, until it is closed or destroyed.
// - Menus: a window's menu, its context menu (opened by the right mouse
//   button or the menu key) and its accelerator; commands come to Dispatch
//   (menu.h, accelerator.h).
// - Windows made from a dialog template (dialog.h) create a Qt widget for
//   every control of the template; control classes (control.h) bind to them
//   by id, and controls no class binds still show and work.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "platform/gui/event.h"
#include "platform/gui/geometry.h"
#include "platform/gui/resource.h"
#include "platform/gui/styles.h"
#include "platform/runtime/object.h"

namespace platform::gui {

class ACCELERATOR;
class BRUSH;
class Color;
class Control;
class EventBridge;
class FONT;
class ICON;
class MENU;
class POINTER;
struct ControlTemplate;
struct DialogTemplate;

// Show states, by the Windows numbers the code passes.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;

class Window : public runtime::Object {
 public:
  ~Window() override;

  static runtime::ClassInfo& StaticClass();  // "WINDOW"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The owner; null when there is none or an owning window is gone.
  runtime::Object* Owner() const;
  // The owner when it is a window.
  Window* OwnerWindow() const;

  // The widget behind the window (the platform's window handle); null once
  // the window is destroyed.
  QWidget* Handle() const { return widget_; }
  // The widget that controls sit on (the window's client area).
  QWidget* Canvas() const { return canvas_ ? canvas_.data() : widget_.data(); }
  // The window object of a widget or of its nearest ancestor that has one.
  static Window* FromHandle(const QWidget* widget);

  // Geometry in the platform's coordinates.
  virtual Point Origin() const;
  virtual void SetOrigin(Point origin);
  virtual Dimension Size() const;
  // Keeps the upper-left corner where it is, as the window system does.
  virtual void SetSize(Dimension size);
  Dimension CanvasArea() const;

  // The window's style bits as its template or creator gave them (WS_,
  // DS_, BS_, ES_ ...); WS_EX_ bits apart.
  StyleBits Style() const { return style_; }
  StyleBits ExStyle() const { return exStyle_; }
  // True when the style and the bits have at least one bit in common.
  bool HasStyle(StyleBits bits) const { return (style_ & bits) != 0; }
  // Sets (or clears) WS_EX_ bits; the window shows the change (an edit's
  // sunken border is WS_EX_CLIENTEDGE).
  void SetExStyle(StyleBits bits, bool on = true);

  virtual std::string Caption() const;
  virtual void SetCaption(const std::string& caption);
  std::shared_ptr<ICON> Icon() const { return icon_; }
  virtual void SetIcon(std::shared_ptr<ICON> icon);
  std::shared_ptr<BRUSH> Background() const { return background_; }
  virtual void SetBackground(std::shared_ptr<BRUSH> brush);
  std::shared_ptr<POINTER> Pointer() const { return pointer_; }
  void SetPointer(std::shared_ptr<POINTER> pointer);
  std::shared_ptr<FONT> Font() const { return font_; }
  void SetFont(std::shared_ptr<FONT> font);
  // The colour of the window's text (labels, captions, edit text); the
  // style's own until set.
  std::optional<Color> TextColor() const;
  void SetTextColor(Color color);

  // The window's menu. The base window keeps it (its items' hyperlabels
  // name the methods that accelerator commands call) and takes the menu's
  // accelerator as its own when it has none; showing it as a menu bar is
  // the matter of a window class that has one.
  std::shared_ptr<MENU> Menu() const { return menu_; }
  virtual void SetMenu(std::shared_ptr<MENU> menu);
  // Opened by the right mouse button and the menu key over the window, with
  // the window as the owner of its commands.
  std::shared_ptr<MENU> ContextMenu() const { return contextMenu_; }
  void SetContextMenu(std::shared_ptr<MENU> menu) { contextMenu_ = std::move(menu); }
  std::shared_ptr<ACCELERATOR> Accelerator() const { return accelerator_; }
  void SetAccelerator(std::shared_ptr<ACCELERATOR> accelerator) { accelerator_ = std::move(accelerator); }

  // SW_ show states; a control is shown or hidden.
  virtual void Show(int showState = SW_SHOW);
  void Hide();
  bool IsVisible() const;
  void Enable();
  void Disable();
  bool IsEnabled() const;
  void SetFocus();
  // Gives the focus to the first control of the canvas, in tab order, that
  // takes typed text (an edit or an editable combo box that is enabled,
  // writable and not hidden), once the event being handled is through;
  // false when there is none.
  bool FocusFirstEdit();
  bool IsIconic() const;
  bool IsZoomed() const;
  // Restores a minimised window, raises it and activates it.
  void ToForeground();
  // Keeps a top-level window above every other window (WS_EX_TOPMOST), or
  // lets it take its place among them again; a shown window stays shown.
  // Controls are left alone.
  void SetTopMost(bool topMost);
  bool IsTopMost() const;

  // The platform's handling of an event (see event.h); 0 when the event was
  // handled as usual. Overrides return 1 for an event they consumed.
  virtual long Dispatch(Event& event);

  // Handlers the base Dispatch calls. The platform's handling of an event
  // (showing, moving, painting the widget) is done before a handler runs,
  // so the base window has nothing left to do in most of them: they are
  // empty, for a subclass to override those it needs.
  virtual bool QueryClose(Event& event);  // true: the window may close
  virtual void Close(Event& event);       // the window closes: destroys it
  virtual void Resize(Event& event) {}
  virtual void Activate(Event& event) {}
  virtual void Deactivate(Event& event) {}
  virtual void KeyDown(Event& event) {}
  virtual void KeyUp(Event& event) {}
  virtual void MouseButtonDown(Event& event) {}
  virtual void MouseButtonUp(Event& event) {}
  virtual void MouseButtonDoubleClick(Event& event) {}
  // The mouse moved over the canvas (only windows that ask for it, see
  // ReportMouseMoves), with or without a button held.
  virtual void MouseMove(Event& event) {}
  // The mouse came over the window, or left it.
  virtual void MouseEnter(Event& event) {}
  virtual void MouseExit(Event& event) {}
  // The window painted itself (only windows that ask for it, see
  // ReportExpose).
  virtual void Expose(Event& event) {}
  virtual void FocusChange(Event& event) {}
  // A button without a method of its name on this window was clicked.
  virtual void ButtonClick(Event& event) {}
  virtual void EditChange(Event& event) {}
  // An edit of the window got or lost the focus (event.GotFocus()).
  virtual void EditFocusChange(Event& event) {}
  // The user chose a tab of a tab control of the window.
  virtual void TabSelect(Event& event) {}
  virtual void Timer(Event& event) {}
  // A menu or accelerator command: calls the method of the item's name
  // (its hyperlabel in the event's menu) when the window has one.
  virtual void MenuCommand(Event& event);
  // A menu of the window is about to open.
  virtual void MenuInit(Event& event) {}
  // The user chose an item of a list or combo box.
  virtual void ListBoxSelect(Event& event) {}
  // The user moved a slider (or scroll bar) of the window.
  virtual void HorizontalSlide(Event& event) {}
  virtual void VerticalSlide(Event& event) {}
  // Notifications of list and tree views (WM_NOTIFY, event.h).
  virtual void TreeViewSelectionChanged(Event& event) {}
  virtual void ListViewItemChanged(Event& event) {}
  virtual void ListViewColumnClick(Event& event) {}
  virtual void ListViewMouseButtonDoubleClick(Event& event) {}
  virtual void TreeViewMouseButtonDoubleClick(Event& event) {}

  // Runs the target's Dispatch with the event through the wrapper of every
  // entry from Qt (protect.h); true when the event reached the platform's
  // own handling. For events that code sends itself (menu commands).
  static bool Deliver(Window* target, Event& event);

  // Posts a message to the window of a handle (or of its nearest ancestor
  // that has one): it reaches that window's Dispatch once the event being
  // handled now is through, and not at all when the window is gone by then.
  static void PostMessage(QWidget* handle, unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
  // True while a posted WM_NEXTDLGCTL waits for this window.
  bool FocusMovePending() const { return pendingFocusMoves_ > 0; }

  // Asks QueryClose and closes the window when it agrees; true when closed.
  bool EndWindow();
  // Destroys the window, the windows it owns and its widget; idempotent.
  void Destroy();
  bool IsDestroyed() const { return destroyed_; }

  // A window timer: WM_TIMER with the id every `milliseconds`.
  void SetTimer(unsigned id, int milliseconds);
  void KillTimer(unsigned id);
  // True while a window timer with the id runs.
  bool HasTimer(unsigned id) const;

  // Hooks a form calls before and after building itself, with its owner and
  // its extra value. From a constructor they reach the form's own override;
  // a subclass does its part in its own constructor.
  virtual void PreInit(runtime::Object* owner, const runtime::Value& extra) {}
  virtual void PostInit(runtime::Object* owner, const runtime::Value& extra) {}

  // The windows on this window's level, this one included, first the top
  // of the z-order: those whose widgets share this window's parent widget
  // (for an MDI child: every child window of its shell), or, for a
  // top-level window, every top-level window of the program.
  std::vector<Window*> SiblingWindows() const;

  // The controls bound to this window, in the order they were made.
  const std::vector<Control*>& Controls() const { return controls_; }
  // The control with that id; nullptr when none is bound.
  Control* ControlById(int id) const;
  // The widget that the template made for a control id (bound or not).
  QWidget* TemplateWidget(int id) const;

  // Whether Esc, Alt+F4 and Ctrl+F6 in this window or its controls come to
  // this window's Dispatch; else they go on to the owner. True for
  // top-level windows.
  virtual bool IsDialogKeyTarget() const;
  // Whether Esc in this window or its controls comes to this window's
  // Dispatch; else it goes on to the owner. True for dialog-key targets;
  // an MDI child takes Esc as well, so that it stops at the child and not
  // at the shell.
  virtual bool IsEscapeTarget() const { return IsDialogKeyTarget(); }

 protected:
  explicit Window(runtime::Object* owner);

  // Takes the widget (and the canvas inside it, when not the widget itself)
  // and starts translating its events.
  void Attach(QWidget* widget, QWidget* canvas = nullptr);
  // Further widgets whose events are this window's (a scroll area's
  // viewport, a combo box's edit).
  void Watch(QWidget* part);

  // Creates a widget for every control of the template on the canvas, in
  // template order (which becomes tab order and z-order), converting dialog
  // units by the template's font.
  void BuildControls(std::shared_ptr<const DialogTemplate> dialog, Module module);

  // Runs a change of the window state made by code, which the user's
  // minimise and maximise commands must not see.
  template <class F>
  void ChangeStateQuietly(F&& change) {
    const bool was = changingState_;
    changingState_ = true;
    change();
    changingState_ = was;
  }

  // The rectangle, in global coordinates, that a top-level window's origin
  // counts from: the owner window's canvas, or the primary screen.
  QRect ReferenceRect() const;

  // The canvas has the size the window was made with: the window system
  // reports sizes to Resize only when they differ from it (Qt announces
  // the size a window was given before it was shown once more when it is
  // shown).
  void NoteCanvasSize();
  // Asks for WM_PAINT after each paint of the window's widget and of the
  // parts it watches (Expose).
  void ReportExpose() { reportsExpose_ = true; }
  // Asks for WM_MOUSEMOVE whenever the mouse moves over the canvas itself
  // (not over a control on it), also with no button held (MouseMove).
  void ReportMouseMoves();

  // Runs first when the window is destroyed (by Destroy, by its owner's
  // end, or when Qt deletes its widget). The base window holds nothing
  // that needs letting go before its widget goes.
  virtual void BeforeDestroy() {}

  void SetStyleBits(StyleBits style, StyleBits exStyle) {
    style_ = style;
    exStyle_ = exStyle;
  }
  // The WS_EX_ bits changed (SetExStyle). The base window shows none of
  // them; a window whose widget does follows them here.
  virtual void ExStyleChanged() {}
  // The widget that controls sit on, when it is not the window's widget
  // (a scroll area's viewport).
  void SetCanvas(QWidget* canvas) { canvas_ = canvas; }

  // Keeps the window alive while it is open (see the header comment).
  void KeepAlive();
  void ReleaseAlive();

 private:
  friend class Control;
  friend class EventBridge;
  friend class WindowRef;

  struct Life {
    Window* self;
  };
  struct TemplateItem {
    const ControlTemplate* controlTemplate;
    QPointer<QWidget> widget;
    Control* bound = nullptr;
  };

  void WidgetGone();
  void WireNotifications(QWidget* widget, int id);
  void NotifyOwner(QWidget* widget, int id, unsigned code, unsigned message = WM_COMMAND);
  Window* DialogKeyTarget();
  Window* EscapeTarget();
  TemplateItem* FindTemplateItem(int id);
  // WM_NEXTDLGCTL: the focus to the next (or previous) control that Tab
  // reaches on the canvas, around the end.
  void MoveFocus(bool previous);

  std::shared_ptr<Life> life_;
  std::shared_ptr<Life> ownerLife_;  // set when the owner is a window
  runtime::Object* ownerObject_ = nullptr;
  std::weak_ptr<runtime::Object> ownerWeak_;

  QPointer<QWidget> widget_;
  QPointer<QWidget> canvas_;
  QPointer<EventBridge> bridge_;
  std::vector<Window*> ownedWindows_;
  std::vector<Control*> controls_;
  std::shared_ptr<const DialogTemplate> template_;
  std::vector<TemplateItem> templateItems_;
  std::map<int, unsigned> timers_;  // Qt timer id -> window timer id

  std::shared_ptr<MENU> menu_;
  std::shared_ptr<MENU> contextMenu_;
  std::shared_ptr<ACCELERATOR> accelerator_;
  std::shared_ptr<ICON> icon_;
  std::shared_ptr<BRUSH> background_;
  std::shared_ptr<POINTER> pointer_;
  std::shared_ptr<FONT> font_;
  std::optional<std::uint32_t> textColor_;  // COLORREF
  StyleBits style_ = 0;
  StyleBits exStyle_ = 0;
  bool destroyed_ = false;
  bool changingState_ = false;
  bool reportsExpose_ = false;
  bool reportsMouseMoves_ = false;
  int pendingFocusMoves_ = 0;
  // The last canvas size and size kind reported to Resize (or the size the
  // window was made with).
  std::optional<QSize> reportedSize_;
  unsigned reportedKind_ = 0;
};

// A reference to a window that does not keep it alive and reads as null
// once the window object is gone, also for a window that no shared_ptr
// holds. Registries of windows (a shell's child windows) keep these.
class WindowRef {
 public:
  WindowRef() = default;
  explicit WindowRef(const Window* window) : life_(window != nullptr ? window->life_ : nullptr) {}

  // The window; null when there is none or it is gone.
  Window* Get() const {
    auto life = life_.lock();
    return life ? life->self : nullptr;
  }
  bool Refers(const Window* window) const { return window != nullptr && Get() == window; }

 private:
  std::weak_ptr<Window::Life> life_;
};

}  // namespace platform::gui
