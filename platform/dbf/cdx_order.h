#pragma once
// Compound index files (bags, cdx_bag.h) as orders of a work area: every
// tag of an open bag is an order of the area (order.h), and the tags of one
// bag share one open file.
//
// Every tag of an open bag is kept current, whether it controls or not: the
// bag does the upkeep once for all its tags, through the first of its
// orders that hears of a change (the keeper). A record's key in a tag is its
// key expression evaluated for the record (cdx_key.h); a record left out by
// the tag's FOR expression has none; a unique tag holds the first record
// that brought a key.
//
// Shared use (the table is shared): every operation takes the update lock
// of the bag file, shared to read and exclusively to change, and refreshes
// the bag under it (another station's changes, new or rebuilt tags). Kept
// nodes stay valid while the bag's counter is unchanged: a seek or a step
// that finds the counter as it last saw it runs on them without the lock,
// and takes it only for a node it must read (index_access.h). Every
// change reaches the file before the lock is released. In exclusive use no
// lock is taken; a record appended blank gets its keys when it is first
// changed, or before anything else happens; changed nodes stay in memory
// and are written on Commit and Close (or when too many wait).
//
// The locks on a bag file, beyond any block a bag can hold (bags are
// smaller than 4 GB). Every program that shares the files keeps to them:
//   kCdxOpenLock    one byte: every area that has the bag open holds it,
//                   shared in shared use, exclusively in exclusive use
//   kCdxUpdateLock  one byte: held for one operation, shared while reading,
//                   exclusively while changing
//   kCdxRebuildLock one byte: held beside the update lock by a station that
//                   rebuilds the bag in place; a wait for the update lock
//                   meanwhile does not count toward its limit while the
//                   station is seen at work (index_file_locks.h)
//   kWorkProgressLocks 16 bytes (+0x10 .. +0x1F): the rebuilding station's
//                   count of progress beside the rebuild lock
//                   (work_progress.h)
//
// A bag made anew (the first tag of a file that does not exist yet) is
// built beside with its tag, handed to the disk and then named, so that a
// stopped process or a power cut leaves no bag or the whole one. The
// table's structural bag made so in shared use is kept current by every
// station that has the table open, as a new tag in an existing bag is: a
// station whose area has no structural bag open writes to the table under
// a lock of the table held shared, and looks for the bag after each write;
// the station making the bag holds that lock exclusively from before it
// reads the table until it has the bag open (kNewBagLock, table_locks.h),
// and keeps the others waiting beyond the lock-wait limit only while it
// is seen at work (work_progress.h). A station that finds the bag after a
// write opens it with its tags (they join its order list; the order that
// controls stays) and leaves it marked out of step (the write may be
// missing from it), so that the first station that meets the mark rebuilds
// it from the table (index_rebuild.h); from then on its changes reach the
// bag as every other station's do.
//
// ZAP and PACK build a new bag beside the old one before the table changes
// and put it in its place afterwards, as the NTX orders do.
//
// The change mark and the sync mark of the bag header (cdx_format.h) keep
// to the steps both kinds of index file share (index_unit.h), the bag's
// nodes taking the place of an NTX file's pages. A batch's nodes wait in
// memory through CdxBag::BeginBatch; a tag another station added meanwhile
// lacks the batch's keys, so the mark then stays for a rebuild; and a bag
// with a tag whose keys are too long to wait in memory (CdxBag::Defers)
// keeps the update lock and the mark from the batch's first such write on
// instead. A rebuild rebuilds every tag: at open a new bag beside the old
// one, put in its place in one step; in place, in the same file
// (index_rebuild.h).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/build_file.h"
#include "platform/dbf/cdx_bag.h"
#include "platform/dbf/index_access.h"
#include "platform/dbf/leaf_walk.h"
#include "platform/dbf/index_unit.h"
#include "platform/dbf/order.h"
#include "platform/os/file.h"

namespace platform::dbf {

inline constexpr std::uint64_t kCdxOpenLock = 0x4000000000000000ull;
inline constexpr std::uint64_t kCdxUpdateLock = kCdxOpenLock + 1;
inline constexpr std::uint64_t kCdxRebuildLock = kCdxOpenLock + 2;

// The bag file of a name: a name without an extension gets ".cdx".
std::string CdxBagPath(std::string_view path);
// The structural bag of a table: its path with the extension ".cdx".
std::string StructuralBagPath(std::string_view tablePath);

class CdxOrder;

// A bag open in a work area, shared by the orders of its tags.
class CdxOpenBag : public std::enable_shared_from_this<CdxOpenBag>,
                   private IndexUnit::File,
                   private IndexAccess::Subject {
 public:
  // Opens a bag for a table. Nullptr, with the network-error flag set,
  // when another station holds the file exclusively. A damaged bag, or a tag whose expression
  // the table cannot satisfy, raises an engine error.
  // A bag found out of step is rebuilt when `holdExclusively` answers true
  // (then the caller holds the table exclusively until the open returns).
  // The table stays the bag's: a shared area rebuilds the bag from it
  // when it meets a stopped writer's mark.
  static std::shared_ptr<CdxOpenBag> Open(TableFile& table, std::string_view path, bool shared, bool readOnly,
                                          const std::function<bool()>& holdExclusively = {});
  ~CdxOpenBag();
  CdxOpenBag(const CdxOpenBag&) = delete;
  CdxOpenBag& operator=(const CdxOpenBag&) = delete;

  const std::string& path() const { return bag_.path(); }
  // Whether this is the bag of the table's own name, which stays open
  // while the table is.
  bool structural() const { return structural_; }
  void SetStructural(bool structural) { structural_ = structural; }

  std::size_t tagCount() const { return bag_.tagCount(); }
  // An order for every tag, in the bag's tag order.
  std::vector<std::unique_ptr<CdxOrder>> Orders();
  // The order of one tag; nullptr when the bag has no such tag.
  std::unique_ptr<CdxOrder> OrderOf(std::string_view tag);
  // Builds a tag over every record of the table (deleted ones too),
  // replacing one of that name. `eval` is called after every `every`
  // records; false stops the build and leaves the bag as it was. A tag
  // made while the table can be held exclusively (`holdExclusively` answers true and
  // no other area has the bag open) goes into a bag built beside this one,
  // which takes its place in one rename; otherwise it goes into the bag in
  // place (CdxBag::AddTag). Either way it is on the disk when the call
  // returns, and a call that raises leaves the bag as it was.
  bool AddTag(TableFile& table, const CdxTagDefinition& definition, const std::function<bool()>& eval,
              std::uint64_t every, const std::function<bool()>& holdExclusively = {});
  // Makes a bag that does not exist yet, with one tag built over every
  // record of the table, as a whole: built beside, handed to the disk and
  // then named, so that a process stopped on the way, or a power cut,
  // leaves no bag or the whole new one. False when `eval` stopped the
  // build (nothing is left then). A failure after the naming (the folder
  // not handed to the disk) raises with the new bag standing. The table's
  // records are handed to the disk first. The caller sees to it that no
  // write of another station's to the table can be missing from it
  // (work_area.h, kNewBagLock).
  static bool CreateWithTag(TableFile& table, const std::string& path, const CdxTagDefinition& definition,
                            const std::function<bool()>& eval, std::uint64_t every);
  // Shared use: sets the change mark under the update lock and leaves it,
  // as a writer that stopped inside a change leaves it: the bag may lack
  // writes this area made to the table before it had the bag open, and
  // the first station that meets the mark rebuilds it from the table.
  void MarkOutOfStep();

 private:
  friend class CdxOrder;

  CdxOpenBag(CdxBag bag, os::File lockFile, bool shared, bool readOnly);
  // Opens the file and takes the open lock on it; nothing, with the
  // network-error flag set, when another station refuses it.
  static std::optional<os::File> LockOpen(const std::string& path, bool shared, bool readOnly);
  // Builds a bag with the same tags beside this one from the table's
  // records `records` (numbered anew from 1) and answers it; with
  // `anew`, that tag is made from its definition instead (added or
  // replacing one of its name), reporting to `progress`, which may stop
  // the build: then nothing is left and the answer is empty.
  BuildFile BuildBeside(TableFile& table, const std::vector<std::uint32_t>& records,
                        const CdxTagDefinition* anew = nullptr, const CdxProgress& progress = {});
  // Builds a bag with these tags beside the file `bagPath` from the
  // table's records `records` and answers it, handed to the disk; empty when
  // `progress` (the last tag's) stopped the build.
  static BuildFile BuildBagBeside(const std::string& bagPath, TableFile& table,
                                  const std::vector<std::uint32_t>& records,
                                  const std::vector<CdxTagDefinition>& definitions, const CdxProgress& progress);
  // Builds a bag with the same tags beside this one from all the records
  // the table counts now; the table's position stays.
  BuildFile BuildAllBeside(TableFile& table);
  // Puts a bag built beside this one in its place and opens it.
  void PutInPlace(TableFile& table, BuildFile built);
  // The bag as one operation's access sees it (IndexAccess::Subject).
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
  // Under the exclusive update lock, with the mark read again: every tag
  // built from the table beside and taken over in place.
  void RebuildInPlace() override;
  // The last area to close the bag hands it to the disk and takes the sync
  // mark away; every area releases its open lock here.
  void LeaveBag();
  // A lock for a change, unless the bag holds it for the whole write
  // already.
  std::unique_ptr<IndexAccess> ChangeAccess();
  CdxTag& Tag(std::string_view name);
  std::optional<std::string> KeyOf(const CdxTag& tag, TableFile& table) const;
  // The keys of the record appended blank in exclusive use go in now.
  void InsertPendingAppend() override;
  // In exclusive use changes wait in memory for Commit or Close.
  void HoldChanges();
  // Counts a change of the tags made here; writes what waits when too
  // much does.
  void Changed();

  // Upkeep for all tags (order.h), done by the keeper.
  void RecordChanging(TableFile& table);
  void RecordWritten(TableFile& table);
  void ChangeDropped();
  void RecordAppended(TableFile& table);
  void PrepareRewrite(TableFile& table, const std::vector<std::uint32_t>& sequence);
  void TableRewritten(TableFile& table);
  void RewriteDropped();
  // The steps of the bag's part in the unit (order.h), done by unit_.
  void BeforeWrite(TableFile& table, Order::TableWrite kind) { unit_.BeforeWrite(table, kind); }
  void AfterWrite() { unit_.AfterWrite(); }
  void PrepareStore() { unit_.PrepareStore(); }
  void WriteHeldBack() { unit_.WriteHeldBack(); }
  void UnitStored() { unit_.UnitStored(); }
  void LeaveOutOfStep() { unit_.LeaveOutOfStep(); }
  void UnitDropped() { unit_.UnitDropped(); }
  void Commit() { unit_.Commit(); }
  // The table could not store the unit the keys were changed for: the
  // bag's changes in memory are dropped and its marks stay on disk, so
  // that the next open rebuilds it (order.h, Abandon).
  void Abandon();
  void Close();

  // The operations on the bag the steps of a unit are made of
  // (IndexUnit::File).
  std::string Path() const override { return path(); }
  std::unique_ptr<HeldUpdateLock> LockForWrite(bool forStore) override;
  bool ChangeMarked() const override { return bag_.changeMarked(); }
  void SetChangeMark(bool on) override { bag_.SetChangeMark(on); }
  void MarkUnsynced() override;
  void WriteWaiting(bool unmark) override;
  bool KeyChanges(TableFile& table) override;
  void HoldBack(bool on) override { bag_.SetWriteThrough(!on); }
  bool BeginBatch() override;
  void MarkBatch() override;
  bool EndBatch(bool written) override;
  void ForgetPendingAppend() override { pendingAppend_ = 0; }
  void GiveUpChanges() override;
  void Rebuild() override;

  CdxBag bag_;
  // The area's table, which the bag is rebuilt from in shared use.
  TableFile* table_ = nullptr;
  // Holds the open lock.
  os::File lockFile_;
  bool shared_;
  bool readOnly_;
  bool structural_ = false;
  const CdxOrder* keeper_ = nullptr;
  // Raised by every change this area makes to the tags: positions the
  // orders took before are no longer the table's record.
  std::uint64_t changes_ = 0;
  // The keys the current record had before its announced change, by tag;
  // nothing while no change is announced.
  std::optional<std::map<std::string, std::optional<std::string>>> oldKeys_;
  // Exclusive use: the record appended blank whose keys wait, and the keys
  // of a blank record by tag.
  std::uint32_t pendingAppend_ = 0;
  std::optional<std::map<std::string, std::optional<std::string>>> blankKeys_;
  // The bag built for a zap or pack, under a temporary name beside this one.
  BuildFile rewritten_;
  // The open found the bag in step (or rebuilt it): only then may this area
  // take a sync mark away.
  bool opened_ = false;
  bool abandoned_ = false;
  // The bag's part in the area's unit of work: its marks and the lock held
  // for the unit's writes (after the bag, whose file the lock lies on).
  IndexUnit unit_;
};

class CdxOrder final : public Order {
 public:
  CdxOrder(std::shared_ptr<CdxOpenBag> bag, std::string tag);
  ~CdxOrder() override;

  CdxOpenBag& Bag() const { return *bag_; }
  std::string Name() const override { return tag_; }
  std::string BagName() const override { return bag_->path(); }
  std::string KeyExpression() const override;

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
  // Whether this order does the bag's upkeep (the first to ask does).
  bool Keeps();
  CdxTag& Tag() const;
  // The record of the entry the tag stands on (0 on none); a "damaged
  // file" error for a record number past the table's end.
  std::uint32_t Entry(TableFile& table, CdxTag& tag);
  bool OnCurrent(const TableFile& table, CdxTag& tag) const;
  // Brings the tag to the entry of the table's current record; false when
  // the record has none (the tag then stands on the entry after where it
  // would be, or on none).
  bool FindCurrent(TableFile& table, CdxTag& tag);
  void Positioned(CdxTag& tag);
  // Runs a reading operation on the bag (IndexAccess says how in
  // shared use) and gives its result.
  template <typename Operation>
  auto Read(Operation operation);
  // A step of a walk within the leaf the walk entered (in shared use with
  // the bag's counter checked), as long as the table's walk went on
  // uninterrupted (TableFile::WalkEpoch) and the nodes kept stand; false
  // when the step needs the lock, or the nodes.
  bool StepOnEnteredLeaf(TableFile& table, CdxTag& tag, bool forward);
  // Notes the leaf a walk's step entered (in shared use with the counter
  // checked);
  // the table reads the records the leaf names from there on at once
  // (TableFile::EnterPage).
  void EnteredLeaf(TableFile& table, const CdxTag& tag, bool forward);

  std::shared_ptr<CdxOpenBag> bag_;
  std::string tag_;
  // The tag as last looked up, while the bag's tags stay those it was
  // found among (a walk's steps need not search the directory each).
  mutable CdxTag* foundTag_ = nullptr;
  mutable std::uint64_t foundAmong_ = 0;
  // The bag's change count when this order last placed its tag.
  std::uint64_t positionedAt_ = 0;
  // The leaf a walk entered.
  LeafWalk walk_;
  bool closed_ = false;
};

}  // namespace platform::dbf
