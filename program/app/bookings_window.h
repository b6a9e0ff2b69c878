#pragma once
// DTATABAUTOR, the bookings window: the postings of one claim file on a
// browse page (BRWTAB, in BDATUM order) and a form page with every field of
// one posting. The shell creates it over the claim file's server when a
// claim file is created or opened; there is at most one at a time.
//
// It has the two states of the data-entry windows (data_entry_window.h).
// In the edit state the picker buttons of the form page set the posting
// type, the allocation order, the interest kind and the day-count method
// (by class name: DLGBUCHGART, DLGVERREART, DLGZINSART, DLGZINSMETH), the
// edits of those codes, ZTEXT and HNR are disabled, and "&Forderung
// berechnen" is off. "S&peichern" checks the posting (type, date, amount,
// interest from and to), numbers it (main claims through [Data] LetzteHNR
// of the claim file's side ini, and above every number its postings carry;
// a cost posting takes the number of the main claim it belongs to), stores it and returns to browsing. What is typed or
// picked stays in the window until then (data_entry_window.h): a failed
// check keeps the edit state with nothing stored, and a new posting is
// appended by its save. A save waits for a posting another station holds,
// and asks before it overwrites a posting another station changed since
// editing began, or writes one it deleted meanwhile as a new posting.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "library/dialogs/standard_controls.h"
#include "library/dialogs/standard_edits.h"
#include "program/app/data_entry_window.h"

namespace quorvell {

class BUCHG;

// A column of the bookings browser.
class COLTAB : public platform::gui::DATACOLUMN {
 public:
  using DATACOLUMN::DATACOLUMN;
  static platform::runtime::ClassInfo& StaticClass();  // "COLTAB"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

// The browser of the browse page (data_entry_window.h).
class BRWTAB : public EntryBrowser {
 public:
  explicit BRWTAB(platform::gui::Window& owner) : EntryBrowser(owner) {}
  static platform::runtime::ClassInfo& StaticClass();  // "BRWTAB"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

// The browse page (no controls; holds the browser).
class TABAUTORBROWSE : public EntryBrowsePage {
 public:
  TABAUTORBROWSE(platform::runtime::Object* owner, std::shared_ptr<platform::data::DATASERVER> server = nullptr)
      : EntryBrowsePage(owner, "TABAUTORBROWSE", std::move(server)) {}
  static platform::runtime::ClassInfo& StaticClass();  // "TABAUTORBROWSE"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

// The picture page: one disabled button "-- Kein Bild vorhanden --". No
// window of the program adds it.
class TABAUTORBILD : public tessaral::tabWindow {
 public:
  TABAUTORBILD(platform::runtime::Object* owner, std::shared_ptr<platform::data::DATASERVER> server = nullptr);
  static platform::runtime::ClassInfo& StaticClass();  // "TABAUTORBILD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
  std::shared_ptr<platform::gui::PushButton> oCCPSHBILD;
};

// The form page: every field of one posting; an edit's name binds it to the
// claim-file field of that name. SLEVART and SLEZMETH show the texts of the
// codes VART and ZMETH (the window's SETINFO).
class TABAUTORFORM : public EntryFormPage, public EditedRecord {
 public:
  TABAUTORFORM(platform::runtime::Object* owner, std::shared_ptr<platform::data::DATASERVER> server = nullptr);
  static platform::runtime::ClassInfo& StaticClass();  // "TABAUTORFORM"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The posting its window edits, for the code pickers
  // (DataEntryWindow::EditedField, HoldField).
  platform::runtime::Value EditedField(const platform::runtime::Value& field) override;
  void HoldField(const platform::runtime::Value& field, const platform::runtime::Value& value) override;

  // The picker buttons: the code picker of the field over the edited
  // posting (it puts the code into the edit, which its save stores).
  void PSHBUCHGART();
  void PSHVERREART();
  void PSHZINSART();
  void PSHZINSMETH();

  std::shared_ptr<tessaral::txtStandard> oDCSC_BUCHUNGSDATUM;
  std::shared_ptr<tessaral::sleStandard> oDCBDATUM;
  std::shared_ptr<tessaral::txtStandard> oDCTXTBDATUMSFORMAT;
  std::shared_ptr<tessaral::txtStandard> oDCSC_BUCHUNGSART;
  std::shared_ptr<tessaral::sleStandard> oDCBART;
  std::shared_ptr<platform::gui::PushButton> oCCPSHBUCHGART;
  std::shared_ptr<tessaral::txtStandard> oDCSC_VERREART;
  std::shared_ptr<tessaral::sleStandard> oDCSLEVART;
  std::shared_ptr<platform::gui::PushButton> oCCPSHVERREART;
  std::shared_ptr<tessaral::txtStandard> oDCSC_BUCHGVORGANG;
  std::shared_ptr<tessaral::sleStandard> oDCBTEXT;
  std::shared_ptr<tessaral::txtStandard> oDCSC_HNR;
  std::shared_ptr<tessaral::sleStandard> oDCHNR;
  std::shared_ptr<tessaral::txtStandard> oDCSC_ZHNR;
  std::shared_ptr<tessaral::sleStandard> oDCZHNR;
  std::shared_ptr<tessaral::txtStandard> oDCSC_BUCHUNGSBETRAG;
  std::shared_ptr<tessaral::sleStandard> oDCBBETRAG;
  std::shared_ptr<tessaral::txtStandard> oDCSC_ZINSART;
  std::shared_ptr<tessaral::sleStandard> oDCZART;
  std::shared_ptr<platform::gui::PushButton> oCCPSHZINSART;
  std::shared_ptr<tessaral::txtStandard> oDCSC_ZINSMETHODE;
  std::shared_ptr<tessaral::sleStandard> oDCSLEZMETH;
  std::shared_ptr<platform::gui::PushButton> oCCPSHZINSMETH;
  std::shared_ptr<tessaral::txtStandard> oDCSC_ZINSVORGANG;
  std::shared_ptr<tessaral::sleStandard> oDCZTEXT;
  std::shared_ptr<tessaral::txtStandard> oDCSC_ZINSSATZ;
  std::shared_ptr<tessaral::sleStandard> oDCZSATZ;
  std::shared_ptr<tessaral::txtStandard> oDCSC_ZINSDATUMVON;
  std::shared_ptr<tessaral::sleStandard> oDCZVON;
  std::shared_ptr<tessaral::txtStandard> oDCSC_ZINSDATUMBIS;
  std::shared_ptr<tessaral::sleStandard> oDCZBIS;

  // The copies the field properties keep of what was assigned, by field.
  std::map<std::string, platform::runtime::Value, std::less<>> assigned;

 private:
  void Pick(const char* pickerClass);
};

// The window's form: six controls and the two pages.
class DTATABAUTOR_WD : public DataEntryWindow {
 public:
  DTATABAUTOR_WD(platform::runtime::Object* owner, const platform::runtime::Value& extra,
                 std::shared_ptr<platform::data::DATASERVER> server);
  static platform::runtime::ClassInfo& StaticClass();  // "DTATABAUTOR_WD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  std::shared_ptr<platform::gui::PushButton> oCCPSHCLOSE;
  std::shared_ptr<tessaral::tabStandard> oDCTABCONTROL;
  std::shared_ptr<platform::gui::PushButton> oCCPSHEDIT;
  std::shared_ptr<platform::gui::PushButton> oCCPSHBERECHNEN;
  std::shared_ptr<platform::gui::PushButton> oCCPSHADD;
  std::shared_ptr<platform::gui::PushButton> oCCPSHBROWSER;
  std::shared_ptr<TABAUTORBROWSE> oTABAUTORBROWSE;
  std::shared_ptr<TABAUTORFORM> oTABAUTORFORM;
};

class DTATABAUTOR : public DTATABAUTOR_WD {
 public:
  // `owner`: the shell; `server`: the claim file's server.
  DTATABAUTOR(platform::runtime::Object* owner, const platform::runtime::Value& extra,
              std::shared_ptr<platform::data::DATASERVER> server);
  static platform::runtime::ClassInfo& StaticClass();  // "DTATABAUTOR"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The page switch of this window (DataEntryWindow::SelectRecordPage).
  void SELECTAUTORPAGE() { SelectRecordPage(); }
  // Begins editing, or checks, numbers and stores the posting.
  void PSHEDIT() override;
  // Asks before the current posting is deleted.
  void PSHDELETE();
  // The commands on the claim file as a whole (bookings_file_commands.cpp).
  // "&Forderung berechnen": the parameter dialog, the calculation and the
  // statement in the chosen medium; a press during a run does nothing.
  void PSHBERECHNEN();
  // "&Speichern" commits the server; "Speichern &unter ..." is the shell's
  // FILESAVEAS.
  void PSHSAVE();
  void PSHSAVEAS();
  // Reorganisation: refused for a claim file never saved under a name of the
  // user's; otherwise asked, then the window closes and the shell opens the
  // claim file anew.
  void PSHREORG();
  void PSHREORGOK();
  // "Sch&ließen": drops what was typed in the edit state, commits and ends
  // the window.
  void PSHCLOSE();
  // The edit's question (DataEntryWindow::QueryClose); then, for a claim
  // file never saved under a name of the user's, "Diese Datei ist noch
  // nicht gespeichert worden! Möchten Sie die Datei speichern?" with Ja,
  // Nein and Abbrechen. Ja: the save dialog (AskClaimFileSaveName) and the
  // copy under the chosen name (FiSaveAs). The window may close only once
  // the claim file is saved or the answer was Nein: Abbrechen, a cancelled
  // dialog, the open file's own name ("Aktuelle Datei kann nicht
  // überschrieben werden!") or a copy that failed ("Aktuelle Datei konnte
  // nicht gespeichert werden!") keep it open, browsing, with the claim
  // file as it was.
  bool QueryClose(Event& event) override;
  // What a close stores (DataEntryWindow::StoreOnClose); a claim file saved
  // by the question counts as saved from now on (SAVEDA); then the open
  // claim file's names are emptied.
  void Close(Event& event) override;
  // The texts of the current posting's day-count method and allocation
  // order in the two display edits.
  void SETINFO() override;

  bool LBERECHNUNG_ = false;
  bool LBEARBEITUNG_ = false;
  std::string CBARTALT_;
  // For a new claim file, its copy in the temporary folder (the name
  // without extension). Saved under a name of the user's, the claim file
  // lives on there and the copy goes when the window closes; never saved,
  // the copy is all there is of it and stays.
  std::string newFileCopy;

 protected:
  std::string SaveCaption() const override { return "S&peichern"; }
  std::string RecordInUseText() const override;
  bool DisablesBrowsePageWhileEditing() const override { return true; }
  void EditStateControls(bool editing) override;
  std::shared_ptr<EntryBrowser> NewBrowser(EntryBrowsePage& page) override;
  std::shared_ptr<platform::gui::DATACOLUMN> NewColumn(const BrowserColumnDef& def) override;

 private:
  // After a run that could not give the window its index back: says why
  // and ends the window, which may not write the claim file without it.
  // Nothing for an empty reason.
  void EndWithoutIndex(const std::string& reason);
  // Checks the posting as the edit has it (type, date, amount, interest
  // from and to, the main claim a cost posting names), then stores it with
  // its number (StoreEdit). A check that fails shows its message, nothing
  // is written and the edit goes on: false. A run-time error leaves the
  // file as before the save and goes on to the error handler, the edit
  // kept as typed.
  bool SavePosting();
  // The checks of a save, in order: the first failure's message and the
  // control where the clerk mends it (the field's edit; the picker button
  // of the posting type); an empty message when every check passed.
  struct CheckFailure {
    std::string message;
    platform::gui::Control* field = nullptr;
  };
  CheckFailure CheckPosting(const BUCHG& posting);
  // Writes the posting's numbers by its type into the record being saved;
  // `highest`: the highest number the postings carry.
  void NumberPosting(const BUCHG& posting, std::int32_t highest);
  // The next main-claim number: one above [Data] LetzteHNR of the side
  // ini, and above `highest` where the ini says less (a claim file copied
  // without its ini); written back to LetzteHNR.
  std::int32_t NextMainClaimNumber(std::int32_t highest);
  // Hands the HNR of each record of the table to `visit` until it answers
  // false; the server stays on its record.
  void WalkMainClaimNumbers(const std::function<bool(double)>& visit);
  // True when a record of the table has the main-claim number.
  bool MainClaimExists(std::int32_t number);
  // The highest main-claim number a record of the table carries; 0 for none.
  std::int32_t HighestMainClaimNumber();
  // Ja to the close question: the claim file copied under a name the
  // clerk chose; false when it was not.
  bool SaveNewClaimFile();
  // Set by a QueryClose that saved the claim file, for the Close after it.
  bool savedOnClose_ = false;
};

// Makes the window and its pages creatable by class name: DTATABAUTOR
// {owner, extra, server}, the pages {owner, extra}.
void RegisterBookingsWindow();

}  // namespace quorvell
