#pragma once
// dlgLog, the library's modeless log window: a resizable dialog with a
// running log of short messages, each with the time of day and a level
// (1 failure, 2 warning or a search without result, 3 success and the
// default for anything else), shown either as a list with a lamp per line
// (log_icons.h) or as text lines that begin with "#  ", "-  " or three
// blanks. Above the log: "&Vordergrund" keeps the window on top, "List&view"
// switches between the two views (each keeps its own lines), "Log &aktiv"
// decides whether lines are recorded at all, "&Löschen" clears both views.
//
// The application creates it with the application object as owner, holds it
// in its DLGLOG and switches LOGSHOW on; the application object's LOG then
// passes every line on to Log. The switches start from the application
// object's LOGSHOW, LOGTOP and LISTVIEW. Closing the window (the close box,
// Alt+F4 or Esc) writes the switches and the window's place to section
// [System] of the application's ini file (INIFILENAME) and switches the
// owner's LOGSHOW off; Show puts the window back at the place written last,
// kept on the screen.
//
// In text mode each line scrolls the text to its end with Ctrl+End typed
// into the edit, and the pending window events are handled once, so other
// window code can run inside Log.

#include <memory>

#include "library/dialogs/list_view_standard.h"
#include "library/dialogs/resizable_dialog.h"
#include "library/dialogs/standard_controls.h"
#include "platform/gui/controls.h"

namespace tessaral {

// The form, built from the template DLGLOG_WD: the switches CHKONTOP,
// CHKLISTVIEW and CHKLOG, the button PSHCLEAR, the list LIVLOG (header drag
// and drop, full-row selection, grid lines) and the edit MLELOG on the
// list's rectangle.
class dlgLog_wd : public dlgSizeable {
 public:
  dlgLog_wd(platform::runtime::Object* owner, const Value& extra = {});

  static platform::runtime::ClassInfo& StaticClass();  // "DLGLOG_WD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  std::shared_ptr<chkStandard> oDCchkOnTop, oDCchkListView, oDCchkLog;
  std::shared_ptr<platform::gui::PushButton> oCCpshClear;
  std::shared_ptr<livStandard> oDClivLog;
  std::shared_ptr<platform::gui::MultiLineEdit> oDCmleLog;
};

class dlgLog : public dlgLog_wd {
 public:
  // The window, not yet shown, with its first line: the application's
  // caption, the process's command line and " gestartet.".
  explicit dlgLog(platform::runtime::Object* owner);

  static platform::runtime::ClassInfo& StaticClass();  // "DLGLOG"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The list's columns: "Uhrzeit" (kTimeColumn) and "Beschreibung"
  // (MESSAGE).
  static constexpr const char* kTimeColumn = "UHRZEIT";

  // Adds one line while "Log &aktiv" is ticked, to the view shown; a level
  // that is no number from 1 to 3 counts as 3. Does nothing once the window
  // is gone.
  void Log(const Value& text, const Value& level = {});
  void CreateListView();
  void CreateImageList();
  void pshClear();

  // Places the window where the ini file says (kept on the screen; at least
  // 50 x 50 pixels) and shows it; without a place written, where the
  // platform puts it at its template size. The show state is not used.
  void Show(int showState = platform::gui::SW_SHOW) override;
  void Close(Event& event) override;
  // Esc ends the window as the close box does.
  void EndDialog(int result = 0) override;
  void ButtonClick(Event& event) override;

 private:
  // Writes the switches and the place, and switches the owner's LOGSHOW
  // off; once.
  void SaveState();
  bool saved_ = false;
};

}  // namespace tessaral
