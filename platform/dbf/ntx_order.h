#pragma once
// An NTX index file as an order of a work area (order.h): the index of a key
// expression over the area's table, kept current as the area's records
// change, and the seek into it.
//
// The key of a record is its key expression evaluated for the record and
// laid out as KeyBytes (key_expr.h) at the index file's key width. Equal
// keys stay in record-number order; a unique index holds the first record
// that brought a key (the lowest record number when it was built; a later
// record with a key the index holds already is left out of it).
//
// Shared use (the table is shared): every operation takes the update lock of
// the index file, shared to read and exclusively to change, and reads the
// header again under it; when another station changed the file since (its
// update counter moved on) the pages kept in memory are dropped. Kept pages
// stay valid while the update counter is unchanged: a reading operation
// that finds the header as it last saw it runs on them without the lock,
// and takes it only for a page it must read; a walk reads the header when
// a step enters a leaf page, not at the steps on it nor at the step from
// its edge to the key above it that comes next, and the table reads the
// records of those entries then (ntx_order.cpp). Every change
// reaches the file before the lock is released. In exclusive use no lock is
// taken and changed pages are written on Commit and Close.
//
// The locks on an index file, beyond any page a file can hold (NTX files
// are smaller than 4 GB). Every program that shares the files must keep to
// them:
//   kNtxOpenLock    one byte: every area that has the file in its order list
//                   holds it, shared in shared use, exclusively in exclusive
//                   use; a new build of the file holds it exclusively while
//                   it replaces the file
//   kNtxUpdateLock  one byte: held for one operation, shared while reading,
//                   exclusively while changing
//   kNtxRebuildLock one byte: held exclusively, beside the update lock, by
//                   a station that rebuilds the file in place; whoever waits
//                   for the update lock meanwhile does not count that time
//                   toward the limit of its wait while the station is
//                   seen at work (index_file_locks.h)
//   kWorkProgressLocks 16 bytes (+0x10 .. +0x1F): the rebuilding station's
//                   count of progress beside the rebuild lock
//                   (work_progress.h)
//
// The change mark and the sync mark (bytes of the header, ntx_format.h)
// keep to the steps both kinds of index file share (index_unit.h). An NTX
// file's batch keeps its pages in memory through NtxIndex::BeginBatch, and
// a rebuild in place builds the keys from the table beside and takes them
// over (NtxIndex::TakeOver, index_rebuild.h). Other xBase programs read and
// write the files as ever; they do not know the marks.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/index_access.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/index_unit.h"
#include "platform/dbf/key_expr.h"
#include "platform/dbf/leaf_walk.h"
#include "platform/dbf/ntx_index.h"
#include "platform/dbf/order.h"

namespace platform::dbf {

inline constexpr std::uint64_t kNtxOpenLock = 0x4000000000000000ull;
inline constexpr std::uint64_t kNtxUpdateLock = kNtxOpenLock + 1;
inline constexpr std::uint64_t kNtxRebuildLock = kNtxOpenLock + 2;

// The index file of an order: a name without an extension gets ".ntx".
std::string NtxBagPath(std::string_view path);

// What a new index holds and how its build reports.
struct NtxOrderSpec {
  std::string path;           // with or without extension (NtxBagPath)
  std::string keyExpression;  // stored in the file; compiled for the table
  bool unique = false;
  // Called after every `every` records with the number of records read so
  // far; false stops the build, which then leaves no file behind.
  std::function<bool(std::uint64_t)> progress;
  std::uint64_t every = 0;
};

class NtxOrder final : public Order, private IndexUnit::File, private IndexAccess::Subject {
 public:
  // Opens an index file for a table. Nullptr, with the network-error flag
  // set, when another station holds the file exclusively. A missing or
  // damaged file, or a key expression that does not fit the table, raises
  // an engine error.
  // An index found out of step is rebuilt when `holdExclusively` answers
  // true (then the caller holds the table exclusively until the open returns).
  static std::unique_ptr<NtxOrder> Open(TableFile& table, std::string_view path, bool shared, bool readOnly,
                                        const std::function<bool()>& holdExclusively = {});

  // Builds a new index file from the table's records (replacing a file of
  // that name) and opens it. Nullptr when the progress callback stopped the
  // build (no file was written; an earlier file of that name is left as it
  // was), or, with the network-error flag set, when another station has the
  // earlier file open.
  static std::unique_ptr<NtxOrder> Create(TableFile& table, const NtxOrderSpec& creation, bool shared, bool readOnly);

  ~NtxOrder() override;

  std::string Name() const override { return name_; }
  std::string BagName() const override;
  std::string KeyExpression() const override;
  bool Unique() const;

  std::uint32_t First(TableFile& table) override;
  std::uint32_t Last(TableFile& table) override;
  std::uint32_t Next(TableFile& table) override;
  std::uint32_t Prev(TableFile& table) override;
  SeekResult Seek(TableFile& table, const runtime::Value& key, bool soft) override;
  bool KeyMatches(TableFile& table, const runtime::Value& key) override;

  void RecordChanging(TableFile& table) override;
  void RecordWritten(TableFile& table) override;
  void ChangeDropped(TableFile& table) override;
  void RecordAppended(TableFile& table) override;
  void PrepareRewrite(TableFile& table, const std::vector<std::uint32_t>& sequence) override;
  void TableRewritten(TableFile& table) override;
  void RewriteDropped() override;
  void BeforeWrite(TableFile& table, TableWrite kind) override;
  void AfterWrite() override;
  void PrepareStore() override;
  void WriteHeldBack() override;
  void UnitStored() override;
  void LeaveOutOfStep() override;
  void UnitDropped() override;
  void Abandon() override;
  void Commit() override;
  void Close() override;

 private:
  NtxOrder(NtxIndex index, Expression key, KeyShape shape, bool shared, bool readOnly);
  // Open, once: FileReplacedMeanwhile when the file locked is no longer the
  // one the name gives.
  static std::unique_ptr<NtxOrder> OpenOnce(TableFile& table, const std::string& path, bool shared, bool readOnly,
                                            const std::function<bool()>& holdExclusively);
  // The order over an open index: takes the open lock (nullptr, with the
  // network-error flag set, when it is refused; FileReplacedMeanwhile when
  // another file stands under the index's name by then).
  static std::unique_ptr<NtxOrder> Make(NtxIndex index, Expression key, KeyShape shape, bool shared, bool readOnly);

  NtxIndex& Index();
  // How the index is written and read: in exclusive use, or shared.
  void ApplyUse();
  // Runs a reading operation on the index (IndexAccess says how in shared use)
  // and gives its result.
  template <typename Operation>
  auto Read(Operation operation);
  // The key of the table's current record.
  std::string CurrentKey(TableFile& table) const;
  // Whether the index stands on the entry of the table's current record.
  bool OnCurrent(const TableFile& table) const;
  // Brings the index to the entry of the table's current record; false when
  // the record has none (the index then stands on the entry after where it
  // would be, or on none).
  bool FindCurrent(TableFile& table);
  // The record of the entry the index stands on (0 on none); a "damaged
  // file" error for a record number past the table's end.
  std::uint32_t Entry(TableFile& table);
  // A step of a walk within the leaf page the walk entered (in shared use
  // with the header checked), as long as the table's walk went on
  // uninterrupted (TableFile::WalkEpoch) and the pages kept stand. False
  // when the step needs the header read, or the pages.
  bool StepOnEnteredLeaf(TableFile& table, bool forward);
  // Notes the page a walk's step entered (in shared use with the header
  // checked); the table reads the records the page names from there on at
  // once (TableFile::EnterPage), with `header` (the piece of the index
  // header that checks the step after it) in the same batch.
  void EnteredLeaf(TableFile& table, bool forward, os::File::Piece* header = nullptr);
  // A walk's step to the next (previous) entry that leaves the leaf page
  // the walk entered, or one that no entered leaf stands for; in shared use
  // it checks the header after the step, with the records of the page it
  // enters, and is taken again under the lock when the index changed.
  std::uint32_t Step(TableFile& table, bool forward);
  // Inserts the key of a record appended in exclusive use that has not
  // been changed since.
  void InsertPendingAppend() override;
  // The index as one operation's access sees it (IndexAccess::Subject).
  IndexAccess::Subject& Accessed() { return *this; }
  IndexUnit& Unit() override;
  os::File& UpdateLockFile() override;
  std::uint64_t UpdateLockOffset() const override;
  std::uint64_t RebuildLockOffset() const override;
  bool SharedUse() const override;
  bool ReadOnlyUse() const override;
  bool KeptStillCurrent(IndexAccess::Kind kind) override;
  void SetBeforeUncachedRead(std::function<void()> hook) override;
  bool Reread() override;
  TableFile* RebuildSource() const override;
  // Under the exclusive update lock, with the mark read again: the keys of
  // the table's records, built beside and taken over in place.
  void RebuildInPlace() override;
  // The last area to close the index hands it to the disk and takes the
  // sync mark away; every area releases its open lock here.
  void LeaveIndex();
  // A lock for a change, unless the order holds it for the whole write
  // already.
  std::unique_ptr<IndexAccess> ChangeAccess();
  // The operations on the file the steps of a unit are made of
  // (IndexUnit::File).
  std::string Path() const override;
  std::unique_ptr<HeldUpdateLock> LockForWrite(bool forStore) override;
  bool ChangeMarked() const override;
  void SetChangeMark(bool on) override;
  void MarkUnsynced() override;
  void WriteWaiting(bool unmark) override;
  bool KeyChanges(TableFile& table) override;
  void HoldBack(bool on) override;
  bool BeginBatch() override;
  void MarkBatch() override;
  bool EndBatch(bool written) override;
  void ForgetPendingAppend() override;
  void GiveUpChanges() override;
  void Rebuild() override;

  std::optional<NtxIndex> index_;
  // The area's table, which the index is rebuilt from in shared use.
  TableFile* table_ = nullptr;
  // The index built for a zap or pack, waiting for the table to change.
  std::optional<StagedNtx> rewritten_;
  Expression key_;
  KeyShape shape_;
  std::string name_;
  bool shared_;
  bool readOnly_;
  // The key the current record had before its announced change; empty for
  // a record whose key is not in the index yet.
  std::optional<std::string> oldKey_;
  bool changing_ = false;
  // Exclusive use: a record appended blank whose key waits to be inserted
  // until it is changed (then the new key goes in alone) or anything else
  // happens.
  std::uint32_t pendingAppend_ = 0;
  std::optional<std::string> blankKey_;
  // The index's position may no longer be that of the table's record after
  // a change this order made.
  bool stale_ = true;
  // The leaf page a walk entered.
  LeafWalk walk_;
  // The index's part in the area's unit of work: its marks and the lock
  // held for the unit's writes.
  IndexUnit unit_;
};

}  // namespace platform::dbf
