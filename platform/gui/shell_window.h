#pragma once
// The application's shell window: the main window that owns the program's
// other windows, with the class SHELLWINDOW, by which the library finds the
// shell that owns a window (the library's GetShell).
//
// Its client area is the MDI client: the area in which the MDI child
// windows (mdi_child.h) live and behind which the shell's background shows.
// The MDI client is the shell's canvas. A shell tells its MDI children of
// their activation: the child that becomes active gets WM_ACTIVATE with
// WA_ACTIVE, the one that was active before WA_INACTIVE.
//
// A shell shows its menu (SetMenu) as its menu bar and the menu's tool bar
// (toolbar.h) below it; choosing an item or clicking a button sends the
// item's command to the shell. The menu's automatic-update pop-up lists
// the open child windows below its own items whenever it opens; choosing
// one activates it. Alt pressed and released alone, or F10, takes the
// keyboard to the menu bar: its first title is highlighted, the arrows move
// and open, Enter chooses, Esc leaves.
//
// The background of the MDI client is the platform's standard one until a
// ClientBackground is set; that one then paints the area on every paint,
// and the whole area is painted again whenever its size changes.

#include <memory>

#include "platform/gui/window.h"

class QMdiArea;
class QMenuBar;
class QToolBar;
class QPainter;
class QRect;

namespace platform::gui {

class MdiClientArea;
class TOOLBAR;
class STATUSBAR;

// Paints the MDI client area of a shell in place of the standard
// background.
class ClientBackground {
 public:
  virtual ~ClientBackground() = default;
  // True when the standard background is to be painted first (asked before
  // every paint).
  virtual bool ErasesStandard() const { return false; }
  // Paints over the whole client rectangle; the painter is clipped to the
  // part that needs painting.
  virtual void Paint(QPainter& painter, const QRect& client) = 0;
};

class ShellWindow : public Window {
 public:
  // A hidden main window; `owner` is the application object or nobody.
  explicit ShellWindow(runtime::Object* owner = nullptr);

  static runtime::ClassInfo& StaticClass();  // "SHELLWINDOW"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The canvas follows at once, also while the window is hidden, so that
  // windows placed on it before it shows land where they are meant to.
  void SetSize(Dimension size) override;

  // Shows the menu as the menu bar and its tool bar; null removes both.
  void SetMenu(std::shared_ptr<MENU> menu) override;
  // The menu bar and the tool bar shown; null when there is none.
  QMenuBar* MenuBar() const;
  QToolBar* ShownToolBar() const;
  // Puts the list of the open child windows into the automatic-update
  // pop-up now (it is also done whenever the pop-up opens): a separator,
  // then one entry per child, "&1 " and its caption, in the order of the
  // MDI client. Entries listed before are removed first.
  void RefreshWindowList();

  // The MDI client window (the canvas); null once the shell is destroyed.
  QWidget* MdiClient() const;

  // The painter of the MDI client's background; null: the standard
  // background. Setting one repaints the whole area and answers the one set
  // before.
  std::shared_ptr<ClientBackground> SetClientBackground(std::shared_ptr<ClientBackground> background);
  std::shared_ptr<ClientBackground> GetClientBackground() const { return background_; }
  // Repaints the whole MDI client area (erasing first).
  void InvalidateClient();

  // The active MDI child window; null when none is active.
  Window* ActiveMdiChild() const;

  // Switches the status bar on (made at the first call) or off (hidden);
  // answers the bar, null when off.
  std::shared_ptr<STATUSBAR> EnableStatusBar(bool enable = true);
  // The status bar; null while it is off.
  std::shared_ptr<STATUSBAR> StatusBar() const;

  // Enables or greys the Close item of the shell's system menu. The window
  // manager owns that menu, so a greyed item means: the shell refuses the
  // system close command (close box, Alt+F4) until it is enabled again.
  void SetCloseItemEnabled(bool enabled) { closeItemEnabled_ = enabled; }
  bool CloseItemEnabled() const { return closeItemEnabled_; }
  // The system close command is refused while the Close item is greyed.
  long Dispatch(Event& event) override;

  // Arranges the MDI children that are not minimised: 1 one below the
  // other (each the client's full width), 2 side by side (each its full
  // height); 0 lines the minimised ones up along the bottom edge.
  void Arrange(int mode);

 private:
  friend class MdiChildWindow;
  friend class MdiClientArea;

  QMdiArea* Area() const;

  MdiClientArea* area_ = nullptr;
  std::shared_ptr<TOOLBAR> toolBar_;  // the tool bar shown
  std::shared_ptr<ClientBackground> background_;
  std::shared_ptr<STATUSBAR> statusBar_;
  bool statusBarOn_ = false;
  bool closeItemEnabled_ = true;
  WindowRef activeChild_;  // the child last told of its activation
};

}  // namespace platform::gui
