#pragma once
// dtaWindow: the data window that applications derive their MDI data
// windows from. Beyond the data-window base (dta_abstract.h) it
// - takes part in the shell's child protocol: it registers with its owner
//   when made (REGISTERCHILD), reports itself current on activation and no
//   current child on deactivation (SETCHILD), and unregisters as it closes
//   (UNREGISTERCHILD); each step only when the owner has that method;
// - keeps a list of tab controls, each with a start page: the tabs come
//   from page rows (AddTabPages) or from an ini section (AddTabPagesIni),
//   and every Show selects each start page, which makes its page;
// - makes the page of a tab at its first selection (TabSelect);
// - centres itself in its owner, drops its sizing border;
// - greys the Close item of the shell's system menu together with its own
//   while it is not valid, so that neither it nor the application can be
//   closed from the system menus.
//
// Page row: {name symbol (also the class of the page), caption[, image
// number or nil[, tip text or nil]]}. Whether images and tips are looked
// at is decided by the length of the first row alone.
//
// Ini section of AddTabPagesIni: "Laschen" = the number of pages,
// "Lasche1" ... "LascheN" = class, caption, image number, tip (comma
// separated; tab characters read as blanks; parts trimmed).

#include <string>
#include <utility>
#include <vector>

#include "library/shell/dta_abstract.h"
#include "platform/gui/tab_control.h"

namespace tessaral {

class dtaWindow : public dtaAbstract {
 public:
  // The owner window (the shell), the form, the form's own argument; then
  // registers with the owner.
  dtaWindow(platform::runtime::Object* owner, const platform::gui::ResourceId& form,
            platform::runtime::Value extra = {});

  static platform::runtime::ClassInfo& StaticClass();  // "DTAWINDOW"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Centres the window in its owner's canvas (showing the owner normally
  // first when the window does not fit), or on the screen when the owner
  // is no window; a window that still does not fit stays where it is.
  void Center();
  // True: a fixed border with the maximise box; false: a sizing border
  // without it.
  void SetNonResize(bool fixed = false);
  // The base's valid flag and Close item, and the same Close item of the
  // shell's system menu when the owner is a shell window.
  void SetValid(bool valid) override;

  // Appends a tab per row to the tab control (no page yet, image 0, then
  // the row's image and tip where rows carry them) and registers the tab
  // control with its start page (counted from 1). A control that is no tab
  // control is a RuntimeError. An empty row list appends no tab but still
  // registers the control.
  void AddTabPages(platform::gui::TabControl& tabControl, const platform::runtime::Array& rows, int startPage = 1);
  // Builds the page rows from the ini file's section and appends them
  // (start page 1).
  void AddTabPagesIni(platform::gui::TabControl& tabControl, const std::string& iniFile, const std::string& section);
  // The page rows an ini section describes (see the top of this file).
  static platform::runtime::Array PageRowsFromIni(const std::string& iniFile, const std::string& section);
  // The registered tab controls with their start pages (gone controls left
  // out).
  std::vector<std::pair<platform::gui::TabControl*, int>> TabControls() const;

  // The form's tab control that Activate looks at: the window's readable
  // property TABCONTROL, which subclasses provide; null without one.
  virtual platform::gui::TabControl* FormTabControl();

  // Shows the window, then selects every registered tab control's start
  // page.
  void Show(int showState = platform::gui::SW_SHOW) override;
  // Makes the page of the chosen tab when it has none yet.
  void TabSelect(Event& event) override;
  // Every browsing sub-form of the current tab page brings itself up to
  // date; then the window reports itself the shell's current child.
  void Activate(Event& event) override;
  // Reports that no child is current.
  void Deactivate(Event& event) override;
  // Sets the Close item of the window's own system menu from the valid
  // flag again.
  void MenuInit(Event& event) override;
  // A valid window hides and agrees to close; an invalid one refuses and
  // stays visible.
  bool QueryClose(Event& event) override;
  // Unregisters from the owner, then closes (leaving modal mode first).
  void Close(Event& event) override;

 private:
  std::vector<std::pair<platform::gui::WindowRef, int>> tabControls_;
};

}  // namespace tessaral
