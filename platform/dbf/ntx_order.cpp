#include "platform/dbf/ntx_order.h"

#include <numeric>
#include <utility>
#include <vector>

#include "platform/dbf/build_file.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/index_access.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/index_marks.h"
#include "platform/dbf/index_rebuild.h"
#include "platform/dbf/named_file.h"
#include "platform/dbf/table_file.h"
#include "platform/os/file.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

// The name of a file without folder and extension, upper-cased: the name of
// its order.
std::string OrderNameOf(std::string_view path) {
  auto slash = path.find_last_of("\\/:");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return rt::Upper(name);
}

// The shape of a key of this expression in a file of this key width.
KeyShape ShapeFor(const Expression& key, const NtxIndex& index) {
  const KeyShape expected = key.Shape();
  KeyShape shape{expected.type, index.keyLength(), index.keyDecimals()};
  const bool fits = (shape.type == 'D' && shape.length == 8) || (shape.type == 'L' && shape.length == 1) ||
                    shape.type == 'C' || (shape.type == 'N' && shape.decimals < shape.length);
  // A text key as long as the file says or the expression gives: one that
  // differs would be cut or padded, and seeks would go wrong unnoticed.
  const bool sameWidth = shape.type != 'C' || shape.length == expected.length;
  if (!fits || !sameWidth) {
    ThrowDamaged(index.path(), "Schlüssellänge "_a + std::to_string(index.keyLength()) + " passt nicht zum Ausdruck " +
                                   key.text());
  }
  return shape;
}

// The key expression the file holds, for the table; one the table cannot
// compute (damaged, or of another table) is the file's fault.
Expression CompileKeyOf(const NtxIndex& index, const TableFile& table) {
  try {
    return Expression::Compile(index.keyExpression(), table.GetStructure());
  } catch (const rt::RuntimeError& error) {
    ThrowDamaged(index.path(), error.what());
  }
}

// Adds the keys of the table's first `count` records to a build; false
// when the build was stopped.
bool AddTableKeys(NtxBuilder& builder, TableFile& table, const Expression& key, const KeyShape& shape,
                  std::uint32_t count) {
  builder.Reserve(count);
  std::string bytes;
  const StoredRecord record(table, bytes);
  for (std::uint32_t recno = 1; recno <= count; ++recno) {
    table.ReadRecordBytes(recno, bytes);
    if (!builder.Add(KeyBytes(key.Evaluate(record), shape), recno)) return false;
  }
  return true;
}

// Builds a shared index anew from the records the table counts now, beside
// it, and takes the result over in place (index_rebuild.h).
void RebuildFromTable(NtxIndex& index, TableFile& table, const Expression& key, const KeyShape& shape) {
  NtxBuilder builder({index.keyExpression(), index.keyLength(), index.keyDecimals(), index.unique()});
  AddTableKeys(builder, table, key, shape, table.RefreshRecordCount());
  std::optional<StagedNtx> built = builder.WriteBeside(index.path());
  index.TakeOver(*built);
}

}  // namespace

std::string NtxBagPath(std::string_view path) {
  std::string out(rt::AllTrim(path));
  auto slash = out.find_last_of("\\/:");
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (out.find('.', nameStart) == std::string::npos) out += ".ntx";
  return out;
}

// One operation on the index (IndexAccess): the index's side.

IndexUnit& NtxOrder::Unit() { return unit_; }

os::File& NtxOrder::UpdateLockFile() { return Index().file(); }

std::uint64_t NtxOrder::UpdateLockOffset() const { return kNtxUpdateLock; }

std::uint64_t NtxOrder::RebuildLockOffset() const { return kNtxRebuildLock; }

bool NtxOrder::SharedUse() const { return shared_; }

bool NtxOrder::ReadOnlyUse() const { return readOnly_; }

// The header's first bytes as last seen; a walk's step into a leaf reads
// them after the step instead, with the records of the leaf
// (NtxOrder::Step).
bool NtxOrder::KeptStillCurrent(IndexAccess::Kind kind) {
  return (kind == IndexAccess::kReadKept && Index().HeadUnchanged()) ||
         (kind == IndexAccess::kReadCheckAfter && Index().CanReadLockFree());
}

void NtxOrder::SetBeforeUncachedRead(std::function<void()> hook) { Index().SetBeforePageRead(std::move(hook)); }

bool NtxOrder::Reread() { return Index().Refresh(); }

template <typename Operation>
auto NtxOrder::Read(Operation operation) {
  return ReadKeptFirst<IndexAccess>(Accessed(), IndexAccess::kReadKept, IndexAccess::kRead,
                                    operation);
}

NtxOrder::NtxOrder(NtxIndex index, Expression key, KeyShape shape, bool shared, bool readOnly)
    : index_(std::move(index)),
      key_(std::move(key)),
      shape_(shape),
      name_(OrderNameOf(index_->path())),
      shared_(shared),
      readOnly_(readOnly),
      unit_(*this, shared, readOnly) {
  ApplyUse();
}

void NtxOrder::ApplyUse() {
  // In exclusive use, the index writes its pages on Commit and Close, and the
  // blocks of its file read again and again are held in memory; shared,
  // every change reaches the file before its lock is released.
  if (!readOnly_) index_->SetWriteThrough(shared_);
  if (!shared_) index_->file().HoldBlocks(true);
}

NtxOrder::~NtxOrder() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; the area calls Close() for that.
  }
}

std::unique_ptr<NtxOrder> NtxOrder::Make(NtxIndex index, Expression key, KeyShape shape, bool shared,
                                         bool readOnly) {
  if (!TakeOpenLock(index.file(), kNtxOpenLock, shared, readOnly)) return nullptr;
  // A new build of the file may have taken its place between its open and
  // this lock (Create): the lock then holds a file nobody keeps.
  RequireStillNamed(index.file());
  return std::unique_ptr<NtxOrder>(new NtxOrder(std::move(index), std::move(key), shape, shared, readOnly));
}

std::unique_ptr<NtxOrder> NtxOrder::Open(TableFile& table, std::string_view path, bool shared, bool readOnly,
                                         const std::function<bool()>& holdExclusively) {
  const std::string file = NtxBagPath(path);
  return OpenAsNamed(file, [&] { return OpenOnce(table, file, shared, readOnly, holdExclusively); });
}

std::unique_ptr<NtxOrder> NtxOrder::OpenOnce(TableFile& table, const std::string& path, bool shared, bool readOnly,
                                             const std::function<bool()>& holdExclusively) {
  NtxIndex index = NtxIndex::Open(path, readOnly);
  if (!readOnly) ClearStaleBuildFilesBeside(index.path());
  Expression key = CompileKeyOf(index, table);
  KeyShape shape = ShapeFor(key, index);
  // An index without a single key for a table with records lost its tree.
  auto requireKeys = [&] {
    if (!index.First() && (shared ? table.RefreshRecordCount() : table.RecordCount()) != 0)
      ThrowDamaged(index.path(), "Index ohne Schlüssel für eine Tabelle mit Datensätzen"_a);
  };
  // The index is rebuilt in place by whoever meets the mark first; the
  // others wait for it and go on with the rebuilt index.
  const IndexAtOpen atOpen{index.file(),
                           kNtxOpenLock,
                           kNtxUpdateLock,
                           kNtxRebuildLock,
                           [&index] { return index.changeMarked(); },
                           [&index] { return index.syncMarked(); },
                           [&index] { index.Refresh(); },
                           [&] { RebuildFromTable(index, table, key, shape); }};
  auto anew = [&] {
    NtxBuilder builder({index.keyExpression(), index.keyLength(), index.keyDecimals(), index.unique()});
    AddTableKeys(builder, table, key, shape, shared ? table.RefreshRecordCount() : table.RecordCount());
    index = std::move(*builder.Finish(index.path()));
    shape = ShapeFor(key, index);
  };
  {
    // Shared, a writer keeps the update lock while its mark stands: the
    // mark read under it was left by a writer that stopped. The pages are
    // read under it too: another station may be rebuilding the index in
    // place.
    HeldByteLock update(index.file(), kNtxUpdateLock);
    if (shared) {
      update.Wait(os::LockKind::kShared, Rebuilder(index.file(), kNtxRebuildLock));
      index.Refresh();
    }
    RebuildAtOpen(OutOfStepAtOpen(atOpen), shared, readOnly, holdExclusively, index.path(),
                  [&atOpen] { RebuildInPlaceAtOpen(atOpen); }, anew);
    requireKeys();
  }
  std::unique_ptr<NtxOrder> order = Make(std::move(index), std::move(key), shape, shared, readOnly);
  if (order) order->table_ = &table;
  return order;
}

std::unique_ptr<NtxOrder> NtxOrder::Create(TableFile& table, const NtxOrderSpec& creation, bool shared,
                                           bool readOnly) {
  const std::string path = NtxBagPath(creation.path);
  if (OrderNameOf(path).empty()) ThrowEngineError("Kein Name für die Indexdatei"_a);
  Expression key = Expression::Compile(creation.keyExpression, table.GetStructure());
  const KeyShape shape = key.Shape();

  // An earlier file of that name is replaced only while nobody has it open:
  // a station that kept it would go on with a file nobody else keeps
  // current. Its open lock is held until the new file stands in its place.
  os::File earlier;
  if (os::FileExists(path)) {
    auto opened = os::File::Open(path, os::Access::kReadWrite);
    if (!opened) FileFailure(opened.status());
    earlier = std::move(*opened);
    os::Status status = earlier.Lock(kNtxOpenLock, 1, os::LockKind::kExclusive);
    if (!status) {
      if (!IsLockConflict(status)) FileFailure(status);
      rt::SetNetErr(true);
      return nullptr;
    }
  }

  std::function<bool(std::uint64_t)> progress;
  if (creation.progress && creation.every > 0) progress = creation.progress;
  NtxBuilder builder({creation.keyExpression, shape.length, shape.decimals, creation.unique}, progress, creation.every);
  AddTableKeys(builder, table, key, shape, shared ? table.RefreshRecordCount() : table.RecordCount());
  std::optional<NtxIndex> built = builder.Finish(path);
  earlier.Close();
  if (!built) return nullptr;
  if (readOnly) built = NtxIndex::Open(built->path(), true);
  const KeyShape fileShape = ShapeFor(key, *built);
  std::unique_ptr<NtxOrder> order;
  try {
    order = Make(std::move(*built), std::move(key), fileShape, shared, readOnly);
  } catch (const FileReplacedMeanwhile&) {
    // Another station built the file anew before this one held the file it
    // built: its build is the one every station keeps now.
    return Open(table, path, shared, readOnly);
  }
  if (order) order->table_ = &table;
  return order;
}

NtxIndex& NtxOrder::Index() {
  if (!index_) ThrowEngineError("Indexdatei ist geschlossen: " + name_);
  return *index_;
}

std::string NtxOrder::BagName() const { return index_ ? index_->path() : std::string(); }

std::string NtxOrder::KeyExpression() const { return key_.text(); }

bool NtxOrder::Unique() const { return index_ && index_->unique(); }

std::string NtxOrder::CurrentKey(TableFile& table) const {
  return KeyBytes(key_.Evaluate(TableRecord(table)), shape_);
}

bool NtxOrder::OnCurrent(const TableFile& table) const {
  return !stale_ && !index_->AtEnd() && index_->currentRecno() == table.RecNo();
}

bool NtxOrder::FindCurrent(TableFile& table) {
  stale_ = false;
  return Index().GoTo(CurrentKey(table), table.RecNo());
}

void NtxOrder::InsertPendingAppend() {
  if (pendingAppend_ == 0) return;
  const std::uint32_t recno = pendingAppend_;
  std::unique_ptr<IndexAccess> access = ChangeAccess();
  pendingAppend_ = 0;
  unit_.ChangeKeys([&] { Index().Insert(*blankKey_, recno); });
  stale_ = true;
}

TableFile* NtxOrder::RebuildSource() const { return table_; }

void NtxOrder::RebuildInPlace() {
  RebuildFromTable(Index(), *table_, key_, shape_);
  stale_ = true;
  walk_.Forget();
}

void NtxOrder::MarkUnsynced() {
  if (!index_->syncMarked()) index_->SetSyncMark(true);
}

void NtxOrder::LeaveIndex() {
  os::File& file = index_->file();
  std::unique_ptr<IndexAccess> access;
  TakeSyncMarkAway(
      table_,
      [&] {
        if (shared_) access = std::make_unique<IndexAccess>(Accessed(), IndexAccess::kChange);
        return index_->syncMarked() && !OpenElsewhere(file, kNtxOpenLock);
      },
      [&] { index_->SetSyncMark(false); });
  (void)file.Unlock(kNtxOpenLock, 1);
}

std::unique_ptr<IndexAccess> NtxOrder::ChangeAccess() {
  return unit_.holdsLock() ? nullptr : std::make_unique<IndexAccess>(Accessed(), IndexAccess::kChange);
}

// The file's operations for the steps of a unit (IndexUnit::File).

std::string NtxOrder::Path() const { return index_ ? index_->path() : name_; }

std::unique_ptr<HeldUpdateLock> NtxOrder::LockForWrite(bool forStore) {
  return std::make_unique<IndexAccess>(Accessed(), forStore ? IndexAccess::kStore : IndexAccess::kChange);
}

bool NtxOrder::ChangeMarked() const { return index_ && index_->changeMarked(); }

void NtxOrder::SetChangeMark(bool on) { index_->SetChangeMark(on); }

void NtxOrder::WriteWaiting(bool unmark) {
  // Without the mark in memory first: the header goes after the pages.
  if (unmark) index_->SetChangeMark(false);
  index_->Flush();
}

// The change mark holds write-through back until it goes (ntx_index.h).
void NtxOrder::HoldBack(bool) {}

bool NtxOrder::BeginBatch() {
  index_->BeginBatch();
  return true;
}

void NtxOrder::MarkBatch() { index_->MarkBatch(); }

bool NtxOrder::EndBatch(bool written) {
  index_->EndBatch(written);
  return true;
}

void NtxOrder::ForgetPendingAppend() { pendingAppend_ = 0; }

void NtxOrder::GiveUpChanges() {
  index_->GiveUpChanges();
  stale_ = true;
  walk_.Forget();
}

void NtxOrder::Rebuild() { RebuildInPlace(); }

// Movement.

std::uint32_t NtxOrder::Entry(TableFile& table) {
  if (index_->AtEnd()) return 0;
  return CountedEntry(table, shared_, index_->currentRecno(), index_->path());
}

std::uint32_t NtxOrder::First(TableFile& table) {
  InsertPendingAppend();
  return Read([&] {
    stale_ = false;
    return Index().First() ? Entry(table) : 0;
  });
}

std::uint32_t NtxOrder::Last(TableFile& table) {
  InsertPendingAppend();
  return Read([&] {
    stale_ = false;
    return Index().Last() ? Entry(table) : 0;
  });
}

// Shared use: a walk reads the header's first bytes when a step enters a
// leaf page, not at every step. The entries of that page count as read
// then, as the records of the table's block do (table_file.cpp), and so
// does the entry of a page above it that the walk reaches when it leaves
// the leaf (the key between this leaf and the next): the steps on the leaf
// and the step from its edge to that entry see the pages as they were when
// the walk entered the leaf, for as long as the walk goes on uninterrupted;
// the next positioning, lock, unlock, commit or refresh, and the step after
// that entry (into the next leaf), read the header again. The records of
// those entries from the step on are read then too: they are the table's
// block for the steps that follow. A step into a leaf reads the header in
// the same batch as those records, after the step on the pages it keeps
// (Step): when the header moved on, the step and the records read with it
// are thrown away and the step is taken again under the lock, so it ends
// on the index as it is then, as a step that read the header first does.
// In exclusive use, the steps on the leaf run on the pages kept in the same way:
// only the area itself changes them, and a change of its own sends the
// step the long way (the index's pages then no longer count as kept).
bool NtxOrder::StepOnEnteredLeaf(TableFile& table, bool forward) {
  if (!walk_.OnEntered(table.WalkEpoch(), index_->currentPage()) || !OnCurrent(table)) return false;
  return index_->StepInLeaf(forward) || index_->StepAboveLeaf(forward);
}

void NtxOrder::EnteredLeaf(TableFile& table, bool forward, os::File::Piece* header) {
  walk_.Entered(
      table, index_->currentPage(), shared_,
      [&](std::vector<std::uint32_t>& recnos) { index_->LeafRecnosAhead(forward, recnos); }, header);
}

std::uint32_t NtxOrder::Step(TableFile& table, bool forward) {
  auto step = [&] {
    if (forward) {
      // A record without an entry (left out of a unique index, or not yet
      // entered by the station that appended it) is followed by the entry
      // after the place its key would have.
      if (!OnCurrent(table) && !FindCurrent(table)) return Entry(table);
      return index_->Next() ? Entry(table) : 0;
    }
    // Found or not, the entry before the place of the record's key comes
    // before it (from no place at all: the last entry).
    if (!OnCurrent(table)) FindCurrent(table);
    return index_->Prev() ? Entry(table) : 0;
  };
  if (shared_ && !unit_.heldBack() && !unit_.inBatch()) {
    // The header is checked after the step, with the records of the leaf
    // it enters, in one batch.
    std::optional<std::uint32_t> recno;
    try {
      IndexAccess access(Accessed(), IndexAccess::kReadCheckAfter);
      recno = step();
    } catch (const IndexChangedMeanwhile&) {
      // Another station changed the index; the lock was released with the
      // access.
    }
    if (recno) {
      NtxIndex::Head head{};
      os::File::Piece piece = index_->HeadPiece(head);
      EnteredLeaf(table, forward, &piece);
      if (index_->HeadUnchangedAs(piece, head)) return *recno;
      // The step went by pages that no longer stand: it is taken again from
      // the table's record, under the lock, without the records read.
      table.DropBlock();
    }
    stale_ = true;
    {
      IndexAccess access(Accessed(), IndexAccess::kRead);
      recno = step();
    }
    EnteredLeaf(table, forward);
    return *recno;
  }
  const std::uint32_t recno = Read(step);
  EnteredLeaf(table, forward);
  return recno;
}

std::uint32_t NtxOrder::Next(TableFile& table) {
  if (table.IsPhantom()) return 0;
  InsertPendingAppend();
  if (StepOnEnteredLeaf(table, true)) return Entry(table);
  return Step(table, true);
}

std::uint32_t NtxOrder::Prev(TableFile& table) {
  if (table.IsPhantom()) return Last(table);
  InsertPendingAppend();
  if (StepOnEnteredLeaf(table, false)) return Entry(table);
  return Step(table, false);
}

Order::SeekResult NtxOrder::Seek(TableFile& table, const rt::Value& key, bool soft) {
  const std::string bytes = SeekBytes(key, shape_);
  InsertPendingAppend();
  return Read([&]() -> SeekResult {
    stale_ = false;
    const bool found = Index().Seek(bytes, soft);
    if (found || (soft && !index_->AtEnd())) return {Entry(table), found};
    return {};
  });
}

bool NtxOrder::KeyMatches(TableFile& table, const rt::Value& key) {
  if (table.IsPhantom()) return false;
  const std::string bytes = SeekBytes(key, shape_);
  return CurrentKey(table).compare(0, bytes.size(), bytes) == 0;
}

// Upkeep.

void NtxOrder::RecordChanging(TableFile& table) {
  if (pendingAppend_ != 0 && pendingAppend_ != table.RecNo()) InsertPendingAppend();
  changing_ = true;
  if (pendingAppend_ == table.RecNo()) {
    oldKey_.reset();
  } else {
    oldKey_ = CurrentKey(table);
  }
}

void NtxOrder::RecordWritten(TableFile& table) {
  if (!changing_) return;
  changing_ = false;
  std::optional<std::string> oldKey = std::move(oldKey_);
  oldKey_.reset();
  const std::uint32_t recno = table.RecNo();
  const std::string newKey = CurrentKey(table);
  const bool appended = pendingAppend_ == recno;
  if (!appended && oldKey && *oldKey == newKey) return;
  std::unique_ptr<IndexAccess> access = ChangeAccess();
  if (appended) {
    // Appended and changed before its key went in: the new key alone.
    pendingAppend_ = 0;
    unit_.ChangeKeys([&] { Index().Insert(newKey, recno); });
    stale_ = true;
    return;
  }
  unit_.ChangeKeys([&] {
    if (oldKey) index_->Remove(*oldKey, recno);
    index_->Insert(newKey, recno);
  });
  stale_ = true;
}

bool NtxOrder::KeyChanges(TableFile& table) {
  if (!changing_) return false;
  if (pendingAppend_ == table.RecNo() || !oldKey_) return true;
  return *oldKey_ != CurrentKey(table);
}

void NtxOrder::BeforeWrite(TableFile& table, TableWrite kind) {
  if (index_) unit_.BeforeWrite(table, kind);
}

void NtxOrder::AfterWrite() {
  if (index_) unit_.AfterWrite();
}

void NtxOrder::PrepareStore() {
  if (index_) unit_.PrepareStore();
}

void NtxOrder::WriteHeldBack() {
  if (index_) unit_.WriteHeldBack();
}

void NtxOrder::UnitStored() {
  if (index_) unit_.UnitStored();
}

void NtxOrder::ChangeDropped(TableFile&) {
  changing_ = false;
  oldKey_.reset();
}

void NtxOrder::RecordAppended(TableFile& table) {
  InsertPendingAppend();
  if (shared_ && !unit_.heldBack() && !unit_.inBatch()) {
    // Other stations find the record as soon as the table counts it.
    const std::string key = CurrentKey(table);
    std::unique_ptr<IndexAccess> access = ChangeAccess();
    unit_.ChangeKeys([&] { index_->Insert(key, table.RecNo()); });
    stale_ = true;
    return;
  }
  // Most appended records are filled at once: their blank key would go in
  // only to come out again.
  if (!blankKey_) blankKey_ = CurrentKey(table);
  pendingAppend_ = table.RecNo();
}

void NtxOrder::PrepareRewrite(TableFile& table, const std::vector<std::uint32_t>& sequence) {
  rewritten_.reset();
  NtxIndex& index = Index();
  NtxBuilder builder({index.keyExpression(), index.keyLength(), index.keyDecimals(), index.unique()});
  builder.Reserve(static_cast<std::uint32_t>(sequence.size()));
  std::uint32_t next = 0;
  for (const std::uint32_t recno : sequence) {
    table.GoTo(recno);
    builder.Add(CurrentKey(table), ++next);
  }
  rewritten_ = builder.WriteBeside(index.path());
}

void NtxOrder::TableRewritten(TableFile& table) {
  pendingAppend_ = 0;
  changing_ = false;
  oldKey_.reset();
  stale_ = true;
  unit_.FileReplaced();
  if (!rewritten_) {
    std::vector<std::uint32_t> all(shared_ ? table.RefreshRecordCount() : table.RecordCount());
    std::iota(all.begin(), all.end(), 1u);
    PrepareRewrite(table, all);
  }
  StagedNtx staged = std::move(*rewritten_);
  rewritten_.reset();
  staged.PutInPlace([&](NtxIndex placed) {
    LockPlacedIndex(placed.file(), kNtxOpenLock, shared_, readOnly_);
    index_ = std::move(placed);
    ApplyUse();
  });
}

void NtxOrder::RewriteDropped() {
  rewritten_.reset();
  if (index_) unit_.RewriteDropped();
}

void NtxOrder::Commit() {
  if (index_) unit_.Commit();
}

void NtxOrder::LeaveOutOfStep() {
  if (index_) unit_.LeaveOutOfStep();
}

void NtxOrder::UnitDropped() {
  if (index_) unit_.UnitDropped();
}

void NtxOrder::Abandon() {
  if (!index_) return;
  // The change mark stays on disk for the next open, which rebuilds.
  unit_.Abandon();
  index_.reset();
}

void NtxOrder::Close() {
  if (!index_) return;
  struct CloseIndex {
    std::optional<NtxIndex>& index;
    ~CloseIndex() { index.reset(); }
  } close{index_};
  if (readOnly_) return;
  unit_.Close();
  LeaveIndex();
}

}  // namespace platform::dbf
