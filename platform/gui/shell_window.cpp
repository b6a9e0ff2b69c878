/*
 * Builds the program's MDI frame: a QMainWindow whose central widget is an MdiClientArea, with an
 * optional menu bar, tool bar and status bar. The menu bar and tool bar send chosen ids through
 * MENU::SendCommand. The pop-up at the menu's AutoUpdate position is refilled with a numbered
 * child-window list each time it opens. Sub-window activation reaches the child Window objects as
 * WM_ACTIVATE, the old child before the new one. Handlers hold WindowRef and weak_ptr and check
 * for a destroyed shell before acting.
 */
#include "platform/gui/shell_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QShortcut>
#include <QToolBar>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionMenuItem>

#include "platform/gui/menu.h"
#include "platform/gui/program_window.h"
#include "platform/gui/protect.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/toolbar.h"
#include "platform/gui/status_bar.h"
#include "platform/runtime/binding.h"

namespace platform::gui {

// The MDI client: Qt's MDI area, whose background the shell's
// ClientBackground paints when it has one.
class MdiClientArea : public QMdiArea {
 public:
  MdiClientArea(ShellWindow* shell, QWidget* parent) : QMdiArea(parent), shell_(shell) {
    setFrameShape(QFrame::NoFrame);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    std::shared_ptr<ClientBackground> background = Background();
    if (!background) {
      QMdiArea::paintEvent(event);
      return;
    }
    // If ErasesStandard throws, Protect returns with erase still true, and the standard background
    // is painted.
    bool erase = true;
    Protect([&] { erase = background->ErasesStandard(); });
    if (erase) QMdiArea::paintEvent(event);
    // The custom background paints over the standard one, on the viewport, where the area's
    // content is drawn.
    QPainter painter(viewport());
    Protect([&] { background->Paint(painter, viewport()->rect()); });
  }

  void resizeEvent(QResizeEvent* event) override {
    QMdiArea::resizeEvent(event);
    // The background depends on the size of the whole area.
    if (Background()) viewport()->update();
  }

 private:
  std::shared_ptr<ClientBackground> Background() const {
    // A null reference, or a window that is not a ShellWindow, means no background is asked for.
    auto* shell = dynamic_cast<ShellWindow*>(shell_.Get());
    return shell != nullptr ? shell->GetClientBackground() : nullptr;
  }

  WindowRef shell_;
};

namespace {

// The menu bar answers the keyboard as the window system's does: Alt
// pressed and released alone highlights its first title; the arrows then
// move and open, Enter chooses and Esc leaves. A highlighted title shows
// as one whose pop-up is open, so that the user sees where the keyboard is.
class KeyboardMenuBarStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_MenuBar_AltKeyNavigation) return 1;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // The option is copied, so Qt's own option stays unchanged. Only selected, enabled titles get
    // State_Sunken added; all others draw as the base style draws them.
    if (element == CE_MenuBarItem && item != nullptr && (item->state & State_Selected) &&
        (item->state & State_Enabled)) {
      QStyleOptionMenuItem highlighted(*item);
      highlighted.state |= State_Sunken;
      QProxyStyle::drawControl(element, &highlighted, painter, widget);
      return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

// F10 does what Alt alone does: the bar's window hears Alt pressed and
// released. (The key event of a modifier key reads its own modifier as
// toggled: the press, made before Alt is down, reads as Alt held.)
void TapAlt(QMenuBar* bar) {
  QWidget* window = bar->window();
  QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
  QCoreApplication::sendEvent(window, &release);
}

}  // namespace

ShellWindow::ShellWindow(runtime::Object* owner) : Window(owner) {
  auto* main = new QMainWindow();
  // Boxes and waits without owner stand over it.
  SetProgramMainWindow(main);
  area_ = new MdiClientArea(this, main);
  main->setCentralWidget(area_);
  Attach(main, area_);
  SetSize({640, 480});
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), main);
  // WindowShortcut: F10 works anywhere in the main window, inside an MDI child too.
  f10->setContext(Qt::WindowShortcut);
  QObject::connect(f10, &QShortcut::activated, main, [main] {
    // With no menu bar, or a hidden one, F10 does nothing.
    if (QMenuBar* bar = main->menuWidget() != nullptr ? qobject_cast<QMenuBar*>(main->menuWidget()) : nullptr;
        bar != nullptr && bar->isVisible())
      TapAlt(bar);
  });
  // The children hear of their activation and deactivation.
  WindowRef self(this);
  ConnectProtected(area_, &QMdiArea::subWindowActivated, area_, [self](QMdiSubWindow* sub) {
    auto* shell = dynamic_cast<ShellWindow*>(self.Get());
    // The area can still signal after the shell is gone or destroyed.
    if (shell == nullptr || shell->IsDestroyed()) return;
    Window* now = sub != nullptr ? Window::FromHandle(sub) : nullptr;
    if (now == shell) now = nullptr;  // a sub-window that no child window wraps
    // The area reports no active window while the shell itself is inactive;
    // its children keep their state until another child becomes active.
    if (now == nullptr && !shell->Handle()->isActiveWindow() && shell->activeChild_.Get() != nullptr &&
        !shell->activeChild_.Get()->IsDestroyed())
      return;
    Window* before = shell->activeChild_.Get();
    if (now == before) return;
    // The new child is recorded before any message goes out, so a handler that asks for
    // ActiveMdiChild already sees it.
    shell->activeChild_ = WindowRef(now);
    // The old child hears WA_INACTIVE first, then the new one hears WA_ACTIVE; a null side gets no
    // message.
    if (before != nullptr) {
      Event off{WM_ACTIVATE, WA_INACTIVE};
      Deliver(before, off);
    }
    if (now != nullptr) {
      Event on{WM_ACTIVATE, WA_ACTIVE};
      Deliver(now, on);
    }
  });
}

void ShellWindow::SetSize(Dimension size) {
  Window::SetSize(size);
  // A hidden window gets no resize event that would lay it out.
  if (QWidget* widget = Handle(); widget != nullptr && widget->layout() != nullptr)
    widget->layout()->setGeometry(widget->rect());
}

namespace {

// The entries of the window list carry this property.
constexpr char kWindowListProperty[] = "qv_windowList";

// The pop-up of a menu at a top-level position; null when that entry is
// no pop-up.
QMenu* PopupAt(const MENU& menu, int position) {
  // Top-level positions count the menu's actions, separators included; a position out of range
  // gives null.
  const QList<QAction*> actions = menu.ToQMenu()->actions();
  if (position < 0 || position >= actions.size()) return nullptr;
  return actions[position]->menu();
}

}  // namespace

void ShellWindow::SetMenu(std::shared_ptr<MENU> menu) {
  Window::SetMenu(menu);
  auto* main = qobject_cast<QMainWindow*>(Handle());
  if (main == nullptr) return;
  // The old tool bar stops sending commands and leaves the main window before the new menu is set
  // up; a menu without a tool bar leaves none.
  if (toolBar_) {
    toolBar_->SetCommandHandler(nullptr);
    if (QToolBar* old = toolBar_->ToQToolBar()) {
      main->removeToolBar(old);
      old->setParent(nullptr);
    }
    toolBar_.reset();
  }
  if (!menu) {
    // A null menu removes the bar, leaving the window without one.
    main->setMenuBar(nullptr);
    return;
  }
  auto* bar = new QMenuBar(main);
  auto* style = new KeyboardMenuBarStyle();
  style->setParent(bar);
  bar->setStyle(style);
  // The bar holds the MENU's own QAction objects rather than copies, so their states show in the
  // bar.
  for (QAction* action : menu->ToQMenu()->actions()) bar->addAction(action);
  WindowRef self(this);
  // Held weakly, so the bar does not keep a replaced menu alive; a command that arrives after its
  // menu is gone is dropped.
  std::weak_ptr<MENU> weak = menu;
  ConnectProtected(bar, &QMenuBar::triggered, bar, [self, weak](QAction* action) {
    const int id = MENU::IdOf(action);
    auto m = weak.lock();
    Window* shell = self.Get();
    // An action whose id is 0 sends no command.
    if (id == 0 || !m || shell == nullptr || shell->IsDestroyed()) return;
    m->SendCommand(shell, id);
  });
  if (const std::optional<int> position = menu->AutoUpdate()) {
    if (QMenu* popup = PopupAt(*menu, *position)) {
      // The list is rebuilt each time that pop-up opens, so it follows children opened or closed
      // since the last time.
      ConnectProtected(popup, &QMenu::aboutToShow, bar, [self] {
        if (auto* shell = dynamic_cast<ShellWindow*>(self.Get()); shell != nullptr && !shell->IsDestroyed())
          shell->RefreshWindowList();
      });
    }
  }
  main->setMenuBar(bar);  // the bar shown before goes
  if (std::shared_ptr<TOOLBAR> toolBar = menu->ToolBar()) {
    toolBar_ = toolBar;
    toolBar->SetCommandHandler([self, weak](int id) {
      auto m = weak.lock();
      Window* shell = self.Get();
      if (!m || shell == nullptr || shell->IsDestroyed()) return;
      m->SendCommand(shell, id);
    });
    main->addToolBar(Qt::TopToolBarArea, toolBar->ToQToolBar());
  }
}

QMenuBar* ShellWindow::MenuBar() const {
  auto* main = qobject_cast<QMainWindow*>(Handle());
  // Without a MENU this returns null instead of calling menuBar(), which would create an empty
  // bar.
  return main != nullptr && Menu() ? main->menuBar() : nullptr;
}

QToolBar* ShellWindow::ShownToolBar() const { return toolBar_ && Handle() != nullptr ? toolBar_->ToQToolBar() : nullptr; }

void ShellWindow::RefreshWindowList() {
  std::shared_ptr<MENU> menu = Menu();
  QMdiArea* area = Area();
  if (!menu || area == nullptr || !menu->AutoUpdate()) return;
  QMenu* popup = PopupAt(*menu, *menu->AutoUpdate());
  if (popup == nullptr) return;
  for (QAction* action : popup->actions()) {
    // Only entries marked with the property are removed, so the menu's own items stay.
    if (action->property(kWindowListProperty).toBool()) {
      popup->removeAction(action);
      // Deleted later, because the refresh runs from the pop-up's own aboutToShow signal.
      action->deleteLater();
    }
  }
  const QList<QMdiSubWindow*> children = area->subWindowList();
  if (children.isEmpty()) return;
  QAction* separator = popup->addSeparator();
  separator->setProperty(kWindowListProperty, true);
  int number = 0;
  for (QMdiSubWindow* sub : children) {
    ++number;
    // Example: three children titled A, B and C give the entries "&1 A", "&2 B" and "&3 C", each
    // digit being the Alt letter.
    QAction* entry = popup->addAction(QStringLiteral("&%1 %2").arg(number).arg(sub->windowTitle()));
    entry->setProperty(kWindowListProperty, true);
    entry->setCheckable(true);
    entry->setChecked(sub == area->activeSubWindow());
    QPointer<QMdiSubWindow> target(sub);
    QPointer<QMdiArea> where(area);
    // QPointers, so if the child or the area is deleted before the entry is chosen, the entry does
    // nothing.
    ConnectProtected(entry, &QAction::triggered, entry, [target, where] {
      if (target && where) where->setActiveSubWindow(target);
    });
  }
}

QWidget* ShellWindow::MdiClient() const { return Handle() != nullptr ? Canvas() : nullptr; }

std::shared_ptr<ClientBackground> ShellWindow::SetClientBackground(std::shared_ptr<ClientBackground> background) {
  // Returns the replaced background, null when there was none, and schedules a repaint of the
  // area.
  std::shared_ptr<ClientBackground> previous = std::move(background_);
  background_ = std::move(background);
  InvalidateClient();
  return previous;
}

void ShellWindow::InvalidateClient() {
  if (Handle() != nullptr && area_ != nullptr) area_->viewport()->update();
}

QMdiArea* ShellWindow::Area() const { return Handle() != nullptr ? area_ : nullptr; }

Window* ShellWindow::ActiveMdiChild() const { return activeChild_.Get(); }

std::shared_ptr<STATUSBAR> ShellWindow::EnableStatusBar(bool enable) {
  if (Handle() == nullptr) return nullptr;
  // The status bar is created once, on first enabling. Disabling only hides it, and StatusBar
  // answers null while it is off.
  if (enable && !statusBar_) statusBar_ = std::make_shared<STATUSBAR>(Handle());
  statusBarOn_ = enable;
  if (statusBar_ && statusBar_->Handle() != nullptr) statusBar_->Handle()->setVisible(enable);
  return StatusBar();
}

std::shared_ptr<STATUSBAR> ShellWindow::StatusBar() const { return statusBarOn_ ? statusBar_ : nullptr; }

long ShellWindow::Dispatch(Event& event) {
  // Masking with 0xFFF0 ignores the low four bits of the command. With the close item disabled,
  // SC_CLOSE is swallowed: it answers 1 without the base dispatch.
  if (!closeItemEnabled_ && event.message == WM_SYSCOMMAND && (event.wParam & 0xFFF0) == SC_CLOSE) return 1;
  return Window::Dispatch(event);
}

runtime::ClassInfo& ShellWindow::StaticClass() {
  static runtime::ClassInfo info =
      runtime::ClassTable("SHELLWINDOW", &Window::StaticClass()).Prop<&ShellWindow::StatusBar>("STATUSBAR");
  return info;
}

}  // namespace platform::gui

namespace platform::gui {

// Mode 0 lines up minimised children along the bottom edge. Mode 2 sets open children side by side
// as columns; any other mode stacks them as rows. Hidden children are skipped.
void ShellWindow::Arrange(int mode) {
  QMdiArea* area = Area();
  if (area == nullptr) return;
  const QRect client = area->viewport()->rect();
  std::vector<QMdiSubWindow*> open;
  std::vector<QMdiSubWindow*> minimised;
  for (QMdiSubWindow* sub : area->subWindowList()) {
    if (!sub->isVisible()) continue;
    (sub->isMinimized() ? minimised : open).push_back(sub);
  }
  if (mode == 0) {
    int x = 0;
    for (QMdiSubWindow* sub : minimised) {
      const QSize size = sub->size();
      // Placed left to right from x = 0, each at its own size, with its bottom on the client's
      // bottom.
      sub->move(x, client.height() - size.height());
      x += size.width();
    }
    return;
  }
  if (open.empty()) return;
  const int n = static_cast<int>(open.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* sub = open[static_cast<std::size_t>(i)];
    // A maximised child is brought back to normal before its geometry is set.
    if (sub->isMaximized()) sub->showNormal();
    if (mode == 2) {
      // Edges come from width * i / n, so rounding leaves no gap: 640 pixels over 3 columns give
      // lefts 0, 213 and 426, and widths 213, 213 and 214.
      const int left = client.width() * i / n;
      sub->setGeometry(left, 0, client.width() * (i + 1) / n - left, client.height());
    } else {
      const int top = client.height() * i / n;
      // Rows use the same rule on the height.
      sub->setGeometry(0, top, client.width(), client.height() * (i + 1) / n - top);
    }
  }
}

}  // namespace platform::gui
