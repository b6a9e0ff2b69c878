#pragma once
// Window and control style bits with their Windows values. The system
// computes with them (HasStyle, templates, box types), so they keep the
// numbers the code and the dialog templates were written with. Families that
// share values (BS_ and ES_, WS_GROUP and WS_MINIMIZEBOX) are told apart by
// the class of the control that carries them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::gui {

using StyleBits = std::uint32_t;

// Windows.
inline constexpr StyleBits WS_OVERLAPPED = 0x00000000;
inline constexpr StyleBits WS_POPUP = 0x80000000;
inline constexpr StyleBits WS_CHILD = 0x40000000;
inline constexpr StyleBits WS_MINIMIZE = 0x20000000;
inline constexpr StyleBits WS_VISIBLE = 0x10000000;
inline constexpr StyleBits WS_DISABLED = 0x08000000;
inline constexpr StyleBits WS_CLIPSIBLINGS = 0x04000000;
inline constexpr StyleBits WS_CLIPCHILDREN = 0x02000000;
inline constexpr StyleBits WS_MAXIMIZE = 0x01000000;
inline constexpr StyleBits WS_CAPTION = 0x00C00000;
inline constexpr StyleBits WS_BORDER = 0x00800000;
inline constexpr StyleBits WS_DLGFRAME = 0x00400000;
inline constexpr StyleBits WS_VSCROLL = 0x00200000;
inline constexpr StyleBits WS_HSCROLL = 0x00100000;
inline constexpr StyleBits WS_SYSMENU = 0x00080000;
inline constexpr StyleBits WS_THICKFRAME = 0x00040000;
inline constexpr StyleBits WS_GROUP = 0x00020000;
inline constexpr StyleBits WS_TABSTOP = 0x00010000;
inline constexpr StyleBits WS_MINIMIZEBOX = 0x00020000;
inline constexpr StyleBits WS_MAXIMIZEBOX = 0x00010000;

// Extended window styles.
inline constexpr StyleBits WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr StyleBits WS_EX_NOPARENTNOTIFY = 0x00000004;
inline constexpr StyleBits WS_EX_TOPMOST = 0x00000008;
inline constexpr StyleBits WS_EX_ACCEPTFILES = 0x00000010;
inline constexpr StyleBits WS_EX_TRANSPARENT = 0x00000020;
inline constexpr StyleBits WS_EX_MDICHILD = 0x00000040;
inline constexpr StyleBits WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr StyleBits WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr StyleBits WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr StyleBits WS_EX_CONTEXTHELP = 0x00000400;
inline constexpr StyleBits WS_EX_RIGHT = 0x00001000;
inline constexpr StyleBits WS_EX_CONTROLPARENT = 0x00010000;
inline constexpr StyleBits WS_EX_STATICEDGE = 0x00020000;
inline constexpr StyleBits WS_EX_APPWINDOW = 0x00040000;
inline constexpr StyleBits WS_EX_PALETTEWINDOW = 0x00000188;

// Dialogs.
inline constexpr StyleBits DS_ABSALIGN = 0x0001;
inline constexpr StyleBits DS_SYSMODAL = 0x0002;
inline constexpr StyleBits DS_3DLOOK = 0x0004;
inline constexpr StyleBits DS_FIXEDSYS = 0x0008;
inline constexpr StyleBits DS_NOFAILCREATE = 0x0010;
inline constexpr StyleBits DS_LOCALEDIT = 0x0020;
inline constexpr StyleBits DS_SETFONT = 0x0040;
inline constexpr StyleBits DS_MODALFRAME = 0x0080;
inline constexpr StyleBits DS_NOIDLEMSG = 0x0100;
inline constexpr StyleBits DS_SETFOREGROUND = 0x0200;
inline constexpr StyleBits DS_CONTROL = 0x0400;
inline constexpr StyleBits DS_CENTER = 0x0800;
inline constexpr StyleBits DS_CENTERMOUSE = 0x1000;
inline constexpr StyleBits DS_CONTEXTHELP = 0x2000;

// Buttons: the low four bits are the kind.
inline constexpr StyleBits BS_PUSHBUTTON = 0x0000;
inline constexpr StyleBits BS_DEFPUSHBUTTON = 0x0001;
inline constexpr StyleBits BS_CHECKBOX = 0x0002;
inline constexpr StyleBits BS_AUTOCHECKBOX = 0x0003;
inline constexpr StyleBits BS_RADIOBUTTON = 0x0004;
inline constexpr StyleBits BS_3STATE = 0x0005;
inline constexpr StyleBits BS_AUTO3STATE = 0x0006;
inline constexpr StyleBits BS_GROUPBOX = 0x0007;
inline constexpr StyleBits BS_USERBUTTON = 0x0008;
inline constexpr StyleBits BS_AUTORADIOBUTTON = 0x0009;
inline constexpr StyleBits BS_OWNERDRAW = 0x000B;
inline constexpr StyleBits BS_TYPEMASK = 0x000F;
inline constexpr StyleBits BS_LEFTTEXT = 0x0020;
inline constexpr StyleBits BS_ICON = 0x0040;
inline constexpr StyleBits BS_BITMAP = 0x0080;
inline constexpr StyleBits BS_LEFT = 0x0100;
inline constexpr StyleBits BS_RIGHT = 0x0200;
inline constexpr StyleBits BS_CENTER = 0x0300;
inline constexpr StyleBits BS_TOP = 0x0400;
inline constexpr StyleBits BS_BOTTOM = 0x0800;
inline constexpr StyleBits BS_VCENTER = 0x0C00;
inline constexpr StyleBits BS_PUSHLIKE = 0x1000;
inline constexpr StyleBits BS_MULTILINE = 0x2000;
inline constexpr StyleBits BS_NOTIFY = 0x4000;
inline constexpr StyleBits BS_FLAT = 0x8000;

// Edits.
inline constexpr StyleBits ES_LEFT = 0x0000;
inline constexpr StyleBits ES_CENTER = 0x0001;
inline constexpr StyleBits ES_RIGHT = 0x0002;
inline constexpr StyleBits ES_MULTILINE = 0x0004;
inline constexpr StyleBits ES_UPPERCASE = 0x0008;
inline constexpr StyleBits ES_LOWERCASE = 0x0010;
inline constexpr StyleBits ES_PASSWORD = 0x0020;
inline constexpr StyleBits ES_AUTOVSCROLL = 0x0040;
inline constexpr StyleBits ES_AUTOHSCROLL = 0x0080;
inline constexpr StyleBits ES_NOHIDESEL = 0x0100;
inline constexpr StyleBits ES_OEMCONVERT = 0x0400;
inline constexpr StyleBits ES_READONLY = 0x0800;
inline constexpr StyleBits ES_WANTRETURN = 0x1000;
inline constexpr StyleBits ES_NUMBER = 0x2000;

// Statics: the low five bits are the kind.
inline constexpr StyleBits SS_LEFT = 0x0000;
inline constexpr StyleBits SS_CENTER = 0x0001;
inline constexpr StyleBits SS_RIGHT = 0x0002;
inline constexpr StyleBits SS_ICON = 0x0003;
inline constexpr StyleBits SS_BLACKRECT = 0x0004;
inline constexpr StyleBits SS_GRAYRECT = 0x0005;
inline constexpr StyleBits SS_WHITERECT = 0x0006;
inline constexpr StyleBits SS_BLACKFRAME = 0x0007;
inline constexpr StyleBits SS_GRAYFRAME = 0x0008;
inline constexpr StyleBits SS_WHITEFRAME = 0x0009;
inline constexpr StyleBits SS_SIMPLE = 0x000B;
inline constexpr StyleBits SS_LEFTNOWORDWRAP = 0x000C;
inline constexpr StyleBits SS_BITMAP = 0x000E;
inline constexpr StyleBits SS_ETCHEDHORZ = 0x0010;
inline constexpr StyleBits SS_ETCHEDVERT = 0x0011;
inline constexpr StyleBits SS_ETCHEDFRAME = 0x0012;
inline constexpr StyleBits SS_TYPEMASK = 0x001F;
inline constexpr StyleBits SS_NOPREFIX = 0x0080;
inline constexpr StyleBits SS_NOTIFY = 0x0100;
inline constexpr StyleBits SS_CENTERIMAGE = 0x0200;
inline constexpr StyleBits SS_RIGHTJUST = 0x0400;
inline constexpr StyleBits SS_REALSIZEIMAGE = 0x0800;
inline constexpr StyleBits SS_SUNKEN = 0x1000;
inline constexpr StyleBits SS_ENDELLIPSIS = 0x4000;
inline constexpr StyleBits SS_PATHELLIPSIS = 0x8000;

// Combo boxes.
inline constexpr StyleBits CBS_SIMPLE = 0x0001;
inline constexpr StyleBits CBS_DROPDOWN = 0x0002;
inline constexpr StyleBits CBS_DROPDOWNLIST = 0x0003;
inline constexpr StyleBits CBS_OWNERDRAWFIXED = 0x0010;
inline constexpr StyleBits CBS_OWNERDRAWVARIABLE = 0x0020;
inline constexpr StyleBits CBS_AUTOHSCROLL = 0x0040;
inline constexpr StyleBits CBS_OEMCONVERT = 0x0080;
inline constexpr StyleBits CBS_SORT = 0x0100;
inline constexpr StyleBits CBS_HASSTRINGS = 0x0200;
inline constexpr StyleBits CBS_NOINTEGRALHEIGHT = 0x0400;
inline constexpr StyleBits CBS_DISABLENOSCROLL = 0x0800;
inline constexpr StyleBits CBS_UPPERCASE = 0x2000;
inline constexpr StyleBits CBS_LOWERCASE = 0x4000;

// List boxes.
inline constexpr StyleBits LBS_NOTIFY = 0x0001;
inline constexpr StyleBits LBS_SORT = 0x0002;
inline constexpr StyleBits LBS_NOREDRAW = 0x0004;
inline constexpr StyleBits LBS_MULTIPLESEL = 0x0008;
inline constexpr StyleBits LBS_OWNERDRAWFIXED = 0x0010;
inline constexpr StyleBits LBS_OWNERDRAWVARIABLE = 0x0020;
inline constexpr StyleBits LBS_HASSTRINGS = 0x0040;
inline constexpr StyleBits LBS_USETABSTOPS = 0x0080;
inline constexpr StyleBits LBS_NOINTEGRALHEIGHT = 0x0100;
inline constexpr StyleBits LBS_MULTICOLUMN = 0x0200;
inline constexpr StyleBits LBS_WANTKEYBOARDINPUT = 0x0400;
inline constexpr StyleBits LBS_EXTENDEDSEL = 0x0800;
inline constexpr StyleBits LBS_DISABLENOSCROLL = 0x1000;
inline constexpr StyleBits LBS_NODATA = 0x2000;
inline constexpr StyleBits LBS_NOSEL = 0x4000;

// Tree views.
inline constexpr StyleBits TVS_HASBUTTONS = 0x0001;
inline constexpr StyleBits TVS_HASLINES = 0x0002;
inline constexpr StyleBits TVS_LINESATROOT = 0x0004;
inline constexpr StyleBits TVS_EDITLABELS = 0x0008;
inline constexpr StyleBits TVS_DISABLEDRAGDROP = 0x0010;
inline constexpr StyleBits TVS_SHOWSELALWAYS = 0x0020;
inline constexpr StyleBits TVS_RTLREADING = 0x0040;
inline constexpr StyleBits TVS_NOTOOLTIPS = 0x0080;
inline constexpr StyleBits TVS_CHECKBOXES = 0x0100;
inline constexpr StyleBits TVS_TRACKSELECT = 0x0200;
inline constexpr StyleBits TVS_SINGLEEXPAND = 0x0400;
inline constexpr StyleBits TVS_INFOTIP = 0x0800;
inline constexpr StyleBits TVS_FULLROWSELECT = 0x1000;
inline constexpr StyleBits TVS_NOSCROLL = 0x2000;
inline constexpr StyleBits TVS_NONEVENHEIGHT = 0x4000;

// List views: the low two bits are the view.
inline constexpr StyleBits LVS_ICON = 0x0000;
inline constexpr StyleBits LVS_REPORT = 0x0001;
inline constexpr StyleBits LVS_SMALLICON = 0x0002;
inline constexpr StyleBits LVS_LIST = 0x0003;
inline constexpr StyleBits LVS_TYPEMASK = 0x0003;
inline constexpr StyleBits LVS_SINGLESEL = 0x0004;
inline constexpr StyleBits LVS_SHOWSELALWAYS = 0x0008;
inline constexpr StyleBits LVS_SORTASCENDING = 0x0010;
inline constexpr StyleBits LVS_SORTDESCENDING = 0x0020;
inline constexpr StyleBits LVS_SHAREIMAGELISTS = 0x0040;
inline constexpr StyleBits LVS_NOLABELWRAP = 0x0080;
inline constexpr StyleBits LVS_AUTOARRANGE = 0x0100;
inline constexpr StyleBits LVS_EDITLABELS = 0x0200;
inline constexpr StyleBits LVS_OWNERDRAWFIXED = 0x0400;
inline constexpr StyleBits LVS_ALIGNLEFT = 0x0800;
inline constexpr StyleBits LVS_OWNERDATA = 0x1000;
inline constexpr StyleBits LVS_NOSCROLL = 0x2000;
inline constexpr StyleBits LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr StyleBits LVS_NOSORTHEADER = 0x8000;

// Tab controls.
inline constexpr StyleBits TCS_SCROLLOPPOSITE = 0x0001;
inline constexpr StyleBits TCS_BOTTOM = 0x0002;
inline constexpr StyleBits TCS_MULTISELECT = 0x0004;
inline constexpr StyleBits TCS_FLATBUTTONS = 0x0008;
inline constexpr StyleBits TCS_FORCEICONLEFT = 0x0010;
inline constexpr StyleBits TCS_FORCELABELLEFT = 0x0020;
inline constexpr StyleBits TCS_HOTTRACK = 0x0040;
inline constexpr StyleBits TCS_VERTICAL = 0x0080;
inline constexpr StyleBits TCS_TABS = 0x0000;
inline constexpr StyleBits TCS_BUTTONS = 0x0100;
inline constexpr StyleBits TCS_SINGLELINE = 0x0000;
inline constexpr StyleBits TCS_MULTILINE = 0x0200;
inline constexpr StyleBits TCS_FIXEDWIDTH = 0x0400;
inline constexpr StyleBits TCS_RAGGEDRIGHT = 0x0800;
inline constexpr StyleBits TCS_FOCUSONBUTTONDOWN = 0x1000;
inline constexpr StyleBits TCS_OWNERDRAWFIXED = 0x2000;
inline constexpr StyleBits TCS_TOOLTIPS = 0x4000;
inline constexpr StyleBits TCS_FOCUSNEVER = 0x8000;

// Progress bars, trackbars, scroll bars, animations.
inline constexpr StyleBits PBS_SMOOTH = 0x0001;
inline constexpr StyleBits PBS_VERTICAL = 0x0004;
inline constexpr StyleBits TBS_AUTOTICKS = 0x0001;
inline constexpr StyleBits TBS_VERT = 0x0002;
inline constexpr StyleBits TBS_NOTICKS = 0x0010;
inline constexpr StyleBits SBS_HORZ = 0x0000;
inline constexpr StyleBits SBS_VERT = 0x0001;
inline constexpr StyleBits ACS_CENTER = 0x0001;
inline constexpr StyleBits ACS_TRANSPARENT = 0x0002;
inline constexpr StyleBits ACS_AUTOPLAY = 0x0004;

// The value of a style name as dialog templates write it ("WS_TABSTOP",
// any case); nullopt for an unknown name.
std::optional<StyleBits> StyleByName(std::string_view name);

}  // namespace platform::gui
