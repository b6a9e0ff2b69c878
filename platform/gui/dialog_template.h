#pragma once
// Dialog templates as data. A template is a UTF-8 text file in
// resources/lib/templates/ or resources/app/templates/ named after the
// dialog (found without regard to case, see resource.h):
//
//   # The progress run with a cancel button.
//   dialog  DLGFEEDBACKDRAW_WD
//   rect    0 0 263 72                # x y width height, in dialog units
//   style   WS_POPUP WS_CAPTION WS_SYSMENU
//   exstyle WS_EX_DLGMODALFRAME
//   caption "Laufbalken mit Abbruch-Funktion"
//   font    8 "MS Shell Dlg"
//
//   #       id  class  text        x   y   w   h  styles
//   control 100 STATIC "..."       7   6 246  12  SS_LEFT
//   control 101 EDIT   ""          7  22 246  12  WS_BORDER WS_DISABLED ES_READONLY
//   control 102 BUTTON "&Abbruch" 103 46  53  13  BS_PUSHBUTTON WS_TABSTOP
//
// `dialog` comes first and names the file's dialog; `rect` is required, the
// other dialog lines are optional (font: 8 "MS Shell Dlg"). Styles are names
// from styles.h or numbers (decimal or 0x...), separated by blanks or "|";
// names beginning with WS_EX_ are extended styles. Every control is a
// visible child (WS_CHILD | WS_VISIBLE) unless its styles say
// "NOT WS_VISIBLE". Texts are in double quotes with \" \\ \n \r \t escapes;
// a static's text names its icon or bitmap for SS_ICON and SS_BITMAP.
// Control classes are the Windows class names (BUTTON, EDIT, STATIC,
// COMBOBOX, LISTBOX, SCROLLBAR, SysListView32, SysTreeView32,
// SysTabControl32, msctls_progress32, msctls_trackbar32, RichEdit20A,
// SysAnimate32); control.h says which Qt widget each becomes. Controls are
// created in the order they are written, which is also their tab order and
// z-order (the first on top). Coordinates count from the upper-left corner of
// the dialog's canvas, as the window editor wrote them.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QRect>

#include "platform/gui/resource.h"
#include "platform/gui/styles.h"

namespace platform::gui {

struct ControlTemplate {
  int id = 0;
  std::string className;  // as written, e.g. "BUTTON"
  std::string text;       // Windows-1252
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
  StyleBits style = 0;
  StyleBits exStyle = 0;
  int line = 0;  // in the template file, for messages
};

struct DialogTemplate {
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;  // dialog units; the canvas size
  StyleBits style = 0;
  StyleBits exStyle = 0;
  std::string caption;  // Windows-1252
  int fontSize = 8;
  std::string fontFace = "MS Shell Dlg";
  std::vector<ControlTemplate> controls;

  // The first control with the id; nullptr when the template has none.
  const ControlTemplate* Find(int id) const;
};

// Parses a template text. A malformed template is a RuntimeError that names
// the template and the line.
DialogTemplate ParseDialogTemplate(std::string_view utf8Text, std::string_view sourceName);

// The template of that name from a module's resources, parsed once and kept.
// A missing template is a RuntimeError.
std::shared_ptr<const DialogTemplate> LoadDialogTemplate(const ResourceId& id);

// Dialog units of a dialog font: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height.
struct DialogUnits {
  int baseX = 6;
  int baseY = 13;

  // Each value is converted on its own and rounded to the nearest pixel.
  int ToPixelsX(int units) const;
  int ToPixelsY(int units) const;
  QRect ToPixels(int x, int y, int width, int height) const;
};

// The base units of a dialog font: 6 x 13 for "MS Shell Dlg" (and
// "MS Sans Serif") 8, which every template of the system uses; other fonts
// are measured through their Qt stand-in.
DialogUnits DialogBaseUnits(const std::string& faceName, int pointSize);

}  // namespace platform::gui
