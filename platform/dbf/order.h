#pragma once
// Orders of a work area: the sequences its records are visited in.
//
// Every movement of a work area goes through its controlling order: the
// record order (record numbers ascending) when no other order controls, or
// an index order. The area asks the order for the first, last, next or
// previous record, makes that record current and applies the rules of its
// own (deleted records hidden, the phantom record, end and beginning of
// file). An order answers 0 where there is no such record.
//
// Every open order of an area (controlling or not) hears of each change of
// the area's records, so that an index keeps its keys current:
//   RecordChanging  the current record is about to receive its first change
//                   since it was read (a field, its deletion mark); the
//                   record still holds its values as read
//   RecordWritten   the changes of the current record have been written to
//                   the table; the record holds its new values
//   ChangeDropped   the changes were thrown away (the record is read again)
//   RecordAppended  a blank record was added and is current
//   PrepareRewrite  a zap, pack or sort is about to replace the records
//                   wholesale: an order with a file builds its new keys
//                   beside it now, for the records as they will stand
//                   (`sequence`: new record n is the record numbered
//                   sequence[n - 1] now; empty for a zap), so that a
//                   failure leaves table and index whole
//   TableRewritten  the records were replaced wholesale: the keys built
//                   beforehand take the place of the old ones (an order
//                   that built none builds them now); where the new file
//                   stood when the error came (its folder could not be
//                   handed to the disk: PlaceIndex, build_file.h), the
//                   order raises and goes on with the new file
//   RewriteDropped  the rewrite failed before the table changed, or the
//                   new table stands but the area could not open it again
//                   (the area is closed then): what was built goes away.
//                   Once the area has the new table open, it goes on with
//                   it and its orders hear TableRewritten, whatever step
//                   failed after (placing_error.h)
// A change is announced once and then either written or dropped; appended
// records are announced first and then changed like any other.
//
// Around every write to the table that may leave an index behind it (the
// changes of a record, an append, a zap or pack) the area brackets the
// write, so that an index file is never out of step with its table without
// saying so, whenever the process is stopped:
//   BeforeWrite     the table is about to be written; an index whose keys
//                   the write touches marks itself as under change on disk
//                   first (the steps and the marks: index_unit.h; what
//                   each kind of file adds: ntx_order.h, cdx_order.h)
//   AfterWrite      the table and the keys are written (or the write was
//                   dropped before the table changed): the index takes its
//                   mark away again where that is due now
//   PrepareStore    the area is about to store its unit of work, before
//                   the table is written: an index whose changed pages
//                   waited in memory without its update lock (a file-lock
//                   batch) takes the lock and its mark now
//   WriteHeldBack   a shared area stored its unit of work (it gives up its
//                   locks): while the unit stood (TableFile::HoldsBackKeys:
//                   under the file lock, or for changed records waiting for
//                   their unit) an index kept its changed pages in memory
//                   (and, but for a file-lock batch, its update lock and
//                   mark from the first such write on), as in exclusive use; the
//                   table holds its writes now, so the pages are written
//                   (Commit and Close do the same); the mark and the lock
//                   stay until UnitStored
//   UnitStored      the table holds the unit for good (its journal is
//                   gone): an index that wrote its held-back pages at
//                   WriteHeldBack keeps its mark and lock until now, so that
//                   a stop in between leaves it marked for a rebuild from the
//                   table as the journal puts it back
//   LeaveOutOfStep  the keys of a unit could not all be written, and the
//                   table was put back: the index takes its change mark so
//                   that it is known to be out of step (every operation on it
//                   raises until it is rebuilt: IndexUnit::RequireInStep,
//                   index_unit.h; the rebuilds: index_marks.h at open,
//                   index_rebuild.h in place)
//   UnitDropped     the unit was dropped (a call inside it raised) and the
//                   table is as the unit found it: keys that waited in
//                   memory go; an index that holds keys of the unit takes
//                   its change mark as for LeaveOutOfStep
//   Abandon         the table could not store the unit (the area closes
//                   after a failure): the order leaves the list without
//                   writing what it holds back and without taking its marks
//                   away, so that the next open rebuilds the index
// An index order keeps these steps through its part in the unit
// (index_unit.h), giving only the operations on its file.
// BeforeWrite runs for the orders in the order of their files' names, so
// that two stations that hold several index files never wait for each
// other in a circle.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace platform::dbf {

class TableFile;

class Order {
 public:
  virtual ~Order() = default;

  // The order's name (a tag, or an index file's name without folder and
  // extension), its index file and its key expression; empty for the
  // record order.
  virtual std::string Name() const = 0;
  virtual std::string BagName() const { return {}; }
  virtual std::string KeyExpression() const = 0;

  // Movement. First and Last answer the first and last record of the order;
  // Next and Prev the record after and before the table's current record
  // (from the phantom record Prev answers the last one). 0: there is none.
  // A record number past the table's end is allowed (in shared use the
  // order may know of records the table has yet to count); the area then
  // stands on the phantom record. An index order answers none past the
  // count the table reads anew: such a key is damage.
  virtual std::uint32_t First(TableFile& table) = 0;
  virtual std::uint32_t Last(TableFile& table) = 0;
  virtual std::uint32_t Next(TableFile& table) = 0;
  virtual std::uint32_t Prev(TableFile& table) = 0;

  // Seek: the first record whose key begins with the key sought (a text may
  // be shorter than the key: a partial key). `found` tells whether it holds
  // the key; where none does, a soft seek answers the record with the next
  // greater key and a hard one 0. An order without keys raises an engine
  // error.
  struct SeekResult {
    std::uint32_t recno = 0;
    bool found = false;
  };
  virtual SeekResult Seek(TableFile& table, const runtime::Value& key, bool soft);
  // Whether the key of the table's current record begins with the key
  // sought (the area asks after a seek passed over hidden records).
  virtual bool KeyMatches(TableFile& table, const runtime::Value& key);

  // Upkeep (see above). An order without a file of its own (the record
  // order) has nothing to keep up, so the defaults do nothing.
  virtual void RecordChanging(TableFile&) {}
  virtual void RecordWritten(TableFile&) {}
  virtual void ChangeDropped(TableFile&) {}
  virtual void RecordAppended(TableFile&) {}
  virtual void PrepareRewrite(TableFile&, const std::vector<std::uint32_t>& /*sequence*/) {}
  virtual void TableRewritten(TableFile&) {}
  virtual void RewriteDropped() {}
  enum class TableWrite { kRecord, kAppend, kRewrite };
  virtual void BeforeWrite(TableFile&, TableWrite) {}
  virtual void AfterWrite() {}
  virtual void PrepareStore() {}
  virtual void WriteHeldBack() {}
  virtual void UnitStored() {}
  virtual void LeaveOutOfStep() {}
  virtual void UnitDropped() {}
  virtual void Abandon() {}
  // The area commits (or closes, before Close): write what is pending, as
  // part of the area's unit of work.
  virtual void Commit() {}
  // The order leaves the area's list (the area closes, or the list is
  // cleared): write what is pending and close its file. Without a file of
  // its own there is nothing to write or close.
  virtual void Close() {}
};

// The record an index entry names (`recno`), checked against the table:
// records appended by other stations (in shared use) are counted before
// their keys go in, so a key past the count as the table reads it now names
// no record and raises "Datei beschädigt" naming the index file at
// `indexPath` (`tag`: the tag it stands in, empty for an NTX file).
std::uint32_t CountedEntry(TableFile& table, bool shared, std::uint32_t recno, std::string_view indexPath,
                           std::string_view tag = {});

// The record order: record numbers ascending.
class RecordOrder final : public Order {
 public:
  std::string Name() const override { return {}; }
  std::string KeyExpression() const override { return {}; }
  std::uint32_t First(TableFile& table) override;
  std::uint32_t Last(TableFile& table) override;
  std::uint32_t Next(TableFile& table) override;
  std::uint32_t Prev(TableFile& table) override;
};

// The open orders of an area, numbered from 1 in the order they were added,
// and which of them controls (0: the record order).
class OrderList {
 public:
  OrderList() = default;
  OrderList(const OrderList&) = delete;
  OrderList& operator=(const OrderList&) = delete;

  std::size_t Count() const { return orders_.size(); }
  // The order at a position 1..Count(); nullptr outside.
  Order* At(std::size_t position) const;
  // Adds an order at the end; the first order added becomes controlling.
  // Returns its position.
  std::size_t Add(std::unique_ptr<Order> order);
  // Closes and removes every order; the record order controls again.
  void Clear();
  // Removes every order as Abandon says; the record order controls again.
  void Abandon();
  // Closes and removes the orders `which` answers true for; the others keep
  // their sequence, and the controlling one goes on controlling (when it
  // goes, the record order controls).
  void RemoveIf(const std::function<bool(const Order&)>& which);
  // Runs a step on every order, each one whatever the others raise, so that
  // an index that cannot be written does not leave the others behind; the
  // first error is raised afterwards.
  void ForEach(const std::function<void(Order&)>& step) const;
  // The same, in the order of the orders' file names.
  void ForEachByFile(const std::function<void(Order&)>& step) const;

  // 0 for the record order.
  std::size_t ControllingPosition() const { return controlling_; }
  // Makes the order at a position controlling (0: the record order); false,
  // and nothing changes, for a position outside 0..Count().
  bool SetControlling(std::size_t position);
  // The controlling order (the record order when no other controls).
  Order& Controlling() { return controlling_ == 0 ? recordOrder_ : *orders_[controlling_ - 1]; }

  const std::vector<std::unique_ptr<Order>>& All() const { return orders_; }

 private:
  std::vector<std::unique_ptr<Order>> orders_;
  std::size_t controlling_ = 0;
  RecordOrder recordOrder_;
};

}  // namespace platform::dbf
