// One tag of a compound index file: its header, its tree of nodes, the
// position that seeks and walks, and insertion and removal with node
// splits and merges.

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/dbf/cdx_bag.h"
#include "platform/dbf/cdx_key.h"
#include "platform/dbf/dbf_error.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

namespace rt = platform::runtime;
using cdx::kNone;
using cdx::Node;

namespace {

// Deeper than any sound tree can be: a path this long means nodes that refer
// to each other in a circle.
constexpr std::size_t kMaxNodeDepth = 40;
// Nodes kept in memory before they are dropped.
constexpr std::size_t kMaxCachedNodes = 65536;
// Nodes a walk reads ahead at once (ReadChildrenAhead).
constexpr std::size_t kNodesAhead = 16;

// Maps a memcmp result onto -1, 0 or 1, so that callers can test for an exact sign.
int Sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

// Compares only as many bytes as the shorter of the two holds, so a key that begins with the
// prefix counts as equal. For example, key "SMITH" against prefix "SM" compares two bytes and
// gives 0.
int ComparePrefix(std::string_view key, std::string_view prefix) {
  return Sign(std::memcmp(key.data(), prefix.data(), std::min(key.size(), prefix.size())));
}

}  // namespace

// The header is read before Resolve runs, because Resolve takes the key length, options and
// expressions from header_.
CdxTag::CdxTag(CdxStore& store, std::string name, std::uint32_t headerOffset, std::span<const FieldDef> structure,
               bool directory)
    : store_(&store), name_(std::move(name)), headerOffset_(headerOffset), directory_(directory) {
  ReadHeader();
  Resolve(structure);
}

void CdxTag::Damaged(std::string_view detail) const { store_->Damaged(detail); }

// The last argument is set only for a tag that is not the directory and whose bag has its change
// or sync mark raised. The size handed over is the store's last known size.
void CdxTag::ReadHeader() {
  header_ = cdx::DecodeHeader(store_->Read(headerOffset_, cdx::kHeaderSize), headerOffset_, store_->size(),
                              store_->path(), !directory_ && (store_->changeMarked() || store_->syncMarked()));
}

// A tag that cannot be used is still built. refuse keeps the reason in problem_ and gives the
// shape type '?', and KeyOf throws that reason. The directory tag compiles no expression and
// always pads with spaces.
void CdxTag::Resolve(std::span<const FieldDef> structure) {
  if (directory_) {
    shape_ = {'C', header_.keyLength, 0};
    pad_ = ' ';
    return;
  }
  auto refuse = [&](const std::string& why) {
    problem_ = "Indexdatei " + store_->path() + ", Tag " + name_ + ": " + why;
    shape_ = {'?', header_.keyLength, 0};
  };
  // Any option bit outside these four, or a signature above 1, refuses the tag before any
  // expression is compiled.
  constexpr std::uint8_t known = cdx::kUnique | cdx::kHasFor | cdx::kCompact | cdx::kCompound;
  if ((header_.options & ~known) != 0 || header_.signature > 1) {
    refuse("nicht unterstützte Indexart (Optionen "_a + std::to_string(header_.options) + ", Kennung " +
           std::to_string(header_.signature) + ")");
    return;
  }
  // A failed compile resets both blocks, so that a key block never stands without the FOR block it
  // was compiled with.
  try {
    keyBlock_ = std::make_shared<Expression>(Expression::Compile(header_.keyExpression, structure));
    shape_ = keyBlock_->Shape();
    if (!header_.forExpression.empty()) {
      forBlock_ = std::make_shared<Expression>(Expression::Compile(header_.forExpression, structure));
    }
  } catch (const rt::RuntimeError& e) {
    keyBlock_.reset();
    forBlock_.reset();
    refuse("Ausdruck kann nicht berechnet werden (" + std::string(e.what()) + ")");
    return;
  }
  // The key length the expression's shape yields must equal the length the header stores, or every
  // stored key would be cut or padded wrongly.
  if (CdxKeyLength(shape_) != header_.keyLength) {
    refuse("Schlüssellänge "_a + std::to_string(header_.keyLength) + " passt nicht zum Ausdruck " +
           header_.keyExpression);
    keyBlock_.reset();
    forBlock_.reset();
    return;
  }
  pad_ = CdxPadByte(shape_.type);
}

// Turning batch mode on or off always forgets the log kept so far.
void CdxTag::SetBatch(bool on) {
  batch_ = on;
  log_.clear();
}

// replaying_ is handed to ReplayBatch. Insert and Remove add nothing to the log while it is set,
// so the changes replayed from log_ are not logged a second time.
void CdxTag::ResumeBatch(std::vector<Change> log) {
  batch_ = true;
  log_ = std::move(log);
  ReplayBatch(*this, log_, replaying_);
}

// Every node change not yet written, including a waiting root, is lost here. The nodes are read
// again from the file as it stands.
void CdxTag::Reload() {
  cache_.clear();
  dirty_.clear();
  waiting_.clear();
  rootWaiting_ = false;
  ReadHeader();
}

// Writing is deferred only when the store itself is not writing through.
bool CdxTag::Deferred() const {
  // Keys too long for any two to share a leaf may leave a change that does
  // not fit: such a tag writes at once, so that dropping that change drops
  // nothing else.
  return !store_->writeThrough() && header_.keyLength <= cdx::kMaxBuildKeyLength;
}

// The root pointer is written after every waiting node, so the header names a new root only once
// that node is in the file.
void CdxTag::Flush() {
  std::vector<std::uint32_t> offsets(waiting_.begin(), waiting_.end());
  // From the end of the file backwards (new nodes first), the root last.
  std::sort(offsets.begin(), offsets.end(), std::greater<>());
  for (std::uint32_t offset : offsets) {
    store_->Write(offset, cdx::EncodeNode(cache_.at(offset), header_.keyLength, pad_));
    waiting_.erase(offset);
  }
  if (rootWaiting_) {
    store_->WriteLe32(headerOffset_, header_.root);
    rootWaiting_ = false;
  }
}

// Returns nullopt when the FOR condition excludes the record, meaning the record has no entry in
// this tag.
std::optional<std::string> CdxTag::KeyOf(const RecordAccessor& record) const {
  if (!usable()) throw rt::RuntimeError(problem_);
  if (forBlock_ && !forBlock_->EvaluateCondition(record)) return std::nullopt;
  return CdxKeyBytes(keyBlock_->Evaluate(record), shape_);
}

// The tag header takes headerOffset_ and the block after it. A child pointer to either is damage
// and is never decoded as a node. A node read here stays in cache_ until evicted, reloaded or
// freed.
const Node& CdxTag::Get(std::uint32_t offset) {
  if (const Node* held = cache_.find(offset)) return *held;
  if (offset == headerOffset_ || offset == headerOffset_ + cdx::kBlock) {
    Damaged("Verweis auf den Kopf bei " + std::to_string(offset));
  }
  Node node = cdx::DecodeNode(store_->Read(offset, cdx::kBlock), offset, header_.keyLength, pad_, store_->size(),
                              store_->path());
  return cache_.emplace(offset, std::move(node));
}

// Get is called first so that the node is loaded. Touch then marks it for WriteDirty at the end of
// the change.
Node& CdxTag::Mutable(std::uint32_t offset) {
  Get(offset);
  Touch(offset);
  return cache_.at(offset);
}

// This is a linear search, so each offset appears once in dirty_, in the order it was first
// touched.
void CdxTag::Touch(std::uint32_t offset) {
  if (std::find(dirty_.begin(), dirty_.end(), offset) == dirty_.end()) dirty_.push_back(offset);
}

// deferred must be taken before Reload clears waiting_ and rootWaiting_. The epoch bump makes
// every kept position re-descend rather than trust nodes that were just dropped.
void CdxTag::TooLong() {
  // Keys of the longest lengths may not share out over two leaves: then
  // nothing of the change is written and the nodes are read again.
  const bool deferred = !waiting_.empty() || rootWaiting_;
  Reload();
  store_->BumpEpoch();
  const std::string error = "Schlüssel zu lang für einen Knoten im Tag "_a + name_ + " in " + store_->path();
  // Earlier changes that waited in memory are gone with this one: the bag
  // is no longer changed, and its change mark stays.
  if (deferred) store_->SetBlocked(error + "; die Indexdatei wird nicht geändert"_a);
  throw rt::RuntimeError(error);
}

// In deferred mode, dirty nodes move to waiting_ for Flush, but only those still cached. A node
// freed during the change was already removed from cache_ and dirty_ by FreeNode.
void CdxTag::WriteDirty() {
  if (Deferred()) {
    for (std::uint32_t offset : dirty_) {
      if (cache_.contains(offset)) waiting_.insert(offset);
    }
    dirty_.clear();
    return;
  }
  for (std::uint32_t offset : dirty_) {
    if (const Node* held = cache_.find(offset)) store_->Write(offset, cdx::EncodeNode(*held, header_.keyLength, pad_));
  }
  dirty_.clear();
}

// In deferred mode only header_.root changes now, and Flush writes it after the nodes. Otherwise
// the four bytes at the start of the tag header are written at once.
void CdxTag::SetRoot(std::uint32_t offset) {
  header_.root = offset;
  if (Deferred()) {
    rootWaiting_ = true;
  } else {
    store_->WriteLe32(headerOffset_, offset);
  }
}

// Entries are ordered by key bytes, then by record number. Equal keys 3 and 7 give -1 in an
// ascending tag and 1 in a descending one.
int CdxTag::ComparePhysical(std::string_view key, std::uint32_t recno, std::string_view target,
                            std::uint32_t targetRecno) const {
  const int c = Sign(std::memcmp(key.data(), target.data(), std::min(key.size(), target.size())));
  if (c != 0) return c;
  if (recno == targetRecno) return 0;
  // A descending tag is walked backwards: equal keys lie in falling record
  // order so that they come in rising order on the walk.
  const bool less = header_.descending ? recno > targetRecno : recno < targetRecno;
  return less ? -1 : 1;
}

// Each node is searched for the first entry for which before is false. An interior entry holds its
// child's last key, so that child is the first whose last key is not before the bound. The cache
// is trimmed only while no node of the current change is dirty.
template <class Before>
CdxTag::Path CdxTag::Descend(const Before& before) {
  if (cache_.size() > kMaxCachedNodes && dirty_.empty()) {
    // Nodes whose changes wait for a flush stay.
    cache_.retain([this](std::uint32_t offset, const Node&) { return waiting_.count(offset) != 0; });
  }
  Path path;
  std::uint32_t offset = header_.root;
  for (;;) {
    // A valid tree is far shallower than kMaxNodeDepth, so reaching that depth is taken as a cycle
    // and stops the loop.
    if (path.size() >= kMaxNodeDepth) Damaged("Knotenverweise im Kreis");
    const Node& node = Get(offset);
    std::size_t lo = 0, hi = node.count();
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (before(node.keys[mid], node.recnos[mid])) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    // In a leaf, lo may equal count(). This means the bound lies after the leaf's last entry, and
    // Settle moves it to the next leaf.
    if (node.leaf) {
      path.push_back({offset, lo});
      return path;
    }
    if (node.count() == 0) Damaged("leerer Knoten bei " + std::to_string(offset));
    // Past every interior key: the bound lies after the last leaf.
    if (lo == node.count()) lo = node.count() - 1;
    path.push_back({offset, lo});
    offset = node.children[lo];
  }
}

// The walk follows the first or last child down to a leaf. It returns false only for an empty root
// leaf, which is an empty tag. An empty node anywhere else is damage.
bool CdxTag::DescendEdge(std::uint32_t from, bool rightmost, Path& path, bool ahead) {
  std::uint32_t offset = from;
  for (;;) {
    if (path.size() >= kMaxNodeDepth) Damaged("Knotenverweise im Kreis");
    const Node& node = Get(offset);
    if (node.count() == 0) {
      if (path.empty() && node.leaf) return false;  // an empty tag
      Damaged("leerer Knoten bei " + std::to_string(offset));
    }
    const std::size_t i = rightmost ? node.count() - 1 : 0;
    path.push_back({offset, i});
    if (node.leaf) return true;
    if (ahead) ReadChildrenAhead(node, i, !rightmost);
    offset = node.children[i];
  }
}

// This climbs to the nearest ancestor with a later child and descends that child's leftmost edge.
// It returns false when no ancestor has one, meaning the path lay past the tag's last entry.
bool CdxTag::Settle(Path& path, bool ahead) {
  // A leaf index past its last entry moves on to the next leaf.
  if (path.back().index < Get(path.back().node).count()) return true;
  path.pop_back();
  while (!path.empty()) {
    Frame& frame = path.back();
    const Node& node = Get(frame.node);
    if (frame.index + 1 < node.count()) {
      ++frame.index;
      if (ahead) ReadChildrenAhead(node, frame.index, true);
      return DescendEdge(node.children[frame.index], false, path, ahead);
    }
    path.pop_back();
  }
  return false;
}

// The leaf index may run one past the end here, and Settle carries it on to the next leaf.
bool CdxTag::StepForward(Path& path, bool ahead) {
  ++path.back().index;
  return Settle(path, ahead);
}

// At index 0, this climbs to the nearest ancestor with an earlier child and descends that child's
// rightmost edge. Running out of ancestors means there was no entry before.
bool CdxTag::StepBackward(Path& path, bool ahead) {
  if (path.back().index > 0) {
    --path.back().index;
    return true;
  }
  path.pop_back();
  while (!path.empty()) {
    Frame& frame = path.back();
    if (frame.index > 0) {
      --frame.index;
      const Node& node = Get(frame.node);
      if (ahead) ReadChildrenAhead(node, frame.index, false);
      return DescendEdge(node.children[frame.index], true, path, ahead);
    }
    path.pop_back();
  }
  return false;
}

// Starting at child first and moving in the walk's direction, this collects up to kNodesAhead
// uncached children for one batched read. It does nothing when the first child is already cached.
void CdxTag::ReadChildrenAhead(const Node& parent, std::size_t first, bool up) {
  if (first >= parent.count() || cache_.contains(parent.children[first])) return;
  std::vector<std::uint32_t> offsets;
  for (std::size_t i = first; offsets.size() < kNodesAhead;) {
    const std::uint32_t offset = parent.children[i];
    // The tag's own header is no node: Get reports a reference to it.
    if (!cache_.contains(offset) && offset != headerOffset_ && offset != headerOffset_ + cdx::kBlock) {
      offsets.push_back(offset);
    }
    if (up ? i + 1 == parent.count() : i == 0) break;
    i = up ? i + 1 : i - 1;
  }
  // One node alone is Get's to read.
  if (offsets.size() < 2) return;
  const std::vector<std::string> blocks = store_->ReadAhead(offsets, cdx::kBlock);
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    // A node outside the file, cut short or damaged is Get's to report
    // when the walk gets there.
    if (blocks[i].empty()) continue;
    // A block that fails to decode is left out of the cache, so that Get decodes it again and
    // reports the damage if the walk reaches it.
    try {
      cache_.emplace(offsets[i], cdx::DecodeNode(blocks[i], offsets[i], header_.keyLength, pad_, store_->size(),
                                                 store_->path()));
    } catch (const rt::RuntimeError&) {
    }
  }
}

// The key and record are copied, not referenced, so Revalidate can find the entry again after the
// nodes change. pathEpoch_ records the epoch under which path_ may be reused.
bool CdxTag::Take(const Path& path) {
  const Node& node = Get(path.back().node);
  currentKey_ = node.keys[path.back().index];
  currentRecno_ = node.recnos[path.back().index];
  path_ = path;
  pathEpoch_ = store_->epoch();
  positioned_ = true;
  return true;
}

void CdxTag::Unposition() {
  positioned_ = false;
  path_.clear();
  currentKey_.clear();
  currentRecno_ = 0;
}

// When the epoch has not moved, the kept path is reused as is. Otherwise the walk goes to the
// first entry not before the kept key and record. exact tells whether that entry is the same one,
// and false means every entry lies before it.
bool CdxTag::Revalidate(Path& path, bool& exact) {
  exact = true;
  if (pathEpoch_ == store_->epoch()) {
    path = path_;
    return true;
  }
  const std::string key = currentKey_;
  const std::uint32_t recno = currentRecno_;
  path = Descend([&](std::string_view k, std::uint32_t r) { return ComparePhysical(k, r, key, recno) < 0; });
  if (!Settle(path)) {
    exact = false;
    return false;
  }
  const Node& node = Get(path.back().node);
  exact = ComparePhysical(node.keys[path.back().index], node.recnos[path.back().index], key, recno) == 0;
  return true;
}

// A descending tag is walked backwards, so its first entry in key order is the rightmost one in
// the tree.
bool CdxTag::First() {
  Path path;
  if (DescendEdge(header_.root, header_.descending, path)) return Take(path);
  Unposition();
  return false;
}

bool CdxTag::Last() {
  Path path;
  if (DescendEdge(header_.root, !header_.descending, path)) return Take(path);
  Unposition();
  return false;
}

// When the kept entry is gone, an ascending tag is already on its successor after Revalidate. A
// descending tag steps back from there, or takes the rightmost entry when every entry lay before
// the kept one.
bool CdxTag::Next() {
  if (!positioned_) return false;
  Path path;
  bool exact = true;
  const bool onEntry = Revalidate(path, exact);
  if (!header_.descending) {
    if (!exact) return onEntry ? Take(path) : false;
    return StepForward(path, true) ? Take(path) : false;
  }
  if (!exact && !onEntry) {
    path.clear();
    return DescendEdge(header_.root, true, path) ? Take(path) : false;
  }
  return StepBackward(path, true) ? Take(path) : false;
}

// This is a cheap step inside the cached leaf, with no revalidation. It gives up, returning false,
// when the epoch moved, the leaf is no longer cached or no longer holds the kept record there, or
// the step would leave the leaf.
bool CdxTag::StepInLeaf(bool forward) {
  if (!positioned_ || path_.empty() || pathEpoch_ != store_->epoch()) return false;
  const Node* kept = cache_.find(path_.back().node);
  if (kept == nullptr) return false;
  const Node& node = *kept;
  Frame& top = path_.back();
  if (!node.leaf || top.index >= node.count() || node.recnos[top.index] != currentRecno_) return false;
  // Next in key order is the following entry of an ascending tag.
  const bool up = forward != header_.descending;
  if (up ? top.index + 1 >= node.count() : top.index == 0) return false;
  top.index = up ? top.index + 1 : top.index - 1;
  currentKey_ = node.keys[top.index];
  currentRecno_ = node.recnos[top.index];
  return true;
}

// The record numbers run from the current entry, included, to the leaf's edge in walk order. With
// at 2 in a leaf of 5, forward in an ascending tag yields recnos 2 to 4, and the reverse direction
// yields recnos 2, 1 and 0.
void CdxTag::LeafRecnosAhead(bool forward, std::vector<std::uint32_t>& out) const {
  out.clear();
  if (!positioned_ || path_.empty() || pathEpoch_ != store_->epoch()) return;
  const Node* kept = cache_.find(path_.back().node);
  if (kept == nullptr) return;
  const Node& node = *kept;
  const std::size_t at = path_.back().index;
  if (!node.leaf || at >= node.count() || node.recnos[at] != currentRecno_) return;
  // Forward in key order runs up the node in an ascending tag.
  if (forward != header_.descending) {
    out.assign(node.recnos.begin() + static_cast<std::ptrdiff_t>(at), node.recnos.end());
  } else {
    out.assign(node.recnos.rbegin() + static_cast<std::ptrdiff_t>(node.count() - 1 - at), node.recnos.rend());
  }
}

// Unlike Next, Prev with no position goes to the last entry.
bool CdxTag::Prev() {
  if (!positioned_) return Last();
  Path path;
  bool exact = true;
  const bool onEntry = Revalidate(path, exact);
  if (header_.descending) {
    if (!exact) return onEntry ? Take(path) : false;
    return StepForward(path, true) ? Take(path) : false;
  }
  if (!exact && !onEntry) {
    path.clear();
    return DescendEdge(header_.root, true, path) ? Take(path) : false;
  }
  return StepBackward(path, true) ? Take(path) : false;
}

// A sought key longer than the tag's keys is cut to the key length. Matching is by prefix, and
// with soft set, a miss still positions on the neighbour but returns false.
bool CdxTag::Seek(std::string_view key, bool soft) {
  if (key.size() > header_.keyLength) key = key.substr(0, header_.keyLength);
  Path path;
  bool on = false;
  // Ascending: this lands on the first entry whose key is not below the sought one. Sought "SM"
  // among "SA" and "SMITH" lands on "SMITH", which is a match.
  if (!header_.descending) {
    path = Descend([&](std::string_view k, std::uint32_t) { return ComparePrefix(k, key) < 0; });
    on = Settle(path);
  } else {
    // The last entry whose key does not exceed the sought one.
    path = Descend([&](std::string_view k, std::uint32_t) { return ComparePrefix(k, key) <= 0; });
    if (Settle(path)) {
      on = StepBackward(path);
    } else {
      path.clear();
      on = DescendEdge(header_.root, true, path);
    }
  }
  if (on) {
    const bool found = ComparePrefix(Get(path.back().node).keys[path.back().index], key) == 0;
    if (found || soft) {
      Take(path);
      return found;
    }
  }
  Unposition();
  return false;
}

bool CdxTag::GoTo(std::string_view key, std::uint32_t recno) {
  Path path;
  if (FindEntry(key, recno, path)) return Take(path);
  Unposition();
  return false;
}

// The exact descent relies on equal keys being ordered by record. If it misses, the fallback walks
// every entry with that key one by one.
bool CdxTag::FindEntry(std::string_view key, std::uint32_t recno, Path& path) {
  if (key.size() != header_.keyLength) return false;
  path = Descend([&](std::string_view k, std::uint32_t r) { return ComparePhysical(k, r, key, recno) < 0; });
  if (Settle(path)) {
    const Node& node = Get(path.back().node);
    if (node.keys[path.back().index] == key && node.recnos[path.back().index] == recno) return true;
  }
  // Files of other engines may hold equal keys in another record order:
  // look through all entries of the key.
  path = Descend([&](std::string_view k, std::uint32_t) { return ComparePrefix(k, key) < 0; });
  for (bool on = Settle(path); on; on = StepForward(path)) {
    const Node& node = Get(path.back().node);
    if (node.keys[path.back().index] != key) return false;
    if (node.recnos[path.back().index] == recno) return true;
  }
  return false;
}

// A key of the wrong length and record 0 are refused with an error. A unique tag that already
// holds the key, and an exact duplicate of key and record, both return false with nothing changed.
bool CdxTag::Insert(std::string_view key, std::uint32_t recno) {
  store_->RequireWritable();
  if (key.size() != header_.keyLength) {
    throw rt::RuntimeError("Schlüssel der Länge "_a + std::to_string(key.size()) + " für das Tag "_a + name_ + " in " +
                           store_->path());
  }
  if (recno == 0) throw rt::RuntimeError("Satznummer 0 in einem Index");
  Path path;
  if (header_.unique()) {
    path = Descend([&](std::string_view k, std::uint32_t) { return ComparePrefix(k, key) < 0; });
    if (Settle(path) && Get(path.back().node).keys[path.back().index] == key) return false;
  }
  path = Descend([&](std::string_view k, std::uint32_t r) { return ComparePhysical(k, r, key, recno) < 0; });
  {
    const Node& leaf = Get(path.back().node);
    const std::size_t i = path.back().index;
    if (i < leaf.count() && leaf.keys[i] == key && leaf.recnos[i] == recno) return false;
  }
  Node& leaf = Mutable(path.back().node);
  const auto at = static_cast<std::ptrdiff_t>(path.back().index);
  // If the leaf's stored key bytes are known, they are kept up to date instead of being recounted.
  // The new key adds its cost after its predecessor, and its successor's cost changes from being
  // stored after the predecessor to being stored after the new key.
  if (leaf.keyBytes != cdx::kUnknownBytes) {
    // The new key is stored after the one before it, and the one after it
    // follows the new key instead.
    const std::size_t i = path.back().index;
    const std::string_view before = i == 0 ? std::string_view() : leaf.keys[i - 1];
    leaf.keyBytes += cdx::StoredBytes(before, key, pad_);
    if (i < leaf.count()) {
      leaf.keyBytes = leaf.keyBytes + cdx::StoredBytes(key, leaf.keys[i], pad_) - cdx::StoredBytes(before, leaf.keys[i], pad_);
    }
  }
  leaf.keys.insert(path.back().index, key);
  leaf.recnos.insert(leaf.recnos.begin() + at, recno);
  Fix(path);
  if (batch_ && !replaying_) log_.push_back({true, std::string(key), recno});
  store_->Changed();
  return true;
}

// Only an entry found with its exact key and record is removed. Otherwise nothing changes and the
// change counter is not raised.
bool CdxTag::Remove(std::string_view key, std::uint32_t recno) {
  store_->RequireWritable();
  Path path;
  if (!FindEntry(key, recno, path)) return false;
  Node& leaf = Mutable(path.back().node);
  const auto at = static_cast<std::ptrdiff_t>(path.back().index);
  // This mirrors Insert. The removed key's cost goes, and its successor is now costed against the
  // removed key's predecessor.
  if (leaf.keyBytes != cdx::kUnknownBytes) {
    const std::size_t i = path.back().index;
    const std::string_view before = i == 0 ? std::string_view() : leaf.keys[i - 1];
    leaf.keyBytes -= cdx::StoredBytes(before, leaf.keys[i], pad_);
    if (i + 1 < leaf.count()) {
      leaf.keyBytes = leaf.keyBytes + cdx::StoredBytes(before, leaf.keys[i + 1], pad_) -
                      cdx::StoredBytes(leaf.keys[i], leaf.keys[i + 1], pad_);
    }
  }
  leaf.keys.erase(path.back().index);
  leaf.recnos.erase(leaf.recnos.begin() + at);
  Fix(path);
  if (batch_ && !replaying_) log_.push_back({false, std::string(key), recno});
  store_->Changed();
  return true;
}

// Each entry also takes the bytes of a layout chosen by the leaf's largest record number. Adding a
// larger record can therefore raise the cost of every entry in the leaf.
std::size_t CdxTag::LeafUsed(Node& leaf) const {
  if (leaf.keyBytes == cdx::kUnknownBytes) leaf.keyBytes = cdx::LeafKeyBytes(leaf, header_.keyLength, pad_);
  const std::uint32_t largest = leaf.recnos.empty() ? 0 : *std::max_element(leaf.recnos.begin(), leaf.recnos.end());
  return leaf.keyBytes + leaf.count() * static_cast<std::size_t>(cdx::LayoutFor(header_.keyLength, largest).bytes);
}

// A leaf is measured in bytes against kLeafArea, and an interior node in entries against
// InteriorCapacity.
bool CdxTag::Fits(const Node& node) const {
  return node.leaf ? cdx::LeafBytes(node, header_.keyLength, pad_) <= cdx::kLeafArea
                   : node.count() <= cdx::InteriorCapacity(header_.keyLength);
}

// The left and right neighbours are linked to each other, past the node that is leaving the level.
void CdxTag::Unlink(const Node& node) {
  if (node.left != kNone) Mutable(node.left).right = node.right;
  if (node.right != kNone) Mutable(node.right).left = node.left;
}

// A node already in this tag's cache cannot be free. Handing it out would overwrite a live node,
// so it is treated as damage.
std::uint32_t CdxTag::NewNode() {
  const std::uint32_t offset = store_->Allocate();
  // A free list that leads into this tree's own nodes: never overwrite them.
  if (cache_.contains(offset)) Damaged("freier Knoten bei " + std::to_string(offset) + " ist belegt");
  return offset;
}

// The node leaves cache_, dirty_ and waiting_, so neither WriteDirty nor Flush can write its old
// contents over the free-list link the store gives it.
void CdxTag::FreeNode(std::uint32_t offset) {
  cache_.erase(offset);
  std::erase(dirty_, offset);
  waiting_.erase(offset);
  store_->Free(offset);
}

namespace {

// Entries from first onward move to `to`. With ten entries and first set to 6, `from` keeps
// entries 0 to 5. Both key byte counts become unknown and are recounted when next needed.
void MoveTail(Node& from, Node& to, std::size_t first) {
  from.keyBytes = to.keyBytes = cdx::kUnknownBytes;
  const auto f = static_cast<std::ptrdiff_t>(first);
  to.keys = from.keys.slice(first, from.count());
  to.recnos.assign(from.recnos.begin() + f, from.recnos.end());
  from.keys.truncate(first);
  from.recnos.resize(first);
  if (!from.leaf) {
    to.children.assign(from.children.begin() + f, from.children.end());
    from.children.resize(first);
  }
}

void Append(Node& to, const Node& from) {
  to.keyBytes = cdx::kUnknownBytes;
  to.keys.append(from.keys);
  to.recnos.insert(to.recnos.end(), from.recnos.begin(), from.recnos.end());
  to.children.insert(to.children.end(), from.children.begin(), from.children.end());
}

// This is for interior nodes only, since it also removes the child at i.
void EraseEntry(Node& node, std::size_t i) {
  const auto at = static_cast<std::ptrdiff_t>(i);
  node.keys.erase(i);
  node.recnos.erase(node.recnos.begin() + at);
  node.children.erase(node.children.begin() + at);
}

// A parent's entry for a child is always the child's last key and record, which Descend and Check
// both rely on.
void SetEntry(Node& parent, std::size_t i, const Node& child) {
  parent.keys.set(i, child.keys.back());
  parent.recnos[i] = child.recnos.back();
}

}  // namespace

// Works from the leaf on the path up to the root. Each level is split, dropped, joined or has its
// parent entry refreshed, and the parent is adjusted at the next level up. The root is then made
// sound, and the changed nodes are written or left waiting.
void CdxTag::Fix(Path& path) {
  for (std::size_t level = path.size(); level-- > 0;) {
    const std::uint32_t offset = path[level].node;
    const bool isRoot = level == 0;
    Node* parent = isRoot ? nullptr : &Mutable(path[level - 1].node);
    const std::size_t ci = isRoot ? 0 : path[level - 1].index;
    // The path must still name this node as the parent's child at ci, or the tree changed under
    // the path.
    if (!isRoot && (ci >= parent->count() || parent->children[ci] != offset)) Damaged("Knotenpfad");
    Node& node = Mutable(offset);
    // Bytes a leaf's keys take, keys of an interior node.
    const std::size_t used = node.leaf ? LeafUsed(node) : node.count();
    const std::size_t room = node.leaf ? cdx::kLeafArea : cdx::InteriorCapacity(header_.keyLength);
    if (used > room) {
      // The upper part moves to a new node on the right; a leaf is cut
      // where both parts fit.
      std::size_t cut = node.count() / 2;
      // The search starts at the middle and tries offsets d above, then below it. With nine
      // entries the cut tries 4, then 5, 3, 6, 2 and so on. Keeping cut - d above 0 keeps the left
      // part non-empty.
      if (node.leaf) {
        auto fitsAt = [&](std::size_t at) {
          Node left, right;
          left.keys = node.keys.slice(0, at);
          left.recnos.assign(node.recnos.begin(), node.recnos.begin() + static_cast<std::ptrdiff_t>(at));
          right.keys = node.keys.slice(at, node.count());
          right.recnos.assign(node.recnos.begin() + static_cast<std::ptrdiff_t>(at), node.recnos.end());
          return Fits(left) && Fits(right);
        };
        bool found = false;
        for (std::size_t d = 0; d < node.count() && !found; ++d) {
          if (cut + d < node.count() && fitsAt(cut + d)) {
            cut += d;
            found = true;
          } else if (d <= cut && cut - d > 0 && fitsAt(cut - d)) {
            cut -= d;
            found = true;
          }
        }
        if (!found) TooLong();
      }
      // The new node takes the old node's place in the level's chain, between it and its former
      // right neighbour.
      const std::uint32_t rightOffset = NewNode();
      Node right;
      right.leaf = node.leaf;
      MoveTail(node, right, cut);
      right.left = offset;
      right.right = node.right;
      if (node.right != kNone) Mutable(node.right).left = rightOffset;
      node.right = rightOffset;
      node.root = false;
      cache_.put(rightOffset, std::move(right));
      Touch(rightOffset);
      Node& left = cache_.at(offset);
      const Node& moved = cache_.at(rightOffset);
      // A split root gets a new root above it with two entries, one per half. No level is above,
      // so the loop ends.
      if (isRoot) {
        const std::uint32_t rootOffset = NewNode();
        Node root;
        root.leaf = false;
        root.root = true;
        root.keys.push_back(left.keys.back());
        root.keys.push_back(moved.keys.back());
        root.recnos = {left.recnos.back(), moved.recnos.back()};
        root.children = {offset, rightOffset};
        cache_.put(rootOffset, std::move(root));
        Touch(rootOffset);
        SetRoot(rootOffset);
        break;
      }
      // The left half's entry is refreshed and the right half's entry is inserted after it. The
      // parent may now overflow, which is dealt with at the next level.
      SetEntry(*parent, ci, left);
      parent->keys.insert(ci + 1, moved.keys.back());
      parent->recnos.insert(parent->recnos.begin() + static_cast<std::ptrdiff_t>(ci) + 1, moved.recnos.back());
      parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(ci) + 1, rightOffset);
      continue;
    }
    if (isRoot) break;
    // An empty node other than the root is removed outright, along with its entry in the parent.
    if (node.count() == 0) {
      Unlink(node);
      FreeNode(offset);
      EraseEntry(*parent, ci);
      continue;
    }
    // A node below half its room tries a join with its right sibling, then with its left. Only
    // siblings under the same parent are considered, and only when the joined node fits.
    if (used < room / 2) {
      // Join a neighbour under the same parent when both fit one node.
      if (ci + 1 < parent->count()) {
        const std::uint32_t rightOffset = parent->children[ci + 1];
        // A sibling pointer naming this node or the parent means a node is referenced twice.
        if (rightOffset == offset || rightOffset == path[level - 1].node) Damaged("Knoten mehrfach verwiesen");
        Node joined = node;
        Append(joined, Get(rightOffset));
        if (Fits(joined)) {
          // The sibling is copied rather than referenced before the cache is changed again and it
          // is freed.
          const Node right = Get(rightOffset);
          Node& self = Mutable(offset);
          Append(self, right);
          Unlink(right);
          FreeNode(rightOffset);
          EraseEntry(*parent, ci + 1);
          SetEntry(*parent, ci, cache_.at(offset));
          continue;
        }
      }
      if (ci > 0) {
        const std::uint32_t leftOffset = parent->children[ci - 1];
        if (leftOffset == offset || leftOffset == path[level - 1].node) Damaged("Knoten mehrfach verwiesen");
        Node joined = Get(leftOffset);
        Append(joined, node);
        if (Fits(joined)) {
          // The node itself is copied, since FreeNode drops the cached node that `node` refers to.
          const Node self = node;
          Append(Mutable(leftOffset), self);
          Unlink(self);
          FreeNode(offset);
          EraseEntry(*parent, ci);
          SetEntry(*parent, ci - 1, cache_.at(leftOffset));
          continue;
        }
      }
    }
    // The node's last entry may have changed, for example after an insert at its end, so the
    // parent's entry is refreshed.
    SetEntry(*parent, ci, cache_.at(offset));
  }
  // A root with one child hands the root over to it; a root that lost its
  // last key becomes an empty leaf.
  for (;;) {
    const Node& current = Get(header_.root);
    // The loop stops once the root carries the root flag, has no neighbours, and is a leaf or has
    // more than one child. Otherwise the flags are set and an empty interior root becomes an empty
    // leaf.
    if (current.root && current.left == kNone && current.right == kNone && (current.leaf || current.count() > 1)) break;
    Node& root = Mutable(header_.root);
    root.root = true;
    root.left = root.right = kNone;
    if (root.leaf) break;
    if (root.count() == 0) {
      root.leaf = true;
      root.children.clear();
      break;
    }
    // A root with a single child is freed and the child becomes root. The loop then runs again to
    // set the child's flags.
    if (root.count() > 1) break;
    const std::uint32_t old = header_.root;
    const std::uint32_t child = root.children[0];
    if (child == old) Damaged("Knotenverweise im Kreis");
    FreeNode(old);
    SetRoot(child);
  }
  WriteDirty();
}

// This is an iterative depth-first walk. A node reached twice, by a cycle or by two parents, is
// damage, as is a path longer than kMaxNodeDepth.
std::vector<std::uint32_t> CdxTag::Nodes() {
  std::vector<std::uint32_t> nodes;
  std::unordered_set<std::uint32_t> seen;
  std::vector<std::pair<std::uint32_t, int>> stack{{header_.root, 0}};
  while (!stack.empty()) {
    auto [offset, level] = stack.back();
    stack.pop_back();
    if (level >= static_cast<int>(kMaxNodeDepth) || !seen.insert(offset).second) Damaged("Knotenverweise im Kreis");
    nodes.push_back(offset);
    const Node& node = Get(offset);
    if (!node.leaf) {
      for (std::uint32_t child : node.children) stack.emplace_back(child, level + 1);
    }
  }
  return nodes;
}

// Faults are collected in result.problems rather than raised, except for a depth that suggests a
// cycle. The walk checks the order of entries across leaf boundaries, that all leaves sit on one
// level, and that interior keys equal their children's last entries.
CdxCheck CdxTag::Check() {
  CdxCheck result;
  std::unordered_set<std::uint32_t> seen;
  std::vector<std::vector<std::uint32_t>> levels;
  std::string previous;
  std::uint32_t previousRecno = 0;
  bool hasPrevious = false;
  int leafLevel = -1;

  auto problem = [&](std::uint32_t offset, const std::string& text) {
    result.problems.push_back("Knoten bei " + std::to_string(offset) + ": " + text);
  };
  // Returns the last key and record of the subtree.
  std::function<std::pair<std::string, std::uint32_t>(std::uint32_t, int)> walk =
      [&](std::uint32_t offset, int level) -> std::pair<std::string, std::uint32_t> {
    if (level >= static_cast<int>(kMaxNodeDepth)) Damaged("Knotenverweise im Kreis");
    if (!seen.insert(offset).second) {
      problem(offset, "mehrfach verwiesen");
      return {};
    }
    ++result.nodes;
    result.depth = std::max(result.depth, level + 1);
    if (static_cast<int>(levels.size()) <= level) levels.resize(static_cast<std::size_t>(level) + 1);
    levels[static_cast<std::size_t>(level)].push_back(offset);
    const Node node = Get(offset);  // a copy: the walk below may drop nodes
    if (node.root != (level == 0)) problem(offset, "Wurzelkennung");
    if (node.count() == 0 && level != 0) problem(offset, "leer");
    if (!Fits(node)) problem(offset, "überfüllt"_a);
    // The key bytes kept with a leaf as it changed agree with its keys.
    if (node.leaf && node.keyBytes != cdx::kUnknownBytes &&
        node.keyBytes != cdx::LeafKeyBytes(node, header_.keyLength, pad_)) {
      problem(offset, "gezählte Schlüsselbytes"_a);
    }
    if (node.leaf) {
      if (leafLevel < 0) leafLevel = level;
      if (leafLevel != level) problem(offset, "Blatt auf Ebene " + std::to_string(level + 1));
      for (std::size_t i = 0; i < node.count(); ++i) {
        if (hasPrevious) {
          const int c = ComparePhysical(previous, previousRecno, node.keys[i], node.recnos[i]);
          if (c >= 0) problem(offset, "Reihenfolge bei Satz " + std::to_string(node.recnos[i]));
          if (header_.unique() && previous == node.keys[i]) {
            problem(offset, "doppelter Schlüssel im eindeutigen Tag bei Satz "_a + std::to_string(node.recnos[i]));
          }
        }
        previous = node.keys[i];
        previousRecno = node.recnos[i];
        hasPrevious = true;
        ++result.entries;
      }
      if (node.count() == 0) return {};
      return {std::string(node.keys.back()), node.recnos.back()};
    }
    std::pair<std::string, std::uint32_t> last;
    for (std::size_t i = 0; i < node.count(); ++i) {
      last = walk(node.children[i], level + 1);
      // walk returns the subtree's last key and record. An interior entry must equal them, as
      // SetEntry keeps them.
      if (last.first != node.keys[i] || last.second != node.recnos[i]) {
        problem(offset, "Schlüssel "_a + std::to_string(i + 1) + " ist nicht der letzte seines Kindknotens");
      }
      last = {std::string(node.keys[i]), node.recnos[i]};
    }
    return last;
  };
  walk(header_.root, 0);
  // Every level is a chain of neighbours in key order.
  for (const auto& level : levels) {
    for (std::size_t i = 0; i < level.size(); ++i) {
      const Node& node = Get(level[i]);
      const std::uint32_t left = i == 0 ? kNone : level[i - 1];
      const std::uint32_t right = i + 1 == level.size() ? kNone : level[i + 1];
      if (node.left != left || node.right != right) problem(level[i], "Nachbarverweise");
    }
  }
  return result;
}

}  // namespace platform::dbf
