#pragma once
// Window and control functions every window layer uses: screen and system
// metrics, style and state queries, four ways of centring a window, the
// shell that owns a window, read-only switching, the controls of a window,
// a test whether a call comes from a method of an object's class, and the
// search for a running instance of the program by the beginning of a
// window title.
//
// Coordinates are the platform's (window.h): an origin is the lower-left
// corner, y upwards, relative to the owner's canvas. The arithmetic of the
// centring functions is whole-numbered as the window system's: "shifted
// right by one bit" halves and rounds towards minus infinity, a plain
// halving cuts towards zero.

#include <string>
#include <vector>

#include "platform/gui/top_level.h"
#include "platform/gui/window.h"

namespace tessaral {

using platform::gui::TopLevelWindow;
using platform::gui::Window;
using platform::runtime::Object;

// Metrics in pixels: the primary screen's width and height, the height of a
// caption bar, of a sizing frame and of a menu bar.
int GetScreenX();
int GetScreenY();
int GetCaptionY();
int GetFrameY();
int GetMenuY();

// False for a missing window.
bool IsEnabled(const Window* window);
bool IsVisible(const Window* window);

// True when the window's style and the bits have a bit in common; bits 0
// are false for every window. Negative bits are a RuntimeError.
bool HasStyle(const Window* window, long long bits);

// Assigns true / false to the control's ReadOnly (by name); answers the
// value assigned, false for an object without ReadOnly.
bool EditSetReadOnly(Object* control);
bool EditSetReadWrite(Object* control);

// The direct child controls of the window's canvas that a platform object
// wraps, first the top one of the z-order (the first control of a
// template). Empty for a window without children.
std::vector<Window*> GetAllControls(const Window* window);

// The enumeration step of GetAllParentWindows: appends the handle, true.
bool EnumWinProc(const TopLevelWindow& handle, std::vector<TopLevelWindow>& windows);
// Appends every top-level window (top_level.h) to the array; true.
bool GetAllParentWindows(std::vector<TopLevelWindow>& windows);

// The first owner of the window, going up the chain of owners, that is a
// SHELLWINDOW; nullptr when no owner is one.
Object* GetShell(const Window* window);

// True when the method running now that was called by name (its
// activation, object.h) is a method of the object's class or of one of its
// bases.
bool CallFromSelf(const Object& object);

// Centres the window on the screen, by its outer rectangle; true when the
// window exists.
bool CenterWindow(Window* window);
// Centres the window on its owner window, or on the screen when it has no
// owner or its owner is the application object (class APP or MYAPP), by
// setting its origin. A value beyond 16 bits is a RuntimeError.
void CenterWindow2(Window* window);
// Centres the window in the reference window's canvas and shows it; when
// the canvas is smaller than the window, only shows it in its normal state.
// A window without owner is left alone.
void CenterWindowC(Window* window, const Window* reference);
// Centres a top-level window over the program's window (ProgramWindow: the
// active one, else the main window; over the screen while none is shown),
// which it then stays above.
void CenterOverActiveWindow(Window* window);
// Centres the window's outer rectangle on the screen and brings it to the
// front; an object that is no window is left alone.
void CenterWindowD(Object* object);

// The first top-level window (GetAllParentWindows' order) whose title
// begins with the text, compared byte for byte with case; a title shorter
// than the text never matches. The null handle when none does.
TopLevelWindow GetPreviousInstance(const std::string& titleStart);

}  // namespace tessaral
