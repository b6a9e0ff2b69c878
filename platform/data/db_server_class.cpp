// The class table of DBSERVER: the operations the library and the windows
// reach by name. Each entry calls the C++ member, so a subclass that
// overrides a virtual member answers by name as well.
#include <algorithm>
#include <optional>

#include "platform/data/db_server.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"

namespace platform::data {
namespace rt = platform::runtime;

namespace {

using D = DBSERVER;

// INIT answers the server itself, opened or not.
rt::Value InitByName(D& self, const rt::Value& file, const rt::Value& shared, const rt::Value& readOnly,
                     const rt::Value& driver) {
  self.Init(file, shared, readOnly, driver);
  return rt::Value(self.shared_from_this());
}

// A mode other than a number leaves the concurrency control as it is.
void SetConcurrencyByName(D& self, std::optional<int> mode) {
  if (mode) self.SetConcurrencyControl(*mode);
}

// SetOrderCondition by name: for text, for block, all, while block, eval
// block, step, start, next, record, rest, descending, additive, current,
// custom, no optimize. Orders are built over every record in ascending key
// order, so a condition that would choose records or reverse the order is
// refused rather than ignored.
OrderCondition OrderConditionArgs(rt::Args a) {
  auto given = [&a](std::size_t i) {
    const rt::Value& v = rt::Arg(a, i);
    if (v.IsNil()) return false;
    if (v.IsLogical()) return v.AsLogical();
    if (v.IsString()) return !v.AsString().empty();
    if (v.IsNumeric()) return v.AsInteger() != 0;
    return true;
  };
  for (std::size_t i : {0u, 1u, 3u, 6u, 7u, 8u, 9u, 10u})
    if (given(i))
      throw rt::RuntimeError("SetOrderCondition: nur ein Auswertungsblock mit Schrittweite wird unterstützt"_a);
  OrderCondition condition;
  condition.evalBlock = rt::Arg(a, 4);
  const rt::Value& step = rt::Arg(a, 5);
  condition.step = step.IsNumeric() && step.AsInteger() > 0 ? static_cast<std::uint64_t>(step.AsInteger()) : 0;
  return condition;
}

}  // namespace

rt::ClassInfo& DBSERVER::StaticClass() {
  static rt::ClassInfo info =
      rt::ClassTable("DBSERVER", &DATASERVER::StaticClass())
          .Def<&InitByName>("INIT")
          .Def<&D::RLock>("RLOCK")
          .Def<&D::FLock>("FLOCK")
          .Def<&D::Unlock>("UNLOCK")
          .Def<&D::LockSelection>("LOCKSELECTION")
          .Def<&D::FieldInfo>("FIELDINFO")
          .Def<&D::SetFilter>("SETFILTER")
          .Def<&D::ClearFilter>("CLEARFILTER")
          .Prop<&D::ConcurrencyControl, &SetConcurrencyByName>("CONCURRENCYCONTROL")
          .Def<&D::SetIndex>("SETINDEX")
          .Def<&D::SetOrder>("SETORDER")
          .Def<&D::ClearIndex>("CLEARINDEX")
          .Def<D>("SETORDERCONDITION", [](D& self, rt::Args a) { return self.SetOrderCondition(OrderConditionArgs(a)); })
          .Def<&D::CreateIndex>("CREATEINDEX")
          .Def<&D::CreateOrder>("CREATEORDER")
          .Def<&D::OrderInfo>("ORDERINFO")
          .Def<&D::Seek>("SEEK")
          .Def<&D::GetLookupTable>("GETLOOKUPTABLE")
          .Def<&D::CopyDB>("COPYDB")
          .Query<&D::Used>("USED")
          .Query<&D::Alias>("ALIAS")
          .Query<&D::RddName>("RDDNAME")
          .Query<&D::FileSpec>("FILESPEC")
          .Query<&D::DBStruct>("DBSTRUCT")
          .Query<&D::Filter>("FILTER")
          .Query<&D::Found>("FOUND");
  return info;
}

}  // namespace platform::data
