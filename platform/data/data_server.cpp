/*
 * Provides the base data server: a named object with a list of weakly held clients, a counted
 * suspension of notifications, the list of data fields addressed by position or name, and a status
 * label that failing calls set. Each record method here answers as if the server had no records.
 * Every member is registered in a class table so that it can be called by name. Methods that
 * report failure clear the status first and set it through Fail or from the field spec, so Status
 * describes only the latest call.
 */
#include "platform/data/data_server.h"

#include <algorithm>

#include "platform/runtime/binding.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"

namespace platform::data {
namespace rt = platform::runtime;

namespace {

// Created once and used both to check and to send the notification method.
const rt::Symbol kNotify("NOTIFY");

// A field argument as the messages name it.
std::string FieldText(const rt::Value& field) {
  if (field.IsSymbol()) return field.AsSymbol().Name();
  if (field.IsString()) return field.AsString();
  if (field.IsNumeric()) return std::to_string(field.AsInteger());
  return "?";
}

}  // namespace

DATASERVER::DATASERVER() : label_(std::make_shared<HyperLabel>(rt::Symbol("DATASERVER"))) {}

DATASERVER::~DATASERVER() = default;

void DATASERVER::SetHyperLabel(HyperLabelRef label) {
  if (label) label_ = std::move(label);
}

std::string DATASERVER::Name() const { return label_->Name(); }

// Replaces the status with a label of the kind, the server name and the description, and always
// answers false so callers can return it directly.
bool DATASERVER::Fail(rt::Symbol kind, std::string description) {
  status_ = std::make_shared<HyperLabel>(kind, Name(), std::move(description));
  return false;
}

// --- clients and notifications ---

void DATASERVER::Prune() {
  // Clients are held weakly, so ones destroyed elsewhere stay in the list until this removes them.
  std::erase_if(clients_, [](const std::weak_ptr<rt::Object>& c) { return c.expired(); });
}

bool DATASERVER::RegisterClient(const std::shared_ptr<rt::Object>& client) {
  if (!client) return false;
  Prune();
  // Registering the same client twice keeps a single entry and still answers true.
  for (const auto& c : clients_)
    if (c.lock() == client) return true;
  clients_.push_back(client);
  return true;
}

bool DATASERVER::UnregisterClient(const std::shared_ptr<rt::Object>& client, bool allowClose) {
  Prune();
  auto it = std::find_if(clients_.begin(), clients_.end(),
                         [&](const std::weak_ptr<rt::Object>& c) { return client && c.lock() == client; });
  if (it == clients_.end()) return false;
  clients_.erase(it);
  // With allowClose, removing the last client closes the server. The by-name form defaults
  // allowClose to true.
  if (clients_.empty() && allowClose) Close();
  return true;
}

std::vector<std::shared_ptr<rt::Object>> DATASERVER::Clients() const {
  std::vector<std::shared_ptr<rt::Object>> alive;
  // A snapshot of the live clients. Holding shared pointers keeps each one alive while it is
  // notified.
  for (const auto& c : clients_)
    if (auto client = c.lock()) alive.push_back(std::move(client));
  return alive;
}

rt::Value DATASERVER::Notify(int code, const rt::Value& description) {
  // While suspended, nothing is sent and the answer is true.
  if (suspended_ > 0) return rt::Value(true);
  bool allowed = true;
  // A client may attach or detach clients while it is told; the ones
  // attached when the notification began are told.
  for (const auto& client : Clients()) {
    if (!client->hasMethod(kNotify)) continue;
    rt::Value answer = client->send(kNotify, {rt::Value(code), description});
    // Only answers to kNotifyIntentToMove count, and one refusal makes the whole answer false.
    if (code == kNotifyIntentToMove && !Allows(answer)) allowed = false;
  }
  return rt::Value(allowed);
}

void DATASERVER::SuspendNotification() { ++suspended_; }

void DATASERVER::ResetNotification() {
  // Suspensions nest: two calls to SuspendNotification need two calls to ResetNotification. Extra
  // resets stay at zero.
  if (suspended_ > 0) --suspended_;
}

// The base server has nothing to release.
bool DATASERVER::Close() { return true; }

// --- fields ---

int DATASERVER::FieldPos(const rt::Value& field) const {
  if (field.IsNumeric()) {
    const std::int64_t pos = field.AsInteger();
    // With 5 fields, 3 gives 3 and 7 or 0 give 0.
    return pos >= 1 && pos <= FCount() ? static_cast<int>(pos) : 0;
  }
  rt::Symbol name;
  if (field.IsSymbol()) {
    name = field.AsSymbol();
  } else if (field.IsString()) {
    // A text name is compared as a symbol against each field's symbol. The first match wins.
    name = rt::Symbol(field.AsString());
  } else {
    return 0;
  }
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i]->NameSym() == name) return static_cast<int>(i + 1);
  return 0;
}

rt::Symbol DATASERVER::FieldSym(int pos) const {
  // Position 0 or one out of range gives an empty symbol, so FieldName then gives that symbol's
  // name.
  return pos >= 1 && pos <= FCount() ? fields_[static_cast<std::size_t>(pos - 1)]->NameSym() : rt::Symbol();
}

std::string DATASERVER::FieldName(int pos) const { return FieldSym(pos).Name(); }

DataFieldRef DATASERVER::DataFieldAt(const rt::Value& field) const {
  const int pos = FieldPos(field);
  return pos == 0 ? nullptr : fields_[static_cast<std::size_t>(pos - 1)];
}

FieldSpecRef DATASERVER::FieldSpec(const rt::Value& field) const {
  DataFieldRef data = DataFieldAt(field);
  return data ? data->FieldSpec() : nullptr;
}

bool DATASERVER::SetDataField(int pos, DataFieldRef field) {
  status_.reset();
  if (pos < 1 || pos > FCount())
    return Fail("NOFIELD", "Es gibt kein Feld an der Position " + std::to_string(pos) + ".");
  // The replacement must carry the same name as the field already at that position, so positions
  // and names stay in step.
  if (!field || field->NameSym() != FieldSym(pos))
    return Fail("FIELDNAME", "Das Datenfeld gehört nicht zum Feld "_a + FieldName(pos) + ".");
  fields_[static_cast<std::size_t>(pos - 1)] = std::move(field);
  return true;
}

bool DATASERVER::FieldValidate(const rt::Value& field, const rt::Value& value) {
  status_.reset();
  FieldSpecRef fieldSpec = FieldSpec(field);
  if (!fieldSpec) return Fail("NOFIELD", "Das Feld " + FieldText(field) + " gibt es nicht.");
  if (fieldSpec->PerformValidations(value)) return true;
  // A failed validation passes on the field spec's own status label.
  status_ = fieldSpec->Status();
  return false;
}

// --- records: an empty server ---

rt::Value DATASERVER::FieldGet(const rt::Value&) { return {}; }
rt::Value DATASERVER::FieldPut(const rt::Value&, const rt::Value&) { return {}; }
// Without records, moving fails, EoF and BoF are true and the counts are 0, so a read loop ends at
// once. Commit and Refresh have nothing to do and answer true.
bool DATASERVER::GoTop() { return false; }
bool DATASERVER::GoBottom() { return false; }
bool DATASERVER::GoTo(std::uint32_t) { return false; }
bool DATASERVER::Skip(std::int64_t) { return false; }
bool DATASERVER::Append(bool) { return false; }
bool DATASERVER::Delete() { return false; }
bool DATASERVER::Recall() { return false; }
bool DATASERVER::Commit() { return true; }
bool DATASERVER::Refresh() { return true; }
std::uint32_t DATASERVER::RecNo() const { return 0; }
std::uint32_t DATASERVER::LastRec() const { return 0; }
std::uint32_t DATASERVER::RecCount() const { return 0; }
bool DATASERVER::EoF() const { return true; }
bool DATASERVER::BoF() const { return true; }
bool DATASERVER::Deleted() const { return false; }

// Each row is {name, type, length, decimals}. A missing type gives an empty text and a missing
// length or decimals gives 0; a non-array argument gives no fields.
std::vector<DataFieldRef> DataFieldsFromStructure(const rt::Value& rows) {
  std::vector<DataFieldRef> fields;
  const rt::ArrayRef array = rows.AsArray();
  if (!array) return fields;
  for (const rt::Value& row : *array) {
    const rt::ArrayRef r = row.AsArray();
    // A row that is no array, or an empty one, stops the whole build with an error, and no fields
    // are returned.
    if (!r || r->empty()) throw rt::RuntimeError("Ungültige Zeile in der Feldstruktur"_a);
    const rt::Value& name = (*r)[0];
    rt::Symbol symbol = name.IsSymbol() ? name.AsSymbol() : rt::Symbol(name.AsString());
    auto label = std::make_shared<HyperLabel>(symbol);
    auto fieldSpec = std::make_shared<FIELDSPEC>(label, r->size() > 1 ? (*r)[1].AsString() : std::string(),
                                            r->size() > 2 ? static_cast<int>((*r)[2].AsInteger()) : 0,
                                            r->size() > 3 ? static_cast<int>((*r)[3].AsInteger()) : 0);
    // The field spec and the data field share one label.
    fields.push_back(std::make_shared<DataField>(label, fieldSpec));
  }
  return fields;
}

// --- the class table ---

namespace {

using S = DATASERVER;

// FIELDSYM and FIELDNAME take the field as FIELDPOS does.
rt::Symbol FieldSymOf(S& self, const rt::Value& field) { return self.FieldSym(self.FieldPos(field)); }
// Resolves the field as FieldPos does; an unknown one gives position 0 and so an empty name.
std::string FieldNameOf(S& self, const rt::Value& field) { return self.FieldName(self.FieldPos(field)); }

}  // namespace

rt::ClassInfo& DATASERVER::StaticClass() {
  // SKIP defaults to 1 step and UNREGISTERCLIENT and APPEND to true. RECNO is both a method and a
  // property whose setter goes to the record.
  static rt::ClassInfo info = rt::ClassTable("DATASERVER", &Object::StaticClass())
                                  .Def<&S::Notify>("NOTIFY")
                                  .Def<&S::RegisterClient>("REGISTERCLIENT")
                                  .Def<&S::UnregisterClient>("UNREGISTERCLIENT", true)
                                  .Def<&S::SuspendNotification>("SUSPENDNOTIFICATION")
                                  .Def<&S::ResetNotification>("RESETNOTIFICATION")
                                  .Prop<&S::Clients>("CLIENTS")
                                  .Def<&S::Close>("CLOSE")
                                  .Def<&S::FieldPos>("FIELDPOS")
                                  .Def<&FieldSymOf>("FIELDSYM")
                                  .Def<&FieldNameOf>("FIELDNAME")
                                  .Def<&S::FieldSpec>("FIELDSPEC")
                                  .Def<&S::DataFieldAt>("DATAFIELD")
                                  .Def<&S::SetDataField>("SETDATAFIELD")
                                  .Def<&S::FieldValidate>("FIELDVALIDATE")
                                  .Prop<&S::Status, &S::SetStatus>("STATUS")
                                  .Prop<&S::GetHyperLabel, &S::SetHyperLabel>("HYPERLABEL")
                                  .Def<&S::FieldGet>("FIELDGET")
                                  .Def<&S::FieldPut>("FIELDPUT")
                                  .Def<&S::GoTop>("GOTOP")
                                  .Def<&S::GoBottom>("GOBOTTOM")
                                  .Def<&S::GoTo>("GOTO")
                                  .Def<&S::Skip>("SKIP", 1)
                                  .Def<&S::Append>("APPEND", true)
                                  .Def<&S::Delete>("DELETE")
                                  .Def<&S::Recall>("RECALL")
                                  .Def<&S::Commit>("COMMIT")
                                  .Def<&S::Refresh>("REFRESH")
                                  .Query<&S::Name>("NAME")
                                  .Query<&S::FCount>("FCOUNT")
                                  .Query<&S::LastRec>("LASTREC")
                                  .Query<&S::RecCount>("RECCOUNT")
                                  .Query<&S::EoF>("EOF")
                                  .Query<&S::BoF>("BOF")
                                  .Query<&S::Deleted>("DELETED")
                                  .Def<&S::RecNo>("RECNO").Prop<&S::RecNo, &S::GoTo>("RECNO");
  return info;
}

}  // namespace platform::data
