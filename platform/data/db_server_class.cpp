// The class table of DBSERVER: the operations the library and the windows
// reach by name. Each entry calls the C++ member, so a subclass that
// overrides a virtual member answers by name as well.
#include <algorithm>

#include "platform/data/db_server.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"

namespace platform::data {
namespace rt = platform::runtime;

namespace {

using D = DBSERVER;

std::uint32_t RecnoArg(rt::Args a, std::size_t i) {
  return static_cast<std::uint32_t>(std::max<std::int64_t>(0, rt::Arg(a, i).AsInteger()));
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

template <class G>
void Query(rt::ClassInfo& info, rt::Symbol name, G getter) {
  info.Prop<D>(name, getter);
  info.Def<D>(name, [getter](D& self, rt::Args) { return getter(self); });
}

}  // namespace

rt::ClassInfo& DBSERVER::StaticClass() {
  static rt::ClassInfo info = [] {
    rt::ClassInfo c("DBSERVER", &DATASERVER::StaticClass());
    c.Def<D>("INIT",
             [](D& self, rt::Args a) {
               self.Init(rt::Arg(a, 0), rt::Arg(a, 1), rt::Arg(a, 2), rt::Arg(a, 3));
               return rt::Value(self.shared_from_this());
             })
        .Def<D>("RLOCK", [](D& self, rt::Args a) { return rt::Value(self.RLock(RecnoArg(a, 0))); })
        .Def<D>("FLOCK", [](D& self, rt::Args) { return rt::Value(self.FLock()); })
        .Def<D>("UNLOCK", [](D& self, rt::Args a) { return rt::Value(self.Unlock(RecnoArg(a, 0))); })
        .Def<D>("LOCKSELECTION", [](D& self, rt::Args) { return rt::Value(self.LockSelection()); })
        .Def<D>("FIELDINFO",
                [](D& self, rt::Args a) {
                  return self.FieldInfo(static_cast<int>(rt::Arg(a, 0).AsInteger()), rt::Arg(a, 1));
                })
        .Def<D>("SETFILTER",
                [](D& self, rt::Args a) {
                  const rt::Value& text = rt::Arg(a, 1);
                  return rt::Value(self.SetFilter(rt::Arg(a, 0), text.IsString() ? text.AsString() : std::string()));
                })
        .Def<D>("CLEARFILTER", [](D& self, rt::Args) { return rt::Value(self.ClearFilter()); })
        .Prop<D>("CONCURRENCYCONTROL", [](D& self) { return rt::Value(self.ConcurrencyControl()); },
                 [](D& self, const rt::Value& v) {
                   if (v.IsNumeric()) self.SetConcurrencyControl(static_cast<int>(v.AsInteger()));
                 })
        .Def<D>("SETINDEX", [](D& self, rt::Args a) { return rt::Value(self.SetIndex(rt::Arg(a, 0))); })
        .Def<D>("SETORDER",
                [](D& self, rt::Args a) { return rt::Value(self.SetOrder(rt::Arg(a, 0), rt::Arg(a, 1))); })
        .Def<D>("CLEARINDEX", [](D& self, rt::Args) { return rt::Value(self.ClearIndex()); })
        .Def<D>("SETORDERCONDITION",
                [](D& self, rt::Args a) { return rt::Value(self.SetOrderCondition(OrderConditionArgs(a))); })
        .Def<D>("CREATEINDEX",
                [](D& self, rt::Args a) {
                  return rt::Value(self.CreateIndex(rt::Arg(a, 0), rt::Arg(a, 1), rt::Arg(a, 2), rt::Arg(a, 3)));
                })
        .Def<D>("CREATEORDER",
                [](D& self, rt::Args a) {
                  return rt::Value(
                      self.CreateOrder(rt::Arg(a, 0), rt::Arg(a, 1), rt::Arg(a, 2), rt::Arg(a, 3), rt::Arg(a, 4)));
                })
        .Def<D>("ORDERINFO",
                [](D& self, rt::Args a) {
                  return self.OrderInfo(static_cast<int>(rt::Arg(a, 0).AsInteger()), rt::Arg(a, 1), rt::Arg(a, 2));
                })
        .Def<D>("SEEK", [](D& self, rt::Args a) { return rt::Value(self.Seek(rt::Arg(a, 0), rt::Arg(a, 1))); })
        .Def<D>("GETLOOKUPTABLE",
                [](D& self, rt::Args a) {
                  return self.GetLookupTable(rt::Arg(a, 0), rt::Arg(a, 1), rt::Arg(a, 2), rt::Arg(a, 3));
                })
        .Def<D>("COPYDB", [](D& self, rt::Args a) {
          return rt::Value(self.CopyDB(rt::Arg(a, 0), rt::Arg(a, 1), rt::Arg(a, 2), rt::Arg(a, 3), rt::Arg(a, 4)));
        });
    Query(c, "USED", [](D& self) { return rt::Value(self.Used()); });
    Query(c, "ALIAS", [](D& self) { return rt::Value(self.Alias()); });
    Query(c, "RDDNAME", [](D& self) { return rt::Value(self.RddName()); });
    Query(c, "FILESPEC", [](D& self) { return rt::Value(self.FileSpec()); });
    Query(c, "DBSTRUCT", [](D& self) { return self.DBStruct(); });
    Query(c, "FILTER", [](D& self) { return rt::Value(self.Filter()); });
    Query(c, "FOUND", [](D& self) { return rt::Value(self.Found()); });
    return c;
  }();
  return info;
}

}  // namespace platform::data
