#pragma once
// What the program's two data-entry windows, the bookings window
// (DTATABAUTOR) and the base-rate window (DTATABBZSATZ), have in common:
// a tab control with a browse page (a browser over the window's server)
// and a form page, the buttons "Sch&ließen", "B&earbeiten", "&Neu" and
// "&Browser", and two states:
//   browsing  read-only; the record commands of the shell's menu on; the
//             caption the window was given (kept in _CCAPTION);
//   editing   read-write and modal; entered with "B&earbeiten" or "&Neu";
//             the caption reads "Datensatz in Bearbeitung...", the edit
//             button saves, the menu offers only "Hilfe" and the record
//             commands stay off until a save passes the window's checks.
// The windows differ in their form, their save check (PSHEDIT), their
// deletion question and a few details of the two states, which they give
// through the hooks below. Ctrl+Tab and Ctrl+Shift+Tab switch the pages.
// Esc and the window commands are refused with a notice
// (window_command_refusal.h). Hints go to an information box and
// into the control-text area of the shell's status bar.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/dialogs/tab_standard.h"
#include "library/shell/dta_window.h"
#include "library/shell/tab_window.h"
#include "platform/gui/buttons.h"
#include "platform/gui/data_browser.h"
#include "platform/gui/data_column.h"
#include "program/app/edited_record.h"

namespace quorvell {

class DataEntryWindow;

// The question before an edit is closed unsaved.
extern const char kUnsavedEditQuestion[];

// The browser of a browse page: a double click in a cell opens the form
// page, a character key is named in the shell's status bar ("Gedrücktes
// Zeichen: x"), the right mouse button opens the browser's context menu
// (the "Datensatz" pop-up of the shell's menu) as a pop-up of the window.
class EntryBrowser : public platform::gui::DATABROWSER {
 public:
  explicit EntryBrowser(platform::gui::Window& page) : DATABROWSER(page) {}
  static platform::runtime::ClassInfo& StaticClass();  // "ENTRYBROWSER"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // When the window's browse page is selected, selects its form page.
  void CellDoubleClick();
  long Dispatch(platform::gui::Event& event) override;

 private:
  DataEntryWindow* EntryWindow() const;
};

// A browse page: no controls of its own; holds the browser that the
// window's CREATEBROWSER makes.
class EntryBrowsePage : public tessaral::tabWindow {
 public:
  // The page of the template; attaches the server, or the owner's server
  // when none is given.
  EntryBrowsePage(platform::runtime::Object* owner, const char* form,
                  std::shared_ptr<platform::data::DATASERVER> server);
  std::shared_ptr<EntryBrowser> browser;
};

// A form page: while its window edits a record, it refuses every move of
// the server (a click into the browser among them), so that what was typed
// is neither written by the move nor lost; the edit goes on.
class EntryFormPage : public tessaral::tabWindow {
 public:
  using tabWindow::tabWindow;
  platform::runtime::Value Notify(int code, const platform::runtime::Value& description = {}) override;
  // A field read and assigned by name (the page's field properties): while
  // the window edits a record, as the edit has it and into the edit
  // (EditedField, HoldField); otherwise the server's record.
  platform::runtime::Value GetField(const platform::runtime::Value& field);
  void PutField(const platform::runtime::Value& field, const platform::runtime::Value& value);
};

// The given server, else the owner's (a data window's) server: the server a
// page attaches to.
std::shared_ptr<platform::data::DATASERVER> PageServer(platform::runtime::Object* owner,
                                                       std::shared_ptr<platform::data::DATASERVER> server);

// A browser column: {caption, field, width in characters}.
struct BrowserColumnDef {
  std::string caption;
  platform::runtime::Symbol field;
  int width = 0;
};

// An edit is held by the window until its save: what is typed stays in the
// form's edits, what a picker chooses is held beside them (HoldField), and
// a new record is not appended before the save. The save checks the
// record as the edit has it (EditedField), then stores it whole under its
// lock in one commit (StoreEdit). Nothing of an edit that is not saved, nor
// of a save that is refused or fails, reaches the table, so another station
// never reads or computes with values nobody saved.
class DataEntryWindow : public tessaral::dtaWindow, public EditedRecord {
 public:
  using Event = platform::gui::Event;

  static platform::runtime::ClassInfo& StaticClass();  // "DATAENTRYWINDOW"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
  platform::gui::TabControl* FormTabControl() override { return tabs_; }

  // Builds the page's browser over the server with the columns (the
  // window's own browser and column classes), in table view.
  void CREATEBROWSER(EntryBrowsePage& page, const std::shared_ptr<platform::data::DATASERVER>& server,
                     const std::vector<BrowserColumnDef>& columns);

  // Shows the window, then selects the browse page.
  void Show(int showState = platform::gui::SW_SHOW) override;
  // Also switches the shell's tool-bar controls on (off); activated, the
  // window shows the file as it is (ShowFileAsItIs).
  void Activate(Event& event) override;
  // Outside editing: the current record and the list read anew from the
  // file, so that what another station saved or deleted shows. A file that
  // cannot be read so is said in a box, once for each reason. Nothing is
  // read while a wait the clerk stopped stands (stopped_wait.h): the list
  // reads again once the clerk acts; nor while a reading of its own is
  // under way (an activation its wait for another station handles).
  void ShowFileAsItIs();
  void Deactivate(Event& event) override;
  // Tabs 1 to 3 are record pages: the record commands go on (outside the
  // edit state), the server commits (an edit stays held), and tab 1
  // refreshes its browser.
  // Tabs 4 to 7 are title pages: the record commands go off.
  void TabSelect(Event& event) override;
  // A command of a tab's name selects that tab; a command of the browser's
  // context menu goes to the current page when it answers it, else to the
  // window itself. Others are dropped.
  void MenuCommand(Event& event) override;
  // Esc and the window commands are refused with a notice.
  long Dispatch(Event& event) override;
  // The base's handling, then the status text: the record's position
  // ("Dateianfang", "Mittendrin", "Dateiende", "Gelöscht") for codes 3 to
  // 5, "Datensatz wurde verändert!" for -1 (after a commit and the shell's
  // refresh of the other windows on the file), "Datenbank ist leer!" for
  // an empty table.
  platform::runtime::Value Notify(int code, const platform::runtime::Value& description = {}) override;
  // Outside the edit state the window may always close. In the edit state
  // (the program ends, "Alle schließen", the shell's close box) it asks
  // kUnsavedEditQuestion with Ja, Nein and Abbrechen: Ja saves through
  // PSHEDIT and lets the window close only when the save's checks passed
  // (a failed check has shown its message and the edit goes on); Nein
  // drops the edit (DropEdit); Abbrechen keeps the window open.
  bool QueryClose(Event& event) override;

  // For the end of the program from the error box: in the edit state what
  // was typed or picked is dropped, as "Nein" to the close question drops
  // it; outside the edit state nothing happens.
  void DiscardEdit();

  // The edited record (edited_record.h). A field reads as its edit on the
  // form page holds it when something was typed or put there, else as held
  // for it, else as the record was when editing began (a new record:
  // blank). A value held for a field with an edit on the form page is shown
  // there (and counts as typed); another is kept beside the form. Each
  // hold writes "Datensatz wurde verändert!" into the status bar and shows
  // the display texts again (SETINFO).
  platform::runtime::Value EditedField(const platform::runtime::Value& field) override;
  void HoldField(const platform::runtime::Value& field, const platform::runtime::Value& value) override;

  // True from the beginning of an edit until it is saved or dropped.
  bool Editing() const { return editSnapshot_.has_value(); }

  // The view commands "Formular" and "Tabelle", the button "&Browser".
  void ANSICHTFORMULAR();
  void ANSICHTTABELLE();
  void PSHBROWSER();
  // A record page was selected: outside the edit state the record commands
  // of the shell's menu and its tool-bar controls go on. In the edit state
  // they stay off until the record is saved.
  void SelectRecordPage();
  // A title page was selected: the record commands and the tool bar go off.
  void SELECTTITELPAGE();

  // Edits a new record at once (PSHEDIT): the form shows a blank record
  // past the last one; the record is appended by its save.
  void PSHADD();
  // Deletes the current record and moves to the one that followed it, or
  // to the last when it was the last. A record another station holds is
  // waited for in the lock window; still held, it stays and the user is
  // told (RecordInUseText). A delete that fails in its midst leaves the
  // record as it was, and unlocked.
  void PSHDELETEOK();
  // True when the table has a record; else "Die Datenbank ist leer! ..." in
  // an information box.
  bool CHKEDIT();
  // Counts the records; always true.
  bool CHKRECNOS();
  // The two states (table above); they hide the base's control switches,
  // which they call first. Editing begins with the focus in the form's
  // first field; browsing again keeps the focus on a control of the window
  // that shows (where the clerk left it, else the edit button).
  void SetReadWrite();
  void SetReadOnly();
  // Called by name before and after an edit; the form's own switches
  // (SetReadWrite, SetReadOnly) already enable and disable its controls,
  // so these have nothing left to do.
  void ENABLEAFTEREDIT() {}
  void DISABLEBEFOREEDIT() {}

  // The edit button: begins editing, or checks and saves.
  virtual void PSHEDIT() = 0;
  // Shows the display texts of the current record's codes; a window
  // without codes has none to show.
  virtual void SETINFO() {}
  // Presets the fields of a new record; a window whose new records start
  // empty leaves them.
  virtual void FILLFORADD() {}

  bool LNEU_ = false;
  std::vector<platform::runtime::Symbol> ADATENSATZBEFEHLE_;
  std::vector<platform::runtime::Symbol> ANURHILFE_;
  std::string CCAPTION_;

 protected:
  DataEntryWindow(platform::runtime::Object* owner, const char* form, const platform::runtime::Value& extra);

  // The parts of the form the shared behaviour works on; the form classes
  // set them as they build their controls and pages.
  void SetFormParts(tessaral::tabStandard& tabs, EntryBrowsePage& browsePage, tessaral::tabWindow& formPage,
                    platform::gui::PushButton& close, platform::gui::PushButton& edit, platform::gui::PushButton& add);
  platform::runtime::Symbol BrowsePageName() const;
  platform::runtime::Symbol FormPageName() const;

  // The record commands and the help command, and the record commands on
  // in the shell's menu (construction).
  void InitRecordCommands();
  // The browser's context menu: the shell's menu, its second pop-up.
  void UseShellContextMenu();

  // Differences between the windows' edit states.
  // The edit button's caption while editing.
  virtual std::string SaveCaption() const = 0;
  // Whether the browse page is disabled while editing.
  virtual bool DisablesBrowsePageWhileEditing() const = 0;
  // The window's own controls of each state (pickers, display edits, the
  // calculation button); a window without such controls has nothing to do.
  virtual void EditStateControls(bool /*editing*/) {}
  // A browser and a column of the window's own classes.
  virtual std::shared_ptr<EntryBrowser> NewBrowser(EntryBrowsePage& page) = 0;
  virtual std::shared_ptr<platform::gui::DATACOLUMN> NewColumn(const BrowserColumnDef& def) = 0;

  platform::gui::MENU* OwnerMenu() const;
  void StatusText(const std::string& text) const;
  // A hint in an information box and the status bar.
  void Hint(const std::string& text) const;
  // A hint that names a field of the form: the hint, then the focus in that
  // field (the form page shown), its text selected, so that what is typed
  // next replaces what the hint refused.
  void Hint(const std::string& text, platform::gui::Control& field);
  // For an amount the record needs: "HINWEIS ZUM <heading>:" and that the
  // edit is empty, when the user emptied it (an empty amount would be
  // stored as 0,00 without a word); empty when the edit holds text.
  static std::string EmptiedAmountHint(const platform::gui::Edit& edit, const std::string& heading,
                                       const std::string& amount);
  void RefreshBrowser();
  // Outside the edit state: writes what the form page holds into the
  // server and commits. In the edit state the edit stays held for its save.
  void CommitRecord();
  // Before a save: the first edit of the form page that holds text that
  // cannot become its value (a date naming no day, an amount that is not
  // well formed) refuses it as on leaving it (its box, the focus in it, the
  // text kept) and the save does not go on, so that a save by its key
  // (Alt+P), which takes no focus from the edit, loses nothing typed
  // either.
  bool FormRefusesUnreadableValue();
  // Drops what was typed or picked in the edit state and lets the close
  // that follows go without the question.
  void DropEdit();
  // A close this window's QueryClose agreed to so far does not come (a
  // later question of its own was cancelled): an edit that the close
  // question dropped ends as the close would end it (StoreOnClose) and the
  // window browses; a later close asks afresh.
  void CloseRefused();

  // Shared use. A save or a delete locks its record first (LockRecord),
  // waiting in the lock window while another station holds it; still held
  // after the last attempt, the hint RecordInUseText says so and nothing
  // is written. Each window names its records in its own texts.
  virtual std::string RecordInUseText() const = 0;
  bool LockRecord();
  // Releases the record locks of the window's server.
  void UnlockRecords();
  // Stores the edit as one change of its record, after the window's own
  // checks: takes the record (its lock, the questions below; a new record
  // is appended now), writes what was held and what the form page holds,
  // then `complete` (the window's own fields), and commits. False when the
  // edit goes on unsaved (the record was not taken: told or asked); true
  // when it ends, stored or dropped, and the window browses again. Changed by another station since
  // editing began: `changed` asks whether to save all the same (Nein keeps
  // the edit). Deleted meanwhile: `deleted` asks whether to save the edit as
  // a new record (Ja appends one with the deleted record's fields; Nein
  // drops the edit); nothing is written into a deleted record. A run-time
  // error in its midst (a full disk at a file step of the commit among
  // them) leaves the table as before the save - a record appended for it
  // marked deleted -, releases the locks, keeps the edit as it was and goes
  // on to the error handler.
  bool StoreEdit(const std::string& changed, const std::string& deleted, const std::function<void()>& complete);
  // What a close stores: in the edit state nothing (what was typed or
  // picked is dropped, ForgetEdit); outside it what the form page holds
  // (CommitRecord).
  void StoreOnClose();

  tessaral::tabStandard* tabs_ = nullptr;
  EntryBrowsePage* browsePage_ = nullptr;
  tessaral::tabWindow* formPage_ = nullptr;
  platform::gui::PushButton* closeButton_ = nullptr;
  platform::gui::PushButton* editButton_ = nullptr;
  platform::gui::PushButton* addButton_ = nullptr;

 private:
  // Counts the records with the notifications suspended and goes back.
  int CountRecords();
  // Ctrl+Tab and Ctrl+Shift+Tab anywhere in the window choose the next and
  // the previous enabled page, round the end (SwitchPage), as a click on
  // its tab does.
  void InstallPageKeys();
  void SwitchPage(bool forward);

  // The record as editing found it (SetReadWrite), until a save passes
  // (SetReadOnly).
  struct EditSnapshot {
    std::uint32_t recno = 0;
    bool isNew = false;  // a new record, not yet in the table
    std::vector<platform::runtime::Value> fields;
  };
  std::optional<EditSnapshot> editSnapshot_;
  // The values put into the edited record for fields without an edit on
  // the form page, by field position, until its save.
  std::map<int, platform::runtime::Value> heldFields_;
  // The edited record's bytes as the edit read them, to tell another
  // station's change at the save.
  struct RecordImage {
    std::uint32_t recno = 0;
    bool deleted = false;
    std::vector<std::string> fields;
    friend bool operator==(const RecordImage&, const RecordImage&) = default;
  };
  std::optional<RecordImage> ReadImage() const;
  std::optional<RecordImage> editImage_;

  // What a save finds when it takes the edited record.
  enum class RecordTaken {
    kAsRead,    // locked; as the edit read it, or to be saved all the same
    kAsNew,     // a new record (or deleted meanwhile): appended, locked
    kKept,      // not taken: the edit goes on (told or asked)
    kDropped,   // deleted meanwhile and the edit not to be saved
  };
  RecordTaken TakeEditedRecord(const std::string& changed, const std::string& deleted);
  // A save that failed in its midst: nothing of it stays to be stored (a
  // record it appended is marked deleted), the locks go, and the server
  // stands where the edit stood.
  void DropSaveChanges(RecordTaken taken);
  // The edit of the form page bound to the field at `pos`; null when none.
  platform::gui::Edit* FormEditOf(int pos) const;
  // Ends the edit without storing it: the held values and what the form
  // typed are dropped, and a new record that was never appended leaves the
  // window on the last record.
  void ForgetEdit();

  // The table's last record before a save appended one (none: the
  // highest number), so that a failed save deletes only its own record.
  std::uint32_t lastBeforeAppend_ = ~std::uint32_t{0};
  bool editDropped_ = false;  // DropEdit ran: the window is closing
  std::string unreadable_;    // why the file could not be read when last shown
  bool showingFile_ = false;  // ShowFileAsItIs under way (its waits handle the window's events)
  bool newForEdit_ = false;   // set by PSHADD until the edit begins
};

}  // namespace quorvell
