#pragma once
// An open compound index file (a bag; layout: cdx_format.h): its tags,
// each a tree of keys with a position that seeks and walks, inserting and
// removing keys, building a new tag from a table and deleting one.
//
// Keys are byte strings of the tag's key length (cdx_key.h makes them from
// values). Keys of equal value follow record-number order in the order the
// tag is walked; a descending tag is walked from its greatest key down. A
// unique tag holds one entry per key.
//
// A tag whose key or FOR expression the evaluator cannot compute for the
// table, or one of a kind this engine does not keep (collated, other
// option bits), stays in the list as unusable with the reason; while the bag
// holds such a tag, no key is inserted or removed in any tag, because that
// tag would fall behind the table. Deleting it lifts the block.
//
// Shared use: whoever shares the file holds the lock that covers it while
// calling any operation and calls Refresh() after taking it. Every change
// is written before it returns and raises the bag's change counter, unless
// SetWriteThrough(false) was called for exclusive use, or a batch began
// (BeginBatch): then changed nodes, roots and the bag header wait in memory
// until Flush().
//
// A damaged file (offsets outside the file, counts, bit widths, cycles)
// raises an engine error "Datei beschädigt" naming the file when the damaged
// part is read; nothing is read outside a block.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dbf/batch_log.h"
#include "platform/dbf/cdx_format.h"
#include "platform/dbf/cdx_store.h"
#include "platform/dbf/dbf_structure.h"
#include "platform/dbf/key_expr.h"
#include "platform/dbf/page_cache.h"

namespace platform::dbf {

class TableFile;

// What a new tag holds.
struct CdxTagDefinition {
  std::string name;           // 1..10 letters, digits or "_"; kept upper-case
  std::string keyExpression;
  std::string forExpression;  // empty: every record
  bool unique = false;
  bool descending = false;
};

// What a walk through a whole tree found (CdxTag::Check).
struct CdxCheck {
  std::uint64_t entries = 0;
  std::uint64_t nodes = 0;
  int depth = 0;  // levels; 1: the root is a leaf
  std::vector<std::string> problems;  // empty for a sound tree
};

// Called while a tag is built with the records done and the record count;
// answering false stops the build and leaves the bag as it was.
using CdxProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

class CdxTag {
 public:
  // A tag of the bag whose header lies at `headerOffset`. The tag directory
  // is one too (character keys, unusable never).
  CdxTag(CdxStore& store, std::string name, std::uint32_t headerOffset, std::span<const FieldDef> structure,
         bool directory = false);

  const std::string& name() const { return name_; }
  std::uint32_t headerOffset() const { return headerOffset_; }
  const std::string& keyExpression() const { return header_.keyExpression; }
  const std::string& forExpression() const { return header_.forExpression; }
  int keyLength() const { return header_.keyLength; }
  // C, N, D or L; '?' for an unusable tag.
  char keyType() const { return shape_.type; }
  const KeyShape& shape() const { return shape_; }
  bool unique() const { return header_.unique(); }
  bool descending() const { return header_.descending; }
  bool usable() const { return problem_.empty(); }
  // Why the tag is unusable (German, naming the file and the tag).
  const std::string& problem() const { return problem_; }

  // The key of a record, or nothing when the FOR expression leaves the
  // record out. Only for a usable tag.
  std::optional<std::string> KeyOf(const RecordAccessor& record) const;

  // Position. Each call answers whether it stands on an entry afterwards.
  bool First();
  bool Last();
  // The next/previous entry in the tag's order; at the end (beginning)
  // false and the position stays. Previous from no position: the last.
  bool Next();
  bool Prev();
  // A step to the next (previous) entry in key order within the leaf the
  // position stands on, from that leaf as kept in memory; nothing is read.
  // False, with the position unchanged, when the step would leave the leaf,
  // or the leaf is not kept or no longer the one the position was found on.
  bool StepInLeaf(bool forward);
  // The records of the entries from the position on to the edge of its
  // leaf in the direction given (in key order), the position's own first,
  // from the leaf as kept in memory; none when the position is not on a
  // kept leaf.
  void LeafRecnosAhead(bool forward, std::vector<std::uint32_t>& out) const;
  // The node the position stands on; 0 on none.
  std::uint32_t currentNode() const { return positioned_ && !path_.empty() ? path_.back().node : 0; }
  // The first entry (in the tag's order) whose key begins with these bytes
  // (shorter bytes: a partial key; longer ones are cut). True when found;
  // otherwise a soft seek stands on the entry that would follow it (none at
  // the end), a seek that is not soft on no entry.
  bool Seek(std::string_view key, bool soft);
  // The entry of this key and record; true when found.
  bool GoTo(std::string_view key, std::uint32_t recno);
  bool AtEnd() const { return !positioned_; }
  const std::string& currentKey() const { return currentKey_; }
  std::uint32_t currentRecno() const { return currentRecno_; }

  // Adds an entry; false when it is there already, or when the tag is
  // unique and holds the key.
  bool Insert(std::string_view key, std::uint32_t recno);
  // Removes an entry; false when it is not there.
  bool Remove(std::string_view key, std::uint32_t recno);

  // Walks the whole tree and checks order, depth, neighbour links, the
  // interior keys and the leaves' fields.
  CdxCheck Check();

  // Every node of the tree, for freeing them all (the tag is deleted).
  std::vector<std::uint32_t> Nodes();
  // Re-reads the header and drops the kept nodes (another station changed
  // the bag), changes that wait for a flush too.
  void Reload();
  // Writes the changed nodes that wait in memory (without write-through),
  // then the root.
  void Flush();
  // Changed nodes that wait.
  std::size_t waitingNodes() const { return waiting_.size(); }
  // A batch (CdxBag::BeginBatch): while it is on, every key inserted or
  // removed is logged, so that the batch's changes can be made again on
  // the tag as another station left it.
  using Change = BatchChange;
  void SetBatch(bool on);
  bool BatchChanged() const { return !log_.empty(); }
  // The log, taken out; ResumeBatch makes its changes again on this tag
  // (as read anew) and goes on logging.
  std::vector<Change> TakeBatchLog() { return std::move(log_); }
  void ResumeBatch(std::vector<Change> log);

 private:
  friend class CdxBag;
  struct Frame {
    std::uint32_t node;
    std::size_t index;  // interior: the child taken; leaf: the entry
  };
  using Path = std::vector<Frame>;

  void ReadHeader();
  void Resolve(std::span<const FieldDef> structure);
  const cdx::Node& Get(std::uint32_t offset);
  cdx::Node& Mutable(std::uint32_t offset);
  // Ends a change: writes its nodes, or keeps them for Flush() when the
  // tag defers writes.
  void WriteDirty();
  bool Deferred() const;
  void Touch(std::uint32_t offset);
  // A change that leaves a node too full: dropped, and reported.
  [[noreturn]] void TooLong();
  void SetRoot(std::uint32_t offset);

  int ComparePhysical(std::string_view key, std::uint32_t recno, std::string_view target,
                      std::uint32_t targetRecno) const;
  // Descends to the first entry for which `before(key, recno)` is false.
  // A template (instantiated in cdx_tag.cpp, its only user), so that the
  // comparison of every step is inlined.
  template <class Before>
  Path Descend(const Before& before);
  // `ahead`: a walk's step, which reads the leaves it visits next together
  // (ReadChildrenAhead).
  bool Settle(Path& path, bool ahead = false);
  bool DescendEdge(std::uint32_t from, bool rightmost, Path& path, bool ahead = false);
  bool StepForward(Path& path, bool ahead = false);
  bool StepBackward(Path& path, bool ahead = false);
  // Reads the nodes of an interior node's children from child `first` on,
  // up or down the node, as far as they are not kept, in one batch: a walk
  // visits them one after the other, and one read of many costs little
  // more than one.
  void ReadChildrenAhead(const cdx::Node& parent, std::size_t first, bool up);
  bool Take(const Path& path);
  void Unposition();
  // The path to the kept position, or to where it would be (exact false).
  bool Revalidate(Path& path, bool& exact);
  bool FindEntry(std::string_view key, std::uint32_t recno, Path& path);
  void Fix(Path& path);
  bool Fits(const cdx::Node& node) const;
  // Bytes of a leaf's key area in use (LeafBytes), from its kept key bytes.
  std::size_t LeafUsed(cdx::Node& leaf) const;
  void Unlink(const cdx::Node& node);
  std::uint32_t NewNode();
  void FreeNode(std::uint32_t offset);
  [[noreturn]] void Damaged(std::string_view detail) const;

  CdxStore* store_;
  std::string name_;
  std::uint32_t headerOffset_;
  bool directory_;
  cdx::Header header_;
  KeyShape shape_;
  char pad_ = ' ';
  std::string problem_;
  std::shared_ptr<Expression> keyBlock_;
  std::shared_ptr<Expression> forBlock_;
  PageCache<cdx::Node, cdx::kBlock> cache_;
  std::vector<std::uint32_t> dirty_;  // changed by the change under way
  std::unordered_set<std::uint32_t> waiting_;  // changed, not yet written
  bool rootWaiting_ = false;

  bool positioned_ = false;
  std::string currentKey_;
  std::uint32_t currentRecno_ = 0;
  Path path_;
  std::uint64_t pathEpoch_ = 0;

  bool batch_ = false;
  bool replaying_ = false;
  std::vector<Change> log_;
};

class CdxBag {
 public:
  // Opens a bag for a table of this structure (which decides the type of
  // each tag's keys). A file whose header or tag directory is not sound is
  // an engine error; so is a failure of the file system.
  static CdxBag Open(std::string_view path, std::span<const FieldDef> structure, bool readOnly = false);
  // Creates an empty bag (replacing a file of that name).
  static CdxBag Create(std::string_view path, std::span<const FieldDef> structure);

  CdxBag(CdxBag&&) noexcept;
  CdxBag& operator=(CdxBag&&) noexcept;
  ~CdxBag();

  const std::string& path() const { return store_->path(); }
  os::File& file() { return store_->file(); }

  // The tags in the order of their names.
  std::size_t tagCount() const { return tags_.size(); }
  CdxTag& tag(std::size_t i) { return *tags_.at(i); }
  // The tag of this name (any letter case); null when there is none.
  CdxTag* FindTag(std::string_view name);
  // Changes whenever the tags are read anew from the directory (unique in
  // the process): a tag found before stays what FindTag answers while it
  // is the same.
  std::uint64_t tagsLoaded() const { return tagsLoaded_; }
  // Raises the German error of the first unusable tag, if any.
  void RequireUsable() const;

  // Builds a tag from the records 1..recordCount (deleted ones too), read
  // through `record`, and adds it, replacing a tag of the same name. False
  // when `progress` stopped it: the bag is then as it was. A key expression
  // that cannot be computed is an engine error, and so is a failure of the
  // file system; the bag stays as it was (what was written is written back
  // and the file cut to its size before).
  bool AddTag(const CdxTagDefinition& definition, std::uint32_t recordCount,
              const std::function<const RecordAccessor&(std::uint32_t recno)>& record,
              const CdxProgress& progress = {});
  bool AddTag(const CdxTagDefinition& definition, TableFile& table, const CdxProgress& progress = {});
  // On (the default), a tag added reaches the disk whole before the
  // directory names it, and the directory before AddTag returns, so that a
  // power cut leaves the bag without the tag or with it whole. A bag
  // built beside, which goes to the disk as a whole before it takes
  // another's place, needs no sync for each tag.
  void SetSyncEachTag(bool on) { syncEachTag_ = on; }
  // Removes a tag and puts its nodes on the free list; false when there is
  // no tag of that name.
  bool DeleteTag(std::string_view name);

  // Re-reads the directory when another station changed the bag since;
  // true then. Tags of unchanged name and place stay the same objects.
  bool Refresh();
  // Shared use, without the lock: whether the bag's counter on disk is as
  // this bag last read or wrote it, with nothing of its own waiting to be
  // written. Then the nodes it keeps are those of the last change that
  // completed (a change writes its nodes, then the raised counter) and may
  // be read on; a node it does not keep must be read under the lock after
  // Refresh() (SetBeforeBlockRead).
  bool CounterUnchanged();
  void SetBeforeBlockRead(std::function<void()> hook) { store_->SetBeforeBlockRead(std::move(hook)); }
  // Takes a bag built beside (at `builtPath`) into this file in place
  // (CdxStore::TakeOver) and reads its tags anew; the built file stays.
  void TakeOver(const std::string& builtPath);

  // The change mark of the bag header (cdx_format.h, index_unit.h), as last
  // read or written.
  bool changeMarked() const { return store_->changeMarked(); }
  void SetChangeMark(bool on) { store_->SetChangeMark(on); }
  bool syncMarked() const { return store_->syncMarked(); }
  void SetSyncMark(bool on) { store_->SetSyncMark(on); }

  // Off: changes stay in memory until Flush() (exclusive use only); on
  // again writes them.
  void SetWriteThrough(bool on);
  // Writes every change that waits: the tags' nodes and roots, then the
  // freed nodes and the bag header.
  void Flush();
  // Changed nodes that wait in all tags.
  std::size_t waitingNodes() const;

  // A batch (shared use under the table's file lock, cdx_order.h): the
  // tags' changes stay in memory without the update lock, each one logged,
  // until the unit is stored. The caller holds the update lock, shared,
  // around each operation; Refresh() keeps the batch's nodes while the
  // bag's counter on disk is the one they were read with, and when another
  // station changed the bag since, drops them and makes the logged changes
  // again on the bag as it is now. Only a bag whose every tag can hold its
  // changes in memory takes a batch (Defers).
  bool Defers() const;
  void BeginBatch();
  bool InBatch() const { return batch_; }
  // Whether a tag joined the bag (another station added it) after the
  // batch had changed keys: it lacks the batch's keys.
  bool BatchMissedTags() const { return missedTags_; }
  // The batch ends: written (after Flush) its logs go; given up, its
  // changes too and the bag is read again. Changes write through again.
  void EndBatch(bool written);
  // Changes that wait in memory are given up unwritten: the bag is read
  // again from the file.
  void GiveUpChanges() { Reread(); }

  // The tag directory, checked like a tag.
  CdxCheck CheckDirectory();

 private:
  CdxBag(std::unique_ptr<CdxStore> store, std::vector<FieldDef> structure);
  void LoadDirectory();
  void UpdateBlock();
  // The keys of a new tag, of its key length one after the other, and
  // their records.
  struct BuildEntries {
    std::string keys;
    std::vector<std::uint32_t> recnos;
  };
  std::uint32_t WriteTag(const CdxTagDefinition& definition, const KeyShape& shape, BuildEntries& entries);

  // A tag that could not be added: the file put back as it was, the tags
  // read again; the error that stopped it is the caller's to report.
  void RollBack();

  std::unique_ptr<CdxStore> store_;
  std::vector<FieldDef> structure_;
  bool syncEachTag_ = true;
  std::unique_ptr<CdxTag> directory_;
  std::vector<std::unique_ptr<CdxTag>> tags_;
  std::uint64_t tagsLoaded_ = 0;
  // The batch, and the bag's counter on disk its nodes were read with.
  bool batch_ = false;
  bool missedTags_ = false;
  std::uint32_t batchCounter_ = 0;
  // Reads the bag anew, its tags' waiting changes dropped.
  void Reread();
};


}  // namespace platform::dbf
