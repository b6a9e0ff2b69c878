/*
 * Implements the window helpers on top of the platform's window objects and Qt widgets. The
 * centring functions share Check16, which keeps every computed place within 16 bits, ScreenRect,
 * the primary screen's geometry, and MoveWindow, which turns a place into screen coordinates for
 * top-level widgets. They differ in what they centre on and in whether they move the Qt widget or
 * set the platform origin. The owner, control and top-level window lists are read from the
 * platform objects as they are at the time of the call.
 */
#include "library/dialogs/window_functions.h"

#include <optional>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/gui/metrics.h"
#include "platform/gui/program_window.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"

namespace tessaral {
namespace {

using platform::gui::Dimension;
using platform::gui::Point;

// The window system computes window places in 16 bits.
int Check16(long long value) {
  // The value is checked before the cast, so an out-of-range value is never narrowed; for example
  // 40000 throws.
  if (value < -32768 || value > 32767)
    throw platform::runtime::RuntimeError("Zahlenüberlauf beim Zentrieren eines Fensters: "_a + std::to_string(value));
  return static_cast<int>(value);
}

// The size of an owner: a window's outer size, or what an object answers
// for SIZE ({width, height}).
std::optional<Dimension> OwnerSize(Object* owner) {
  // A window owner is measured without SIZE; any other object needs a SIZE array of at least two
  // items, and items past the second are ignored.
  if (auto* window = dynamic_cast<Window*>(owner)) return window->Size();
  if (owner == nullptr || !owner->hasAccess("SIZE")) return std::nullopt;
  const auto size = owner->get("SIZE");
  const auto pair = size ? size->AsArray() : nullptr;
  if (!pair || pair->size() < 2) return std::nullopt;
  return Dimension{static_cast<int>((*pair)[0].AsInteger()), static_cast<int>((*pair)[1].AsInteger())};
}

QRect ScreenRect() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, a fixed 1024 by 768 area at 0,0 is used.
  return screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// Moves a window's outer rectangle to a place in the window system's
// coordinates: the screen for a top-level window, the parent's client area
// for a child.
void MoveWindow(QWidget* widget, int x, int y) {
  if (widget->isWindow()) {
    const QRect screen = ScreenRect();
    widget->move(screen.x() + x, screen.y() + y);
  } else {
    widget->move(x, y);
  }
}

}  // namespace

int GetScreenX() { return platform::gui::GetSystemMetrics(platform::gui::SM_CXSCREEN); }
int GetScreenY() { return platform::gui::GetSystemMetrics(platform::gui::SM_CYSCREEN); }
int GetCaptionY() { return platform::gui::GetSystemMetrics(platform::gui::SM_CYCAPTION); }
int GetFrameY() { return platform::gui::GetSystemMetrics(platform::gui::SM_CYFRAME); }
int GetMenuY() { return platform::gui::GetSystemMetrics(platform::gui::SM_CYMENU); }

bool IsEnabled(const Window* window) { return window != nullptr && window->IsEnabled(); }
bool IsVisible(const Window* window) { return window != nullptr && window->IsVisible(); }

bool HasStyle(const Window* window, long long bits) {
  if (bits < 0) throw platform::runtime::RuntimeError("Stilbits dürfen nicht negativ sein: "_a + std::to_string(bits));
  // Both sides are compared as unsigned after the sign check; bits 0 can match nothing.
  return window != nullptr && (static_cast<unsigned long long>(window->Style()) & static_cast<unsigned long long>(bits)) != 0;
}

bool EditSetReadOnly(Object* control) { return control != nullptr && control->set("READONLY", true); }

bool EditSetReadWrite(Object* control) {
  if (control != nullptr) control->set("READONLY", false);
  // False whatever the control, being the value assigned.
  return false;
}

std::vector<Window*> GetAllControls(const Window* window) {
  std::vector<Window*> controls;
  QWidget* canvas = window != nullptr ? window->Canvas() : nullptr;
  if (canvas == nullptr) return controls;
  // Qt lists the children from the bottom of the z-order up; the window
  // system from the top down.
  const QObjectList children = canvas->children();
  // Reversed so that the top of the z-order comes first.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* widget = qobject_cast<QWidget*>(*it);
    if (widget == nullptr || widget->isWindow()) continue;
    Window* wrapped = Window::FromHandle(widget);
    // A widget is taken only when it is the handle of the object FromHandle finds for it, so
    // widgets without a platform object of their own are skipped.
    if (wrapped != nullptr && wrapped->Handle() == widget) controls.push_back(wrapped);
  }
  return controls;
}

bool EnumWinProc(const TopLevelWindow& handle, std::vector<TopLevelWindow>& windows) {
  windows.push_back(handle);
  // Always true, so GetAllParentWindows lists every top-level window.
  return true;
}

bool GetAllParentWindows(std::vector<TopLevelWindow>& windows) {
  for (const TopLevelWindow& handle : platform::gui::EnumTopLevelWindows())
    if (!EnumWinProc(handle, windows)) break;
  return true;
}

Object* GetShell(const Window* window) {
  Object* owner = window != nullptr ? window->Owner() : nullptr;
  // The window itself is not tested; the walk stops at the first SHELLWINDOW, or at an owner that
  // is no window, which gives nullptr.
  while (owner != nullptr && !owner->IsInstanceOf("SHELLWINDOW")) {
    auto* ownerWindow = dynamic_cast<Window*>(owner);
    owner = ownerWindow != nullptr ? ownerWindow->Owner() : nullptr;
  }
  return owner;
}

bool CallFromSelf(const Object& object) {
  const std::string caller = platform::runtime::Activation::Current();
  for (const platform::runtime::ClassInfo* c = &object.Class(); c != nullptr; c = c->Base())
    if (caller.starts_with(c->Name().Name() + ":")) return true;
  return false;
}

bool CenterWindow(Window* window) {
  if (window == nullptr || window->Handle() == nullptr) return false;
  const Dimension size = window->Size();
  // The shift applies after the range check: screen 1920, width 800 gives 1120 >> 1 = 560; screen
  // 800, width 1001 gives -201 >> 1 = -101.
  const int x = Check16(static_cast<long long>(GetScreenX()) - size.width) >> 1;
  const int y = Check16(static_cast<long long>(GetScreenY()) - size.height) >> 1;
  MoveWindow(window->Handle(), x, y);
  return true;
}

void CenterWindow2(Window* window) {
  if (window == nullptr) return;
  const Dimension size = window->Size();
  const int halfWidth = Check16(size.width / 2);
  const int halfHeight = Check16(size.height / 2);
  int centreX = 0;
  int centreY = 0;
  Object* owner = window->Owner();
  // Owners of class APP or MYAPP, and owners with no size to read, fall back to the screen centre.
  const auto ownerSize = owner != nullptr && owner->ClassName() != platform::runtime::Symbol("APP") &&
                                 owner->ClassName() != platform::runtime::Symbol("MYAPP")
                             ? OwnerSize(owner)
                             : std::nullopt;
  if (ownerSize) {
    centreX = Check16(ownerSize->width / 2);
    centreY = Check16(ownerSize->height / 2);
  } else {
    centreX = Check16(GetScreenX()) >> 1;
    centreY = Check16(GetScreenY()) >> 1;
  }
  // Example: owner 640 by 480 and window 301 by 200 give halves 150 and 100, so the origin is 320
  // - 150 = 170 and 240 - 100 = 140.
  window->SetOrigin({Check16(static_cast<long long>(centreX) - halfWidth),
                     Check16(static_cast<long long>(centreY) - halfHeight)});
}

void CenterWindowC(Window* window, const Window* reference) {
  if (window == nullptr) return;
  if (window->Owner() == nullptr || reference == nullptr) {
    // The screen's size is read, but nothing is placed or shown.
    GetScreenX();
    GetScreenY();
    return;
  }
  const Dimension area = reference->CanvasArea();
  const Dimension size = window->Size();
  // Only a window that fits in both directions is moved, so the halved differences below are never
  // negative.
  if (area.width < size.width || area.height < size.height) {
    window->Show(platform::gui::SW_SHOWNORMAL);
    return;
  }
  window->SetOrigin({(area.width - size.width) / 2, (area.height - size.height) / 2});
  window->Show();
}

void CenterOverActiveWindow(Window* window) {
  if (window == nullptr || window->Handle() == nullptr || !window->Handle()->isWindow()) return;
  QWidget* widget = window->Handle();
  QWidget* active = platform::gui::ProgramWindow(widget);
  // Example: over an active frame at 100,50 of 800 by 600, a 400 by 300 window goes to 300,200.
  const QRect over = active != nullptr ? active->frameGeometry() : ScreenRect();
  const QSize size = widget->frameGeometry().size();
  widget->move(over.x() + (over.width() - size.width()) / 2, over.y() + (over.height() - size.height()) / 2);
  if (active == nullptr) return;
  // The window manager keeps the window above the one it stands over.
  widget->winId();
  if (QWindow* handle = widget->windowHandle(); handle != nullptr && active->windowHandle() != nullptr)
    handle->setTransientParent(active->windowHandle());
}

void CenterWindowD(Object* object) {
  auto* window = dynamic_cast<Window*>(object);
  if (window == nullptr || window->Handle() == nullptr) return;
  QWidget* widget = window->Handle();
  const QRect frame = widget->isWindow() ? widget->frameGeometry() : widget->geometry();
  const QRect desktop = ScreenRect();
  const int right = desktop.x() + desktop.width();
  const int bottom = desktop.y() + desktop.height();
  // Halving right and bottom centres correctly only for a screen at 0,0; a 1920-wide screen and a
  // 501-wide frame give 960 - 250 = 710.
  const int x = Check16(static_cast<long long>(right >> 1) - (frame.width() >> 1));
  const int y = Check16(static_cast<long long>(bottom >> 1) - (frame.height() >> 1));
  // The desktop's coordinates are the screen's own here.
  if (widget->isWindow()) {
    widget->move(x, y);
  } else {
    MoveWindow(widget, x, y);
  }
  window->ToForeground();
}

TopLevelWindow GetPreviousInstance(const std::string& titleStart) {
  std::vector<TopLevelWindow> windows;
  GetAllParentWindows(windows);
  for (const TopLevelWindow& handle : windows) {
    const std::string title = handle.Title();
    // A title equal to the text also matches; the first match in enumeration order wins.
    if (title.size() >= titleStart.size() && title.compare(0, titleStart.size(), titleStart) == 0) return handle;
  }
  return {};
}

}  // namespace tessaral
