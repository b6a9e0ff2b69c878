#pragma once
// DTATABBZSATZ, the data window of the base interest rates: the table
// bzins.qvd in the system folder through a DBBASISZINS server, shown in
// ascending valid-from order on a browse page (BRWBZSATZTAB) and a form
// page with the two edits BZVON and BZSATZ. The shell opens it with the
// menu item "Basiszinssätze", at most one at a time, with or without a
// bookings window.
//
// The window has two states: browsing (read-only, the record commands of
// the shell's menu on) and editing (read-write and modal, entered with
// "B&earbeiten" or "&Neu"; the caption reads "Datensatz in Bearbeitung...",
// the button "Speichern", the menu offers only "Hilfe"). "Speichern"
// commits the record and returns to browsing once the valid-from date is a
// date. Esc and the window commands are refused with a notice.

#include <memory>
#include <string>
#include <vector>

#include "library/dialogs/standard_controls.h"
#include "library/dialogs/standard_edits.h"
#include "library/dialogs/tab_standard.h"
#include "library/shell/dta_window.h"
#include "library/shell/tab_window.h"
#include "platform/gui/buttons.h"
#include "platform/gui/data_browser.h"
#include "platform/gui/data_column.h"

namespace quorvell {

// A column of the base-rate browser.
class COLBZSATZTAB : public platform::gui::DATACOLUMN {
 public:
  using DATACOLUMN::DATACOLUMN;
  static platform::runtime::ClassInfo& StaticClass();  // "COLBZSATZTAB"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

// The browser of the browse page: a double click in a cell opens the form
// page, a character key is named in the shell's status bar, the right
// mouse button opens the context menu (the "Datensatz" pop-up of the
// shell's menu).
class BRWBZSATZTAB : public platform::gui::DATABROWSER {
 public:
  explicit BRWBZSATZTAB(platform::gui::Window& owner) : DATABROWSER(owner) {}
  static platform::runtime::ClassInfo& StaticClass();  // "BRWBZSATZTAB"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // When the window's browse page is selected, selects its form page.
  void CellDoubleClick();
  long Dispatch(platform::gui::Event& event) override;
};

// The browse page (no controls; holds the browser).
class TABBZSATZBROWSE : public tessaral::tabWindow {
 public:
  // Attaches the server, or the owner's server when none is given.
  TABBZSATZBROWSE(platform::runtime::Object* owner, std::shared_ptr<platform::data::DATASERVER> server = nullptr);
  static platform::runtime::ClassInfo& StaticClass();  // "TABBZSATZBROWSE"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
  std::shared_ptr<BRWBZSATZTAB> browser;
};

// The form page: the valid-from date and the rate, each bound to the
// server field of its name.
class TABBZSATZFORM : public tessaral::tabWindow {
 public:
  TABBZSATZFORM(platform::runtime::Object* owner, std::shared_ptr<platform::data::DATASERVER> server = nullptr);
  static platform::runtime::ClassInfo& StaticClass();  // "TABBZSATZFORM"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  std::shared_ptr<tessaral::txtStandard> oDCSC_VONDATUM;
  std::shared_ptr<tessaral::sleStandard> oDCBZVON;
  std::shared_ptr<tessaral::txtStandard> oDCTXTVONDATUMSFORMAT;
  std::shared_ptr<tessaral::txtStandard> oDCSC_BASISZINZ;
  std::shared_ptr<tessaral::sleStandard> oDCBZSATZ;
  // The copies the field properties keep of what was assigned.
  platform::runtime::Value BZVON_;
  platform::runtime::Value BZSATZ_;
};

// The window's form: five controls and the two pages.
class DTATABBZSATZ_WD : public tessaral::dtaWindow {
 public:
  DTATABBZSATZ_WD(platform::runtime::Object* owner, const platform::runtime::Value& extra,
                  std::shared_ptr<platform::data::DATASERVER> server);
  static platform::runtime::ClassInfo& StaticClass();  // "DTATABBZSATZ_WD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
  platform::gui::TabControl* FormTabControl() override { return oDCTABCONTROL.get(); }

  std::shared_ptr<platform::gui::PushButton> oCCPSHCLOSE;
  std::shared_ptr<tessaral::tabStandard> oDCTABCONTROL;
  std::shared_ptr<platform::gui::PushButton> oCCPSHEDIT;
  std::shared_ptr<platform::gui::PushButton> oCCPSHADD;
  std::shared_ptr<platform::gui::PushButton> oCCPSHBROWSER;
  std::shared_ptr<TABBZSATZBROWSE> oTABBZSATZBROWSE;
  std::shared_ptr<TABBZSATZFORM> oTABBZSATZFORM;
};

// A browser column: {caption, field, width}.
struct BrowserColumnDef {
  std::string caption;
  platform::runtime::Symbol field;
  int width = 0;
};

class DTATABBZSATZ : public DTATABBZSATZ_WD {
 public:
  using Event = platform::gui::Event;
  // `owner`: the shell; `server`: a DBBASISZINS.
  DTATABBZSATZ(platform::runtime::Object* owner, const platform::runtime::Value& extra,
               std::shared_ptr<platform::data::DATASERVER> server);
  static platform::runtime::ClassInfo& StaticClass();  // "DTATABBZSATZ"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Builds the page's browser over the server with the columns.
  void CREATEBROWSER(TABBZSATZBROWSE& page, const std::shared_ptr<platform::data::DATASERVER>& server,
                     const std::vector<BrowserColumnDef>& columns);

  void Show(int showState = platform::gui::SW_SHOW) override;
  void Activate(Event& event) override;
  void Deactivate(Event& event) override;
  void TabSelect(Event& event) override;
  void MenuCommand(Event& event) override;
  long Dispatch(Event& event) override;
  platform::runtime::Value Notify(int code, const platform::runtime::Value& description = {}) override;
  bool QueryClose(Event& event) override;
  void Close(Event& event) override;

  void ANSICHTFORMULAR();
  void ANSICHTTABELLE();
  void PSHBROWSER();
  void SELECTDATAPAGEON();
  void PSHEDIT();
  void PSHADD();
  void PSHDELETE();
  void PSHDELETEOK();
  bool CHKEDIT();
  bool CHKRECNOS();
  void PSHSAVE();
  void PSHSAVEAS();
  void PSHREORG();
  void PSHCLOSE();
  void SETINFO() {}
  void FILLFORADD() {}
  // The window's two states (hide the base's control switches, which they
  // call first).
  void SetReadWrite();
  void SetReadOnly();

  bool LNEU_ = false;
  std::vector<platform::runtime::Symbol> ADATENSATZBEFEHLE_;
  std::vector<platform::runtime::Symbol> ANURHILFE_;
  std::string CCAPTION_;

 private:
  platform::gui::MENU* OwnerMenu() const;
  void StatusText(const std::string& text) const;
  void RefreshBrowser();
  // Writes the form page's edits into the server and commits it.
  void CommitRecord();
  // Counts the records with the notifications suspended and goes back.
  int CountRecords();
};

// Texts of the window.
// "Diese Funktion steht für die Basiszinsdatei nicht zur Verfügung!"
const std::string& BaseRateNotAvailableText();

// Makes the window and its pages creatable by class name: DTATABBZSATZ
// {owner, extra, server}, the pages {owner, extra}.
void RegisterBaseRateWindow();

}  // namespace quorvell
