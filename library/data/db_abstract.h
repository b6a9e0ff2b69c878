#pragma once
// dbAbstract: the first of the library's table servers, a DBSERVER for a
// table that several stations share over the network. Locking the current
// record, appending and locking a selection wait for the other station
// behind a modal retry box ("Netzwerksperrung", Retry and Cancel); deleting
// tries once. Besides: the structure of a list of fields, and a plain-text
// export of the whole table beside the table file.
//
// The class keeps no state of its own; DBSERVER's construction (Init)
// opens the table.

#include <cstdint>
#include <string>

#include "platform/data/db_server.h"
#include "platform/runtime/object.h"

namespace tessaral {

// The retry box of a network lock: no owner window, caption
// "Netzwerksperrung", Retry and Cancel with the stop icon. True when the
// user asked for another attempt (false for Cancel, and when no box could
// be shown: nobody is there to wait for).
bool NetworkLockRetry(const std::string& text);

class dbAbstract : public platform::data::DBSERVER {
 public:
  static platform::runtime::ClassInfo& StaticClass();  // "DBABSTRACT", derived from "DBSERVER"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  dbAbstract() = default;
  using DBSERVER::DBSERVER;

  // One row {name, type, length, decimals} per field given (by name or
  // position), in the order given.
  platform::runtime::Value GetStruct(const platform::runtime::Value& fields) const;

  // Locks a record (0: the current one) and reads it again. While another
  // station holds it, the retry box shows `text` (a default text when it is
  // empty) and every Retry waits a second before the next attempt. False
  // when the user cancelled.
  bool NetRLock(std::uint32_t recno = 0, const std::string& text = {});
  // One attempt to lock the current record; locked, the record is deleted
  // and, with `releaseLock`, every lock released. The delete's answer;
  // false when the record was not locked.
  bool NetDelete(bool releaseLock = true);
  // Appends a record, keeping the locks held so far; with `releaseLocks`
  // every lock is released afterwards. Refused, the retry box asks. False
  // when the user cancelled.
  bool NetAppend(bool releaseLocks = false);
  // Locks the selection (LockSelection); refused, the retry box asks.
  // Cancel releases every lock of the server and answers false.
  bool NetLockSelection();

  // Writes the table as text into a file beside the table (its full path
  // with the last three characters replaced by "TXT"): record and field
  // counts, one line per field, a header, a rule and one line per record in
  // the current order. The record pointer comes back to where it stood. A
  // box tells the user that the file was written, or why it was not.
  virtual void ExportData();
};

}  // namespace tessaral
