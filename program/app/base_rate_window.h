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
// stores the rate and returns to browsing once the valid-from date is a
// date; until then the edit stays in the window, a page switch writes
// nothing, and a new rate is appended by its save. Like a posting's save,
// it waits for a rate another station holds and asks before it overwrites
// a rate another station changed or deleted since editing began
// (data_entry_window.h). Esc and the window commands are refused with a
// notice.

#include <memory>
#include <string>
#include <vector>

#include "library/dialogs/standard_controls.h"
#include "library/dialogs/standard_edits.h"
#include "program/app/data_entry_window.h"

namespace quorvell {

// A column of the base-rate browser.
class COLBZSATZTAB : public platform::gui::DATACOLUMN {
 public:
  using DATACOLUMN::DATACOLUMN;
  static platform::runtime::ClassInfo& StaticClass();  // "COLBZSATZTAB"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

// The browser of the browse page (data_entry_window.h).
class BRWBZSATZTAB : public EntryBrowser {
 public:
  explicit BRWBZSATZTAB(platform::gui::Window& owner) : EntryBrowser(owner) {}
  static platform::runtime::ClassInfo& StaticClass();  // "BRWBZSATZTAB"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

// The browse page (no controls; holds the browser).
class TABBZSATZBROWSE : public EntryBrowsePage {
 public:
  // Attaches the server, or the owner's server when none is given.
  TABBZSATZBROWSE(platform::runtime::Object* owner, std::shared_ptr<platform::data::DATASERVER> server = nullptr)
      : EntryBrowsePage(owner, "TABBZSATZBROWSE", std::move(server)) {}
  static platform::runtime::ClassInfo& StaticClass();  // "TABBZSATZBROWSE"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

// The form page: the valid-from date and the rate, each bound to the
// server field of its name.
class TABBZSATZFORM : public EntryFormPage {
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
class DTATABBZSATZ_WD : public DataEntryWindow {
 public:
  DTATABBZSATZ_WD(platform::runtime::Object* owner, const platform::runtime::Value& extra,
                  std::shared_ptr<platform::data::DATASERVER> server);
  static platform::runtime::ClassInfo& StaticClass();  // "DTATABBZSATZ_WD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  std::shared_ptr<platform::gui::PushButton> oCCPSHCLOSE;
  std::shared_ptr<tessaral::tabStandard> oDCTABCONTROL;
  std::shared_ptr<platform::gui::PushButton> oCCPSHEDIT;
  std::shared_ptr<platform::gui::PushButton> oCCPSHADD;
  std::shared_ptr<platform::gui::PushButton> oCCPSHBROWSER;
  std::shared_ptr<TABBZSATZBROWSE> oTABBZSATZBROWSE;
  std::shared_ptr<TABBZSATZFORM> oTABBZSATZFORM;
};

class DTATABBZSATZ : public DTATABBZSATZ_WD {
 public:
  // `owner`: the shell; `server`: a DBBASISZINS.
  DTATABBZSATZ(platform::runtime::Object* owner, const platform::runtime::Value& extra,
               std::shared_ptr<platform::data::DATASERVER> server);
  static platform::runtime::ClassInfo& StaticClass();  // "DTATABBZSATZ"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // What a close stores (DataEntryWindow::StoreOnClose), then the base's
  // close.
  void Close(Event& event) override;

  // The page switch of this window (DataEntryWindow::SelectRecordPage).
  void SELECTDATAPAGEON() { SelectRecordPage(); }
  // "Speichern" refuses a valid-from date that is no date.
  void PSHEDIT() override;
  void PSHDELETE();
  void PSHSAVE();
  void PSHSAVEAS();
  void PSHREORG();
  void PSHCLOSE();

 protected:
  std::string SaveCaption() const override { return "Speichern"; }
  std::string RecordInUseText() const override;
  bool DisablesBrowsePageWhileEditing() const override { return false; }
  std::shared_ptr<EntryBrowser> NewBrowser(EntryBrowsePage& page) override;
  std::shared_ptr<platform::gui::DATACOLUMN> NewColumn(const BrowserColumnDef& def) override;
};

// Texts of the window.
// "Diese Funktion steht für die Basiszinsdatei nicht zur Verfügung!"
const std::string& BaseRateNotAvailableText();

// Makes the window and its pages creatable by class name: DTATABBZSATZ
// {owner, extra, server}, the pages {owner, extra}.
void RegisterBaseRateWindow();

}  // namespace quorvell
