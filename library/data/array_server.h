#pragma once
// ArrayServer: an array of rows in memory presented as a data server, so
// that data windows and browsers written for tables can show and edit it.
//
// The rows are the caller's array, held by reference: appended rows and
// committed changes show in it. Each row is an array with one value per
// field of the structure (rows {name, type, length, decimals}). The server
// keeps a record pointer over them (1 .. row count, row count + 1 at the
// end) with begin and end markers, a deleted flag per row (rows marked
// deleted are passed over while SetDeleted is on), and a row buffer: a copy
// of the current row that FieldPut edits and Commit (or any move) writes
// back into the array.
//
// Notifications go to the attached clients as the platform's servers send
// them: 2 before every move (a client's false refuses it), then 5 after
// GoTop, 4 after GoBottom, 3 after GoTo and Skip, 7 after Append, 6 after
// Delete, -1 after FieldPut, 10 after SetDeleted, 0 on Close. The server's
// own suspension count is not bounded: a ResetNotification without its
// SuspendNotification silences the server until the count is back at 0.

#include <cstdint>
#include <vector>

#include "platform/data/data_server.h"
#include "platform/runtime/object.h"

namespace tessaral {

// Appending stops at this many rows.
inline constexpr std::uint32_t kArrayServerMaxRows = 65535;

class ArrayServer : public platform::data::DATASERVER {
 public:
  static platform::runtime::ClassInfo& StaticClass();  // "ARRAYSERVER", derived from "DATASERVER"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // `structure`: rows {name, type, length, decimals}; `rows`: the data
  // array (anything else counts as an empty one, held by the server).
  ArrayServer(const platform::runtime::Value& structure, const platform::runtime::Value& rows);
  // Starts anew over a structure and rows: on the first row, nothing
  // deleted, SetDeleted from the process setting, no suspension.
  void Init(const platform::runtime::Value& structure, const platform::runtime::Value& rows);

  const platform::runtime::Value& DBStruct() const { return structure_; }
  // The data array.
  const platform::runtime::ArrayRef& Rows() const { return rows_; }

  // --- fields ---

  // A number from 1 to the field count; a symbol by the fields' name
  // symbols; a text by their names, exactly (upper case). 0 otherwise.
  int FieldPos(const platform::runtime::Value& field) const override;
  // The buffered value; at the end the field's default; nil for a field
  // without position.
  platform::runtime::Value FieldGet(const platform::runtime::Value& field) override;
  // The buffered value through the field description's picture; at the end
  // the default value as it is; nil for a field without position.
  platform::runtime::Value FieldGetFormatted(const platform::runtime::Value& field);
  // Not at the end, a value the field description accepts goes into the
  // buffer (then -1) and is the answer; otherwise nothing is stored and the
  // answer is the field's default (nil for a field without position).
  platform::runtime::Value FieldPut(const platform::runtime::Value& field,
                                    const platform::runtime::Value& value) override;
  // By type: "C" and "M" the empty text, "N" 0, "D" the empty date, "L"
  // false; nil for another type or a field without position.
  platform::runtime::Value DefaultValue(const platform::runtime::Value& field) const;

  // --- movement ---

  // Without rows nothing happens (true). False when a client refused the
  // move; the buffer then keeps what was put into it.
  bool GoTop() override;
  bool GoBottom() override;
  // 0: the first row with the begin marker; beyond the last row: the end.
  // Deleted rows are reached too.
  bool GoTo(std::uint32_t recno) override;
  bool Skip(std::int64_t n = 1) override;
  std::uint32_t RecNo() const override { return recno_; }
  std::uint32_t LastRec() const override { return count_; }
  std::uint32_t RecCount() const override { return count_; }
  bool EoF() const override { return eof_; }
  bool BoF() const override { return bof_; }

  // --- rows ---

  // Appends a row of default values and stands on it; its buffer is the
  // row itself until the next move. False when refused, and at the row
  // limit with the Status "ArrayServer Overflow".
  bool Append(bool releaseLocks = true) override;
  // Marks the current row deleted (then 6); the position stays.
  bool Delete() override;
  bool Recall() override;
  bool RecallAll();
  bool Deleted() const override;
  // Writes the buffer into the current row (not at the end). True.
  bool Commit() override;
  // Makes the current row itself the buffer (then 3). True.
  bool Refresh() override;
  // Commits, then 0. True; nothing is released.
  bool Close() override;

  // Whether rows marked deleted are passed over.
  bool SetDeleted() const { return hideDeleted_; }
  // Stores the setting, goes to the top and announces a file change (10).
  void SetDeleted(bool hide);

  // --- notifications ---

  // While the own count is 0 the clients are told and answer; otherwise
  // nil, or true for an intent to move.
  platform::runtime::Value Notify(int code, const platform::runtime::Value& description = {}) override;
  void SuspendNotification() override { ++suspended_; }
  void ResetNotification() override { --suspended_; }
  std::int64_t Suspension() const { return suspended_; }

 private:
  bool AtEnd() const { return recno_ > count_; }
  bool RowDeleted(std::int64_t n) const;
  platform::runtime::ArrayRef RowAt(std::uint32_t n) const;
  // Loads the buffer as a copy of the current row.
  void LoadCopy();
  platform::runtime::Value BufferValue(int pos) const;
  // Movement without notifications or buffer writes.
  void OverDeletedForward();
  void StepForward();
  // One step back over deleted rows; false when the beginning was reached.
  bool StepBack();
  void SkipHiddenForward(std::int64_t n);

  platform::runtime::Value structure_;
  platform::runtime::ArrayRef rows_;
  std::uint32_t count_ = 0;
  std::vector<bool> deleted_;
  std::uint32_t recno_ = 1;
  bool bof_ = true;
  bool eof_ = true;
  platform::runtime::ArrayRef buffer_;
  platform::runtime::Array defaults_;
  bool hideDeleted_ = true;
  std::int64_t suspended_ = 0;
};

}  // namespace tessaral
