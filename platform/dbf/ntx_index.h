#pragma once
// An open NTX index file (layout: ntx_format.h): keys in order, seek,
// movement in key order, insertion and removal of keys, and the building of
// a new file from the keys of a table.
//
// Keys are byte strings of the index's key size (key_expr.h makes them from
// values); they sort by their bytes, and keys of equal value by record
// number. A unique index holds one entry per key: the first record that
// brought it (the lowest record number when the file is built; later an
// insert of a key the index already holds is refused).
//
// Shared use: the index keeps the pages it read. Whoever shares the file
// (the work area) holds the lock that covers the index while it calls any
// operation, exclusively for a change; after taking the lock it calls
// Refresh(), which re-reads the header and drops the kept pages when another
// station changed the file since (its update counter moved on). Every
// change writes its pages and a raised counter before it returns, unless
// SetWriteThrough(false) was called for exclusive use; then Flush() writes
// (and a change writes when many pages wait). A batch (BeginBatch) keeps
// its changes in memory until Flush() as well, however many.
//
// A damaged file (counts, offsets, key sizes out of range, a cycle of pages)
// raises an engine error (runtime::RuntimeError) when the damaged part is
// read; nothing is read outside a page.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dbf/build_file.h"
#include "platform/dbf/batch_log.h"
#include "platform/dbf/ntx_format.h"
#include "platform/dbf/page_cache.h"
#include "platform/os/file.h"

namespace platform::dbf {

// What a new index file holds.
struct NtxDefinition {
  std::string keyExpression;  // stored in the header as given
  int keyLength = 0;          // 1..250
  int keyDecimals = 0;        // of a numeric key
  bool unique = false;
};

// What a walk through the whole tree found (NtxIndex::Check).
struct NtxCheck {
  std::uint64_t entries = 0;
  std::uint64_t pages = 0;  // pages in the tree, without free pages
  int depth = 0;            // levels of pages; 1: the root is a leaf
  std::vector<std::string> problems;  // empty for a sound tree
};

class NtxIndex {
 public:
  // Opens an existing index file; a file that is not a sound NTX header is
  // an engine error, and so is a failure of the file system.
  static NtxIndex Open(std::string_view path, bool readOnly = false);

  NtxIndex(NtxIndex&&) noexcept;
  NtxIndex& operator=(NtxIndex&&) noexcept;
  ~NtxIndex();

  const std::string& path() const { return file_.path(); }
  const ntx::Header& header() const { return header_; }
  const std::string& keyExpression() const { return header_.keyExpression; }
  int keyLength() const { return header_.keySize; }
  int keyDecimals() const { return header_.keyDecimals; }
  bool unique() const { return header_.unique; }
  std::uint16_t updateCounter() const { return header_.version; }

  // The file, for the locks of shared use.
  os::File& file() { return file_; }

  // Re-reads the header; when the file changed since it was last read or
  // written here, drops the kept pages and finds the position again (on its
  // entry, or where it was when another station removed it). True then.
  bool Refresh();
  // Shared use, without the lock: whether the first bytes of the header
  // (update counter, root, free list) on disk are as this index last read
  // or wrote them, with nothing of its own waiting to be written. Then the
  // pages it keeps are those of the last change that completed (a change
  // writes its pages, then the raised counter), and may be read on; a page
  // it does not keep must be read under the lock after Refresh().
  bool HeadUnchanged();
  // The same check for a caller that reads the bytes in a batch of its own
  // (a walk, with the records it reads): HeadPiece() is the piece to read into
  // `into`, HeadUnchangedAs() answers for what it read. Nothing of its own
  // may wait to be written (CanReadLockFree()).
  using Head = std::array<char, 24>;
  os::File::Piece HeadPiece(Head& into) { return {0, into, 0, &file_}; }
  bool HeadUnchangedAs(const os::File::Piece& read, const Head& head) const {
    return read.got == head.size() && head == knownHead_;
  }
  bool CanReadLockFree() const { return !batch_ && dirty_.empty() && !headerDirty_; }
  // Called before a page is read from the file (never for a kept page): an
  // order that reads on the strength of HeadUnchanged() takes the lock there.
  // Empty: none.
  void SetBeforePageRead(std::function<void()> hook) { beforePageRead_ = std::move(hook); }
  // Off: changes stay in memory until Flush() (exclusive use only).
  void SetWriteThrough(bool on);
  // The change mark in the header (index_unit.h says who sets it and what
  // it means). Setting it writes the header at once, pages waiting before
  // it, and holds back write-through until it is cleared; clearing writes
  // the pages and then the header without the mark (in write-through use;
  // otherwise on the next Flush). Both raise the update counter, so that
  // other stations read the header again.
  void SetChangeMark(bool on);
  bool changeMarked() const { return header_.changing; }
  // The sync mark in the header (index_unit.h). Setting it writes the
  // header, pages waiting before it, and hands the file to the disk before
  // it returns; clearing it hands the pages to the disk first and then
  // writes the header without the mark. Both raise the update counter.
  void SetSyncMark(bool on);
  bool syncMarked() const { return header_.unsynced; }
  // Writes changed pages and the header.
  void Flush();
  // A batch (shared use under the table's file lock, ntx_order.h): the
  // changes stay in memory without the update lock, each one logged, until
  // the unit is stored. The caller holds the update lock, shared, around
  // each operation; Refresh() keeps the batch's pages while the file is as
  // they were read from, and when another station changed it since (a
  // rebuild), drops them and applies the logged changes again to the file
  // as it is now. So a batch never writes pages read from a file that is no
  // longer there.
  void BeginBatch();
  bool InBatch() const { return batch_; }
  // Under the exclusive update lock, after Refresh(), before the table is
  // written: the header as the file holds it, with the change mark and the
  // sync mark and the update counter moved on, goes to the file first (and
  // to the disk where the sync mark is new); Flush() writes the batch's
  // pages and then the header after them.
  void MarkBatch();
  // The batch ends: written (after Flush) its log goes; given up, its
  // pages go too and the header is read again.
  void EndBatch(bool written);
  // Changes that wait in memory are given up unwritten: the kept pages go
  // and the header is read again from the file.
  void GiveUpChanges();
  // Takes the pages of a file built beside (StagedNtx) into this file in
  // place: other stations hold this file open and their locks sit on it.
  // The header with the change mark and an update counter moved on past
  // this file's goes first, then the pages, the file is cut to their end
  // and handed to the disk, and the header without the mark goes last
  // (with the counter moved on again): a stop half-way leaves the mark,
  // and no station's kept pages look current. The sync mark stays as it
  // is. The built file goes.
  void TakeOver(class StagedNtx& built);

  // Adds an entry; false when it is there already, or when the index is
  // unique and holds the key. The key must have the key length.
  bool Insert(std::string_view key, std::uint32_t recno);
  // Removes an entry; false when it is not there.
  bool Remove(std::string_view key, std::uint32_t recno);

  // Position. Each call answers whether it stands on an entry afterwards.
  bool First();
  bool Last();
  // To the next/previous entry in key order; at the end (beginning) false,
  // and the position stays where it was. Previous from no position goes to
  // the last entry.
  bool Next();
  bool Prev();
  // A step to the next (previous) entry on the leaf page the position
  // stands on, from that page as kept in memory; nothing is read. False,
  // with the position unchanged, when the step would leave the page, or the
  // page is not kept or no longer the one the position was found on.
  bool StepInLeaf(bool forward);
  // From the entry at the edge of a leaf page, the step to the entry of a
  // page above it that comes next in the direction given (the key between
  // this leaf and the next), from the pages as kept in memory; nothing is
  // read. False, with the position unchanged, when the position is not on
  // the edge of a kept leaf, a page on the way up is not kept, or no entry
  // follows (the edge of the index).
  bool StepAboveLeaf(bool forward);
  // The records of the entries from the position on to the edge of its
  // leaf page in the direction given, the position's own first, and then
  // the record of the entry StepAboveLeaf reaches from that edge (when
  // there is one), from the pages as kept in memory; none when the
  // position is not on a kept leaf.
  void LeafRecnosAhead(bool forward, std::vector<std::uint32_t>& out) const;
  // The page the position stands on; 0 on none.
  std::uint32_t currentPage() const { return positioned_ && !path_.empty() ? path_.back().page : 0; }
  // The first entry whose key begins with these bytes (a shorter text is a
  // partial key; longer bytes are cut to the key length). True when found.
  // Otherwise a soft seek stands on the next greater entry (none at the
  // end); a seek that is not soft stands on no entry.
  bool Seek(std::string_view key, bool soft);
  // The entry of this key and record; true when found, else the position is
  // the next entry after where it would stand (none at the end).
  bool GoTo(std::string_view key, std::uint32_t recno);
  // No position: after a failed seek, the end, or on an empty index.
  bool AtEnd() const { return !positioned_; }
  const std::string& currentKey() const { return currentKey_; }
  std::uint32_t currentRecno() const { return currentRecno_; }

  // Walks the whole tree and checks its order, fill and depth.
  NtxCheck Check();

 private:
  struct Frame {
    std::uint32_t page;
    std::size_t index;  // inner pages on the way: the child taken; the last: the entry
  };
  using Path = std::vector<Frame>;

  NtxIndex(os::File file, bool readOnly);

  ntx::Page& GetPage(std::uint32_t offset);
  void MarkDirty(std::uint32_t offset);
  std::uint32_t AllocatePage();
  // Takes `count` pages at once; when one cannot be had, none is taken.
  std::vector<std::uint32_t> AllocatePages(std::size_t count);
  void FreePage(std::uint32_t offset);
  void Changed();
  // Notes a change of the batch in its log.
  void Logged(bool insert, std::string_view key, std::uint32_t recno);
  // Forgets every page kept and every change waiting.
  void DropPages();
  // Refresh() during a batch.
  bool RebaseBatch();
  void TrimCache();
  void ReadHeader();
  std::uint64_t FileSize();
  void RequireWritable() const;

  int CompareEntry(const ntx::Page& page, std::size_t i, std::string_view key, std::uint32_t recno) const;
  // Descends to the first entry not less than the target: by key prefix
  // when `prefix`, else by key and record number. Fills the path to it;
  // false when every entry is less.
  bool LowerBound(std::string_view key, std::uint32_t recno, bool prefix, Path& path);
  bool SettleForward(Path& path);
  static bool SettleBack(Path& path);
  // `ahead`: a walk's step, which reads the pages it visits next together
  // (ReadChildrenAhead).
  bool DescendLeftmost(std::uint32_t from, Path& path, bool ahead = false);
  bool DescendRightmost(std::uint32_t from, Path& path, bool ahead = false);
  // Reads the pages of an inner page's children from child `first` on in
  // the direction given, as far as they are not kept, in one batch: a walk
  // visits them one after the other, and one read of many costs little
  // more than one.
  void ReadChildrenAhead(const ntx::Page& parent, std::size_t first, bool forward);
  bool StepForward(Path& path);
  bool StepBackward(Path& path);
  // The entry a step from the edge of the position's leaf page reaches on
  // a page above it, in the direction given: its frame in path_, that page
  // as kept and the entry's index on it, from kept pages only (nullopt when
  // a page on the way up is not kept, or no entry follows).
  struct Above {
    std::size_t frame;
    const ntx::Page* page;
    std::size_t entry;
  };
  std::optional<Above> EntryAboveLeaf(bool forward) const;
  // The kept leaf page the position stands on, with the position's entry
  // on it as found; nullptr otherwise.
  const ntx::Page* KeptLeaf() const;
  bool Take(const Path& path);  // stands on the entry the path ends at
  void Unposition();
  // Makes the kept path match the tree again after a change.
  void Revalidate();
  // Whether the kept path still leads through the pages as they are now.
  bool PathSound();
  bool FindExact(std::string_view key, std::uint32_t recno, Path& path);
  void Rebalance(Path& path);
  void CheckPage(std::uint32_t offset, int level, std::string_view low, std::uint32_t lowRecno,
                 std::string_view high, std::uint32_t highRecno, bool hasLow, bool hasHigh,
                 std::unordered_map<std::uint32_t, bool>& seen, NtxCheck& result);
  [[noreturn]] void Damaged(std::string_view detail) const;

  os::File file_;
  // Hands the file to the disk; a failure is kept (SetSyncMark).
  void SyncFile();
  std::optional<os::Status> syncFailure_;
  bool readOnly_ = false;
  bool writeThrough_ = true;
  bool markHeld_ = false;  // write-through held back while the mark is set
  ntx::Header header_;
  // The first bytes of the header as last read or written here.
  Head knownHead_{};
  std::uint64_t fileSize_ = 0;
  std::uint64_t pendingEnd_ = 0;  // end of the pages appended but not yet written
  bool headerDirty_ = false;
  PageCache<ntx::Page, ntx::kPageSize> cache_;
  std::unordered_map<std::uint32_t, bool> dirty_;  // page -> freed
  std::unordered_map<std::uint32_t, std::uint32_t> freedNext_;

  // Position: the entry, and the path to it while the tree is unchanged.
  bool positioned_ = false;
  std::string currentKey_;
  std::uint32_t currentRecno_ = 0;
  Path path_;
  std::uint64_t treeEpoch_ = 0;
  std::uint64_t pathEpoch_ = 0;
  bool pathExact_ = true;  // false: the path stands on the entry after the position
  std::function<void()> beforePageRead_;

  // The batch: its changes in order, and the header its pages were read
  // with.
  bool batch_ = false;
  bool replaying_ = false;
  std::vector<BatchChange> log_;
  ntx::Header batchBase_;
};

// Builds a new index file from the keys of a table, record by record:
// Add() for each record, then Finish(). The file is written under a
// temporary name beside the target and renamed only when complete.
// A new index file written under a temporary name beside the file it is
// to replace: PutInPlace() moves it there in one step and opens it; until
// then the old file stays as it was, and a StagedNtx dropped without
// PutInPlace() erases its file.
class StagedNtx {
 public:
  StagedNtx() = default;
  StagedNtx(StagedNtx&& other) noexcept;
  StagedNtx& operator=(StagedNtx&& other) noexcept;
  ~StagedNtx();

  const std::string& target() const { return target_; }
  const std::string& builtPath() const { return temp_.path(); }
  NtxIndex PutInPlace();
  // The same, for an area that goes on with the placed file (`take`), as
  // PlaceIndex (build_file.h) says.
  void PutInPlace(const std::function<void(NtxIndex)>& take);
  void Discard();

 private:
  friend class NtxBuilder;
  BuildFile temp_;
  std::string target_;
};

class NtxBuilder {
 public:
  // `progress` is called after every `every` added keys with the number
  // added so far; when it answers false the build stops and Finish() writes
  // nothing.
  explicit NtxBuilder(NtxDefinition definition, std::function<bool(std::uint64_t)> progress = {},
                      std::uint64_t every = 0);

  // Makes room for this many keys (a table's record count).
  void Reserve(std::size_t keys);
  // Adds the key of a record; false once the build was stopped.
  bool Add(std::string_view key, std::uint32_t recno);
  bool stopped() const { return stopped_; }

  // Writes the index file (replacing a file of that name) and opens it.
  // Nothing when the build was stopped: then no file is written and an
  // existing one stays as it was.
  std::optional<NtxIndex> Finish(std::string_view path);
  // Writes the index file beside the one of that name, for replacing it
  // later; nothing when the build was stopped.
  std::optional<StagedNtx> WriteBeside(std::string_view path);

 private:
  NtxDefinition definition_;
  std::function<bool(std::uint64_t)> progress_;
  std::uint64_t every_ = 0;
  bool stopped_ = false;
  std::string keys_;
  std::vector<std::uint32_t> recnos_;
};

}  // namespace platform::dbf
