#include "platform/dbf/cdx_order.h"

#include <exception>
#include <utility>

#include "platform/dbf/build_file.h"
#include "platform/dbf/cdx_key.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/index_access.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/index_marks.h"
#include "platform/dbf/index_rebuild.h"
#include "platform/dbf/named_file.h"
#include "platform/dbf/table_file.h"
#include "platform/os/file.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

namespace rt = platform::runtime;

namespace {

std::size_t NameStart(std::string_view path) {
  auto slash = path.find_last_of("\\/:");
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// The record numbers 1..count.
std::vector<std::uint32_t> AllRecords(std::uint32_t count) {
  std::vector<std::uint32_t> records(count);
  for (std::uint32_t recno = 1; recno <= count; ++recno) records[recno - 1] = recno;
  return records;
}

// A build's progress that calls `eval` after every `every` records (the
// build reports in steps of its own); none without `eval`.
CdxProgress EvalProgress(const std::function<bool()>& eval, std::uint64_t every) {
  if (!eval) return {};
  const std::uint64_t step = every == 0 ? 1 : every;
  return [eval, step, calls = std::uint64_t{0}](std::uint64_t done, std::uint64_t) mutable {
    for (; calls < done / step; ++calls) {
      if (!eval()) return false;
    }
    return true;
  };
}

}  // namespace

std::string CdxBagPath(std::string_view path) {
  std::string out(rt::AllTrim(path));
  if (out.find('.', NameStart(out)) == std::string::npos) out += ".cdx";
  return out;
}

std::string StructuralBagPath(std::string_view tablePath) {
  std::string out(tablePath);
  auto dot = out.rfind('.');
  if (dot != std::string::npos && dot >= NameStart(out)) out.resize(dot);
  return out + ".cdx";
}

// One operation on the bag (IndexAccess): the bag's side.

IndexUnit& CdxOpenBag::Unit() { return unit_; }

os::File& CdxOpenBag::UpdateLockFile() { return bag_.file(); }

std::uint64_t CdxOpenBag::UpdateLockOffset() const { return kCdxUpdateLock; }

std::uint64_t CdxOpenBag::RebuildLockOffset() const { return kCdxRebuildLock; }

bool CdxOpenBag::SharedUse() const { return shared_; }

bool CdxOpenBag::ReadOnlyUse() const { return readOnly_; }

// The bag's counter as last seen. A batch's reads run under the lock: its
// changed nodes wait in memory beside those the counter stands for.
bool CdxOpenBag::KeptStillCurrent(IndexAccess::Kind kind) {
  return kind == IndexAccess::kReadKept && !unit_.inBatch() && bag_.CounterUnchanged();
}

void CdxOpenBag::SetBeforeUncachedRead(std::function<void()> hook) { bag_.SetBeforeBlockRead(std::move(hook)); }

bool CdxOpenBag::Reread() {
  if (!bag_.Refresh()) return false;
  // The blank keys of a record appended in a batch still wait to go in.
  if (pendingAppend_ == 0) blankKeys_.reset();
  return true;
}

// The open bag.

namespace {
// Changed nodes held in memory in exclusive use before they are written.
constexpr std::size_t kMaxWaitingNodes = 16384;
}  // namespace

CdxOpenBag::CdxOpenBag(CdxBag bag, os::File lockFile, bool shared, bool readOnly)
    : bag_(std::move(bag)),
      lockFile_(std::move(lockFile)),
      shared_(shared),
      readOnly_(readOnly),
      unit_(*this, shared, readOnly) {
  HoldChanges();
}

void CdxOpenBag::HoldChanges() {
  if (shared_) return;
  if (!readOnly_) bag_.SetWriteThrough(false);
  // In exclusive use, the bag's blocks read again and again are held in memory.
  bag_.file().HoldBlocks(true);
}

void CdxOpenBag::Changed() {
  ++changes_;
  // Held in memory, changed nodes are written before they fill too much
  // of it.
  if (bag_.waitingNodes() > kMaxWaitingNodes) bag_.Flush();
}

CdxOpenBag::~CdxOpenBag() {
  rewritten_.Discard();
  if (!readOnly_) LeaveBag();
}

std::optional<os::File> CdxOpenBag::LockOpen(const std::string& path, bool shared, bool readOnly) {
  auto file = os::File::Open(path, readOnly ? os::Access::kRead : os::Access::kReadWrite);
  if (!file) FileFailure(file.status());
  if (!TakeOpenLock(*file, kCdxOpenLock, shared, readOnly)) return std::nullopt;
  return std::move(*file);
}

std::shared_ptr<CdxOpenBag> CdxOpenBag::Open(TableFile& table, std::string_view path, bool shared, bool readOnly,
                                             const std::function<bool()>& holdExclusively) {
  const std::string file = CdxBagPath(path);
  struct Found {
    os::File lock;
    CdxBag bag;
    bool outOfStep;
  };
  // A bag rebuilt, or a table packed, sorted or copied onto at another
  // station, puts a new bag in place by a rename, perhaps between the open
  // lock here and the bag's read: the bag read is the file the lock lies
  // on, or the name is opened and locked afresh.
  std::optional<Found> found = OpenAsNamed(file, [&]() -> std::optional<Found> {
    // The open lock is taken before a byte of the bag is read.
    std::optional<os::File> lock = LockOpen(file, shared, readOnly);
    if (!lock) return std::nullopt;
    const os::FileIdentity locksOn = RequireStillNamed(*lock);
    AfterOpenLock(lock->path());
    if (!readOnly) ClearStaleBuildFilesBeside(lock->path());
    std::optional<CdxBag> bag;
    bool outOfStep = false;
    {
      // A writer keeps the update lock while its mark stands: the mark read
      // under it was left by a writer that stopped.
      HeldByteLock update(*lock, kCdxUpdateLock);
      if (shared) update.Wait(os::LockKind::kShared, Rebuilder(*lock, kCdxRebuildLock));
      bag.emplace(CdxBag::Open(lock->path(), table.GetStructure(), readOnly));
      RequireReadWhereLocked(bag->file().Identity(), locksOn);
      outOfStep = OutOfStepAtOpen(bag->changeMarked(), bag->syncMarked(), *lock, kCdxOpenLock);
    }
    return Found{std::move(*lock), std::move(*bag), outOfStep};
  });
  if (!found) return nullptr;
  found->bag.RequireUsable();
  std::shared_ptr<CdxOpenBag> open(new CdxOpenBag(std::move(found->bag), std::move(found->lock), shared, readOnly));
  open->table_ = &table;
  // The bag is rebuilt in place by whoever meets the mark first; the
  // others wait for it and go on with the rebuilt bag.
  CdxOpenBag& opened = *open;
  auto inPlace = [&opened] {
    HeldByteLock update(opened.lockFile_, kCdxUpdateLock);
    update.Wait(os::LockKind::kShared, Rebuilder(opened.lockFile_, kCdxRebuildLock));
    RebuildInPlaceAtOpen({opened.lockFile_,
                          kCdxOpenLock,
                          kCdxUpdateLock,
                          kCdxRebuildLock,
                          [&opened] { return opened.bag_.changeMarked(); },
                          [&opened] { return opened.bag_.syncMarked(); },
                          [&opened] { opened.bag_.Refresh(); },
                          [&opened] { opened.RebuildInPlace(); }});
  };
  RebuildAtOpen(found->outOfStep, shared, readOnly, holdExclusively, open->path(), inPlace,
                [&] { open->PutInPlace(table, open->BuildAllBeside(table)); });
  open->opened_ = true;
  return open;
}

std::vector<std::unique_ptr<CdxOrder>> CdxOpenBag::Orders() {
  std::vector<std::unique_ptr<CdxOrder>> orders;
  for (std::size_t i = 0; i < bag_.tagCount(); ++i)
    orders.push_back(std::make_unique<CdxOrder>(shared_from_this(), bag_.tag(i).name()));
  return orders;
}

std::unique_ptr<CdxOrder> CdxOpenBag::OrderOf(std::string_view tag) {
  const CdxTag* found = bag_.FindTag(tag);
  return found ? std::make_unique<CdxOrder>(shared_from_this(), found->name()) : nullptr;
}

CdxTag& CdxOpenBag::Tag(std::string_view name) {
  CdxTag* tag = bag_.FindTag(name);
  if (!tag) ThrowEngineError("Das Tag " + std::string(name) + " gibt es nicht mehr in der Indexdatei " + path());
  return *tag;
}

std::optional<std::string> CdxOpenBag::KeyOf(const CdxTag& tag, TableFile& table) const {
  return tag.KeyOf(TableRecord(table));
}

bool CdxOpenBag::AddTag(TableFile& table, const CdxTagDefinition& definition, const std::function<bool()>& eval,
                        std::uint64_t every, const std::function<bool()>& holdExclusively) {
  if (readOnly_) ThrowEngineError("Indexdatei ist nur zum Lesen geöffnet: "_a + path());
  InsertPendingAppend();
  std::optional<IndexAccess> access(std::in_place, Accessed(), IndexAccess::kChange);
  if (shared_) table.RefreshRecordCount();
  const CdxProgress progress = EvalProgress(eval, every);
  bool built = false;
  if (holdExclusively && holdExclusively() && !OpenElsewhere(lockFile_, kCdxOpenLock)) {
    // A tag made again or new: the bag with it built anew (and the other
    // tags as they are) goes beside this one and takes its place in one
    // rename, so that a process stopped on the way, or a power cut, leaves
    // this bag or the new one whole.
    const std::vector<std::uint32_t> records = AllRecords(table.RecordCount());
    const std::uint32_t before = table.RecNo();
    BuildFile beside;
    try {
      beside = BuildBeside(table, records, &definition, progress);
    } catch (...) {
      table.GoTo(before);
      throw;
    }
    table.GoTo(before);
    built = !beside.empty();
    if (built) {
      // The update lock held for the build lies on the file that goes.
      access.reset();
      PutInPlace(table, std::move(beside));
    }
  } else {
    // Beside other holders of the bag the tag is added or replaced in
    // place: its new entry goes into the directory before the old one
    // leaves it, the tag and then the directory handed to the disk.
    built = bag_.AddTag(definition, table, progress);
  }
  blankKeys_.reset();
  ++changes_;
  return built;
}

// Upkeep.

TableFile* CdxOpenBag::RebuildSource() const { return abandoned_ ? nullptr : table_; }

void CdxOpenBag::RebuildInPlace() {
  const BuildFile built = BuildAllBeside(*table_);
  bag_.TakeOver(built.path());
  // Shared, every change reaches the file at once; what waited in memory
  // went with the file as it was.
  bag_.SetWriteThrough(true);
  blankKeys_.reset();
  // Positions taken before stand in the bag as it was.
  ++changes_;
}

void CdxOpenBag::MarkUnsynced() {
  if (!bag_.syncMarked()) bag_.SetSyncMark(true);
}

void CdxOpenBag::LeaveBag() {
  if (!lockFile_.isOpen()) return;
  std::optional<IndexAccess> access;
  TakeSyncMarkAway(
      table_,
      [&] {
        if (shared_) access.emplace(Accessed(), IndexAccess::kChange);
        return opened_ && bag_.syncMarked() && !OpenElsewhere(lockFile_, kCdxOpenLock);
      },
      [&] {
        bag_.Flush();
        bag_.SetSyncMark(false);
      });
  // Released under the update lock: an area closing after this one finds
  // it gone and takes the mark away.
  (void)lockFile_.Unlock(kCdxOpenLock, 1);
}

std::unique_ptr<IndexAccess> CdxOpenBag::ChangeAccess() {
  return unit_.holdsLock() ? nullptr : std::make_unique<IndexAccess>(Accessed(), IndexAccess::kChange);
}

void CdxOpenBag::InsertPendingAppend() {
  if (pendingAppend_ == 0) return;
  std::unique_ptr<IndexAccess> access = ChangeAccess();
  const std::uint32_t recno = pendingAppend_;
  pendingAppend_ = 0;
  unit_.ChangeKeys([&] {
    for (std::size_t i = 0; i < bag_.tagCount(); ++i) {
      CdxTag& tag = bag_.tag(i);
      auto key = blankKeys_->find(tag.name());
      if (key != blankKeys_->end() && key->second) tag.Insert(*key->second, recno);
    }
  });
  Changed();
}

void CdxOpenBag::RecordChanging(TableFile& table) {
  if (pendingAppend_ != 0 && pendingAppend_ != table.RecNo()) InsertPendingAppend();
  std::map<std::string, std::optional<std::string>> keys;
  // A record appended blank has no keys in the tags yet.
  if (pendingAppend_ != table.RecNo()) {
    for (std::size_t i = 0; i < bag_.tagCount(); ++i) keys[bag_.tag(i).name()] = KeyOf(bag_.tag(i), table);
  }
  oldKeys_ = std::move(keys);
}

void CdxOpenBag::RecordWritten(TableFile& table) {
  if (!oldKeys_) return;
  const std::map<std::string, std::optional<std::string>> old = std::move(*oldKeys_);
  oldKeys_.reset();
  const std::uint32_t recno = table.RecNo();
  if (pendingAppend_ == recno) {
    // Appended and changed before its keys went in: the new keys alone.
    std::unique_ptr<IndexAccess> access = ChangeAccess();
    pendingAppend_ = 0;
    unit_.ChangeKeys([&] {
      for (std::size_t i = 0; i < bag_.tagCount(); ++i) {
        CdxTag& tag = bag_.tag(i);
        if (auto key = KeyOf(tag, table)) tag.Insert(*key, recno);
      }
    });
    Changed();
    return;
  }
  std::map<std::string, std::optional<std::string>> fresh;
  for (std::size_t i = 0; i < bag_.tagCount(); ++i) fresh[bag_.tag(i).name()] = KeyOf(bag_.tag(i), table);
  if (fresh == old) return;
  std::unique_ptr<IndexAccess> access = ChangeAccess();
  // Tags another station added meanwhile were built from the table as it
  // stood: the record's new key goes in where it is missing.
  unit_.ChangeKeys([&] {
    for (std::size_t i = 0; i < bag_.tagCount(); ++i) {
      CdxTag& tag = bag_.tag(i);
      auto known = fresh.find(tag.name());
      const std::optional<std::string> key = known != fresh.end() ? known->second : KeyOf(tag, table);
      auto before = old.find(tag.name());
      if (before != old.end()) {
        if (before->second == key) continue;
        if (before->second) tag.Remove(*before->second, recno);
      }
      if (key) tag.Insert(*key, recno);
    }
  });
  Changed();
}

bool CdxOpenBag::KeyChanges(TableFile& table) {
  if (!oldKeys_) return false;
  if (pendingAppend_ == table.RecNo()) return true;
  for (std::size_t i = 0; i < bag_.tagCount(); ++i) {
    auto before = oldKeys_->find(bag_.tag(i).name());
    if (before == oldKeys_->end() || before->second != KeyOf(bag_.tag(i), table)) return true;
  }
  return false;
}

// The bag's operations for the steps of a unit (IndexUnit::File).

std::unique_ptr<HeldUpdateLock> CdxOpenBag::LockForWrite(bool forStore) {
  return std::make_unique<IndexAccess>(Accessed(), forStore ? IndexAccess::kStore : IndexAccess::kChange);
}

void CdxOpenBag::WriteWaiting(bool unmark) {
  // The mark is written at once: it goes after the nodes.
  bag_.Flush();
  if (unmark) bag_.SetChangeMark(false);
}

bool CdxOpenBag::BeginBatch() {
  if (!bag_.Defers()) return false;
  bag_.BeginBatch();
  return true;
}

void CdxOpenBag::MarkBatch() {
  bag_.SetChangeMark(true);
  MarkUnsynced();
}

bool CdxOpenBag::EndBatch(bool written) {
  const bool missed = written && bag_.BatchMissedTags();
  bag_.EndBatch(written);
  return !missed;
}

void CdxOpenBag::GiveUpChanges() {
  bag_.GiveUpChanges();
  blankKeys_.reset();
  // Positions taken before stand in the bag as it was.
  ++changes_;
}

void CdxOpenBag::Rebuild() { PutInPlace(*table_, BuildAllBeside(*table_)); }

void CdxOpenBag::ChangeDropped() { oldKeys_.reset(); }

void CdxOpenBag::RecordAppended(TableFile& table) {
  InsertPendingAppend();
  // In exclusive use, or held back under the table's file lock.
  const bool waits = !shared_ || unit_.heldBack() || unit_.inBatch();
  if (waits && blankKeys_) {
    // Most appended records are filled at once: their blank keys would go
    // in only to come out again.
    pendingAppend_ = table.RecNo();
    return;
  }
  if (waits) {
    blankKeys_.emplace();
    for (std::size_t i = 0; i < bag_.tagCount(); ++i) (*blankKeys_)[bag_.tag(i).name()] = KeyOf(bag_.tag(i), table);
    pendingAppend_ = table.RecNo();
    return;
  }
  // Other stations find the record as soon as the table counts it.
  std::unique_ptr<IndexAccess> access = ChangeAccess();
  unit_.ChangeKeys([&] {
    for (std::size_t i = 0; i < bag_.tagCount(); ++i) {
      CdxTag& tag = bag_.tag(i);
      if (auto key = KeyOf(tag, table)) tag.Insert(*key, table.RecNo());
    }
  });
  Changed();
}

void CdxOpenBag::PrepareRewrite(TableFile& table, const std::vector<std::uint32_t>& sequence) {
  rewritten_.Discard();
  InsertPendingAppend();
  rewritten_ = BuildBeside(table, sequence);
}

BuildFile CdxOpenBag::BuildBeside(TableFile& table, const std::vector<std::uint32_t>& records,
                                  const CdxTagDefinition* anew, const CdxProgress& progress) {
  // The new bag holds the same tags, numbered as the table will be.
  std::vector<CdxTagDefinition> definitions;
  for (std::size_t i = 0; i < bag_.tagCount(); ++i) {
    const CdxTag& tag = bag_.tag(i);
    if (anew && rt::Upper(anew->name) == tag.name()) continue;
    definitions.push_back({tag.name(), tag.keyExpression(), tag.forExpression(), tag.unique(), tag.descending()});
  }
  if (anew) definitions.push_back(*anew);
  return BuildBagBeside(path(), table, records, definitions, anew ? progress : CdxProgress());
}

BuildFile CdxOpenBag::BuildBagBeside(const std::string& bagPath, TableFile& table,
                                     const std::vector<std::uint32_t>& records,
                                     const std::vector<CdxTagDefinition>& definitions, const CdxProgress& progress) {
  // Erased again on every way out but the one that hands it over.
  BuildFile temp = BuildFile::Create(bagPath, "CDX");
  {
    CdxBag fresh = CdxBag::Create(temp.path(), table.GetStructure());
    // Handed to the disk as a whole below.
    fresh.SetSyncEachTag(false);
    std::string bytes;
    const StoredRecord record(table, bytes);
    auto read = [&](std::uint32_t position) -> const RecordAccessor& {
      table.ReadRecordBytes(records[position - 1], bytes);
      return record;
    };
    for (std::size_t i = 0; i < definitions.size(); ++i) {
      // The progress is the last tag's, which a stop leaves out.
      const bool last = i + 1 == definitions.size();
      if (!fresh.AddTag(definitions[i], static_cast<std::uint32_t>(records.size()), read,
                        last ? progress : CdxProgress())) {
        // The build was stopped: nothing takes the bag's place.
        return {};
      }
    }
    // On the disk before it takes the place of the bag: a power cut leaves
    // the earlier bag or the whole new one.
    if (auto synced = fresh.file().Flush(); !synced) FileFailure(synced);
  }
  return temp;
}

bool CdxOpenBag::CreateWithTag(TableFile& table, const std::string& path, const CdxTagDefinition& definition,
                               const std::function<bool()>& eval, std::uint64_t every) {
  const std::string file = CdxBagPath(path);
  // A call a stopped writer left half-written in the table is put back
  // first: the bag holds the keys of the records as they stand.
  table.SettleStoppedWriter();
  // The records the bag is built from are on the disk before it is, so
  // that a power cut never leaves it naming records the table lost.
  table.SyncFiles();
  const std::vector<std::uint32_t> records =
      AllRecords(table.SoleWriter() ? table.RecordCount() : table.RefreshRecordCount());
  BuildFile built = BuildBagBeside(file, table, records, {definition}, EvalProgress(eval, every));
  if (built.empty()) return false;
  built.Place(file);
  return true;
}

void CdxOpenBag::MarkOutOfStep() {
  try {
    IndexAccess access(Accessed(), IndexAccess::kChange);
    bag_.SetChangeMark(true);
  } catch (const IndexOutOfStepError&) {
    // Marked already, by a station that could not rebuild it yet.
  }
}

BuildFile CdxOpenBag::BuildAllBeside(TableFile& table) {
  return BuildBeside(table, AllRecords(shared_ ? table.RefreshRecordCount() : table.RecordCount()));
}

void CdxOpenBag::PutInPlace(TableFile& table, BuildFile built) {
  unit_.FileReplaced();
  const std::string target = path();
  PlaceIndex(std::move(built), target, [&] {
    lockFile_.Close();
    auto lock = os::File::Open(target, readOnly_ ? os::Access::kRead : os::Access::kReadWrite);
    if (!lock) FileFailure(lock.status());
    LockPlacedIndex(*lock, kCdxOpenLock, shared_, readOnly_);
    lockFile_ = std::move(*lock);
    bag_ = CdxBag::Open(target, table.GetStructure(), readOnly_);
    HoldChanges();
  });
}

void CdxOpenBag::TableRewritten(TableFile& table) {
  pendingAppend_ = 0;
  oldKeys_.reset();
  blankKeys_.reset();
  ++changes_;
  try {
    if (rewritten_.empty()) rewritten_ = BuildAllBeside(table);
    PutInPlace(table, std::move(rewritten_));
  } catch (...) {
    // The table stands rewritten: a new bag that did not take the old
    // one's place leaves the mark the rewrite set on it, for the next
    // open to rebuild the bag.
    rewritten_.Discard();
    unit_.RewriteDropped();
    throw;
  }
}

void CdxOpenBag::RewriteDropped() {
  rewritten_.Discard();
  unit_.RewriteDropped();
}

void CdxOpenBag::Abandon() {
  // The change mark stays on disk, and so does the sync mark, for the next
  // open, which rebuilds; what waits in memory is dropped.
  abandoned_ = true;
  opened_ = false;
  unit_.Abandon();
}

void CdxOpenBag::Close() {
  if (abandoned_) return;
  unit_.Close();
}

// The orders.

CdxOrder::CdxOrder(std::shared_ptr<CdxOpenBag> bag, std::string tag) : bag_(std::move(bag)), tag_(std::move(tag)) {}

CdxOrder::~CdxOrder() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; the area calls Close() for that.
  }
}

bool CdxOrder::Keeps() {
  if (closed_) return false;
  if (!bag_->keeper_) bag_->keeper_ = this;
  return bag_->keeper_ == this;
}

CdxTag& CdxOrder::Tag() const {
  const std::uint64_t among = bag_->bag_.tagsLoaded();
  if (!foundTag_ || foundAmong_ != among) {
    foundTag_ = &bag_->Tag(tag_);
    foundAmong_ = among;
  }
  return *foundTag_;
}

std::string CdxOrder::KeyExpression() const {
  const CdxTag* tag = bag_->bag_.FindTag(tag_);
  return tag ? tag->keyExpression() : std::string();
}

std::uint32_t CdxOrder::Entry(TableFile& table, CdxTag& tag) {
  if (tag.AtEnd()) return 0;
  return CountedEntry(table, bag_->shared_, tag.currentRecno(), bag_->path(), tag_);
}

void CdxOrder::Positioned(CdxTag&) { positionedAt_ = bag_->changes_; }

bool CdxOrder::OnCurrent(const TableFile& table, CdxTag& tag) const {
  return positionedAt_ == bag_->changes_ && !tag.AtEnd() && tag.currentRecno() == table.RecNo();
}

bool CdxOrder::FindCurrent(TableFile& table, CdxTag& tag) {
  const std::uint32_t recno = table.RecNo();
  const std::optional<std::string> key = bag_->KeyOf(tag, table);
  Positioned(tag);
  if (!key) {
    // Left out by the tag's condition: no place at all.
    tag.GoTo({}, 0);
    return false;
  }
  if (tag.GoTo(*key, recno)) return true;
  // Without an entry (left out of a unique tag, or not yet entered by the
  // station that appended it): the entry after the place its key would have.
  tag.Seek(*key, true);
  while (!tag.AtEnd() && !tag.descending() && tag.currentKey() == *key && tag.currentRecno() < recno) {
    if (!tag.Next()) tag.GoTo({}, 0);
  }
  return false;
}

template <typename Operation>
auto CdxOrder::Read(Operation operation) {
  return ReadKeptFirst<IndexAccess>(bag_->Accessed(), IndexAccess::kReadKept, IndexAccess::kRead, operation);
}

std::uint32_t CdxOrder::First(TableFile& table) {
  bag_->InsertPendingAppend();
  return Read([&]() -> std::uint32_t {
    CdxTag& tag = Tag();
    const bool on = tag.First();
    Positioned(tag);
    return on ? Entry(table, tag) : 0;
  });
}

std::uint32_t CdxOrder::Last(TableFile& table) {
  bag_->InsertPendingAppend();
  return Read([&]() -> std::uint32_t {
    CdxTag& tag = Tag();
    const bool on = tag.Last();
    Positioned(tag);
    return on ? Entry(table, tag) : 0;
  });
}

// Shared use: a walk reads the bag's counter (and takes the update lock
// where the bag changed or a node must be read) when a step enters a leaf,
// not at the steps on it (leaf_walk.h); the step that leaves the leaf reads
// it again. In exclusive use, a change of the area's own sends the step the long
// way (the bag's epoch moves on).
bool CdxOrder::StepOnEnteredLeaf(TableFile& table, CdxTag& tag, bool forward) {
  if (!walk_.OnEntered(table.WalkEpoch(), tag.currentNode()) || !OnCurrent(table, tag)) return false;
  return tag.StepInLeaf(forward);
}

void CdxOrder::EnteredLeaf(TableFile& table, const CdxTag& tag, bool forward) {
  walk_.Entered(table, tag.currentNode(), bag_->shared_,
                [&](std::vector<std::uint32_t>& recnos) { tag.LeafRecnosAhead(forward, recnos); });
}

std::uint32_t CdxOrder::Next(TableFile& table) {
  if (table.IsPhantom()) return 0;
  bag_->InsertPendingAppend();
  if (CdxTag& kept = Tag(); StepOnEnteredLeaf(table, kept, true)) return Entry(table, kept);
  return Read([&]() -> std::uint32_t {
    // Reading the bag again may renew its tags: the tag is looked up under the lock.
    CdxTag& tag = Tag();
    if (!OnCurrent(table, tag) && !FindCurrent(table, tag)) return Entry(table, tag);
    const std::uint32_t recno = tag.Next() ? Entry(table, tag) : 0;
    EnteredLeaf(table, tag, true);
    return recno;
  });
}

std::uint32_t CdxOrder::Prev(TableFile& table) {
  if (table.IsPhantom()) return Last(table);
  bag_->InsertPendingAppend();
  if (CdxTag& kept = Tag(); StepOnEnteredLeaf(table, kept, false)) return Entry(table, kept);
  return Read([&]() -> std::uint32_t {
    // Reading the bag again may renew its tags: the tag is looked up under the lock.
    CdxTag& tag = Tag();
    // Found or not, the entry before the place of the record's key comes
    // before it (from no place at all: the last entry).
    if (!OnCurrent(table, tag)) FindCurrent(table, tag);
    const std::uint32_t recno = tag.Prev() ? Entry(table, tag) : 0;
    EnteredLeaf(table, tag, false);
    return recno;
  });
}

Order::SeekResult CdxOrder::Seek(TableFile& table, const rt::Value& key, bool soft) {
  bag_->InsertPendingAppend();
  return Read([&]() -> SeekResult {
    CdxTag& tag = Tag();
    const std::string bytes = CdxSeekBytes(key, tag.shape());
    const bool found = tag.Seek(bytes, soft);
    Positioned(tag);
    if (found || (soft && !tag.AtEnd())) return {Entry(table, tag), found};
    return {};
  });
}

bool CdxOrder::KeyMatches(TableFile& table, const rt::Value& key) {
  if (table.IsPhantom()) return false;
  CdxTag& tag = Tag();
  const std::string bytes = CdxSeekBytes(key, tag.shape());
  const std::optional<std::string> current = bag_->KeyOf(tag, table);
  return current && current->compare(0, bytes.size(), bytes) == 0;
}

void CdxOrder::RecordChanging(TableFile& table) {
  if (Keeps()) bag_->RecordChanging(table);
}

void CdxOrder::RecordWritten(TableFile& table) {
  if (Keeps()) bag_->RecordWritten(table);
}

void CdxOrder::ChangeDropped(TableFile&) {
  if (Keeps()) bag_->ChangeDropped();
}

void CdxOrder::RecordAppended(TableFile& table) {
  if (Keeps()) bag_->RecordAppended(table);
}

void CdxOrder::PrepareRewrite(TableFile& table, const std::vector<std::uint32_t>& sequence) {
  if (Keeps()) bag_->PrepareRewrite(table, sequence);
}

void CdxOrder::TableRewritten(TableFile& table) {
  if (Keeps()) bag_->TableRewritten(table);
}

void CdxOrder::RewriteDropped() {
  if (Keeps()) bag_->RewriteDropped();
}

void CdxOrder::BeforeWrite(TableFile& table, TableWrite kind) {
  if (Keeps()) bag_->BeforeWrite(table, kind);
}

void CdxOrder::AfterWrite() {
  if (Keeps()) bag_->AfterWrite();
}

void CdxOrder::PrepareStore() {
  if (Keeps()) bag_->PrepareStore();
}

void CdxOrder::WriteHeldBack() {
  if (Keeps()) bag_->WriteHeldBack();
}

void CdxOrder::UnitStored() {
  if (Keeps()) bag_->UnitStored();
}

void CdxOrder::Commit() {
  if (Keeps()) bag_->Commit();
}

void CdxOrder::LeaveOutOfStep() {
  if (Keeps()) bag_->LeaveOutOfStep();
}

void CdxOrder::UnitDropped() {
  if (Keeps()) bag_->UnitDropped();
}

void CdxOrder::Abandon() {
  if (closed_) return;
  closed_ = true;
  bag_->Abandon();
}

void CdxOrder::Close() {
  if (closed_) return;
  const bool keeper = bag_->keeper_ == this;
  closed_ = true;
  if (!keeper) return;
  // Another order of the bag that stays open takes the upkeep over.
  bag_->keeper_ = nullptr;
  bag_->Close();
}

}  // namespace platform::dbf
