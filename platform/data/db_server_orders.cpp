// DBSERVER's orders: index files in the work area's order list, the
// building of new ones, order facts, seeks and lookup tables.
#include <utility>

#include "platform/data/db_server.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::data {
namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

// A name given as a text, a symbol or a file name object.
std::string TextOf(const rt::Value& v) {
  if (auto fileSpec = std::dynamic_pointer_cast<os::FileSpec>(v.AsObject())) return fileSpec->FullPath();
  if (v.IsSymbol()) return v.AsSymbol().Name();
  return v.IsString() ? rt::AllTrim(v.AsString()) : std::string();
}

// An index file named without a folder lies beside the table.
std::string BesideTable(const std::string& name, dbf::WorkArea& area) {
  if (name.empty()) return name;
  const os::FileSpec fileSpec(name);
  if (!fileSpec.Drive().empty() || !fileSpec.Path().empty()) return name;
  const os::FileSpec table(area.Path());
  return table.Drive() + table.Path() + name;
}

// The position of an order given by number or name in the area's list;
// 0 for the controlling one (nil), nullopt where there is no such order.
std::optional<std::size_t> OrderPosition(dbf::WorkArea& area, const rt::Value& order) {
  if (order.IsNil()) return std::size_t{0};
  if (order.IsNumeric()) {
    const std::int64_t n = order.AsInteger();
    if (n < 0 || static_cast<std::size_t>(n) > area.OrderCount()) return std::nullopt;
    return static_cast<std::size_t>(n);
  }
  const std::string wanted = rt::Upper(TextOf(order));
  if (wanted.empty()) return std::size_t{0};
  for (std::size_t i = 1; i <= area.OrderCount(); ++i)
    if (rt::Upper(area.OrderName(i)) == wanted) return i;
  return std::nullopt;
}

}  // namespace

bool DBSERVER::SetIndex(const rt::Value& file) {
  ClearStatus();
  dbf::WorkArea& area = Area();
  const std::string path = BesideTable(TextOf(file), area);
  if (path.empty()) throw rt::RuntimeError("SetIndex ohne Dateinamen");
  // The first order added takes the area to its first record; so does a
  // compound file added while no order leads (its structural tags may be
  // in the list already).
  const bool first = area.RddName() == dbf::kDriverCdx ? area.OrderNumber() == 0 : area.OrderCount() == 0;
  if (first) LeaveRecord(area);
  if (!area.OrderListAdd(path))
    return Fail("OPENREFUSED", "Die Indexdatei " + path +
                                   " kann nicht geöffnet werden, da sie von einem anderen Benutzer verwendet wird."_a);
  if (first && Filtered()) TopVisible(area);
  Notify(kNotifyFileChange);
  return true;
}

bool DBSERVER::SetOrder(const rt::Value& order, const rt::Value&) {
  ClearStatus();
  dbf::WorkArea& area = Area();
  const std::optional<std::size_t> position = OrderPosition(area, order);
  if (!position || !area.SetOrder(*position)) {
    const std::string name = order.IsNumeric() ? std::to_string(order.AsInteger()) : TextOf(order);
    return Fail("NOORDER", "Die Sortierung " + name + " gibt es für "_a + Name() + " nicht.");
  }
  Notify(kNotifyFileChange);
  return true;
}

bool DBSERVER::ClearIndex() {
  ClearStatus();
  Area().OrderListClear();
  Notify(kNotifyFileChange);
  return true;
}

bool DBSERVER::SetOrderCondition(const OrderCondition& condition) {
  ClearStatus();
  Area();
  condition_ = condition;
  return true;
}

bool DBSERVER::CreateIndex(const rt::Value& file, const rt::Value& keyText, const rt::Value& keyBlock,
                           const rt::Value& unique) {
  return CreateOrder({}, file, keyText, keyBlock, unique);
}

bool DBSERVER::CreateOrder(const rt::Value& tag, const rt::Value& bag, const rt::Value& keyText,
                           const rt::Value&, const rt::Value& unique) {
  ClearStatus();
  dbf::WorkArea& area = Area();
  dbf::OrderCreation creation;
  creation.tag = TextOf(tag);
  creation.bag = BesideTable(TextOf(bag), area);
  if (creation.tag.empty() && creation.bag.empty()) throw rt::RuntimeError("Ein neuer Index braucht einen Namen");
  // A single-index file named by its tag alone lies beside the table too;
  // a tag without a bag goes into the structural bag of a compound driver.
  if (creation.bag.empty() && area.RddName() != dbf::kDriverCdx) creation.bag = BesideTable(creation.tag, area);
  creation.keyExpression = keyText.IsString() ? rt::AllTrim(keyText.AsString()) : std::string();
  if (creation.keyExpression.empty())
    throw rt::RuntimeError("Der Index " + (creation.bag.empty() ? creation.tag : creation.bag) +
                           " hat keinen Schlüsselausdruck"_a);
  if (unique.IsLogical()) creation.unique = unique.AsLogical();
  const OrderCondition condition = std::exchange(condition_, {});
  if (condition.evalBlock.IsCodeBlock()) {
    const rt::Value block = condition.evalBlock;
    creation.eval = [block] { return Allows(block.Eval()); };
    creation.every = condition.step;
  }
  // The build leaves the area on the new order's first record.
  LeaveRecord(area);
  const bool built = area.OrderCreate(creation);
  if (Filtered()) TopVisible(area);
  if (!built) {
    const std::string name = creation.bag.empty() ? creation.tag : creation.bag;
    if (rt::NetErr())
      Fail("OPENREFUSED", "Die Indexdatei " + name +
                              " kann nicht erstellt werden, da sie von einem anderen Benutzer verwendet wird."_a);
    else
      Fail("CREATESTOPPED", "Das Erstellen der Indexdatei " + name + " wurde abgebrochen.");
  }
  Notify(kNotifyFileChange);
  return built;
}

rt::Value DBSERVER::OrderInfo(int kind, const rt::Value&, const rt::Value& order) const {
  dbf::WorkArea* area = OwnArea();
  if (kind == kDboiBagExt)
    return rt::Value(area ? area->OrderBagExtension() : dbf::IndexExtension(dbf::DefaultDriver()));
  if (!area) return {};
  if (kind == kDboiOrderCount) return rt::Value(static_cast<std::int64_t>(area->OrderCount()));
  const std::optional<std::size_t> asked = OrderPosition(*area, order);
  if (!asked) return {};
  const std::size_t position = *asked == 0 ? area->OrderNumber() : *asked;
  switch (kind) {
    case kDboiCondition: return rt::Value(std::string());
    case kDboiExpression: return rt::Value(area->OrderKey(position));
    case kDboiName: return rt::Value(area->OrderName(position));
    case kDboiNumber: return rt::Value(static_cast<std::int64_t>(position));
    case kDboiBagName: {
      const std::string path = area->OrderBagName(position);
      if (path.empty()) return rt::Value(std::string());
      const os::FileSpec fileSpec(path);
      return rt::Value(fileSpec.FileName() + fileSpec.Extension());
    }
    case kDboiFullPath: return rt::Value(area->OrderBagName(position));
    default: return {};
  }
}

bool DBSERVER::Seek(const rt::Value& key, const rt::Value& soft) {
  ClearStatus();
  dbf::WorkArea& area = Area();
  if (!MayMove()) return false;
  LeaveRecord(area);
  std::optional<bool> softSeek;
  if (soft.IsLogical()) softSeek = soft.AsLogical();
  bool found = area.Seek(key, softSeek);
  if (Filtered() && !area.Eof() && !Passes(area)) {
    // The first record of the key is hidden: the key counts as found only
    // when the next record the filter accepts still holds it.
    SkipVisible(area, 1);
    found = found && !area.Eof() && area.Orders().Controlling().KeyMatches(area.Table(), key);
    if (!found && !softSeek.value_or(rt::ProcessSettings().softSeek) && !area.Eof()) area.GoTo(0);
  }
  found_ = found;
  Notify(kNotifyRecordChange);
  return found;
}

bool DBSERVER::Found() const { return Used() && found_; }

rt::Value DBSERVER::GetLookupTable(const rt::Value& maxRows, const rt::Value& field1, const rt::Value& field2,
                                   const rt::Value& search) {
  ClearStatus();
  dbf::WorkArea& area = Area();
  const std::int64_t limit = maxRows.IsNumeric() ? maxRows.AsInteger() : 100;
  const rt::Value first = field1.IsNil() ? rt::Value(1) : field1;
  const rt::Value second = field2.IsNil() ? rt::Value(FCount() >= 2 ? 2 : 1) : field2;
  const int pos1 = FieldPos(first);
  const int pos2 = FieldPos(second);
  if (pos1 == 0 || pos2 == 0) throw rt::RuntimeError("GetLookupTable: ein Feld gibt es nicht in " + area.Path());

  const std::uint32_t saved = area.RecNo();
  const bool savedBof = filterBof_;
  const bool savedFound = found_;
  rt::Array rows;
  if (search.IsNil()) {
    TopVisible(area);
  } else {
    area.Seek(search, true);
    if (!area.Eof() && !Passes(area)) SkipVisible(area, 1);
  }
  for (std::int64_t n = 0; n < limit && !area.Eof(); ++n) {
    rows.push_back(rt::Value(rt::Array{area.FieldGet(pos1), area.FieldGet(pos2)}));
    SkipVisible(area, 1);
  }
  area.GoTo(saved);
  filterBof_ = savedBof;
  found_ = savedFound;
  return rt::Value(std::move(rows));
}

}  // namespace platform::data
