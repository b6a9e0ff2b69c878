#pragma once
// DWBuff_ (class _DWBUFF): the data window for the library's buffered data
// server (DbBufServer), which keeps the edits of the current record in a
// buffer until they are saved. It adds to the platform's data window
// - a record-changed flag: set when the user edits a control while the
//   server allows editing (and is not appending), cleared when the record
//   is saved, deleted or discarded;
// - a question before unsaved changes or a new record would be lost: on a
//   record move, on closing, on refreshing the fields, on undoing a new
//   record;
// - validation of every control before saving;
// - delete with confirmation, record navigation, arrangement of the
//   shell's MDI windows, handlers of the buttons of a standard record form
//   (PBOK, PBSAVE, PBUNDOALL, PBCLOSE, PBCANCEL, PBDELETE);
// - the next numeric code of a table (GetUniqueCode);
// - a user-rights object for applications that check rights.
// Its texts are English, as the library's buffered server's are.

#include <memory>
#include <string>

#include "library/data/db_buf_server.h"
#include "library/util/user_rights.h"
#include "platform/gui/box.h"
#include "platform/gui/data_window.h"

namespace tessaral {

class DWBuff_ : public platform::gui::DATAWINDOW {
 public:
  // The platform's data window with the three arguments; a new UserRights;
  // the owner's ADDDATAWINDOW with the window where it has one.
  DWBuff_(platform::runtime::Object* owner, const platform::gui::ResourceId& form,
          platform::runtime::Value extra = {});

  static platform::runtime::ClassInfo& StaticClass();  // "_DWBUFF"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The buffered server the window works on; null when its server is none.
  DbBufServer* BufServer() const;
  bool RecordChanged() const { return recordChanged_; }

  // Validates the controls, writes them into the buffer and saves it
  // through the server (`ask`: the server asks first; nil: its default).
  // Works on the owner's buffered server when the owner has one, else on
  // the window's own. False when editing is not allowed, a control fails,
  // or the server did not save.
  bool Save(const platform::runtime::Value& ask = {});
  // Drops the typed changes; then UndoAll's answer.
  bool Cancel();
  // Drops the typed changes and the server's buffered ones (the data
  // window's UndoAll). Appending: asks whether to give up the new record
  // (Yes: to the last record, true; No: false); either way the server is
  // no longer appending. Otherwise unlocks the record; true.
  bool UndoAll() override;
  // Each control in order runs its validation; the first that fails shows
  // a warning with its failure, takes the focus and stops: false.
  bool ValidateControls();
  // Asks, and only on Yes deletes the record and refreshes the server.
  void PBDelete();
  // The focused control shows its field again; false without one.
  bool Undo();
  // The edit counts as a change of the record while the server allows
  // editing and is not appending.
  void EditChange(platform::gui::Event& event) override;
  // Assigning a logical: the flag becomes (editing allowed and x); a set
  // flag marks the server's buffer updated too. Answers the flag.
  bool SetlUpdated(const platform::runtime::Value& updated);
  // Table view: a changed buffer is read again and editing ends. Form view:
  // a changed record asks before a move (2 and up): Yes saves, No drops
  // the changes, Cancel refuses the notification (false).
  platform::runtime::Value Notify(int code, const platform::runtime::Value& description = {}) override;
  // The server deletes the record (asking first); true clears the flag.
  bool Delete();
  // The platform's close question first; then a new record or a changed
  // one asks (see the Algorithms of the class).
  bool QueryClose(platform::gui::Event& event) override;
  // Saves, then writes the controls and commits; false when the save
  // failed.
  bool OK();
  // Record moves; Forward and Back stop at the ends.
  bool First();
  bool Last();
  bool Forward();
  bool Back();
  // Asks before dropping a new record or changes, then reads the record
  // again; true when it did.
  bool Update() override;
  // The owner's ARRANGE with 2 (tile), 1 (cascade), 0 (icons), where it
  // has one.
  void WindowTile();
  void WindowCascade();
  void WindowIconize();
  // The next numeric code of the server's table (see GetUniqueCode in the
  // implementation); the empty text when the last code is not numeric.
  static std::string GetUniqueCode(platform::data::DBSERVER& server);

  const std::shared_ptr<UserRights>& oUserRights() const { return userRights_; }
  // Only a UserRights object is taken; answers the one held afterwards.
  const std::shared_ptr<UserRights>& SetoUserRights(const platform::runtime::Value& rights);
  // A second rights object for applications; unused by the window.
  platform::runtime::Value oActiveUserRights;

  // The owner's REMOVECHILD with the window where it has one, then the
  // platform's Destroy.
  void DestroyWindow();

 private:
  // The server Save works on: the owner's buffered server, else the
  // window's own.
  DbBufServer* SaveServer() const;
  platform::gui::BoxReply Ask(const std::string& caption, const std::string& text, unsigned style);
  void Arrange(int how);

  bool recordChanged_ = false;
  std::shared_ptr<UserRights> userRights_;
};

}  // namespace tessaral
