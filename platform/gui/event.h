#pragma once
// Window events as the system's handlers see them: a message number with
// two parameters, in the numbering of the Windows messages the code was
// written against, and a few typed details. The Window class translates Qt's
// events into these and hands them to Dispatch.
//
// Translations (all parameters as on Windows unless noted):
//   Esc                      WM_COMMAND, wParam IDCANCEL, lParam 0
//   close box, Alt+F4        WM_SYSCOMMAND SC_CLOSE (Alt+F4: unless the
//                            window's own accelerator holds it)
//   minimise, maximise,      WM_SYSCOMMAND SC_MINIMIZE, SC_MAXIMIZE,
//   restore by the user      SC_RESTORE (after the window manager acted; a
//                            consumed command puts the old state back)
//   Ctrl+F6, Ctrl+Shift+F6   WM_SYSCOMMAND SC_NEXTWINDOW, SC_PREVWINDOW
//   size change              WM_SIZE, wParam SIZE_RESTORED / SIZE_MINIMIZED /
//                            SIZE_MAXIMIZED, lParam canvas width | height << 16
//   activation               WM_ACTIVATE, wParam WA_ACTIVE / WA_INACTIVE
//   key press, release       WM_KEYDOWN / WM_KEYUP (WM_SYSKEYDOWN / WM_SYSKEYUP
//                            with Alt), wParam the virtual-key code, lParam
//                            repeat count 1, bit 29 with Alt, bits 30 and 31
//                            on release; the shift state in `modifiers`
//   key press in a control   first WM_GETDLGCODE, wParam the virtual-key code,
//                            lParam 0: the dialog manager's question which
//                            keys the control wants (the answer is not used)
//   focus in, out            WM_SETFOCUS / WM_KILLFOCUS to the control, after
//                            the widget itself has handled the change
//   mouse enters, leaves     WM_MOUSEHOVER / WM_MOUSELEAVE (MouseEnter,
//                            MouseExit)
//   painted                  WM_PAINT, after the widget painted itself, only
//                            to windows that ask for it (tab controls);
//                            wParam the widget that was painted
//   mouse buttons            WM_LBUTTONDOWN ... WM_MBUTTONDBLCLK, wParam the
//                            MK_ flags, lParam x | y << 16 in canvas pixels
//                            counted from the upper-left corner
//   mouse move               WM_MOUSEMOVE, the same parameters, only to
//                            windows that ask for it (ReportMouseMoves)
//   push button click        WM_COMMAND, wParam id | BN_CLICKED << 16, to the
//                            button's owner; `control` names the button
//   edit change by the user  WM_COMMAND, wParam id | EN_CHANGE << 16
//   edit focus in, out       WM_COMMAND, wParam id | EN_SETFOCUS /
//                            EN_KILLFOCUS << 16, to the edit's owner, after
//                            the edit heard of it (EditFocusChange)
//   tab chosen by the user   WM_NOTIFY, wParam id, lParam TCN_SELCHANGE, to
//                            the tab control's owner once the tab is
//                            selected (TabSelect)
//   window timer             WM_TIMER, wParam the timer id
//   menu command             WM_COMMAND, wParam id (high word 0), lParam 0;
//                            `menu` names the menu the item belongs to
//   accelerator key          WM_COMMAND, wParam id | 1 << 16, lParam 0;
//                            `menu` names the window's menu, when it has one
//   a menu of the window     WM_INITMENU, wParam 0; `menu` names the menu
//   opens
//   list or combo box        WM_COMMAND, wParam id | LBN_SELCHANGE /
//   selection by the user    CBN_SELCHANGE << 16; CBN_EDITCHANGE for typing in
//                            a combo box's edit
//   slider moved by the user WM_HSCROLL / WM_VSCROLL, wParam the SB_ code |
//                            the new position << 16; `control` names it
//   posted by code           PostMessage (window.h): any message, delivered
//                            once the current event has been handled;
//                            WM_NEXTDLGCTL (wParam 0 next, 1 previous, lParam
//                            0) moves the focus to the next or previous
//                            control that Tab reaches, around the end; an
//                            Enter key whose handling posted such a move is
//                            used up by it (no default button is pressed)
//   list and tree views      WM_NOTIFY, wParam id | detail << 16 (the column
//                            number of LVN_COLUMNCLICK, from 1), lParam the
//                            notification code (TVN_SELCHANGED: the selected
//                            tree item changed, also by code; LVN_ITEMCHANGED:
//                            the selection of a list view changed;
//                            LVN_COLUMNCLICK: a column caption was clicked;
//                            NM_DBLCLK: an item was double-clicked); `control`
//                            names the view
//   F1 in a data window      WM_HELP to the data window; `control` names the
//                            control that has the focus (null when none)
//   caret set by code        EM_SETSEL posted to an edit, wParam the start,
//                            lParam the end of the selection (counted from 0)

#include <cstdint>

#include "platform/gui/geometry.h"

namespace platform::gui {

class Control;
class MENU;

// Messages.
inline constexpr unsigned WM_SIZE = 0x0005;
inline constexpr unsigned WM_ACTIVATE = 0x0006;
inline constexpr unsigned WM_SETFOCUS = 0x0007;
inline constexpr unsigned WM_KILLFOCUS = 0x0008;
inline constexpr unsigned WM_PAINT = 0x000F;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_NEXTDLGCTL = 0x0028;
inline constexpr unsigned WM_NOTIFY = 0x004E;
inline constexpr unsigned WM_HELP = 0x0053;
inline constexpr unsigned WM_GETDLGCODE = 0x0087;
inline constexpr unsigned EM_SETSEL = 0x00B1;
inline constexpr unsigned WM_KEYDOWN = 0x0100;
inline constexpr unsigned WM_KEYUP = 0x0101;
inline constexpr unsigned WM_SYSKEYDOWN = 0x0104;
inline constexpr unsigned WM_SYSKEYUP = 0x0105;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_SYSCOMMAND = 0x0112;
inline constexpr unsigned WM_TIMER = 0x0113;
inline constexpr unsigned WM_HSCROLL = 0x0114;
inline constexpr unsigned WM_VSCROLL = 0x0115;
inline constexpr unsigned WM_INITMENU = 0x0116;
inline constexpr unsigned WM_INITMENUPOPUP = 0x0117;
inline constexpr unsigned WM_MOUSEMOVE = 0x0200;
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
inline constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
inline constexpr unsigned WM_RBUTTONDOWN = 0x0204;
inline constexpr unsigned WM_RBUTTONUP = 0x0205;
inline constexpr unsigned WM_RBUTTONDBLCLK = 0x0206;
inline constexpr unsigned WM_MBUTTONDOWN = 0x0207;
inline constexpr unsigned WM_MBUTTONUP = 0x0208;
inline constexpr unsigned WM_MBUTTONDBLCLK = 0x0209;
inline constexpr unsigned WM_SIZING = 0x0214;
inline constexpr unsigned WM_MOUSEHOVER = 0x02A1;
inline constexpr unsigned WM_MOUSELEAVE = 0x02A3;
inline constexpr unsigned WM_USER = 0x0400;

// Command ids of WM_COMMAND.
inline constexpr unsigned IDOK = 1;
inline constexpr unsigned IDCANCEL = 2;

// Notification codes in the high word of WM_COMMAND's wParam.
inline constexpr unsigned BN_CLICKED = 0;
inline constexpr unsigned EN_SETFOCUS = 0x0100;
inline constexpr unsigned EN_KILLFOCUS = 0x0200;
inline constexpr unsigned EN_CHANGE = 0x0300;
inline constexpr unsigned LBN_SELCHANGE = 1;
inline constexpr unsigned LBN_DBLCLK = 2;
inline constexpr unsigned CBN_SELCHANGE = 1;
inline constexpr unsigned CBN_DBLCLK = 2;
inline constexpr unsigned CBN_EDITCHANGE = 5;
// The high word of an accelerator's WM_COMMAND.
inline constexpr unsigned kAcceleratorCommand = 1;

// Notification codes of WM_NOTIFY (its lParam).
inline constexpr int NM_DBLCLK = -3;
inline constexpr int LVN_ITEMCHANGED = -101;
inline constexpr int LVN_COLUMNCLICK = -108;
inline constexpr int TVN_SELCHANGED = -402;
inline constexpr int TCN_SELCHANGE = -551;

// Scroll codes (low word of WM_HSCROLL / WM_VSCROLL).
inline constexpr unsigned SB_LINEUP = 0;
inline constexpr unsigned SB_LINEDOWN = 1;
inline constexpr unsigned SB_PAGEUP = 2;
inline constexpr unsigned SB_PAGEDOWN = 3;
inline constexpr unsigned SB_THUMBPOSITION = 4;
inline constexpr unsigned SB_THUMBTRACK = 5;
inline constexpr unsigned SB_TOP = 6;
inline constexpr unsigned SB_BOTTOM = 7;
inline constexpr unsigned SB_ENDSCROLL = 8;

// System commands (wParam of WM_SYSCOMMAND).
inline constexpr unsigned SC_SIZE = 0xF000;
inline constexpr unsigned SC_MOVE = 0xF010;
inline constexpr unsigned SC_MINIMIZE = 0xF020;
inline constexpr unsigned SC_MAXIMIZE = 0xF030;
inline constexpr unsigned SC_NEXTWINDOW = 0xF040;
inline constexpr unsigned SC_PREVWINDOW = 0xF050;
inline constexpr unsigned SC_CLOSE = 0xF060;
inline constexpr unsigned SC_RESTORE = 0xF120;

// wParam of WM_SIZE and WM_ACTIVATE.
inline constexpr unsigned SIZE_RESTORED = 0;
inline constexpr unsigned SIZE_MINIMIZED = 1;
inline constexpr unsigned SIZE_MAXIMIZED = 2;
inline constexpr unsigned WA_INACTIVE = 0;
inline constexpr unsigned WA_ACTIVE = 1;

// The edge a WM_SIZING drags (its wParam); its lParam addresses a Rect.
inline constexpr unsigned WMSZ_LEFT = 1;
inline constexpr unsigned WMSZ_RIGHT = 2;
inline constexpr unsigned WMSZ_TOP = 3;
inline constexpr unsigned WMSZ_TOPLEFT = 4;
inline constexpr unsigned WMSZ_TOPRIGHT = 5;
inline constexpr unsigned WMSZ_BOTTOM = 6;
inline constexpr unsigned WMSZ_BOTTOMLEFT = 7;
inline constexpr unsigned WMSZ_BOTTOMRIGHT = 8;

// A window rectangle in screen pixels, as the window system hands it over.
struct Rect {
  long left = 0;
  long top = 0;
  long right = 0;
  long bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Mouse-button flags (wParam of the mouse messages).
inline constexpr unsigned MK_LBUTTON = 0x0001;
inline constexpr unsigned MK_RBUTTON = 0x0002;
inline constexpr unsigned MK_SHIFT = 0x0004;
inline constexpr unsigned MK_CONTROL = 0x0008;
inline constexpr unsigned MK_MBUTTON = 0x0010;

// Virtual-key codes. Letters and digits are their upper-case ASCII codes.
inline constexpr unsigned VK_BACK = 0x08;
inline constexpr unsigned VK_TAB = 0x09;
inline constexpr unsigned VK_RETURN = 0x0D;
inline constexpr unsigned VK_SHIFT = 0x10;
inline constexpr unsigned VK_CONTROL = 0x11;
inline constexpr unsigned VK_MENU = 0x12;
inline constexpr unsigned VK_PAUSE = 0x13;
inline constexpr unsigned VK_CAPITAL = 0x14;
inline constexpr unsigned VK_ESCAPE = 0x1B;
inline constexpr unsigned VK_SPACE = 0x20;
inline constexpr unsigned VK_PRIOR = 0x21;
inline constexpr unsigned VK_NEXT = 0x22;
inline constexpr unsigned VK_END = 0x23;
inline constexpr unsigned VK_HOME = 0x24;
inline constexpr unsigned VK_LEFT = 0x25;
inline constexpr unsigned VK_UP = 0x26;
inline constexpr unsigned VK_RIGHT = 0x27;
inline constexpr unsigned VK_DOWN = 0x28;
inline constexpr unsigned VK_SNAPSHOT = 0x2C;
inline constexpr unsigned VK_INSERT = 0x2D;
inline constexpr unsigned VK_DELETE = 0x2E;
inline constexpr unsigned VK_HELP = 0x2F;
inline constexpr unsigned VK_LWIN = 0x5B;
inline constexpr unsigned VK_APPS = 0x5D;
inline constexpr unsigned VK_NUMPAD0 = 0x60;
inline constexpr unsigned VK_MULTIPLY = 0x6A;
inline constexpr unsigned VK_ADD = 0x6B;
inline constexpr unsigned VK_SEPARATOR = 0x6C;
inline constexpr unsigned VK_SUBTRACT = 0x6D;
inline constexpr unsigned VK_DECIMAL = 0x6E;
inline constexpr unsigned VK_DIVIDE = 0x6F;
inline constexpr unsigned VK_F1 = 0x70;
inline constexpr unsigned VK_F24 = 0x87;
inline constexpr unsigned VK_NUMLOCK = 0x90;
inline constexpr unsigned VK_SCROLL = 0x91;
inline constexpr unsigned VK_OEM_1 = 0xBA;       // Ü on a German keyboard
inline constexpr unsigned VK_OEM_PLUS = 0xBB;
inline constexpr unsigned VK_OEM_COMMA = 0xBC;
inline constexpr unsigned VK_OEM_MINUS = 0xBD;
inline constexpr unsigned VK_OEM_PERIOD = 0xBE;
inline constexpr unsigned VK_OEM_2 = 0xBF;       // #
inline constexpr unsigned VK_OEM_3 = 0xC0;       // Ö
inline constexpr unsigned VK_OEM_4 = 0xDB;       // ß
inline constexpr unsigned VK_OEM_5 = 0xDC;       // ^
inline constexpr unsigned VK_OEM_6 = 0xDD;       // acute accent
inline constexpr unsigned VK_OEM_7 = 0xDE;       // Ä
inline constexpr unsigned VK_OEM_102 = 0xE2;     // < >

// Shift state of a key or mouse event.
inline constexpr unsigned kModShift = 1;
inline constexpr unsigned kModControl = 2;
inline constexpr unsigned kModAlt = 4;

constexpr unsigned LoWord(std::uintptr_t v) { return static_cast<unsigned>(v & 0xFFFF); }
constexpr unsigned HiWord(std::uintptr_t v) { return static_cast<unsigned>((v >> 16) & 0xFFFF); }
constexpr std::uintptr_t MakeWParam(unsigned low, unsigned high) {
  return (static_cast<std::uintptr_t>(high & 0xFFFF) << 16) | (low & 0xFFFF);
}

struct Event {
  unsigned message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;

  // The control a WM_COMMAND comes from (null for Esc and for controls that
  // no object wraps).
  Control* control = nullptr;
  // The menu a menu command, an accelerator command or WM_INITMENU comes
  // from (null for every other event).
  MENU* menu = nullptr;
  unsigned modifiers = 0;  // kModShift | kModControl | kModAlt
  // WM_SETFOCUS / WM_KILLFOCUS: the focus comes or goes with its window (a
  // box or another window came to the front, or went and gave the window
  // its focus back), not from one control to another.
  bool focusWithWindow = false;

  // Set when the event reached Window::Dispatch, the platform's own
  // handling. An override that returns without calling its base consumes
  // the event: Qt does not see it and no default action runs.
  bool reachedDefault = false;

  // WM_COMMAND, WM_NOTIFY.
  unsigned CommandId() const { return LoWord(wParam); }
  // WM_NOTIFY.
  int NotifyCodeOf() const { return static_cast<int>(lParam); }
  unsigned NotifyCode() const { return HiWord(wParam); }
  // WM_KEYDOWN / WM_KEYUP.
  unsigned KeyCode() const { return static_cast<unsigned>(wParam); }
  bool Shift() const { return (modifiers & kModShift) != 0; }
  bool Ctrl() const { return (modifiers & kModControl) != 0; }
  bool Alt() const { return (modifiers & kModAlt) != 0; }
  // WM_SETFOCUS / WM_KILLFOCUS, and an edit's EN_SETFOCUS / EN_KILLFOCUS
  // to its owner.
  bool GotFocus() const {
    return message == WM_SETFOCUS || (message == WM_COMMAND && HiWord(wParam) == EN_SETFOCUS);
  }
  // WM_SIZE: the new canvas size.
  Dimension NewSize() const {
    return {static_cast<int>(lParam & 0xFFFF), static_cast<int>((lParam >> 16) & 0xFFFF)};
  }
  // Mouse messages: the position in canvas pixels from the upper-left corner.
  int MouseX() const { return static_cast<std::int16_t>(lParam & 0xFFFF); }
  int MouseY() const { return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF); }
};

// The virtual-key code of a Qt key (Qt::Key) with the keypad flag; 0 for a
// key that has none.
unsigned VirtualKeyFromQt(int qtKey, bool keypad);

}  // namespace platform::gui
