// The compound-index side of a work area (driver DBFCDX): the structural
// bag that opens with the table, bags added to the order list, and tags
// created in bags.

#include <cctype>

#include "platform/dbf/cdx_order.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/work_area.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::dbf {
namespace rt = platform::runtime;

namespace {

CdxOpenBag* BagOf(const Order& order) {
  const auto* cdx = dynamic_cast<const CdxOrder*>(&order);
  return cdx ? &cdx->Bag() : nullptr;
}

// A path as found on disk, upper-cased, for comparing file names.
std::string Comparable(std::string_view path) {
  auto resolved = os::ResolvePath(path);
  return rt::Upper(resolved ? resolved->windows : std::string(path));
}

// A tag named after its bag: the file's name without folder and extension,
// made a valid tag name (letters, digits and "_", not beginning with a
// digit) as long as a tag name may be.
std::string TagNameOf(std::string_view bagPath) {
  auto slash = bagPath.find_last_of("\\/:");
  std::string_view name = slash == std::string_view::npos ? bagPath : bagPath.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  std::string tag;
  for (char c : rt::Upper(name)) tag += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  if (!tag.empty() && std::isdigit(static_cast<unsigned char>(tag[0])) != 0) tag.insert(0, "_");
  return tag.substr(0, cdx::kTagNameLength);
}

}  // namespace

bool WorkArea::IsCdx() const { return driver_ == kDriverCdx; }

std::shared_ptr<CdxOpenBag> WorkArea::FindBag(std::string_view path) const {
  const std::string wanted = Comparable(CdxBagPath(path));
  for (const auto& order : orders_.All()) {
    CdxOpenBag* bag = BagOf(*order);
    if (bag && Comparable(bag->path()) == wanted) return bag->shared_from_this();
  }
  return nullptr;
}

std::size_t WorkArea::AddBagOrders(CdxOpenBag& bag) {
  const std::size_t first = orders_.Count() + 1;
  for (auto& order : bag.Orders()) orders_.Add(std::move(order));
  return orders_.Count() < first ? 0 : first;
}

bool WorkArea::OpenStructuralBag() {
  const std::string path = StructuralBagPath(table_->Path());
  if (!os::FileExists(path)) return true;
  // A bag out of step is rebuilt while nobody else has the table open: a
  // shared area holds the table exclusively for that moment.
  TableHeldExclusively exclusive(locks_, shared_);
  std::shared_ptr<CdxOpenBag> bag =
      CdxOpenBag::Open(*table_, path, shared_, readOnly_, false, [&exclusive] { return exclusive.Hold(); });
  if (!bag) return false;
  bag->SetStructural(true);
  AddBagOrders(*bag);
  orders_.SetControlling(0);
  return true;
}

bool WorkArea::CdxListAdd(std::string_view bagPath) {
  const bool noneControlled = orders_.ControllingPosition() == 0;
  std::shared_ptr<CdxOpenBag> bag = FindBag(bagPath);
  std::size_t first = 0;
  if (bag) {
    // Open already (the structural bag): its first tag leads when none did.
    for (std::size_t i = 1; i <= orders_.Count() && first == 0; ++i)
      if (BagOf(*orders_.At(i)) == bag.get()) first = i;
    if (!noneControlled || first == 0) return true;
    orders_.SetControlling(first);
    GoTop();
    return true;
  }
  {
    TableHeldExclusively exclusive(locks_, shared_);
    bag = CdxOpenBag::Open(*table_, bagPath, shared_, readOnly_, false, [&exclusive] { return exclusive.Hold(); });
  }
  if (!bag) return false;
  first = AddBagOrders(*bag);
  if (!noneControlled || first == 0) return true;
  orders_.SetControlling(first);
  try {
    GoTop();
  } catch (...) {
    // A damaged node met on the way to the first record: the area goes on
    // without the bag.
    try {
      orders_.RemoveIf([&bag](const Order& order) { return BagOf(order) == bag.get(); });
    } catch (...) {
      // The error that brought us here is the one to report.
    }
    GoTop();
    throw;
  }
  return true;
}

void WorkArea::CdxListClear() {
  orders_.RemoveIf([](const Order& order) {
    const CdxOpenBag* bag = BagOf(order);
    return !bag || !bag->structural();
  });
  orders_.SetControlling(0);
}

bool WorkArea::CdxCreate(const OrderCreation& creation) {
  const std::string structuralPath = StructuralBagPath(table_->Path());
  const std::string bagPath = creation.bag.empty() ? structuralPath : CdxBagPath(creation.bag);
  const std::string tag = creation.tag.empty() ? TagNameOf(bagPath) : rt::Upper(rt::AllTrim(creation.tag));
  const bool structural = Comparable(bagPath) == Comparable(structuralPath);

  // As a new index file closes the others, so does a new tag, but for the
  // orders of its own bag and of the structural one.
  std::shared_ptr<CdxOpenBag> bag = FindBag(bagPath);
  // A bag whose file was removed while it was open is put aside: the tag
  // goes into a new file of that name.
  const CdxOpenBag* removed = bag && !os::FileExists(bagPath) ? bag.get() : nullptr;
  if (removed) bag.reset();
  orders_.RemoveIf([&bag, removed](const Order& order) {
    const CdxOpenBag* of = BagOf(order);
    return !of || of == removed || (!of->structural() && of != bag.get());
  });
  orders_.SetControlling(0);

  const bool created = !os::FileExists(bagPath);
  bool built = false;
  try {
    if (!bag) {
      TableHeldExclusively exclusive(locks_, shared_);
      bag = CdxOpenBag::Open(*table_, bagPath, shared_, readOnly_, true, [&exclusive] { return exclusive.Hold(); });
      if (!bag) {
        GoTop();
        return false;
      }
      bag->SetStructural(structural);
      AddBagOrders(*bag);
    }
    const CdxTagDefinition definition{tag, creation.keyExpression, {},
                                      creation.unique.value_or(rt::ProcessSettings().unique), false};
    TableHeldExclusively exclusive(locks_, shared_);
    built = bag->AddTag(*table_, definition, creation.eval, creation.every, [&exclusive] { return exclusive.Hold(); });
  } catch (...) {
    if (created && bag && bag.use_count() == 1) {
      bag.reset();
      (void)os::EraseFile(bagPath);
    }
    GoTop();
    throw;
  }
  if (built) {
    std::size_t position = 0;
    for (std::size_t i = 1; i <= orders_.Count() && position == 0; ++i) {
      if (BagOf(*orders_.At(i)) == bag.get() && orders_.At(i)->Name() == tag) position = i;
    }
    if (position == 0) {
      std::unique_ptr<CdxOrder> order = bag->OrderOf(tag);
      if (!order) ThrowEngineError("Das Tag " + tag + " fehlt in der Indexdatei " + bag->path());
      position = orders_.Add(std::move(order));
    }
    orders_.SetControlling(position);
  } else {
    orders_.SetControlling(0);
    if (created && bag.use_count() == 1) {
      // A stopped build leaves no new file behind.
      bag.reset();
      (void)os::EraseFile(bagPath);
    }
  }
  GoTop();
  return built;
}

}  // namespace platform::dbf
