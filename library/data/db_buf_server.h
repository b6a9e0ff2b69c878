#pragma once
// DbBufServer: a table server that edits one record at a time in a buffer
// and writes it back only when it is saved. The record-buffer data window
// is written against it.
//
// States:
//   browsing (OkToReplace false): writes are ignored; reads come from the
//     buffer, which is loaded again whenever the record pointer has moved;
//   editing (OkToReplace true, set by the client): a write that changes a
//     value goes into the buffer, marks its field changed and sets lUpdated;
//   appending (lAppend true): the server stands past the last record,
//     reports no end of file, and Commit provides the record: the last
//     record of the order when it is marked deleted (reused), else a new one.
// Every notification from 2 (intent to move) to 10 (file change) that
// reaches the server while it holds unsaved changes first asks the user
// whether to save them (Yes saves, No discards); then the server is back
// in the browsing state with an unloaded buffer. Cancel, or a save that
// fails, refuses the notification and keeps the changes and the state, so
// that nothing the user typed is lost by a move.
//
// The platform's automatic locking is off: Save locks the record (25
// attempts behind the lock window), Commit locks the record it writes and
// writes nothing without the lock, Delete tries one lock.
//
// Deleting writes "ZZZZZZZZZZZZ" into the first field when that is a text
// field, so that in an ascending order on it the record sorts last, where
// the next new record reuses it. A reused record is written in full from
// the buffer: nothing of the deleted record stays in the new one.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/data/db_server.h"
#include "platform/runtime/object.h"

namespace tessaral {

class DbBufServer : public platform::data::DBSERVER {
 public:
  static platform::runtime::ClassInfo& StaticClass();  // "DBBUFSERVER", derived from "DBSERVER"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // A closed server; Init opens it.
  DbBufServer() = default;
  // Opens at once (Init).
  explicit DbBufServer(const platform::runtime::Value& file, const platform::runtime::Value& shared = {},
                       const platform::runtime::Value& readOnly = {}, const platform::runtime::Value& driver = {});

  // Opens the table, switches the automatic locking off (concurrency
  // control 0), sets up an unloaded buffer with no field changed and goes
  // to the first record.
  bool Init(const platform::runtime::Value& file, const platform::runtime::Value& shared = {},
            const platform::runtime::Value& readOnly = {}, const platform::runtime::Value& driver = {}) override;

  // --- the buffer ---

  // The buffered value of a field (position or name); the empty text for a
  // field the table does not have.
  platform::runtime::Value FieldGet(const platform::runtime::Value& field) override;
  // While editing, a value that differs from the buffered one goes into the
  // buffer and marks the field changed. Answers the value; a field the table
  // does not have stores nothing.
  platform::runtime::Value FieldPut(const platform::runtime::Value& field,
                                    const platform::runtime::Value& value) override;
  // Whether the buffer was loaded from another record than the current one.
  bool IsDirty() const;
  // While editing: marks every field changed (the buffer is loaded first).
  void ChangeALL();

  // --- states ---

  bool OkToReplace() const { return okToReplace_; }
  void SetOkToReplace(bool ok) { okToReplace_ = ok; }
  bool lUpdated() const { return updated_; }
  // True only while editing.
  void SetlUpdated(bool updated);
  bool lAppend() const { return appending_; }
  // True only while editing; false also ends editing and drops the changes
  // (lUpdated and OkToReplace false).
  void SetlAppend(bool appending);
  // False while appending, else the table's end of file.
  bool EoF() const override;

  // --- records ---

  // Moves past the last record and announces the append (7); the client
  // that wants to fill the new record answers by allowing editing, and the
  // server is then appending. A refused intent to move (2) changes nothing.
  // Answers lAppend. The argument of the platform's Append is not used.
  bool Append(bool releaseLocks = true) override;
  // Writes the changed fields into the current record (appending: into the
  // record it provides) under the record's lock, then announces completion
  // (1) and a change of the fields (-1) and is back in the browsing state.
  // False, with a box and a Status, when the record could not be provided
  // or locked: then nothing is written and the changes stay in the buffer.
  bool Commit() override;
  // Locks the record (unless appending), asks when `ask`, commits, releases
  // the locks. True when saved.
  bool Save(bool ask = true);
  // Appending: cancels the new record (asking first when `ask`) and goes
  // back to the last record. Otherwise deletes the current record (one lock
  // attempt; asking first when `ask`). Announces the delete (6) either way.
  // True when done.
  bool Delete(bool ask);
  bool Delete() override { return Delete(true); }
  // Not appending, with changes: reads the changed fields again from the
  // table, announcing each (-1), and clears lUpdated. The buffer then
  // belongs to the current record. True.
  bool Refresh() override;

  // --- notifications ---

  // While suspended (SuspendNotification) nothing is handled or passed on
  // and the answer is true; codes 2 to 10 end editing and appending, after
  // the save question when there are changes; the others pass unchanged.
  platform::runtime::Value Notify(int code, const platform::runtime::Value& description = {}) override;
  // The server's own suspension count (0 to 65535; it stays at its ends).
  void SuspendNotification() override;
  void ResetNotification() override;
  int OwnSuspension() const { return ownSuspended_; }

  // The platform's lookup table with as many rows as the table has records.
  platform::runtime::Value GetLookupTable(const platform::runtime::Value& maxRows = {},
                                          const platform::runtime::Value& field1 = {},
                                          const platform::runtime::Value& field2 = {},
                                          const platform::runtime::Value& search = {}) override;

 protected:
  // A field name used as a property reads and writes the buffer; a name
  // that is no field is no property.
  std::optional<platform::runtime::Value> UndeclaredGet(platform::runtime::Symbol name) override;
  bool UndeclaredSet(platform::runtime::Symbol name, const platform::runtime::Value& value) override;

 private:
  // The field's position after loading the buffer when it is dirty; 0 for
  // a field the table does not have.
  int LoadFor(const platform::runtime::Value& field);
  void Load();
  // Forgets the buffer's record and its changed fields.
  void Unload();
  // Ends editing and appending and unloads the buffer.
  void EndEditing();
  // The lock of the current record through the lock window; false at once
  // where there is no record to lock.
  bool LockRecord(int attempts);
  bool ProvideRecord();
  // Writes the buffer's changed fields (all of them with `everything`) and
  // commits; on an engine error nothing stays written.
  bool WriteBuffer(bool everything);
  bool CommitFailed(const char* kind, const std::string& caption, const std::string& text);

  std::vector<platform::runtime::Value> buffer_;
  std::vector<bool> changed_;
  bool appending_ = false;
  int ownSuspended_ = 0;
  bool updated_ = false;
  std::int64_t bufferedRecno_ = -1;
  bool okToReplace_ = false;
};

}  // namespace tessaral
