#pragma once
// DBSERVER: a data server over one table in a work area of the process
// (platform/dbf/work_areas.h).
//
// Opening: Init (or the constructor with arguments) opens the table in a
// free work area under an alias of its own (the file's name, or the name
// with "_1", "_2" ... when another area uses it already), shared or
// exclusive, optionally read-only, with a driver; the process's current
// area stays current. A refusal by another holder (the table is used
// exclusively elsewhere, or is to be used exclusively while others have it
// open) is no error: the server stays closed (Used() false), the
// network-error flag is set and Status() says why. A missing or damaged
// file, or a driver that cannot be used, is an engine error
// (runtime::RuntimeError), with Status() set first.
//
// Every operation but the queries raises an engine error while the server
// is closed; the queries answer as for an empty table.
//
// Notifications (notification.h) go to the clients in this order:
//   moves (GoTop, GoBottom, Skip, GoTo, Seek, Append): 2 before - a client's
//     false refuses the move, which then leaves the record pointer and
//     every lock where they were and answers false -, then 5 after GoTop,
//     4 after GoBottom, 7 after Append and 3 after the others;
//   FieldPut: -1 with the field's symbol after the value was written;
//   Delete: 6; Commit: 1; Refresh: 3;
//   SetFilter, ClearFilter and every change of the orders (SetIndex,
//     SetOrder, ClearIndex, CreateIndex, CreateOrder): 10 - where such a
//     change moves the record pointer (the first order added, a new index
//     built) the clients are not asked before;
//   Close: 0, before the table is closed.
//
// Concurrency control decides the locks the server takes by itself:
//   1 (the default): the first FieldPut, Delete or Recall on a record locks
//     it, and the lock is released when the record is committed, read
//     again (Refresh) or left (any move); an appended record is locked in
//     the same way. A lock another holder refuses makes the change fail
//     (nothing written, the network-error flag and Status set).
//   0: the server locks nothing; in shared use a change of a record that
//     is not locked is an engine error.
// Locks taken explicitly (RLock, FLock, LockSelection) are never released
// by the server; Unlock releases them.
//
// A filter hides the records it does not accept from GoTop, GoBottom, Skip
// and Seek (GoTo reaches every record); the records marked deleted are
// hidden as the process setting says.
//
// Orders are the index files of the work area's driver (NTX: one order per
// file, named like the file); an index file named without a folder lies in
// the table's folder. Movement and Seek follow the controlling order, the
// record order when there is none.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/data/data_server.h"
#include "platform/dbf/key_expr.h"
#include "platform/dbf/work_area.h"
#include "platform/os/file_spec.h"
#include "platform/runtime/object.h"

namespace platform::data {

// Concurrency-control modes.
inline constexpr int kCcNone = 0;
inline constexpr int kCcOptimistic = 1;

// What OrderInfo tells of an order.
inline constexpr int kDboiCondition = 1;   // its for condition (always empty: orders have none)
inline constexpr int kDboiExpression = 2;  // its key expression
inline constexpr int kDboiName = 5;        // its name
inline constexpr int kDboiNumber = 6;      // its position in the order list
inline constexpr int kDboiBagName = 7;     // its index file's name, without folder
inline constexpr int kDboiBagExt = 8;      // the driver's index-file extension (".ntx")
inline constexpr int kDboiOrderCount = 9;  // the number of orders in the list
inline constexpr int kDboiFullPath = 20;   // its index file's full path

// The condition the next new index is built under (SetOrderCondition).
struct OrderCondition {
  // A code block called without arguments while the index is built, every
  // `step` records (0 and 1: every record); its false stops the build.
  runtime::Value evalBlock;
  std::uint64_t step = 0;
};

class DBSERVER : public DATASERVER {
 public:
  static runtime::ClassInfo& StaticClass();  // "DBSERVER", derived from "DATASERVER"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // A closed server; Init opens it.
  DBSERVER();
  // Opens at once (Init).
  explicit DBSERVER(const runtime::Value& file, const runtime::Value& shared = {},
                    const runtime::Value& readOnly = {}, const runtime::Value& driver = {});
  // Closes the table quietly (no notification, errors swallowed).
  ~DBSERVER() override;

  // Opens the table: the file name as a text or a FILESPEC object (".DBF"
  // added to a name without extension); shared: a logical, nil for the
  // process setting; read-only: a logical, nil for false; driver: a name,
  // nil or empty for the default one. A server that is open is closed
  // first. True when the table is open; see the top of this file for the
  // failures.
  virtual bool Init(const runtime::Value& file, const runtime::Value& shared = {},
                    const runtime::Value& readOnly = {}, const runtime::Value& driver = {});

  // --- file ---

  bool Used() const;
  // The work area's alias; empty while closed.
  const std::string& Alias() const { return alias_; }
  // The driver the table was opened with; empty while closed.
  std::string RddName() const;
  // A new FILESPEC of the table file: the path as found on disk while the
  // table is open (two servers on one file answer the same full path),
  // otherwise the name given to Init.
  std::shared_ptr<os::FileSpec> FileSpec() const;
  // Sends 0, writes what is pending, releases the locks and closes the
  // work area. True; also when the server was closed already.
  bool Close() override;

  // --- records ---

  // Locks a record: without a number (0) the current one, releasing every
  // other lock of the server; with a number that record, keeping the
  // others. One attempt; false, with the network-error flag and Status,
  // when another holder has it.
  virtual bool RLock(std::uint32_t recno = 0);
  virtual bool FLock();
  // Releases every lock (0) or the lock of one record; pending changes are
  // written first.
  virtual bool Unlock(std::uint32_t recno = 0);
  // Without a filter the file lock; with one, every record the filter
  // accepts (and that is not hidden as deleted), one after the other. When
  // one is refused every lock of the server is released and the answer is
  // false. The record pointer stays where it was.
  virtual bool LockSelection();
  bool Append(bool releaseLocks = true) override;
  bool Delete() override;
  bool Recall() override;
  // Writes everything pending; then 1.
  bool Commit() override;
  // Reads the current record again (changes not written are dropped); then 3.
  bool Refresh() override;
  // Gives up every change not yet stored, for a caller whose change failed:
  // the current record's, and what a Commit, Unlock or Close that failed
  // left waiting to be stored. No later Commit, Unlock, move or Close
  // stores any of it. The records read again as before the change; a record
  // an append added stays, blank. Locks taken explicitly stay. Then 3.
  bool DropChanges();

  // --- movement ---

  bool GoTop() override;
  bool GoBottom() override;
  bool Skip(std::int64_t n = 1) override;
  bool GoTo(std::uint32_t recno) override;
  std::uint32_t RecNo() const override;
  std::uint32_t LastRec() const override;
  std::uint32_t RecCount() const override;
  bool EoF() const override;
  bool BoF() const override;
  bool Deleted() const override;

  // --- fields ---

  // By position or by name (symbol or text, without regard to case). An
  // unknown field is an engine error.
  runtime::Value FieldGet(const runtime::Value& field) override;
  // Writes a field of the current record under the concurrency control.
  // The value written, or nil when the change was refused (Status says
  // why: the lock, or no record at the end of the table).
  runtime::Value FieldPut(const runtime::Value& field, const runtime::Value& value) override;
  // Kind 1 name, 2 type letter, 3 length, 4 decimals; nil for another kind
  // or an unknown field.
  runtime::Value FieldInfo(int kind, const runtime::Value& field) const;
  // Rows {name, type, length, decimals}; an empty array while closed.
  runtime::Value DBStruct() const;

  // --- filter ---

  // A condition: an expression text over the table's fields (the engine's
  // evaluator) or a code block, which is called with the server. `text`
  // describes a block (Filter() answers it). Nil clears the filter. The
  // record pointer stays; then 10.
  bool SetFilter(const runtime::Value& condition, const std::string& text = {});
  bool ClearFilter();
  // The filter's text; empty without a filter.
  const std::string& Filter() const { return filterText_; }

  // --- concurrency ---

  int ConcurrencyControl() const { return ccMode_; }
  // 0 or 1 (false for another mode, which changes nothing). A lock the
  // server took by itself is released first.
  bool SetConcurrencyControl(int mode);

  // --- orders ---

  // Adds an index file (a name without extension gets the driver's) to the
  // order list. The first order added controls, and the server goes to its
  // first record. False, with the network-error flag and Status, when
  // another holder has the file exclusively; a missing or damaged file is
  // an engine error. Then 10.
  virtual bool SetIndex(const runtime::Value& file);
  // Makes an order controlling: by number (0 the record order) or by name
  // (without regard to case; nil or empty: the record order). Single-index
  // files need no bag. The record pointer stays. False, with Status, when
  // there is no such order. Then 10.
  virtual bool SetOrder(const runtime::Value& order, const runtime::Value& bag = {});
  // Closes every order; the record order leads again. Then 10.
  virtual bool ClearIndex();
  // The condition of the next CreateIndex or CreateOrder, which uses it up.
  bool SetOrderCondition(const OrderCondition& condition);
  // Builds an index file from a key expression over every record and opens
  // it as the only and controlling order; the server then stands on its
  // first record. `file` (CreateIndex) or `bag` (CreateOrder; empty: the
  // tag) names the file. The key block is not used: the expression text is
  // what every program that shares the file evaluates. Unique: a logical,
  // nil for the process setting. False, with Status, when the condition's
  // block stopped the build (no file is left; an earlier one stays as it
  // was) or another holder has the file open (network-error flag). Then 10.
  virtual bool CreateIndex(const runtime::Value& file, const runtime::Value& keyText,
                           const runtime::Value& keyBlock = {}, const runtime::Value& unique = {});
  virtual bool CreateOrder(const runtime::Value& tag, const runtime::Value& bag, const runtime::Value& keyText,
                           const runtime::Value& keyBlock = {}, const runtime::Value& unique = {});
  // A fact of an order (kDboi*): of the controlling one, or of the one given
  // by number or name. Nil for another kind or where there is no such order.
  runtime::Value OrderInfo(int kind, const runtime::Value& bag = {}, const runtime::Value& order = {}) const;
  // Seeks a key in the controlling order (a text may be a partial key):
  // found, the server stands on the first record that holds it and the
  // filter accepts; otherwise a soft seek (the flag, nil for the process
  // setting) stands on the next greater key, a hard one at the end. The
  // answer is Found(). A move: 2 before, 3 after.
  virtual bool Seek(const runtime::Value& key, const runtime::Value& soft = {});
  // Whether the last Seek found its key (false after any other move).
  bool Found() const;

  // Up to `maxRows` (nil: 100) rows {value of field 1, value of field 2}
  // (fields by number or name; nil: the first and the second), from the
  // first record, or from where a soft seek of `search` stands, in the
  // controlling order through the filter. The record pointer stays where
  // it was and the clients hear nothing.
  virtual runtime::Value GetLookupTable(const runtime::Value& maxRows = {}, const runtime::Value& field1 = {},
                                        const runtime::Value& field2 = {}, const runtime::Value& search = {});

  // --- whole table ---

  // Copies the table into a new table file (".DBF" added to a name without
  // extension) with the same structure, from its first record to its last
  // by record number; records marked deleted are left out while the
  // process setting hides them. `whileBlock`, a code block called without
  // arguments before each record, stops the copy when it answers false:
  // the records copied so far stay in the new file, the answer is false
  // and Status says the copy was cut short. A field list or a for
  // condition is not supported (an engine error).
  bool CopyDB(const runtime::Value& target, const runtime::Value& fields = {}, const runtime::Value& forBlock = {},
              const runtime::Value& whileBlock = {}, const runtime::Value& driver = {});

  // The work area (engine error while closed).
  dbf::WorkArea& Area() const;

 protected:
  // Asks the clients with code 2 whether the record pointer may move.
  bool MayMove();
  // Before a move: writes the current record and releases the lock the
  // concurrency control took on it.
  void LeaveRecord(dbf::WorkArea& area);
  // Under concurrency control 1, locks the current record for a change.
  // False (with Status) when the change must not happen.
  bool LockForChange(dbf::WorkArea& area);
  // Movement through the filter, without notifications.
  void TopVisible(dbf::WorkArea& area);
  void BottomVisible(dbf::WorkArea& area);
  void SkipVisible(dbf::WorkArea& area, std::int64_t n);
  // Whether the current record passes the filter (true without one, and on
  // the phantom record).
  bool Passes(dbf::WorkArea& area);
  bool Filtered() const { return filterExpr_.has_value() || !filterBlock_.IsNil(); }

 private:
  dbf::WorkArea* OwnArea() const;
  int FieldPosition(dbf::WorkArea& area, const runtime::Value& field) const;
  bool LockRefused(dbf::WorkArea& area, std::uint32_t recno);
  // Frees the record the concurrency control locked for a change.
  void ReleaseAutoLock(dbf::WorkArea& area);
  void CloseQuietly();

  int areaNumber_ = 0;
  std::string alias_;
  std::string givenName_;
  int ccMode_ = kCcOptimistic;
  std::uint32_t autoLock_ = 0;  // the record the concurrency control locked, 0: none
  bool filterBof_ = false;      // a move through the filter reached the beginning
  bool found_ = false;          // the last move was a seek that found its key
  OrderCondition condition_;
  runtime::Value filterBlock_;
  std::optional<dbf::Expression> filterExpr_;
  std::string filterText_;
};

using DbServerRef = std::shared_ptr<DBSERVER>;

}  // namespace platform::data
