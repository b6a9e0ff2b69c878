#pragma once
// A work area: one open table under an alias, with its current record, its
// end- and beginning-of-file flags, its locks and its orders.
//
// Shared and exclusive use (the locks: table_locks.h):
//   - Opening takes the lock that says how the table is used before a byte
//     of it is read: shared beside other shared users, exclusive by itself. A
//     refused open sets the network-error flag (runtime/net_error.h) and
//     answers false; what the system refuses otherwise (a missing file, no
//     right to it) and a damaged table raise engine errors.
//   - In shared use a record is read from disk when the area is positioned
//     on it (GoTo, Seek, GoTop, GoBottom) and again when it is locked; a
//     walk (Skip) may take it from the block of records read when the walk
//     entered that block (in an index's order: the records the index leaf
//     page names, and the key after it), unless the area holds its lock
//     (table_file.cpp gives the rule in full). A record may be changed only
//     while it is locked (record or file lock); changes are written at the
//     latest when its lock is released. Appends take the append lock, read
//     the record count again under it and lock the new record before
//     writing it, so two stations never write the same record.
//   - In exclusive use nobody else has the table open: locks always
//     succeed, records are read ahead and new ones written together.
//   - A shared area that holds the file lock is the only one that can write
//     the table, so its writes gather as in exclusive use (the table's new
//     records, the indexes' changed pages) and reach the files at Commit,
//     when the file lock is released, and at Close: the file lock is the
//     engine's transaction. Appends under it take no append lock. The
//     indexes hold their changed pages without their update locks until
//     then, so other stations' seeks and walks go on beside the batch and
//     find the indexes as before it (ntx_order.h, cdx_order.h).
// A record lock, a file lock or an append that another holder refuses sets
// the network-error flag; each attempt clears it first.
// Another program may cut or replace a shared table's file while it is
// open: every positioning reads the header, and every lock and every write
// checks that the file at the table's name is still the one opened and
// holds its records (TableFile::RequireIntact); "Datei beschädigt" is
// raised otherwise, and nothing is written.
//
// The unit of work (TableFile::StoreUnit) is stored whole or not at all,
// whenever the process is stopped, the disk is full or the power goes:
//   - under the file lock: everything from FLock to Commit or Unlock;
//   - in exclusive use: what one Commit (or Close) writes;
//   - in shared use without the file lock: what one lock release (Unlock,
//     an RLock of another record, an Append that releases the locks,
//     Commit) writes. A record Append adds is visible to other stations at
//     once, blank: that is its unit's "before".
// Changed records wait with their unit's other changes (their keys held
// back by the indexes) until the unit is written: the table under one
// journal, then the keys. Every way a unit ends goes through EndUnit (a
// Commit; a release of locks, EndUnitForRelease; a store before the table
// or its orders change wholesale, EndUnitForWholeChange; a close): the
// table stores the unit (TableFile::StoreUnit), and each index's part in
// it (index_unit.h) writes its keys while the table's journal stands.
//
// The rule for every call of a unit:
//   - A call that raises has stored nothing of the unit, and no later call
//     stores it unless the caller asks again: a Commit tried again may
//     store it whole; an Unlock, Close, Refresh, a move or another area
//     never do (an Unlock or Close drops it and raises "Nichts gespeichert
//     nach dem Fehler: <first error>"; DropUnit drops it without a word).
//   - A call that returns has stored the unit whole; a Commit, and a Close
//     that stores a unit as the table's sole writer, on the disk. A failed
//     sync raises, naming the file, and the unit goes back out of the
//     table (through its journal where it took one; where even that fails
//     the journal stays for the next open).
//   - An index that fails after its table holds the unit keeps its marks,
//     to be rebuilt by the next station that meets them; it does not turn
//     a stored unit into a failure.
//   - A call refused before it wrote anything (a value too wide for its
//     field, an unlocked record, a lock wait that ran out: "Indexdatei
//     bleibt gesperrt") leaves the unit as it was; any other error inside
//     the unit spoils it (see SpoilUnit).
//   - A dropped unit leaves the table as the unit found it: as sole writer, the
//     count it began from (also a private table's); in shared use, records
//     its appends added stay counted, as deleted blank records. An area
//     that is the sole writer rebuilds the indexes the unit had changed at once.
//
// Movement goes through the controlling order (order.h): the record order,
// or an index order added to the area's order list. While the process
// setting `deletedHidden` is on, records marked deleted are passed over by
// every movement except GoTo. After the last record stands the blank phantom
// record: record number LastRec() + 1, end of file, every field blank.
//
// Every operation on an area without a table, other than the queries that
// say so (Used, Alias, RecNo, Eof, Bof ...), raises an engine error.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/order.h"
#include "platform/dbf/table_file.h"
#include "platform/dbf/table_locks.h"
#include "platform/dbf/table_ops.h"
#include "platform/os/file.h"
#include "platform/runtime/value.h"

namespace platform::dbf {

class CdxOpenBag;
struct CdxTagDefinition;

// What a new index is made of (WorkArea::OrderCreate).
struct OrderCreation {
  // The index file (a name without extension gets the driver's). Single-
  // index files (NTX) hold one order each, so where it is empty the tag
  // names the file, and otherwise the tag is not used. A compound file
  // (CDX) holds the order as a tag: an empty bag is the table's structural
  // bag, an empty tag is named after the bag's file.
  std::string bag;
  std::string tag;
  // The key expression (key_expr.h), stored in the file as given.
  std::string keyExpression;
  // Keep only the first record of each key; none: the process setting
  // `unique`.
  std::optional<bool> unique;
  // Called after every `every` records read (0: every record); false stops
  // the build.
  std::function<bool()> eval;
  std::uint64_t every = 0;
};

class WorkArea {
 public:
  explicit WorkArea(int number) : number_(number) {}
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;
  // Closes quietly; call Close() to have write errors raised.
  ~WorkArea();

  int Number() const { return number_; }
  bool Used() const { return table_.has_value(); }
  // Upper case; empty while the area is not in use.
  const std::string& Alias() const { return alias_; }
  // The driver the table was opened with ("DBFNTX", "DBFNTXAX", "DBFCDX").
  const std::string& RddName() const { return driver_; }
  bool IsShared() const { return Used() && shared_; }
  bool IsReadOnly() const { return Used() && readOnly_; }
  // The table's path as found on disk.
  const std::string& Path() const;

  // Opens a table in this area (closing what it held). `alias` is taken as
  // given (trimmed and upper-cased); the driver must be checked already
  // (work_areas.h). False, with the network-error flag set, when another
  // holder refuses the wanted use. The area then stands on the first record.
  bool Open(std::string_view path, std::string_view alias, bool shared, bool readOnly, std::string_view driver);
  // Writes what is pending, closes the orders and the table and releases
  // every lock. Nothing happens when the area is not in use.
  void Close();

  // Structure and fields. Positions count from 1.
  int FCount() const;
  int FieldPos(std::string_view name) const;  // 0 when there is no such field
  std::string FieldName(int pos) const;
  const FieldDef& Field(int pos) const;
  // One fact of a field: kind 1 its name, 2 its type letter, 3 its length,
  // 4 its decimals; nil for another kind.
  runtime::Value FieldInfo(int kind, int pos) const;
  // Rows {name, type, length, decimals}.
  runtime::Value DbStruct() const;
  runtime::Value FieldGet(int pos);
  runtime::Value FieldGet(std::string_view name);
  // The field's bytes in the current record (TableFile::FieldBytes), for a
  // reader that formats them itself.
  std::string_view FieldBytes(int pos) const { return Table().FieldBytes(pos); }
  // Changes a field of the current record. In shared use the record must be
  // locked; a value that does not fit, the phantom record and a read-only
  // table raise engine errors. Inline, as it runs for every field of every
  // append or change.
  void FieldPut(int pos, const runtime::Value& value) {
    RequireWritable();
    TableFile& table = *table_;
    const FieldLayout& layout = table.Layout(pos);  // an unknown field is reported as such
    if (table.IsPhantom()) return table.PutField(pos, value);  // which refuses
    if (!HoldsLock(table.RecNo())) RefuseUnlocked();
    if (!changeAnnounced_) AnnounceChange();
    table.PutCheckedField(pos, layout, value);
  }
  void FieldPut(std::string_view name, const runtime::Value& value);

  // Movement in the controlling order.
  void GoTop();
  void GoBottom();
  // Moves n records forward (n < 0: back). Past the last record: the phantom
  // record and end of file. Back past the first: the first record stays
  // current and the beginning flag is set. Skip(0) reads the current record
  // again.
  void Skip(std::int64_t n = 1);
  // Goes to a record by number, deleted or not; outside 1..LastRec() the
  // phantom record.
  void GoTo(std::uint32_t recno);
  // The current record's number; LastRec() + 1 on the phantom record, 0 when
  // the area is not in use.
  std::uint32_t RecNo() const;
  // The number of records; in shared use read from the table again, as
  // other stations append.
  std::uint32_t LastRec();
  std::uint32_t RecCount() { return LastRec(); }
  bool Eof() const { return !Used() || eof_; }
  bool Bof() const { return !Used() || bof_; }
  // Whether the last seek found its key.
  bool Found() const { return Used() && found_; }
  // Reads the current record again; changes not yet written are dropped.
  void Refresh();

  // Deletion marks of the current record. In shared use the record must be
  // locked: false, and nothing changes, when it is not (or on the phantom
  // record). A read-only table raises an engine error.
  bool Delete();
  bool Recall();
  bool Deleted() const;

  // Adds a blank record and makes it current and locked. `releaseLocks`
  // false keeps the locks held so far. False, with the network-error flag
  // set, when another holder refuses (it holds the file lock, or keeps the
  // append lock for longer than a second). In shared use, an append whose
  // keys fail after its record was counted raises and leaves that record
  // as a dropped append does: a deleted blank record, its key in every
  // index (one that failed keeps its marks for a rebuild).
  bool Append(bool releaseLocks = true);
  // Locks a record (0: the current one), releasing every other lock of the
  // area unless `keepOthers`. One attempt: false, with the network-error
  // flag set, when another holder has it. False also for a record number
  // outside the table. A locked current record is read again.
  bool RLock(std::uint32_t recno = 0, bool keepOthers = false);
  // Locks the whole table: one attempt, as RLock. The record locks held
  // before are part of it then.
  bool FLock();
  // Writes the current record's changes and releases every lock.
  void Unlock();
  // Releases the lock of one record (kept while the file lock is held).
  void Unlock(std::uint32_t recno);
  // Records locked one by one, in the order they were locked.
  const std::vector<std::uint32_t>& LockList() const { return lockList_; }
  bool FileLocked() const { return Used() && fileLocked_; }
  // Whether this area may change the record: it holds its lock, the file
  // lock, or the table exclusively.
  bool HoldsLock(std::uint32_t recno) const {
    if (!table_) return false;
    return !shared_ || fileLocked_ || std::find(lockList_.begin(), lockList_.end(), recno) != lockList_.end();
  }
  // Writes everything pending and hands it to the disk.
  void Commit();
  // Drops the unit of work that waits, for a caller that gives it up: the
  // records it changed read again as the unit found them (a part already
  // in the table under its journal is put back), the keys the indexes held
  // back for it go, and an error noted inside it is forgotten. As sole writer
  // the count goes back to the one the unit began from; in shared use the
  // records its appends added stay counted (other stations may count them
  // already), as deleted blank records. The locks stay as held (the file
  // lock, the record locks, the new records' locks); the area stays on its
  // record, read again (on the phantom record when the record went).
  // Nothing is stored, so the next Commit, Unlock or Close stores none of
  // the dropped unit. Raises when a part of the unit that reached the table
  // cannot be put back (the next open of the table then puts it back), or
  // when the appended records cannot be marked deleted.
  void DropUnit();
  // Marks the open table as this process's own scratch table, which no
  // other holder changes (TableFile::SetPrivate): its records are read
  // ahead and kept, also in shared use, and its commits do not wait for
  // the disk (opened exclusively, they leave the appended records in memory until
  // the close). Locks and appends work as before. Each open starts without.
  void SetPrivate(bool isPrivate);

  // Whole table. Each keeps the unit rule of the whole-file operations
  // (table_ops.h): a call that raises has left the table, its memo file and
  // its indexes as they were, but for one exception: a rename cannot be
  // undone, so an error after the step that placed the new files is raised
  // with the new files standing (placed as far as the call could, the next
  // open finishing the rest); a call that returns has placed them whole
  // and on the disk. An index whose new file cannot take its place after
  // the table did keeps its mark and is rebuilt by the next open. A copy or
  // sort onto a table another station has open, or one that cannot be
  // opened to look, is refused, naming it.
  //
  // Zap and Pack need the table open exclusively (engine error otherwise)
  // and leave the area on its first record.
  void Zap();
  void Pack();
  // Puts the records in the order of a key expression in one step
  // (table_ops.h SortRecords); the table must be open exclusively. The open
  // orders are built again for the records' new numbers; the area stands on
  // its first record.
  void SortRecords(std::string_view keyExpression);
  // Copies or sorts the table into a new file (table_ops.h).
  CopyResult Copy(std::string_view targetPath, const CopyWhile& whileCondition = {});
  void Sort(std::string_view targetPath, const std::vector<std::string>& fieldList);

  // Orders: the index files of the area's driver in the area's order list,
  // numbered from 1 in the order they were added. The controlling one leads
  // every movement and every seek; 0 is the record order. Every open order
  // is kept current as records are appended and changed. Names are
  // compared without regard to case.
  //   DBFNTX  one order per index file (ntx_order.h), named after its file
  //           without folder and extension, upper-cased.
  //   DBFCDX  one order per tag of a compound file, a bag (cdx_order.h),
  //           named after its tag; every tag of an open bag is in the list.
  //           The bag of the table's own name (structural) opens with the
  //           table, its tags in the list and the record order controlling;
  //           it stays open until the table closes.
  //
  // The driver's index-file extension: ".ntx" or ".cdx".
  std::string OrderBagExtension() const;
  // Adds an index file to the order list (a name without extension gets the
  // driver's). When it is the first order it becomes controlling and the
  // area goes to its first record. False, with the network-error flag set,
  // when another holder refuses the file (it has it open exclusively). A
  // missing file, a damaged header, a key expression the table cannot
  // satisfy, and for the first order a damaged page on the way to the
  // first record, raise an engine error and leave the list as it was;
  // damage found later raises when the page is read. A bag adds every tag;
  // when no order controlled, its first tag does then (also when the area
  // has the bag open already, which adds nothing).
  bool OrderListAdd(std::string_view bagPath);
  // Closes every order (but those of the structural bag); the record order
  // controls again. The area stays on its record.
  void OrderListClear();
  // Creates an index file from a key expression over every record (deleted
  // ones too) and opens it: the orders of the list are closed first, the new
  // one is then the only and controlling order, and the area stands on its
  // first record. False when the callback stopped the build (no file is
  // left behind, an earlier file of that name stays as it was) or, with the
  // network-error flag set, when another station has the earlier file open;
  // the list is empty then. A tag goes into its bag (created when missing)
  // and replaces a tag of that name; the orders of other bags but the
  // structural one are closed first, those of its own bag stay. A bag that
  // did not exist is made whole beside and then named; the naming cannot be
  // undone, so a failure after it (its folder not handed to the disk, the
  // new bag refused at its open) raises with the new bag standing, and the
  // table's other stations keep it current all the same. In shared use the
  // table's structural bag made anew waits for the writes of other stations
  // under way (kNewBagLock, table_locks.h), as for a lock.
  bool OrderCreate(const OrderCreation& creation);
  std::size_t OrderCount() const { return orders_.Count(); }
  // Position of the controlling order (0: the record order).
  std::size_t OrderNumber() const { return orders_.ControllingPosition(); }
  // Makes an order controlling by position (0: the record order) or by
  // name (empty: the record order). False, and nothing changes, when there
  // is no such order. The area stays on its record.
  bool SetOrder(std::size_t position);
  bool SetOrder(std::string_view name);
  // The key expression, name and index file of the order at a position (0:
  // the controlling one); empty for the record order and past the list.
  std::string OrderKey(std::size_t position = 0) const;
  std::string OrderName(std::size_t position = 0) const;
  std::string OrderBagName(std::size_t position = 0) const;
  // Seeks a key in the controlling order: the first record whose key begins
  // with it (a text shorter than the key is a partial key). Found: the area
  // stands on it. Not found: with a soft seek (the argument, else the
  // process setting `softSeek`) on the record of the next greater key, else
  // on the phantom record; Found() tells which. Records hidden as deleted
  // are passed over; when the next visible record no longer holds the key,
  // the seek counts as not found. Without an index order, or for a value of
  // another type than the key, an engine error.
  bool Seek(const runtime::Value& key, std::optional<bool> soft = std::nullopt);

  // The order list itself, for drivers and tests.
  OrderList& Orders() { return orders_; }
  // For seeks: stands on a record an order found, or, while it is hidden as
  // deleted, on the next visible one in the controlling order; 0 (or none
  // left) gives the phantom record. Sets the found flag as told.
  void SettleOn(std::uint32_t recno, bool found);

  // The open table (engine error when the area is not in use).
  TableFile& Table();
  const TableFile& Table() const;

 private:
  void RequireUsed() const {
    if (!table_) RefuseUnused();
  }
  void RequireWritable() const {
    if (!table_ || readOnly_) RefuseWrite();
  }
  [[noreturn]] void RefuseUnused() const;
  [[noreturn]] void RefuseWrite() const;
  [[noreturn]] void RefuseUnlocked() const;
  // Whether the current record may be written; raises for a read-only
  // table, answers false for the phantom record and an unlocked record.
  bool MayWriteCurrent() const;
  // Writes the current record's changes and tells the orders.
  void FlushCurrent() {
    if (table_ && (table_->IsModified() || changeAnnounced_)) WriteCurrent();
  }
  void WriteCurrent();
  // Runs a write to the table (`write`) and then the orders' upkeep of
  // their keys (`keys`) between the orders' BeforeWrite and AfterWrite
  // (WriteWithOrders), looking for a structural bag made meanwhile
  // (WriteBesideNewBag).
  void WriteTable(Order::TableWrite kind, const std::function<void()>& write, const std::function<void()>& keys);
  void WriteWithOrders(Order::TableWrite kind, const std::function<void()>& write, const std::function<void()>& keys);
  // Tells the orders that the current record is about to change.
  void AnnounceChange();
  // Reads the current record again, dropping its changes.
  void ReloadCurrent();
  // Writes what the table holds pending, then closes every order: an index
  // in exclusive use takes its change mark away as it closes, after the table
  // holds what its keys say.
  void CloseOrders();
  // Zaps, packs or sorts the table and rebuilds its indexes.
  enum class Rewriting { kZap, kPack, kSort };
  void Rewrite(Rewriting kind, std::string_view sortKey = {});
  // The compound-index side (driver DBFCDX, work_area_cdx.cpp).
  bool IsCdx() const;
  // Opens the bag of the table's own name, when there is one, with its
  // tags in the order list and the record order controlling; false, with
  // the network-error flag set, when another holder refuses it.
  bool OpenStructuralBag();
  // The bag of this file when the area has it open.
  std::shared_ptr<CdxOpenBag> FindBag(std::string_view path) const;
  // Opens a bag for the table (CdxOpenBag::Open): one found out of step is
  // rebuilt while nobody else has the table open, a shared area holding
  // the table exclusively for that moment.
  std::shared_ptr<CdxOpenBag> OpenBag(std::string_view bagPath);
  // Adds the orders of a bag's tags to the list; answers the position of
  // the first one (0: the bag has no tags).
  std::size_t AddBagOrders(CdxOpenBag& bag);
  bool CdxListAdd(std::string_view bagPath);
  void CdxListClear();
  bool CdxCreate(const OrderCreation& creation);
  // A structural bag that does not exist yet, made with its first tag as a
  // whole (CdxOpenBag::CreateWithTag) and opened with it; in shared use
  // under kNewBagLock (table_locks.h), held exclusively. Nothing, with
  // nothing written, when another station made the file meanwhile.
  std::optional<bool> CdxCreateNewBag(const std::string& bagPath, const CdxTagDefinition& definition,
                                      const OrderCreation& creation, bool structural);
  // Shared use of a table whose structural bag this area does not have
  // open: runs a write to the table (`write`) under kNewBagLock, held
  // shared, and looks for the bag after it. A bag another station made
  // meanwhile may lack the write: it is opened and left marked out of step
  // (CdxOpenBag::MarkOutOfStep), and with `stay` its tags join the order
  // list; one another area holds exclusively is reported (the engine error
  // of a refused open, raised after the write). Called only where
  // WatchesForNewBag answers true.
  void WriteBesideNewBag(const std::function<void()>& write, bool stay = true);
  // Whether a write now is to run through WriteBesideNewBag: the area is of
  // that kind and no such write of its own is under way already. Asked
  // first, so that every other write runs as it is, at no cost.
  bool WatchesForNewBag() const;
  // From record `recno` on, in the direction given, the first record that
  // is not hidden becomes current; false when there is none (the table then
  // stands somewhere on the way). `walking`: a step of a walk, which may
  // read from the walk's block; otherwise a positioning, which drops it.
  bool Settle(std::uint32_t recno, bool forward, bool walking = false);
  // A walk's step to a record: from the walk's block unless it is locked.
  void WalkTo(std::uint32_t recno);
  void ToPhantom();
  // Shared use, at a positioning: a table a writer left half-written,
  // stopped inside a call, is put back (TableFile::SettleStoppedWriter).
  void SettleStoppedWriter();
  bool RecordInRange(std::uint32_t recno);
  bool AcquireAppendLock();
  void ReleaseLocks(std::optional<std::uint32_t> keep);
  // The ways a unit of work ends, each storing it (EndUnit): a Commit; a
  // release of locks in shared use (Unlock, RLock, Append: the file lock's
  // writes too); a store before the table or its orders change wholesale
  // (OrderCreate, OrderListClear, Zap, Pack, sorting); the orders' close
  // (the keys committed); the area's close.
  enum class Ending { kCommit, kRelease, kWholeChange, kCloseOrders, kClose };
  // Shared use, before locks go: ends the unit (EndUnit), storing what the
  // table and its orders held back under the locks (the file lock ends as
  // well); each index writes the keys it held back (Order::WriteHeldBack)
  // while the table's journal stands.
  void EndUnitForRelease();
  // Ends the unit (EndUnit) before the table or its orders change
  // wholesale; the table stores it through TableFile::StoreUnit.
  void EndUnitForWholeChange();
  // The one way a unit ends (see the rule above): a spoiled unit is
  // dropped and its error raised (DropSpoiledUnit), but for a Commit tried
  // again after a failed store; otherwise the current record's changes and
  // the unit are stored (StoreWithKeys). A store that fails has stored
  // nothing and leaves the unit waiting for a Commit tried again only.
  void EndUnit(Ending ending);
  // Stores the table's unit as the ending says, with the keys the indexes
  // held back written alongside (`keys`, while its journal stands).
  void StoreTable(Ending ending, const std::function<void()>& keys);
  // Stores the table's unit with the keys the indexes held back written
  // alongside, and then takes the indexes' marks away (Order::UnitStored):
  // StoreWithOrders, looking for a structural bag made meanwhile
  // (WriteBesideNewBag).
  void StoreWithKeys(Ending ending);
  void StoreWithOrders(Ending ending);
  // Writes the keys of a unit (each order's Commit, or its WriteHeldBack)
  // while the table's journal stands; when one fails, every index is left
  // known to be out of step, and the error is raised (the table then goes
  // back).
  void KeysOfUnit(bool commit);
  // A refused lock sets the network-error flag; any other failure raises.
  bool Granted(const platform::os::Status& status) const;
  void ResetState();

  // A unit of work in which a call raised while writing (a record, a memo
  // text, an append or keys: WriteTable) is spoiled: the caller was told
  // that its work failed, so none of the unit may be stored. The first such
  // error is noted here while something of the unit waits; the next ending
  // (EndUnit) then drops the unit and raises naming it. A store that failed
  // (a Commit, Unlock, Close ...) notes its error as well, the unit
  // `retryable_`: a Commit tried again may store it whole, and every other
  // ending drops it. A call refused before it changed anything (a value
  // that does not fit, an unlocked record, a lock wait that ran out, an
  // index that another station's stop left to be rebuilt first) leaves the
  // unit as it was.
  void SpoilUnit(const std::exception& error);
  // Drops the spoiled unit (DropWaiting) and what the ending does beyond
  // the unit (the file lock's writes given up). Raises the spoiling error.
  [[noreturn]] void DropSpoiledUnit(Ending ending);
  // The table as the unit found it, the keys it held back gone, the error
  // noted inside it forgotten (DropUnit).
  void DropWaiting();
  // The first error of a spoiled unit; empty while none raised.
  std::string spoiled_;
  bool retryable_ = false;
  // Inside an ending: the failures of its writes are the ending's.
  int storing_ = 0;
  // The last ending dropped a spoiled unit (ReleaseLocks lets the locks go,
  // Close closes as usual).
  bool unitDropped_ = false;
  struct Storing {
    explicit Storing(WorkArea& area) : area(area) { ++area.storing_; }
    ~Storing() { --area.storing_; }
    Storing(const Storing&) = delete;
    Storing& operator=(const Storing&) = delete;
    WorkArea& area;
  };

  int number_;
  std::string alias_;
  std::string driver_;
  bool shared_ = true;
  bool readOnly_ = false;
  platform::os::File lockFile_;
  TableLocks locks_;
  // Writes under way inside WriteBesideNewBag (the outermost holds the lock).
  int newBagWatch_ = 0;
  std::optional<TableFile> table_;
  OrderList orders_;
  bool eof_ = true;
  bool bof_ = true;
  bool found_ = false;
  bool changeAnnounced_ = false;
  std::vector<std::uint32_t> lockList_;
  bool fileLocked_ = false;
};

}  // namespace platform::dbf
