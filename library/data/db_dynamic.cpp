/*
 * Implements dbDynamic on top of the platform's DBSERVER. Init opens the table, then restores
 * AutoClose and rebuilds the notification rows from the ini setting. SetupFS builds the
 * field-description list, which the picture and description accessors search by field symbol.
 * Fields of the open table double as properties through NoIVarGet/NoIVarPut. The class table at
 * the end publishes all of this by name, with small wrappers that accept a field as a symbol or as
 * text.
 */
#include "library/data/db_dynamic.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "library/util/ini_file.h"
#include "library/util/tokens.h"
#include "platform/data/hyper_label.h"
#include "platform/dbf/key_expr.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"

namespace tessaral {

namespace data = platform::data;
namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

// The notification rows, in the order the table lists them.
std::vector<NotifyRow> FreshNotifyTable() {
  // Every row starts active and each code appears once, so the first row of a code that
  // NotifyActive and SetNotify find is also the only one.
  return {{7, "NOTIFYAPPEND", true},    {25, "NOTIFYCLEARRELATION", true}, {0, "NOTIFYCLOSE", true},
          {1, "NOTIFYCOMPLETION", true}, {6, "NOTIFYDELETE", true},        {-1, "NOTIFYFIELDCHANGE", true},
          {10, "NOTIFYFILECHANGE", true}, {4, "NOTIFYGOBOTTOM", true},     {5, "NOTIFYGOTOP", true},
          {20, "NOTIFYRELATIONCHANGE", true}};
}

// The display picture of a field by its type.
std::string PictureFor(const std::string& type, int length, int decimals) {
  // Examples: C with length 10 gives "XXXXXXXXXX"; N with length 8 and 2 decimals gives 8-2-1 = 5
  // nines, the point and 2 nines, "99999.99"; N with length 5 and no decimals gives "99999". Any
  // type but C, N and D gets no picture, and std::max keeps a negative count from reaching the
  // string constructor.
  if (type == "C") return std::string(static_cast<std::size_t>(std::max(length, 0)), 'X');
  if (type == "N") {
    if (decimals > 0)
      return std::string(static_cast<std::size_t>(std::max(length - decimals - 1, 0)), '9') + "." +
             std::string(static_cast<std::size_t>(decimals), '9');
    return std::string(static_cast<std::size_t>(std::max(length, 0)), '9');
  }
  if (type == "D") return "99.99.9999";
  return {};
}

// A symbol passes through and a text is made into a symbol; any other value yields the symbol
// built from an empty text.
rt::Symbol SymbolArg(const rt::Value& v) {
  if (v.IsSymbol()) return v.AsSymbol();
  return rt::Symbol(v.IsString() ? v.AsString() : std::string());
}

}  // namespace

// The list starts as an empty array rather than null, so the by-symbol lookups find nothing before
// SetupFS and need no null check.
dbDynamic::dbDynamic() : notifications_(FreshNotifyTable()), fieldSpecs_(std::make_shared<rt::Array>()) {}

dbDynamic::dbDynamic(const rt::Value& file, const rt::Value& shared, const rt::Value& readOnly,
                     const rt::Value& driver)
    : dbDynamic() {
  // Qualified, so this class's Init runs here whatever a subclass overrides.
  dbDynamic::Init(file, shared, readOnly, driver);
}

bool dbDynamic::Init(const rt::Value& file, const rt::Value& shared, const rt::Value& readOnly,
                     const rt::Value& driver) {
  // The steps below run even when opening fails, and the open result is only passed back at the
  // end.
  const bool opened = DBSERVER::Init(file, shared, readOnly, driver);
  // Each Init turns AutoClose back on, undoing an earlier SetAutoClose(false).
  autoClose_ = true;
  // Rebuilding the rows drops any NotifyAdd/NotifyDelete made before this Init.
  ResetNotifyTable();
  ApplyNotifySetting();
  return opened;
}

// --- clients and notifications ---

bool dbDynamic::UnregisterClient(const std::shared_ptr<rt::Object>& client, bool) {
  // The caller's allowClose is replaced by autoClose_, so closing on the last client depends only
  // on AutoClose.
  return DBSERVER::UnregisterClient(client, autoClose_);
}

void dbDynamic::ResetNotifyTable() { notifications_ = FreshNotifyTable(); }

void dbDynamic::ApplyNotifySetting() {
  const std::string iniName = rt::AppText("INIFILENAME");
  const std::string value = iniName.empty() ? std::string() : IniFile(iniName).GetString("Notify", "Notify");
  // With no ini file name, or a blank setting, the rows stay as reset, all active.
  if (rt::AllTrim(value).empty()) return;
  NotifyDeleteAll();
  // Entries are counted by commas: "7,1" has one comma and so two entries, which activate
  // NOTIFYAPPEND (7) and NOTIFYCOMPLETION (1) and leave the rest inactive.
  const long entries = static_cast<long>(std::count(value.begin(), value.end(), ',')) + 1;
  for (long i = 1; i <= entries; ++i) {
    // Each token becomes a number and is compared with the row codes; a code with no row activates
    // nothing, and a repeated code activates and logs its row again.
    const double code = rt::Val(Token(value, i, ",")).AsNumber();
    for (NotifyRow& row : notifications_) {
      if (row.code != code) continue;
      LOG(std::string("INIT: dbDynamic: Notify ") + row.name + " aktiv.");
      row.active = true;
    }
  }
}

bool dbDynamic::NotifyActive(int code) const {
  for (const NotifyRow& row : notifications_)
    if (row.code == code) return row.active;
  return false;
}

void dbDynamic::SetNotify(int code, bool active) {
  for (NotifyRow& row : notifications_)
    if (row.code == code) row.active = active;
}

void dbDynamic::NotifyAdd(int code) { SetNotify(code, true); }
void dbDynamic::NotifyDelete(int code) { SetNotify(code, false); }

void dbDynamic::NotifyAddAll() {
  for (NotifyRow& row : notifications_) row.active = true;
}

void dbDynamic::NotifyDeleteAll() {
  for (NotifyRow& row : notifications_) row.active = false;
}

// --- field descriptions ---

void dbDynamic::SetupFS() {
  // Each structure row gives the type at [1], the length at [2] and the decimals at [3]; the
  // field's symbol comes from FieldSym instead.
  const rt::ArrayRef structure = DBStruct().AsArray();
  const int count = FCount();
  auto list = std::make_shared<rt::Array>();
  for (int i = 1; i <= count; ++i) {
    const rt::Array& row = *(*structure)[static_cast<std::size_t>(i - 1)].AsArray();
    const rt::Symbol symbol = FieldSym(i);
    const std::string type = row[1].AsString();
    const int length = static_cast<int>(row[2].AsInteger());
    const int decimals = static_cast<int>(row[3].AsInteger());
    auto fieldSpec = std::make_shared<data::FIELDSPEC>(std::make_shared<data::HyperLabel>(symbol), type, length, decimals);
    fieldSpec->SetPicture(PictureFor(type, length, decimals));
    list->push_back(rt::Value(rt::Array{rt::Value(symbol), rt::Value(fieldSpec)}));
    // The data field shares the same FIELDSPEC object as the list pair, so a later SetPicture,
    // which edits that object in place, reaches both.
    SetDataField(i, std::make_shared<data::DataField>(symbol, fieldSpec));
  }
  // The new list replaces the old one only at the end, so calling SetupFS again discards every
  // picture and description set before.
  fieldSpecs_ = std::move(list);
}

// Linear search for the first pair with the symbol. The pointer points into the shared list and is
// meant for use before the next SetupFS replaces that list.
rt::Array* dbDynamic::FieldSpecPair(rt::Symbol field) const {
  for (const rt::Value& pair : *fieldSpecs_) {
    rt::Array& p = *pair.AsArray();
    if (p[0].AsSymbol() == field) return &p;
  }
  return nullptr;
}

data::FieldSpecRef dbDynamic::FindFieldSpec(rt::Symbol field) const {
  const rt::Array* pair = FieldSpecPair(field);
  // A pair whose second element is not a FIELDSPEC also yields nullptr.
  return pair ? std::dynamic_pointer_cast<data::FIELDSPEC>((*pair)[1].AsObject()) : nullptr;
}

void dbDynamic::SetFieldSpec(rt::Symbol field, data::FieldSpecRef fieldSpec) {
  rt::Array* pair = FieldSpecPair(field);
  // An unlisted field or a null description changes nothing.
  if (!pair || !fieldSpec) return;
  (*pair)[1] = rt::Value(fieldSpec);
  SetDataField(FieldPos(rt::Value(field)), std::make_shared<data::DataField>(field, std::move(fieldSpec)));
}

std::string dbDynamic::GetPicture(rt::Symbol field) const {
  const data::FieldSpecRef fieldSpec = FindFieldSpec(field);
  return fieldSpec ? fieldSpec->Picture() : std::string();
}

void dbDynamic::SetPicture(rt::Symbol field, const std::string& picture) {
  // Edits the listed object in place, so the field's data field sees the new picture too.
  if (const data::FieldSpecRef fieldSpec = FindFieldSpec(field)) fieldSpec->SetPicture(picture);
}

void dbDynamic::SetDescription(rt::Symbol field, const std::optional<std::string>& description,
                               const std::optional<std::string>& helpContext) {
  rt::Array* pair = FieldSpecPair(field);
  if (!pair) return;
  const data::FieldSpecRef old = std::dynamic_pointer_cast<data::FIELDSPEC>((*pair)[1].AsObject());
  if (!old) return;
  const data::HyperLabelRef& label = old->GetHyperLabel();
  // The caption is kept from the old label; the SETDESCRIPTION wrapper passes its second argument
  // here as the description and its third as the help context.
  auto newLabel = std::make_shared<data::HyperLabel>(label->NameSym(), label->Caption(),
                                                     description.value_or(label->Description()),
                                                     helpContext.value_or(label->HelpContext()));
  (*pair)[1] = rt::Value(std::make_shared<data::FIELDSPEC>(newLabel, old->ValType(), old->Length(), old->Decimals()));
}

// --- fields as properties ---

rt::Value dbDynamic::NoIVarGet(rt::Symbol name) {
  if (Used() && FieldPos(rt::Value(name)) > 0) return FieldGet(rt::Value(name));
  return rt::Value(weak_from_this().lock());
}

rt::Value dbDynamic::NoIVarPut(rt::Symbol name, const rt::Value& value) {
  if (Used() && FieldPos(rt::Value(name)) > 0) return FieldPut(rt::Value(name), value);
  return rt::Value(weak_from_this().lock());
}

// Always yields a value, so every undeclared name reads as something: a field's value, or the
// server itself.
std::optional<rt::Value> dbDynamic::UndeclaredGet(rt::Symbol name) { return NoIVarGet(name); }

bool dbDynamic::UndeclaredSet(rt::Symbol name, const rt::Value& value) {
  // An assignment to a name that is no field of the open table is refused here, not stored.
  if (!Used() || FieldPos(rt::Value(name)) == 0) return false;
  NoIVarPut(name, value);
  return true;
}

// --- logging ---

// The log hook does nothing here; a subclass that wants the lines
// overrides it (see the header).
void dbDynamic::LOG(const std::string&, const rt::Value&) {}

void dbDynamic::LogLed(const std::string& text, const rt::Value& level) {
  if (!LogShow()) return;
  rt::GetMyAppObject()->send("LOG", {rt::Value(text), level});
}

bool dbDynamic::LogShow() const {
  // Only a logical true counts; an absent or non-logical LOGSHOW means off.
  const std::optional<rt::Value> show = rt::AppGet("LOGSHOW");
  return show && show->IsLogical() && show->AsLogical();
}

void dbDynamic::SetLogShow(bool show) { rt::GetMyAppObject()->set("LOGSHOW", rt::Value(show)); }

// --- orders and seeks ---

bool dbDynamic::SetOrder(const rt::Value& order, const rt::Value& bag) {
  // Only a text name is upper-cased; an order number or other value passes unchanged.
  if (order.IsString()) return DBSERVER::SetOrder(rt::Value(rt::Upper(order.AsString())), bag);
  return DBSERVER::SetOrder(order, bag);
}

rt::Value dbDynamic::CurrentOrder() const { return OrderInfo(data::kDboiName); }

std::string dbDynamic::CurrentPath() const { return rt::AppText("PATHDBF"); }

bool dbDynamic::Seek(const rt::Value& key, const rt::Value& soft) {
  const bool found = DBSERVER::Seek(key, soft);
  // The second line gets level 3 when the key was found and level 2 when not.
  if (LogShow()) {
    LOG("SEEK DBDYNAMIC " + Name() + ": Wert " + rt::AsText(key));
    LOG(std::string(found ? "" : " nicht") + " erfolgreich gefunden (EOF: " + rt::AsText(rt::Value(EoF())) + ").",
        rt::Value(found ? 3 : 2));
  }
  return found;
}

rt::Value dbDynamic::CompileCodeblock(const std::string& text) {
  // Any std::exception from compiling or evaluating ends in nil, so a bad text never escapes to
  // the caller.
  try {
    if (!Used()) return {};
    dbf::TableFile& table = Area().Table();
    const dbf::Expression expression = dbf::Expression::Compile(text, table.GetStructure());
    // A valid expression that is not a code block, such as a bare field name, also answers nil.
    if (!expression.IsBlock()) return {};
    return expression.Evaluate(dbf::TableRecord(table));
  } catch (const std::exception&) {
    return {};
  }
}

// --- the class table ---

namespace {

// By name a field is given as a symbol or as its name in a text.
void SetPictureByName(dbDynamic& s, const rt::Value& field, const std::string& picture) {
  // These wrappers let the class table take a field as a symbol or a text, through SymbolArg.
  s.SetPicture(SymbolArg(field), picture);
}
void SetDescriptionByName(dbDynamic& s, const rt::Value& field, const std::optional<std::string>& caption,
                          const std::optional<std::string>& description) {
  s.SetDescription(SymbolArg(field), caption, description);
}
void SetFieldSpecByName(dbDynamic& s, const rt::Value& field, data::FieldSpecRef fieldSpec) {
  s.SetFieldSpec(SymbolArg(field), std::move(fieldSpec));
}
std::string GetPictureByName(dbDynamic& s, const rt::Value& field) { return s.GetPicture(SymbolArg(field)); }
rt::Value NoIVarGetByName(dbDynamic& s, const rt::Value& field) { return s.NoIVarGet(SymbolArg(field)); }
rt::Value NoIVarPutByName(dbDynamic& s, const rt::Value& field, const rt::Value& value) {
  return s.NoIVarPut(SymbolArg(field), value);
}

// GETFIELDSPEC answers the server itself for a field without one.
rt::Value GetFieldSpecByName(dbDynamic& s, const rt::Value& field) {
  const data::FieldSpecRef fieldSpec = s.FindFieldSpec(SymbolArg(field));
  return fieldSpec ? rt::Value(fieldSpec) : s.Self();
}

// The log texts by name may be any value, written as text.
void LogByName(dbDynamic& s, const rt::Value& text, const rt::Value& level) { s.LOG(rt::AsText(text), level); }
void LogLedByName(dbDynamic& s, const rt::Value& text, const rt::Value& level) { s.LogLed(rt::AsText(text), level); }

// COMPILECODEBLOCK answers nil for anything but a text.
rt::Value CompileByName(dbDynamic& s, const rt::Value& text) {
  return text.IsString() ? s.CompileCodeblock(text.AsString()) : rt::Value();
}

}  // namespace

rt::ClassInfo& dbDynamic::StaticClass() {
  using D = dbDynamic;
  // Built once on first use; each name maps a message or property to its member or wrapper, and
  // the class derives from DBABSTRACT for everything not listed.
  static rt::ClassInfo info = rt::ClassTable("DBDYNAMIC", &dbAbstract::StaticClass())
                                  .Prop<&D::AutoClose, &D::SetAutoClose>("AUTOCLOSE")
                                  .Prop<&D::FieldSpecs>("FIELDSPECS")
                                  .Def<&SetPictureByName>("SETPICTURE")
                                  .Def<&SetDescriptionByName>("SETDESCRIPTION")
                                  .Def<&SetFieldSpecByName>("SETFIELDSPEC")
                                  .Def<&D::SetupFS>("SETUPFS")
                                  .Def<&GetFieldSpecByName>("GETFIELDSPEC")
                                  .Def<&GetPictureByName>("GETPICTURE")
                                  .Def<&NoIVarGetByName>("NOIVARGET")
                                  .Def<&NoIVarPutByName>("NOIVARPUT")
                                  .Def<&D::NotifyAdd>("NOTIFYADD")
                                  .Def<&D::NotifyDelete>("NOTIFYDELETE")
                                  .Def<&D::NotifyAddAll>("NOTIFYADDALL")
                                  .Def<&D::NotifyDeleteAll>("NOTIFYDELETEALL")
                                  .Def<&LogByName>("LOG")
                                  .Def<&LogLedByName>("LOGLED")
                                  .Prop<&D::LogShow, &D::SetLogShow>("LOGSHOW")
                                  .Def<&D::CreateDbf__>("__CREATEDBF")
                                  .Def<&D::CreateIndex__>("__CREATEINDEX")
                                  .Def<&CompileByName>("COMPILECODEBLOCK")
                                  .Def<&D::FillRandom>("FILLRANDOM")
                                  .Prop<&D::CurrentOrder>("CURRENTORDER")
                                  .Prop<&D::CurrentPath>("CURRENTPATH")
                                  .Def<&D::Open>("OPEN");
  return info;
}

}  // namespace tessaral
