#pragma once
// The data server: what windows attach to. It keeps
//   - its clients, the windows attached to it, and tells them of moves and
//     changes through their NOTIFY method (notification.h). Before the
//     record pointer moves every client is asked with code 2; one answer
//     false refuses the move. While notifications are suspended (a count:
//     each SuspendNotification needs its ResetNotification) nothing is
//     passed on and every move is allowed;
//   - its field list: one DataField per field, each with its FIELDSPEC,
//     and the validation of a value for a field against that fieldSpec;
//   - its Status: a hyperlabel that describes the last failure, nullptr
//     when the last operation succeeded.
// Clients are objects of any class that answer NOTIFY by name (the data
// windows of the GUI layer); the server holds them weakly, so a window that
// is gone simply drops out of the list.
//
// The record interface (moves, fields, append, delete, commit) is declared
// here so that a window can work with any server; this base class has no
// records and answers as an empty server does. DBSERVER (db_server.h) works
// on a table; other servers (an array of rows) derive from this class
// directly. Each operation is also in the class table under its name, and
// reaches the C++ override of the object's class.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/field_spec.h"
#include "platform/data/hyper_label.h"
#include "platform/data/notification.h"
#include "platform/runtime/object.h"

namespace platform::data {

class DATASERVER : public runtime::Object {
 public:
  static runtime::ClassInfo& StaticClass();  // "DATASERVER"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  DATASERVER();
  ~DATASERVER() override;

  // The server's own hyperlabel: its name and texts.
  const HyperLabelRef& GetHyperLabel() const { return label_; }
  void SetHyperLabel(HyperLabelRef label);
  // The name of the hyperlabel (upper case).
  virtual std::string Name() const;

  // --- clients and notifications ---

  // Attaches a client; a client attached already stays once. False for
  // nullptr.
  bool RegisterClient(const std::shared_ptr<runtime::Object>& client);
  // Detaches a client. When it was attached, none is left and `allowClose`
  // is true, the server closes itself (Close). False when it was not
  // attached.
  virtual bool UnregisterClient(const std::shared_ptr<runtime::Object>& client, bool allowClose = true);
  // The clients still alive, in the order they were attached.
  std::vector<std::shared_ptr<runtime::Object>> Clients() const;
  // Passes a notification to every client (by its NOTIFY) unless
  // notifications are suspended. The answer is a logical: for code 2 false
  // when one client answered false (every client is asked all the same),
  // true otherwise.
  virtual runtime::Value Notify(int code, const runtime::Value& description = {});
  virtual void SuspendNotification();
  // Takes back one suspension; at 0 it stays 0.
  virtual void ResetNotification();
  int SuspendedNotifications() const { return suspended_; }

  // Closes the server; this base class holds nothing and answers true.
  virtual bool Close();

  // --- fields ---

  int FCount() const { return static_cast<int>(fields_.size()); }
  // Position 1..FCount() of a field given by number, symbol or name (names
  // without regard to case); 0 when there is none.
  virtual int FieldPos(const runtime::Value& field) const;
  runtime::Symbol FieldSym(int pos) const;  // the empty symbol outside
  std::string FieldName(int pos) const;     // empty outside
  // The data field at a position, or of a field given by name; nullptr
  // when there is none.
  DataFieldRef DataFieldAt(const runtime::Value& field) const;
  // The field's description; nullptr when there is no such field.
  FieldSpecRef FieldSpec(const runtime::Value& field) const;
  // Replaces the data field at a position; it must carry the field's name
  // (false and a Status otherwise).
  bool SetDataField(int pos, DataFieldRef field);
  // Checks a value for a field by its description; a failure leaves the
  // fieldSpec's status as the server's Status.
  bool FieldValidate(const runtime::Value& field, const runtime::Value& value);

  // --- status ---

  const HyperLabelRef& Status() const { return status_; }
  void SetStatus(HyperLabelRef status) { status_ = std::move(status); }
  void ClearStatus() { status_.reset(); }

  // --- records (this base class: no records) ---

  virtual runtime::Value FieldGet(const runtime::Value& field);
  virtual runtime::Value FieldPut(const runtime::Value& field, const runtime::Value& value);
  virtual bool GoTop();
  virtual bool GoBottom();
  virtual bool GoTo(std::uint32_t recno);
  virtual bool Skip(std::int64_t n = 1);
  virtual bool Append(bool releaseLocks = true);
  virtual bool Delete();
  virtual bool Recall();
  virtual bool Commit();
  virtual bool Refresh();
  virtual std::uint32_t RecNo() const;
  virtual std::uint32_t LastRec() const;
  virtual std::uint32_t RecCount() const;
  virtual bool EoF() const;
  virtual bool BoF() const;
  virtual bool Deleted() const;

 protected:
  void SetDataFields(std::vector<DataFieldRef> fields) { fields_ = std::move(fields); }
  const std::vector<DataFieldRef>& DataFields() const { return fields_; }
  // The answer of a code-2 notification: only a logical false refuses.
  static bool Allows(const runtime::Value& answer) { return !(answer.IsLogical() && !answer.AsLogical()); }
  // A failure of this server: a hyperlabel named `kind`, captioned with the
  // server's name.
  bool Fail(runtime::Symbol kind, std::string description);

 private:
  void Prune();

  HyperLabelRef label_;
  std::vector<std::weak_ptr<runtime::Object>> clients_;
  int suspended_ = 0;
  std::vector<DataFieldRef> fields_;
  HyperLabelRef status_;
};

using DataServerRef = std::shared_ptr<DATASERVER>;

// The data server a value holds; null for nil or another object.
inline DataServerRef ServerOf(const runtime::Value& value) {
  return value.IsNil() ? nullptr : std::dynamic_pointer_cast<DATASERVER>(value.AsObject());
}

// Data fields for a structure array (rows {name, type, length, decimals}):
// each a FIELDSPEC with a hyperlabel of the field's name.
std::vector<DataFieldRef> DataFieldsFromStructure(const runtime::Value& rows);

}  // namespace platform::data
