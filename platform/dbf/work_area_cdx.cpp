// The compound-index side of a work area (driver DBFCDX): the structural
// bag that opens with the table, bags added to the order list, and tags
// created in bags.

#include <cctype>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/dbf/build_file.h"
#include "platform/dbf/cdx_order.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/placing_error.h"
#include "platform/dbf/work_area.h"
#include "platform/dbf/work_areas.h"
#include "platform/dbf/work_progress.h"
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

// Whether the bag file is missing or names no tag; a file that cannot be
// read as a bag is left to the open that reports it.
bool HoldsNoTags(const std::string& path, TableFile& table) {
  if (!os::FileExists(path)) return true;
  try {
    return CdxBag::Open(path, table.GetStructure(), true).tagCount() == 0;
  } catch (const std::exception&) {
    return false;
  }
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

std::shared_ptr<CdxOpenBag> WorkArea::OpenBag(std::string_view bagPath) {
  TableHeldExclusively exclusive(locks_, shared_);
  return CdxOpenBag::Open(*table_, bagPath, shared_, readOnly_, [&exclusive] { return exclusive.Hold(); });
}

bool WorkArea::OpenStructuralBag() {
  const std::string path = StructuralBagPath(table_->Path());
  if (!os::FileExists(path)) return true;
  std::shared_ptr<CdxOpenBag> bag = OpenBag(path);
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
  bag = OpenBag(bagPath);
  if (!bag) return false;
  // The table's own bag, made since the table was opened, stays open with
  // it from now on, as if it had opened with the table.
  bag->SetStructural(Comparable(bag->path()) == Comparable(StructuralBagPath(table_->Path())));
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

  const CdxTagDefinition definition{tag, creation.keyExpression, {},
                                    creation.unique.value_or(rt::ProcessSettings().unique), false};
  // A structural bag without tags (as a first tag's making that stopped
  // before the directory named it leaves one) is kept open by no station:
  // it is made anew as a missing one is.
  if (!bag && (!os::FileExists(bagPath) || (structural && HoldsNoTags(bagPath, *table_)))) {
    if (std::optional<bool> made = CdxCreateNewBag(bagPath, definition, creation, structural)) return *made;
    // Another station made the file meanwhile: the tag goes into it.
  }
  bool built = false;
  try {
    if (!bag) {
      bag = OpenBag(bagPath);
      if (!bag) {
        GoTop();
        return false;
      }
      bag->SetStructural(structural);
      AddBagOrders(*bag);
    }
    TableHeldExclusively exclusive(locks_, shared_);
    built = bag->AddTag(*table_, definition, creation.eval, creation.every, [&exclusive] { return exclusive.Hold(); });
  } catch (...) {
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
  }
  GoTop();
  return built;
}

std::optional<bool> WorkArea::CdxCreateNewBag(const std::string& bagPath, const CdxTagDefinition& definition,
                                              const OrderCreation& creation, bool structural) {
  if (readOnly_) {
    GoTop();
    ThrowEngineError("Indexdatei ist nur zum Lesen geöffnet: "_a + bagPath);
  }
  // Every station that has the table open without this bag writes under
  // the lock, held shared, and looks for the bag afterwards: while it is
  // held here, the records read for the bag are all there are, and a write
  // after it finds the bag.
  HeldByteLock newBag(lockFile_, kNewBagLock);
  HeldByteLock building(lockFile_, kNewBagBuildLock);
  // The build shown to those who wait, ended before its lock is let go.
  std::optional<ShownWork> shown;
  if (shared_ && structural) {
    newBag.Wait(os::LockKind::kExclusive);
    if (building.Try()) shown.emplace(lockFile_);
    if (!HoldsNoTags(bagPath, *table_)) return std::nullopt;
  }
  bool built = false;
  // A step after the new bag took its name may fail (its folder not handed
  // to the disk): the bag stands, and the area goes on with it, then
  // raises that.
  PlacingError placing;
  placing.Place(
      [&] { built = CdxOpenBag::CreateWithTag(*table_, bagPath, definition, creation.eval, creation.every); },
      [&] {
        if (!HoldsNoTags(bagPath, *table_)) return true;
        GoTop();
        return false;
      });
  if (placing.raised()) built = true;
  if (!built) {
    GoTop();
    return false;
  }
  std::shared_ptr<CdxOpenBag> bag;
  placing.GoOn([&] { bag = OpenBag(bagPath); });
  if (!bag) {
    // Held exclusively by another station the moment it stood: it keeps
    // the tag, which this area opens with the bag later.
    GoTop();
    placing.Report();
    return false;
  }
  bag->SetStructural(structural);
  AddBagOrders(*bag);
  std::size_t position = 0;
  for (std::size_t i = 1; i <= orders_.Count() && position == 0; ++i) {
    if (BagOf(*orders_.At(i)) == bag.get() && orders_.At(i)->Name() == definition.name) position = i;
  }
  orders_.SetControlling(position);
  GoTop();
  placing.Report();
  return position != 0;
}

bool WorkArea::WatchesForNewBag() const {
  if (newBagWatch_ > 0 || !table_ || !shared_ || readOnly_ || !IsCdx()) return false;
  for (const auto& order : orders_.All()) {
    const CdxOpenBag* bag = BagOf(*order);
    if (bag && bag->structural()) return false;
  }
  return true;
}

void WorkArea::WriteBesideNewBag(const std::function<void()>& write, bool stay) {
  const std::string path = StructuralBagPath(table_->Path());
  HeldByteLock watch(lockFile_, kNewBagLock);
  // A station that makes the bag holds the lock exclusively for as long as
  // it builds, and kNewBagBuildLock beside it while it builds the bag: it is
  // waited for while it is seen at work, and one that stands still keeps
  // nobody beyond the limit.
  watch.Wait(os::LockKind::kShared, {&lockFile_, kNewBagBuildLock}, [this] {
    ThrowRefused("Die Tabelle " + table_->Path() +
                 " bekommt von einem anderen Benutzer eine Indexdatei und bleibt gesperrt.");
  });
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  };
  // A write that raised may have reached the table in part: the bag is
  // looked for all the same.
  std::exception_ptr failed;
  {
    const Depth depth(newBagWatch_);
    try {
      write();
    } catch (...) {
      failed = std::current_exception();
    }
  }
  if (os::FileExists(path)) {
    try {
      std::shared_ptr<CdxOpenBag> bag = CdxOpenBag::Open(*table_, path, shared_, readOnly_);
      // Another area holds the bag exclusively: it cannot be marked for the
      // write it may lack, which is said as a refused open says it.
      if (!bag) ThrowEngineError("Indexdatei ist von einem anderen Benutzer geöffnet: "_a + path);
      if (bag->tagCount() > 0) {
        bag->MarkOutOfStep();
        if (stay) {
          // The bag's tags join the list; the order that controls stays.
          const std::size_t controlling = orders_.ControllingPosition();
          bag->SetStructural(true);
          AddBagOrders(*bag);
          orders_.SetControlling(controlling);
        }
      }
    } catch (...) {
      // The write's own error is the one to report.
      if (!failed) throw;
    }
  }
  if (failed) std::rethrow_exception(failed);
}

}  // namespace platform::dbf
