#include "platform/dbf/work_area.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/named_file.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/placing_error.h"
#include "platform/dbf/staged_file.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::dbf {
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {


const std::string kNoPath;

// Whether the new table a whole-file operation wrote beside (held as
// `packed`) took the old one's place.
bool PackedStands(const os::File& packed, const std::string& path) {
  if (!packed.isOpen()) return false;
  auto identity = packed.Identity();
  return identity && IdentityNamed(path) == *identity;
}

}  // namespace

WorkArea::~WorkArea() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; Close() does for callers that ask.
  }
}

const std::string& WorkArea::Path() const { return table_ ? table_->Path() : kNoPath; }

void WorkArea::RefuseUnused() const {
  ThrowEngineError("Arbeitsbereich " + std::to_string(number_) + " ist nicht in Benutzung");
}

TableFile& WorkArea::Table() {
  RequireUsed();
  return *table_;
}

const TableFile& WorkArea::Table() const {
  RequireUsed();
  return *table_;
}

void WorkArea::ResetState() {
  alias_.clear();
  driver_.clear();
  shared_ = true;
  readOnly_ = false;
  eof_ = true;
  bof_ = true;
  found_ = false;
  changeAnnounced_ = false;
  lockList_.clear();
  fileLocked_ = false;
  spoiled_.clear();
  retryable_ = false;
}

bool WorkArea::Open(std::string_view path, std::string_view alias, bool shared, bool readOnly,
                    std::string_view driver) {
  Close();
  rt::SetNetErr(false);

  // The locks go on a file of their own, taken before the table is read: so
  // what is read was written by nobody who still holds the table, and a
  // table opened only for reading can still be held exclusively.
  // The locks are taken on the table file that stays, and the table is read
  // from the file they lie on.
  CompleteTableReplacement(path);
  bool writableLocks = true;
  struct Locked {
    os::File file;
    TableFile table;
  };
  // A table packed or sorted elsewhere, or written whole, takes the place
  // of the file by a rename, perhaps between its open here and the lock.
  std::optional<Locked> locked = OpenAsNamed(path, [&]() -> std::optional<Locked> {
    auto lockFile = os::File::Open(path, os::Access::kReadWrite);
    if (!lockFile && !readOnly && lockFile.status().code() == os::ErrorCode::kFileNotFound) {
      // No table under the name: what a write onto it that stopped before
      // its placing step left beside it goes all the same (the placing of
      // one stopped after that step stands finished already).
      try {
        ClearStaleStagedFiles(path);
      } catch (const rt::RuntimeError&) {
        // The open answers that no table stands.
      }
    }
    writableLocks = true;
    if (!lockFile && readOnly && lockFile.status().code() == os::ErrorCode::kAccessDenied) {
      lockFile = os::File::Open(path, os::Access::kRead);
      writableLocks = false;
      // Without the right to write, nobody can be kept out; the table is
      // then used as shared, reading every record when it is visited.
      shared = true;
    }
    if (!lockFile) FileFailure(lockFile.status());
    os::Status status = TableLocks(*lockFile, writableLocks).LockOpenMode(!shared);
    if (!status) {
      if (!os::IsLockConflict(status)) FileFailure(status);
      return std::nullopt;
    }
    const os::FileIdentity locksOn = RequireStillNamed(*lockFile);
    AfterOpenLock(lockFile->path());
    TableLocks locks(*lockFile, writableLocks);
    // A shared open that finds what a stopped writer left holds the table
    // exclusively for that moment when nobody else has it open.
    auto table = [&] {
      TableHeldExclusively exclusive(locks, shared);
      return TableFile::Open(lockFile->path(), OpenMode{readOnly, !shared},
                             [&] { return writableLocks && exclusive.Hold(); });
    }();
    if (!table) FileFailure(table.status());
    // The table's open finishes a placing that a writer left when it
    // stopped (one whose step fell after the placings finished above) and
    // opens the name once more: the table it reads is locked afresh when
    // another file stands there now.
    RequireReadWhereLocked(table->OpenFileIdentity(), locksOn);
    return Locked{std::move(lockFile).value(), std::move(table).value()};
  });
  if (!locked) {
    rt::SetNetErr(true);
    return false;
  }
  lockFile_ = std::move(locked->file);
  locks_ = TableLocks(lockFile_, writableLocks);
  table_.emplace(std::move(locked->table));
  table_->SetChangesWait(true);
  alias_ = rt::Upper(rt::AllTrim(alias));
  driver_ = rt::Upper(rt::AllTrim(driver));
  shared_ = shared;
  readOnly_ = readOnly;
  bool opened = false;
  try {
    opened = !IsCdx() || OpenStructuralBag();
  } catch (...) {
    Close();
    throw;
  }
  if (!opened) {
    Close();
    rt::SetNetErr(true);
    return false;
  }
  GoTop();
  return true;
}

void WorkArea::Close() {
  const LockWaitCall call;
  if (!table_) return;
  const Storing storing(*this);
  // The unit reaches the files while the locks are still held: the table
  // first, then the orders (an index in exclusive use takes its change mark away
  // only after the table holds what its keys say). A unit that cannot be
  // stored leaves the table as it was before it; the orders then leave
  // their change marks for the next open, which rebuilds them. A unit that
  // was dropped (a spoiled one) leaves the table as before it.
  std::exception_ptr failed;
  unitDropped_ = false;
  try {
    EndUnit(Ending::kClose);
  } catch (...) {
    failed = std::current_exception();
  }
  if (failed) {
    // The orders leave without writing what they hold back and keep their
    // marks, for the next open to rebuild them.
    try {
      orders_.Abandon();
    } catch (...) {
      // The error that stopped the store is the one to report.
    }
    if (unitDropped_) {
      // The table is as before the unit: what it holds from before (a
      // private table's records still in memory) is written as at any
      // close.
      try {
        table_->Close();
      } catch (...) {
      }
    } else {
      table_->Abandon();
    }
  } else {
    // The unit is stored: what the orders and the table still do when they
    // close is no part of it. An index that fails now keeps its marks, and
    // the next station that meets them rebuilds it.
    try {
      orders_.Clear();
    } catch (...) {
    }
    try {
      table_->Close();
    } catch (...) {
      // Only the date of the last update can be left to write here.
    }
  }
  table_.reset();
  lockFile_.Close();
  locks_ = TableLocks();
  ResetState();
  if (failed) std::rethrow_exception(failed);
}

// Structure and fields.

int WorkArea::FCount() const { return table_ ? static_cast<int>(table_->FieldCount()) : 0; }

int WorkArea::FieldPos(std::string_view name) const { return table_ ? table_->FieldPos(name) : 0; }

std::string WorkArea::FieldName(int pos) const {
  if (!table_ || pos < 1 || pos > FCount()) return {};
  return table_->Field(pos).name;
}

const FieldDef& WorkArea::Field(int pos) const { return Table().Field(pos); }

rt::Value WorkArea::FieldInfo(int kind, int pos) const {
  const FieldDef& field = Field(pos);
  switch (kind) {
    case 1: return rt::Value(field.name);
    case 2: return rt::Value(std::string(1, field.type));
    case 3: return rt::Value(field.length);
    case 4: return rt::Value(field.decimals);
    default: return rt::Value();
  }
}

rt::Value WorkArea::DbStruct() const { return Table().StructureRows(); }

rt::Value WorkArea::FieldGet(int pos) { return Table().GetField(pos); }

rt::Value WorkArea::FieldGet(std::string_view name) { return Table().GetField(name); }

void WorkArea::RefuseUnlocked() const {
  ThrowEngineError("Datensatz " + std::to_string(table_->RecNo()) + " ist nicht gesperrt: " + table_->Path());
}

void WorkArea::RefuseWrite() const {
  RequireUsed();
  ThrowEngineError("Tabelle ist schreibgeschützt geöffnet: "_a + table_->Path());
}

bool WorkArea::MayWriteCurrent() const {
  RequireWritable();
  return !table_->IsPhantom() && HoldsLock(table_->RecNo());
}

void WorkArea::FieldPut(std::string_view name, const rt::Value& value) {
  RequireUsed();
  int pos = table_->FieldPos(name);
  if (pos == 0) ThrowEngineError("Feld " + std::string(name) + " gibt es nicht in " + table_->Path());
  FieldPut(pos, value);
}

// Changes and the orders.

void WorkArea::AnnounceChange() {
  if (changeAnnounced_) return;
  orders_.ForEach([this](Order& order) { order.RecordChanging(*table_); });
  changeAnnounced_ = true;
}

void WorkArea::WriteTable(Order::TableWrite kind, const std::function<void()>& write,
                          const std::function<void()>& keys) {
  if (!WatchesForNewBag()) return WriteWithOrders(kind, write, keys);
  WriteBesideNewBag([&] { WriteWithOrders(kind, write, keys); });
}

void WorkArea::WriteWithOrders(Order::TableWrite kind, const std::function<void()>& write,
                               const std::function<void()>& keys) {
  auto after = [this] { orders_.ForEach([](Order& order) { order.AfterWrite(); }); };
  try {
    if (orders_.Count() == 0) {
      write();
      keys();
      return;
    }
    try {
      orders_.ForEachByFile([this, kind](Order& order) { order.BeforeWrite(*table_, kind); });
      write();
      keys();
    } catch (...) {
      try {
        after();
      } catch (...) {
        // The error that stopped the write is the one to report.
      }
      throw;
    }
    after();
  } catch (const RefusedError&) {
    // Refused before anything was written (an index out of step, a lock
    // wait that ran out): the unit stays as it was.
    throw;
  } catch (const std::exception& error) {
    SpoilUnit(error);
    throw;
  }
}

void WorkArea::WriteCurrent() {
  if (table_->IsModified()) {
    WriteTable(
        Order::TableWrite::kRecord, [this] { table_->FlushRecord(); },
        [this] {
          if (!changeAnnounced_) return;
          changeAnnounced_ = false;
          orders_.ForEach([this](Order& order) { order.RecordWritten(*table_); });
        });
  } else if (changeAnnounced_) {
    // The change was refused (a value that did not fit): nothing to write.
    changeAnnounced_ = false;
    orders_.ForEach([this](Order& order) { order.ChangeDropped(*table_); });
  }
}

void WorkArea::ReloadCurrent() {
  table_->Reload();
  if (changeAnnounced_) {
    changeAnnounced_ = false;
    orders_.ForEach([this](Order& order) { order.ChangeDropped(*table_); });
  }
}

void WorkArea::Refresh() {
  RequireUsed();
  table_->DropBlock();
  if (shared_ && table_->IsPhantom()) table_->RefreshRecordCount();
  ReloadCurrent();
}

// Movement.

void WorkArea::WalkTo(std::uint32_t recno) { table_->Walk(recno, !HoldsLock(recno)); }

bool WorkArea::Settle(std::uint32_t recno, bool forward, bool walking) {
  Order& order = orders_.Controlling();
  TableFile& table = *table_;
  bool first = true;
  while (recno != 0) {
    // Records passed over after the first one are steps of a walk.
    if (first && !walking) {
      table.GoTo(recno);
    } else {
      WalkTo(recno);
    }
    first = false;
    if (table.IsPhantom()) return false;
    if (!(table.IsDeleted() && rt::ProcessSettings().deletedHidden)) return true;
    recno = forward ? order.Next(table) : order.Prev(table);
  }
  return false;
}

void WorkArea::SettleStoppedWriter() {
  if (!shared_) return;
  table_->SettleStoppedWriter();
}

void WorkArea::ToPhantom() {
  // The phantom record follows the last record as the table now counts them.
  if (shared_) table_->RefreshRecordCount();
  table_->GoTo(0);
}

void WorkArea::GoTop() {
  const LockWaitCall call;
  RequireUsed();
  FlushCurrent();
  SettleStoppedWriter();
  found_ = false;
  bool on = Settle(orders_.Controlling().First(*table_), true);
  if (!on) ToPhantom();
  eof_ = bof_ = !on;
}

void WorkArea::GoBottom() {
  const LockWaitCall call;
  RequireUsed();
  FlushCurrent();
  SettleStoppedWriter();
  found_ = false;
  bool on = Settle(orders_.Controlling().Last(*table_), false);
  if (!on) ToPhantom();
  eof_ = bof_ = !on;
}

void WorkArea::Skip(std::int64_t n) {
  const LockWaitCall call;
  RequireUsed();
  FlushCurrent();
  found_ = false;
  TableFile& table = *table_;
  Order& order = orders_.Controlling();
  if (n == 0) {
    Refresh();
    return;
  }
  if (n > 0) {
    bof_ = false;
    for (std::int64_t i = 0; i < n; ++i) {
      if (table.IsPhantom() || !Settle(order.Next(table), true, true)) {
        ToPhantom();
        eof_ = true;
        return;
      }
    }
    eof_ = false;
    return;
  }
  eof_ = false;
  for (std::int64_t i = 0; i < -n; ++i) {
    if (!Settle(order.Prev(table), false, true)) {
      // Back past the first record: the first one stays current.
      bool on = Settle(order.First(table), true);
      if (!on) ToPhantom();
      eof_ = !on;
      bof_ = true;
      return;
    }
  }
  bof_ = false;
}

void WorkArea::GoTo(std::uint32_t recno) {
  const LockWaitCall call;
  RequireUsed();
  FlushCurrent();
  SettleStoppedWriter();
  found_ = false;
  table_->GoTo(recno);
  eof_ = table_->IsPhantom();
  bof_ = table_->RecordCount() == 0;
}

void WorkArea::SettleOn(std::uint32_t recno, bool found) {
  RequireUsed();
  FlushCurrent();
  bool on = Settle(recno, true);
  if (!on) ToPhantom();
  eof_ = !on;
  bof_ = false;
  found_ = found && on;
}

// Orders.

std::string WorkArea::OrderBagExtension() const { return IndexExtension(driver_); }

bool WorkArea::OrderListAdd(std::string_view bagPath) {
  const LockWaitCall call;
  RequireUsed();
  FlushCurrent();
  rt::SetNetErr(false);
  if (IsCdx()) return CdxListAdd(bagPath);
  // An index out of step is rebuilt while nobody else has the table open:
  // a shared area holds the table exclusively for that moment.
  TableHeldExclusively exclusive(locks_, shared_);
  std::unique_ptr<NtxOrder> order = NtxOrder::Open(*table_, bagPath, shared_, readOnly_, [&exclusive] { return exclusive.Hold(); });
  if (!order) return false;
  if (orders_.Count() != 0) {
    orders_.Add(std::move(order));
    return true;
  }
  orders_.Add(std::move(order));
  try {
    GoTop();
  } catch (...) {
    // A damaged page met on the way to the first record: the area goes on
    // without the index.
    try {
      orders_.Clear();
    } catch (...) {
      // The error that brought us here is the one to report.
    }
    GoTop();
    throw;
  }
  return true;
}

void WorkArea::CloseOrders() {
  EndUnit(Ending::kCloseOrders);
  orders_.Clear();
}

void WorkArea::OrderListClear() {
  RequireUsed();
  FlushCurrent();
  if (IsCdx()) {
    // The orders of the structural bag stay open.
    EndUnitForWholeChange();
    CdxListClear();
    return;
  }
  CloseOrders();
}

bool WorkArea::OrderCreate(const OrderCreation& creation) {
  RequireUsed();
  FlushCurrent();
  rt::SetNetErr(false);
  if (IsCdx()) {
    EndUnitForWholeChange();
    return CdxCreate(creation);
  }
  CloseOrders();
  NtxOrderSpec ntx;
  ntx.path = creation.bag.empty() ? creation.tag : creation.bag;
  ntx.keyExpression = creation.keyExpression;
  ntx.unique = creation.unique.value_or(rt::ProcessSettings().unique);
  if (creation.eval) ntx.progress = [&eval = creation.eval](std::uint64_t) { return eval(); };
  ntx.every = creation.every == 0 ? 1 : creation.every;  // an evaluation without interval: every record
  // The build walks the table; the area finds its place again afterwards.
  std::unique_ptr<NtxOrder> order;
  try {
    order = NtxOrder::Create(*table_, ntx, shared_, readOnly_);
  } catch (...) {
    GoTop();
    throw;
  }
  if (order) orders_.Add(std::move(order));
  GoTop();
  return orders_.Count() != 0;
}

bool WorkArea::SetOrder(std::size_t position) {
  if (!table_) return false;
  FlushCurrent();
  return orders_.SetControlling(position);
}

bool WorkArea::SetOrder(std::string_view name) {
  if (!table_) return false;
  const std::string wanted = rt::Upper(rt::AllTrim(name));
  if (wanted.empty()) return SetOrder(std::size_t{0});
  for (std::size_t i = 1; i <= orders_.Count(); ++i) {
    if (rt::Upper(orders_.At(i)->Name()) == wanted) return SetOrder(i);
  }
  return false;
}

namespace {

const Order* OrderAt(const OrderList& orders, std::size_t position) {
  return orders.At(position == 0 ? orders.ControllingPosition() : position);
}

}  // namespace

std::string WorkArea::OrderKey(std::size_t position) const {
  const Order* order = OrderAt(orders_, position);
  return order ? order->KeyExpression() : std::string();
}

std::string WorkArea::OrderName(std::size_t position) const {
  const Order* order = OrderAt(orders_, position);
  return order ? order->Name() : std::string();
}

std::string WorkArea::OrderBagName(std::size_t position) const {
  const Order* order = OrderAt(orders_, position);
  return order ? order->BagName() : std::string();
}

bool WorkArea::Seek(const rt::Value& key, std::optional<bool> soft) {
  const LockWaitCall call;
  RequireUsed();
  FlushCurrent();
  SettleStoppedWriter();
  const bool isSoft = soft.value_or(rt::ProcessSettings().softSeek);
  Order& order = orders_.Controlling();
  const Order::SeekResult result = order.Seek(*table_, key, isSoft);
  SettleOn(result.recno, result.found);
  if (result.found && !eof_ && table_->RecNo() != result.recno) {
    // Hidden records were passed over: the one reached may hold another key.
    found_ = order.KeyMatches(*table_, key);
    if (!found_ && !isSoft) {
      ToPhantom();
      eof_ = true;
    }
  }
  return found_;
}

std::uint32_t WorkArea::RecNo() const { return table_ ? table_->RecNo() : 0; }

std::uint32_t WorkArea::LastRec() {
  if (!table_) return 0;
  return shared_ ? table_->RefreshRecordCount() : table_->RecordCount();
}

// Deletion.

bool WorkArea::Delete() {
  if (!MayWriteCurrent()) return false;
  if (!table_->IsDeleted()) {
    AnnounceChange();
    table_->SetDeleted(true);
  }
  return true;
}

bool WorkArea::Recall() {
  if (!MayWriteCurrent()) return false;
  if (table_->IsDeleted()) {
    AnnounceChange();
    table_->SetDeleted(false);
  }
  return true;
}

bool WorkArea::Deleted() const { return table_ && !table_->IsPhantom() && table_->IsDeleted(); }

// Locks.

bool WorkArea::Granted(const os::Status& status) const {
  if (status) return true;
  if (!os::IsLockConflict(status)) FileFailure(status);
  rt::SetNetErr(true);
  return false;
}

void WorkArea::EndUnitForRelease() { EndUnit(Ending::kRelease); }

void WorkArea::EndUnitForWholeChange() { EndUnit(Ending::kWholeChange); }

void WorkArea::EndUnit(Ending ending) {
  const Storing storing(*this);
  // A unit that a call inside it spoiled, or whose store failed, is never
  // stored but by a Commit tried again (after a failed store only).
  if (!spoiled_.empty()) {
    if (ending != Ending::kCommit || !retryable_) DropSpoiledUnit(ending);
    spoiled_.clear();
    retryable_ = false;
  }
  try {
    FlushCurrent();
    StoreWithKeys(ending);
  } catch (const std::exception& error) {
    // Nothing of the unit was stored (the table was put back); what waits
    // is for a Commit tried again, and every other call drops it.
    if (table_ && table_->UnitWaits()) {
      spoiled_ = error.what();
      retryable_ = true;
      table_->PutBackSpilled();
    }
    throw;
  }
}

void WorkArea::StoreTable(Ending ending, const std::function<void()>& keys) {
  switch (ending) {
    case Ending::kCommit: table_->Commit(keys); return;
    case Ending::kRelease:
      if (fileLocked_) {
        table_->SetFileLocked(false, keys);
      } else {
        table_->WritePending(keys);
      }
      return;
    case Ending::kWholeChange:
    case Ending::kCloseOrders: table_->WritePending(keys); return;
    // A close hands what it stores to the disk where the area was the
    // table's sole writer (what it stores then is the unit of its Commit).
    case Ending::kClose: table_->StoreUnit(table_->SoleWriter() || table_->UnitWaits(), keys); return;
  }
}

void WorkArea::StoreWithKeys(Ending ending) {
  // A closing area keeps no bag it finds, and one that stores nothing waits
  // for nobody.
  const bool closing = ending == Ending::kClose || ending == Ending::kCloseOrders;
  if (!WatchesForNewBag() || (closing && !table_->UnitWaits())) return StoreWithOrders(ending);
  WriteBesideNewBag([&] { StoreWithOrders(ending); }, !closing);
}

void WorkArea::StoreWithOrders(Ending ending) {
  // The table first: an index's keys never name a record it does not count.
  // The indexes' marks go only once the table holds the unit for good (its
  // journal gone): a stop before that leaves them for a rebuild from the
  // table as the journal puts it back.
  const bool commitKeys = ending == Ending::kCommit || ending == Ending::kClose || ending == Ending::kCloseOrders;
  bool keysWritten = false;
  // An index whose batch waited without its lock takes the lock and its
  // mark before the table is written.
  orders_.ForEachByFile([](Order& order) { order.PrepareStore(); });
  try {
    StoreTable(ending, [&] {
      KeysOfUnit(commitKeys);
      keysWritten = true;
    });
  } catch (...) {
    if (keysWritten) orders_.ForEach([](Order& order) { order.LeaveOutOfStep(); });
    throw;
  }
  try {
    orders_.ForEach([](Order& order) { order.UnitStored(); });
  } catch (...) {
    // The unit is stored: an index whose mark cannot be taken away keeps
    // it, and the next station that meets it rebuilds the index.
  }
}

void WorkArea::SpoilUnit(const std::exception& error) {
  if (storing_ > 0 || !table_ || !spoiled_.empty()) return;
  if (table_->UnitWaits()) {
    spoiled_ = error.what();
    retryable_ = false;
    // The caller was told that the call failed: no part of the unit stays
    // in the table meanwhile.
    table_->PutBackSpilled();
  }
}

void WorkArea::DropWaiting() {
  spoiled_.clear();
  retryable_ = false;
  table_->DropUnit();
  if (std::exchange(changeAnnounced_, false)) orders_.ForEach([this](Order& order) { order.ChangeDropped(*table_); });
  orders_.ForEach([](Order& order) { order.UnitDropped(); });
  eof_ = table_->IsPhantom();
}

void WorkArea::DropSpoiledUnit(Ending ending) {
  const std::string first = spoiled_;
  unitDropped_ = true;
  try {
    DropWaiting();
    // The lock's end goes on without the unit.
    if (ending == Ending::kRelease && fileLocked_) table_->SetFileLocked(false);
  } catch (...) {
    // The error that spoiled the unit is the one to report; a part of it
    // that could not be put back now the next open puts back (its journal).
  }
  ThrowEngineError("Nichts gespeichert nach dem Fehler: " + first);
}

void WorkArea::KeysOfUnit(bool commit) {
  try {
    if (commit) {
      orders_.ForEach([](Order& order) { order.Commit(); });
    } else {
      orders_.ForEach([](Order& order) { order.WriteHeldBack(); });
    }
  } catch (...) {
    // The table goes back: no index may keep keys of the unit unmarked.
    orders_.ForEach([](Order& order) { order.LeaveOutOfStep(); });
    throw;
  }
}

void WorkArea::ReleaseLocks(std::optional<std::uint32_t> keep) {
  // In shared use the unit ends with the locks: what waits is written while
  // they still keep others out; when that fails, they stay. A spoiled unit
  // that was dropped gives them up all the same.
  std::exception_ptr dropped;
  if (shared_) {
    unitDropped_ = false;
    try {
      EndUnitForRelease();
    } catch (...) {
      if (!unitDropped_) throw;
      dropped = std::current_exception();
    }
  }
  // Records read under the locks may change as soon as they are released.
  table_->DropBlock();
  const bool keptHeld = keep && HoldsLock(*keep);
  if (shared_) {
    if (fileLocked_) {
      if (keptHeld) {
        locks_.UnlockFileExcept(*keep);
      } else {
        locks_.UnlockFile();
      }
    } else {
      for (std::uint32_t recno : lockList_)
        if (!(keptHeld && recno == *keep)) locks_.UnlockRecord(recno);
    }
  }
  fileLocked_ = false;
  lockList_.clear();
  if (keptHeld) lockList_.push_back(*keep);
  if (dropped) std::rethrow_exception(dropped);
}

bool WorkArea::RecordInRange(std::uint32_t recno) {
  if (recno >= 1 && recno <= table_->RecordCount()) return true;
  return recno >= 1 && shared_ && recno <= table_->RefreshRecordCount();
}

bool WorkArea::RLock(std::uint32_t recno, bool keepOthers) {
  const LockWaitCall call;
  RequireUsed();
  FlushCurrent();
  rt::SetNetErr(false);
  TableFile& table = *table_;
  const std::uint32_t target = recno == 0 ? table.RecNo() : recno;
  if (!RecordInRange(target)) return false;
  if (!keepOthers) ReleaseLocks(target);
  if (HoldsLock(target)) {
    if (std::find(lockList_.begin(), lockList_.end(), target) == lockList_.end()) lockList_.push_back(target);
    return true;
  }
  table.RequireIntact();
  if (!Granted(locks_.LockRecord(target))) return false;
  table.DropBlock();
  lockList_.push_back(target);
  // What the area holds of the record was read before the lock.
  if (target == table.RecNo()) ReloadCurrent();
  return true;
}

bool WorkArea::FLock() {
  const LockWaitCall call;
  RequireUsed();
  FlushCurrent();
  rt::SetNetErr(false);
  if (!shared_) {
    fileLocked_ = true;
    return true;
  }
  if (fileLocked_) return true;
  table_->RequireIntact();
  // The area's own record locks lie inside the range and do not stand in
  // the way; they become part of the file lock.
  if (!Granted(locks_.LockFile())) return false;
  table_->DropBlock();
  fileLocked_ = true;
  table_->SetFileLocked(true);
  if (!table_->IsPhantom()) ReloadCurrent();
  return true;
}

void WorkArea::Unlock() {
  const LockWaitCall call;
  RequireUsed();
  // In shared use the release stores the unit (EndUnit).
  if (!shared_) FlushCurrent();
  ReleaseLocks(std::nullopt);
}

void WorkArea::Unlock(std::uint32_t recno) {
  const LockWaitCall call;
  RequireUsed();
  auto it = std::find(lockList_.begin(), lockList_.end(), recno);
  if (it == lockList_.end()) return;
  // The unit ends before another station may change the record.
  if (shared_ && !fileLocked_) EndUnitForRelease();
  table_->DropBlock();
  lockList_.erase(std::find(lockList_.begin(), lockList_.end(), recno));
  if (shared_ && !fileLocked_) locks_.UnlockRecord(recno);
}

bool WorkArea::AcquireAppendLock() {
  os::Status status = locks_.LockAppendCounted();
  if (status) return true;
  if (!os::IsLockConflict(status)) FileFailure(status);
  return false;
}

bool WorkArea::Append(bool releaseLocks) {
  const LockWaitCall call;
  RequireWritable();
  TableFile& table = *table_;
  auto keys = [this, &table] { orders_.ForEach([&table](Order& order) { order.RecordAppended(table); }); };
  if (shared_ && fileLocked_ && releaseLocks) {
    // What was written under the file lock reaches the files first.
    FlushCurrent();
    ReleaseLocks(std::nullopt);
  }
  if (shared_ && !fileLocked_) {
    // The unit so far ends with the locks it releases; the new record is
    // visible to other stations at once, blank (its own unit's "before").
    rt::SetNetErr(false);
    FlushCurrent();
    if (releaseLocks) ReleaseLocks(std::nullopt);
    // A stopped writer's call is put back before the count is read: under
    // the append lock this area holds, nobody could put it back, and the
    // indexes it left marked could not be rebuilt from the table.
    SettleStoppedWriter();
    // The indexes' locks come before the append lock, in the order in which
    // a unit takes them (its keys' locks at its first change, the append
    // lock for its journal when it is stored): taken the other way round,
    // an append and a unit would each wait for what the other holds.
    bool refused = false;
    bool appended = false;
    try {
      WriteTable(
          Order::TableWrite::kAppend,
          [&] {
            if (!AcquireAppendLock()) {
              refused = true;
              return;
            }
            struct AppendLockRelease {
              TableLocks& locks;
              ~AppendLockRelease() { locks.UnlockAppend(); }
            } release{locks_};
            // Under the append lock the count read now is the one this record
            // follows; no other station can add a record until it is released.
            const std::uint32_t count = table.RefreshRecordCount();
            if (count == 0xFFFFFFFFu) ThrowEngineError("Tabelle ist voll: " + table.Path());
            const std::uint32_t recno = count + 1;
            const bool held = HoldsLock(recno);
            if (!held && !Granted(locks_.LockRecord(recno))) {
              refused = true;
              return;
            }
            try {
              table.AppendBlank(true);
            } catch (...) {
              if (!held) locks_.UnlockRecord(recno);
              throw;
            }
            appended = true;
            if (std::find(lockList_.begin(), lockList_.end(), recno) == lockList_.end()) lockList_.push_back(recno);
          },
          [&] {
            if (appended) keys();
          });
    } catch (...) {
      // The record stands counted, and other stations may count it already:
      // when its keys fail, it stays as a dropped append leaves it, a deleted
      // blank record. Its key stands in every index that took it or takes it
      // later; one that failed keeps its marks for a rebuild.
      if (appended) {
        try {
          table.DropFailedAppend(table.RecNo());
        } catch (...) {
          // The error of the keys is the one to report.
        }
      }
      throw;
    }
    if (refused) {
      rt::SetNetErr(true);
      return false;
    }
  } else {
    // Opened exclusively, or under the file lock: nobody else appends.
    FlushCurrent();
    if (releaseLocks) ReleaseLocks(std::nullopt);
    rt::SetNetErr(false);
    WriteTable(
        Order::TableWrite::kAppend,
        [&] {
          table.AppendBlank();
          lockList_.push_back(table.RecNo());
        },
        keys);
  }
  eof_ = bof_ = found_ = false;
  return true;
}

void WorkArea::SetPrivate(bool isPrivate) {
  RequireUsed();
  table_->SetPrivate(isPrivate);
}

void WorkArea::Commit() {
  const LockWaitCall call;
  RequireUsed();
  table_->DropBlock();
  EndUnit(Ending::kCommit);
}

void WorkArea::DropUnit() {
  const LockWaitCall call;
  RequireUsed();
  if (readOnly_) return;
  DropWaiting();
}

// Whole table.

void WorkArea::Rewrite(Rewriting kind, std::string_view sortKey) {
  RequireUsed();
  EndUnitForWholeChange();
  TableFile& table = *table_;
  // Every index is built for the table as it will be (the records it
  // keeps, in their new order) before the table changes; a failure on the
  // way leaves the table and every index whole.
  auto prepare = [this, &table](const std::vector<std::uint32_t>& sequence) {
    orders_.ForEach([&](Order& order) { order.PrepareRewrite(table, sequence); });
    orders_.ForEachByFile([&](Order& order) { order.BeforeWrite(table, Order::TableWrite::kRewrite); });
  };
  // The packed table takes the old one's place already locked as this
  // area holds it: no other station can open it in between.
  os::File packedLock;
  auto lockPacked = [&packedLock](const std::string& packedPath) {
    auto opened = os::File::Open(packedPath, os::Access::kReadWrite);
    if (!opened) FileFailure(opened.status());
    if (os::Status status = TableLocks(*opened, true).LockOpenMode(true); !status) FileFailure(status);
    packedLock = std::move(opened).value();
  };
  // A step after the new table took the old one's place may fail (its
  // folder not handed to the disk): the new table stands, and the area goes
  // on with it, its lock and the indexes built for it, then raises that.
  PlacingError placing;
  placing.Place(
      [&] {
        switch (kind) {
          case Rewriting::kZap: ::platform::dbf::Zap(table, prepare, lockPacked); break;
          case Rewriting::kPack: ::platform::dbf::Pack(table, prepare, lockPacked); break;
          case Rewriting::kSort: ::platform::dbf::SortRecords(table, sortKey, prepare, lockPacked); break;
        }
      },
      [&] {
        const bool placed = PackedStands(packedLock, table.Path());
        if (placed && StillNamed(table.DbfFile())) return true;
        try {
          orders_.ForEach([](Order& order) { order.RewriteDropped(); });
          // A table that could not be opened again on the new file is closed
          // rather than used on a file no name gives.
          if (placed) {
            Close();
          } else {
            GoTop();
          }
        } catch (...) {
          // The error that stopped the rewrite is the one to report.
        }
        return false;
      });
  if (packedLock.isOpen()) {
    lockFile_ = std::move(packedLock);
    locks_ = TableLocks(lockFile_, true);
    lockList_.clear();
  }
  // The table stands rewritten: each index takes its new keys' place. One
  // whose new file cannot take it is built and placed once more; should
  // that fail too, it is left known to be out of step (its change mark), so
  // that no seek reads keys of the old record numbers, and the next open
  // rebuilds it.
  try {
    orders_.ForEach([&table](Order& order) {
      try {
        order.TableRewritten(table);
      } catch (const rt::RuntimeError&) {
        try {
          order.TableRewritten(table);
        } catch (...) {
          order.LeaveOutOfStep();
          throw;
        }
      }
    });
  } catch (...) {
    try {
      GoTop();
    } catch (...) {
      // The error of the index is the one to report.
    }
    placing.Report();
    throw;
  }
  if (kind == Rewriting::kZap) {
    // An empty table's first record is the phantom: no index need be read
    // for it, so a zap that emptied everything does not report a read
    // error of an index as its failure.
    found_ = false;
    ToPhantom();
    eof_ = bof_ = true;
  } else {
    placing.GoOn([this] { GoTop(); });
  }
  placing.Report();
}

void WorkArea::Zap() { Rewrite(Rewriting::kZap); }

void WorkArea::Pack() { Rewrite(Rewriting::kPack); }

void WorkArea::SortRecords(std::string_view keyExpression) { Rewrite(Rewriting::kSort, keyExpression); }

CopyResult WorkArea::Copy(std::string_view targetPath, const CopyWhile& whileCondition) {
  RequireUsed();
  FlushCurrent();
  return CopyTable(*table_, targetPath, whileCondition);
}

void WorkArea::Sort(std::string_view targetPath, const std::vector<std::string>& fieldList) {
  RequireUsed();
  FlushCurrent();
  SortTable(*table_, targetPath, fieldList);
}

}  // namespace platform::dbf
