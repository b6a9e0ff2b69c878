/*
 * Registers one factory per data class; each reads its runtime arguments by position and turns
 * values of the wrong kind into empty texts, zeros or null.
 */
#include "platform/data/register.h"

#include "platform/data/db_file_spec.h"
#include "platform/data/db_server.h"
#include "platform/runtime/recovery.h"

namespace platform::data {
namespace rt = platform::runtime;

namespace {

// A HyperLabel object is shared as it is. A symbol, or a text that is not empty, becomes a new
// label whose caption is the name. Anything else raises, so every field spec and data field made
// here has a name.
HyperLabelRef LabelArg(const rt::Value& v) {
  if (auto label = std::dynamic_pointer_cast<HyperLabel>(v.AsObject())) return label;
  if (v.IsSymbol()) return std::make_shared<HyperLabel>(v.AsSymbol());
  if (v.IsString() && !v.AsString().empty()) return std::make_shared<HyperLabel>(rt::Symbol(v.AsString()));
  throw rt::RuntimeError("Eine Feldbeschreibung braucht einen Namen");
}

}  // namespace

void RegisterDataClasses() {
  rt::ClassRegistry::Register("HYPERLABEL", [](rt::Args a) { return HyperLabel::FromArgs(a); });
  rt::ClassRegistry::Register("FIELDSPEC", [](rt::Args a) {
    const rt::Value& type = rt::Arg(a, 1);
    // A type that is not a text becomes an empty text. Length and decimals are taken through
    // AsInteger.
    return std::make_shared<FIELDSPEC>(LabelArg(rt::Arg(a, 0)), type.IsString() ? type.AsString() : std::string(),
                                       static_cast<int>(rt::Arg(a, 2).AsInteger()),
                                       static_cast<int>(rt::Arg(a, 3).AsInteger()));
  });
  rt::ClassRegistry::Register("DATAFIELD", [](rt::Args a) {
    // A second argument that is not a FIELDSPEC leaves the field with a null spec.
    return std::make_shared<DataField>(LabelArg(rt::Arg(a, 0)),
                                       std::dynamic_pointer_cast<FIELDSPEC>(rt::Arg(a, 1).AsObject()));
  });
  rt::ClassRegistry::Register("DBFILESPEC", [](rt::Args a) {
    const rt::Value& name = rt::Arg(a, 0);
    const rt::Value& driver = rt::Arg(a, 1);
    return std::make_shared<DbFileSpec>(name.IsString() ? name.AsString() : std::string(),
                                        driver.IsString() ? driver.AsString() : std::string());
  });
  rt::ClassRegistry::Register("DATASERVER", [](rt::Args) { return std::make_shared<DATASERVER>(); });
  rt::ClassRegistry::Register("DBSERVER", [](rt::Args a) {
    // The four arguments go to the constructor unchecked.
    return std::make_shared<DBSERVER>(rt::Arg(a, 0), rt::Arg(a, 1), rt::Arg(a, 2), rt::Arg(a, 3));
  });
}

}  // namespace platform::data
