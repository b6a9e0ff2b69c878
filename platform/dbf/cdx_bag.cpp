// The bag: its header and tag directory, opening and creating it, adding a
// tag built from a table (written bottom-up after the tag's nodes, the
// directory entry last; a build that fails is written back, so that it
// leaves the bag as it was) and deleting a tag.

#include "platform/dbf/cdx_bag.h"

#include <algorithm>
#include <map>
#include <atomic>
#include <cstring>

#include "platform/dbf/cdx_key.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/index_rebuild.h"
#include "platform/dbf/key_sort.h"
#include "platform/dbf/table_file.h"
#include "platform/dbf/work_mark.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

namespace rt = platform::runtime;
using cdx::kBlock;
using cdx::kNone;
using cdx::Node;

namespace {


// Records between two calls of a build's progress callback.
constexpr std::uint32_t kProgressEvery = 1000;

std::string DirectoryKey(std::string_view name) {
  std::string key = rt::Upper(name);
  key.resize(cdx::kTagNameLength, ' ');
  return key;
}

std::string TagName(const std::string& key) {
  const auto end = key.find_last_not_of(std::string_view(" \0", 2));
  return end == std::string::npos ? std::string() : key.substr(0, end + 1);
}

bool ValidTagName(std::string_view name) {
  if (name.empty() || name.size() > static_cast<std::size_t>(cdx::kTagNameLength)) return false;
  if (std::isdigit(static_cast<unsigned char>(name[0])) != 0) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; });
}

// Writes through while a tag is added or deleted, so that a failure finds
// the file as it was before the change; what waited is written first.
class WriteThrough {
 public:
  explicit WriteThrough(CdxBag& bag, CdxStore& store) : store_(store), before_(store.writeThrough()) {
    bag.SetWriteThrough(true);
  }
  ~WriteThrough() { store_.SetWriteThrough(before_); }

 private:
  CdxStore& store_;
  bool before_;
};

// Lets the directory change while a tag blocks the bag (adding or deleting
// a tag leaves no tag behind the table), and blocks again afterwards.
class Unblock {
 public:
  Unblock(CdxStore& store, std::function<void()> reblock) : reblock_(std::move(reblock)) { store.SetBlocked({}); }
  ~Unblock() { reblock_(); }

 private:
  std::function<void()> reblock_;
};

}  // namespace

CdxBag::CdxBag(std::unique_ptr<CdxStore> store, std::vector<FieldDef> structure)
    : store_(std::move(store)), structure_(std::move(structure)) {}
CdxBag::CdxBag(CdxBag&&) noexcept = default;
CdxBag& CdxBag::operator=(CdxBag&&) noexcept = default;
CdxBag::~CdxBag() = default;

CdxBag CdxBag::Open(std::string_view path, std::span<const FieldDef> structure, bool readOnly) {
  auto file = os::File::Open(path, readOnly ? os::Access::kRead : os::Access::kReadWrite);
  if (!file) FileFailure(file.status());
  CdxBag bag(std::make_unique<CdxStore>(std::move(*file), readOnly),
             std::vector<FieldDef>(structure.begin(), structure.end()));
  bag.store_->LoadBagHeader();
  bag.directory_ = std::make_unique<CdxTag>(*bag.store_, std::string(), 0, bag.structure_, true);
  bag.LoadDirectory();
  // A bag made empty holds its header and the directory's root alone; a
  // directory without tags in a file with more lost them. Only where no
  // change ever completed in the file (its counter as made, 0: naming a tag
  // in the directory raises it) did none ever stand there: what lies
  // beyond is a first tag whose making stopped before the directory named
  // it, and the bag is the empty one it was.
  if (bag.tags_.empty() && bag.store_->RefreshSize() > cdx::kHeaderSize + kBlock && bag.store_->counter() != 0)
    bag.store_->Damaged("Tagverzeichnis ohne Tags in einer Datei mit Tags");
  return bag;
}

CdxBag CdxBag::Create(std::string_view path, std::span<const FieldDef> structure) {
  {
    auto file = os::File::Create(path);
    if (!file) FileFailure(file.status());
    cdx::Header header;
    header.root = cdx::kHeaderSize;
    header.keyLength = static_cast<std::uint16_t>(cdx::kTagNameLength);
    header.options = cdx::kCompact | cdx::kCompound | cdx::kDirectory;
    Node root;
    root.root = true;
    std::string bytes = cdx::EncodeHeader(header) + cdx::EncodeNode(root, cdx::kTagNameLength, ' ');
    if (auto written = file->WriteAt(0, bytes); !written) FileFailure(written);
  }
  return Open(path, structure);
}

void CdxBag::LoadDirectory() {
  // The tags as the directory lists them: one kept from before (same name
  // and place) or one read anew. Nothing of the tags changes hands before
  // the whole directory has been read, so that a directory that cannot be
  // read leaves the tags as they were.
  struct Listed {
    CdxTag* kept = nullptr;
    std::unique_ptr<CdxTag> read;
  };
  std::vector<Listed> listed;
  std::unordered_set<std::string> names;
  // A sound directory holds far fewer entries than the file has bytes.
  const std::uint64_t most = store_->RefreshSize() / 4 + 16;
  std::uint64_t seen = 0;
  for (bool on = directory_->First(); on; on = directory_->Next()) {
    if (++seen > most) store_->Damaged("Tagverzeichnis im Kreis");
    const std::string name = TagName(directory_->currentKey());
    const std::uint32_t offset = directory_->currentRecno();
    if (!ValidTagName(name)) store_->Damaged("Tagname \"" + name + "\"");
    if (!names.insert(name).second) store_->Damaged("Tag " + name + " doppelt");
    if (offset % kBlock != 0 || offset < cdx::kHeaderSize) {
      store_->Damaged("Kopf des Tags " + name + " bei " + std::to_string(offset));
    }
    auto kept = std::find_if(tags_.begin(), tags_.end(), [&](const std::unique_ptr<CdxTag>& t) {
      return t->name() == name && t->headerOffset() == offset;
    });
    if (kept != tags_.end()) {
      (*kept)->Reload();
      listed.push_back({kept->get(), nullptr});
    } else {
      listed.push_back({nullptr, std::make_unique<CdxTag>(*store_, name, offset, structure_)});
    }
  }
  std::vector<std::unique_ptr<CdxTag>> tags;
  tags.reserve(listed.size());
  for (Listed& tag : listed) {
    if (tag.read) {
      tags.push_back(std::move(tag.read));
      continue;
    }
    auto kept = std::find_if(tags_.begin(), tags_.end(),
                             [&](const std::unique_ptr<CdxTag>& t) { return t.get() == tag.kept; });
    tags.push_back(std::move(*kept));
  }
  tags_ = std::move(tags);
  static std::atomic<std::uint64_t> loads{0};
  tagsLoaded_ = ++loads;
  UpdateBlock();
}

void CdxBag::UpdateBlock() {
  for (const auto& tag : tags_) {
    if (!tag->usable()) {
      store_->SetBlocked(tag->problem() + "; die Indexdatei wird nicht geändert"_a);
      return;
    }
  }
  store_->SetBlocked({});
}

CdxTag* CdxBag::FindTag(std::string_view name) {
  const std::string wanted = rt::Upper(name);
  for (const auto& tag : tags_) {
    if (tag->name() == wanted) return tag.get();
  }
  return nullptr;
}

void CdxBag::RequireUsable() const {
  for (const auto& tag : tags_) {
    if (!tag->usable()) throw rt::RuntimeError(tag->problem());
  }
}

bool CdxBag::Refresh() {
  if (batch_) {
    if (store_->ReadCounter() == batchCounter_) return false;
    // The nodes of the batch were read from a bag that another station has
    // changed since: they go, and the batch's changes are made again on
    // the bag as it is now.
    // A tag is known by its name and expressions: a rebuild moves its
    // header elsewhere.
    struct Logged {
      std::string expressions;
      std::vector<CdxTag::Change> changes;
    };
    std::map<std::string, Logged> logs;
    bool changed = false;
    for (const auto& tag : tags_) {
      changed = changed || tag->BatchChanged();
      logs[tag->name()] = {tag->keyExpression() + '\n' + tag->forExpression(), tag->TakeBatchLog()};
    }
    Reread();
    batchCounter_ = store_->counter();
    for (const auto& tag : tags_) {
      auto logged = logs.find(tag->name());
      if (logged != logs.end() && logged->second.expressions == tag->keyExpression() + '\n' + tag->forExpression()) {
        tag->ResumeBatch(std::move(logged->second.changes));
      } else {
        // Added meanwhile: built without the batch's keys.
        missedTags_ = missedTags_ || changed;
        tag->SetBatch(true);
      }
    }
    return true;
  }
  if (store_->ReadCounter() == store_->counter()) return false;
  Reread();
  return true;
}

bool CdxBag::CounterUnchanged() {
  if (batch_ || store_->waiting() || waitingNodes() != 0) return false;
  return store_->ReadCounter() == store_->counter();
}

void CdxBag::Reread() {
  store_->DropWaiting();
  store_->LoadBagHeader();
  store_->RefreshSize();
  store_->BumpEpoch();
  directory_->Reload();
  LoadDirectory();
}

bool CdxBag::Defers() const {
  return std::all_of(tags_.begin(), tags_.end(),
                     [](const std::unique_ptr<CdxTag>& tag) { return tag->keyLength() <= cdx::kMaxBuildKeyLength; });
}

void CdxBag::BeginBatch() {
  SetWriteThrough(false);
  batch_ = true;
  missedTags_ = false;
  batchCounter_ = store_->counter();
  for (const auto& tag : tags_) tag->SetBatch(true);
}

void CdxBag::EndBatch(bool written) {
  batch_ = false;
  missedTags_ = false;
  for (const auto& tag : tags_) tag->SetBatch(false);
  if (!written) Reread();
  SetWriteThrough(true);
}

void CdxBag::TakeOver(const std::string& builtPath) {
  store_->TakeOver(ReadBuiltFile(builtPath));
  directory_->Reload();
  LoadDirectory();
}

CdxCheck CdxBag::CheckDirectory() { return directory_->Check(); }

void CdxBag::SetWriteThrough(bool on) {
  if (on) Flush();
  store_->SetWriteThrough(on);
}

void CdxBag::Flush() {
  for (const auto& tag : tags_) tag->Flush();
  directory_->Flush();
  store_->Flush();
}

std::size_t CdxBag::waitingNodes() const {
  std::size_t waiting = directory_->waitingNodes();
  for (const auto& tag : tags_) waiting += tag->waitingNodes();
  return waiting;
}

bool CdxBag::AddTag(const CdxTagDefinition& definition, TableFile& table, const CdxProgress& progress) {
  TableRecord record(table);
  const std::uint32_t before = table.RecNo();
  auto read = [&](std::uint32_t recno) -> const RecordAccessor& {
    table.GoTo(recno);
    return record;
  };
  bool done = false;
  try {
    done = AddTag(definition, table.RecordCount(), read, progress);
  } catch (...) {
    table.GoTo(before);
    throw;
  }
  table.GoTo(before);
  return done;
}

bool CdxBag::AddTag(const CdxTagDefinition& definition, std::uint32_t recordCount,
                    const std::function<const RecordAccessor&(std::uint32_t)>& record, const CdxProgress& progress) {
  if (store_->readOnly()) throw rt::RuntimeError("Indexdatei ist nur zum Lesen geöffnet: "_a + path());
  const std::string name = rt::Upper(definition.name);
  if (!ValidTagName(name)) throw rt::RuntimeError("Ungültiger Tagname \""_a + definition.name + "\" für "_a + path());
  if (definition.keyExpression.size() + definition.forExpression.size() + 2 > cdx::kPoolSize ||
      definition.keyExpression.find('\0') != std::string::npos ||
      definition.forExpression.find('\0') != std::string::npos) {
    throw rt::RuntimeError("Ausdrücke zu lang für das Tag "_a + name + " in " + path());
  }
  const Expression key = Expression::Compile(definition.keyExpression, structure_);
  const KeyShape shape = key.Shape();
  const int keyLength = CdxKeyLength(shape);
  if (keyLength < 1 || keyLength > cdx::kMaxBuildKeyLength) {
    throw rt::RuntimeError("Schlüssellänge "_a + std::to_string(keyLength) + " für das Tag "_a + name + " in " + path());
  }
  std::optional<Expression> condition;
  if (!definition.forExpression.empty()) condition.emplace(Expression::Compile(definition.forExpression, structure_));

  // Every key first, one after the other in one buffer: a stop here has
  // written nothing.
  BuildEntries entries;
  entries.keys.reserve(static_cast<std::size_t>(recordCount) * static_cast<std::size_t>(keyLength));
  entries.recnos.reserve(recordCount);
  for (std::uint32_t recno = 1; recno <= recordCount; ++recno) {
    MarkWorkMoved();
    const RecordAccessor& accessor = record(recno);
    if (!condition || condition->EvaluateCondition(accessor)) {
      const std::string bytes = CdxKeyBytes(key.Evaluate(accessor), shape);
      if (bytes.size() != static_cast<std::size_t>(keyLength)) {
        throw rt::RuntimeError("Schlüssel der Länge "_a + std::to_string(bytes.size()) + " für das Tag "_a + name +
                               " in " + path());
      }
      entries.keys += bytes;
      entries.recnos.push_back(recno);
    }
    if (progress && (recno % kProgressEvery == 0 || recno == recordCount) && !progress(recno, recordCount)) {
      return false;
    }
  }
  CdxTagDefinition stored = definition;
  stored.name = name;

  WriteThrough writeThrough(*this, *store_);
  Unblock unblock(*store_, [this] { UpdateBlock(); });
  // Every write from here on can be taken back: a file error anywhere
  // leaves the bag as it was.
  store_->BeginUndo();
  try {
    const std::uint32_t offset = WriteTag(stored, shape, entries);
    // Whole on the disk before the directory names it.
    if (syncEachTag_) store_->Sync();
    const std::string directoryKey = DirectoryKey(name);
    // A tag of that name is replaced: the new entry goes in before the old
    // one goes out, so that a process stopped between the two leaves the
    // name twice, which every open refuses as damage, and never a bag that
    // has silently lost the tag.
    directory_->Insert(directoryKey, offset);
    if (CdxTag* old = FindTag(name)) {
      const std::uint32_t oldOffset = old->headerOffset();
      directory_->Remove(directoryKey, oldOffset);
      for (std::uint32_t node : old->Nodes()) store_->Free(node);
      store_->Free(oldOffset);
      store_->Free(oldOffset + kBlock);
    }
    if (syncEachTag_) store_->Sync();
    LoadDirectory();
  } catch (...) {
    RollBack();
    throw;
  }
  store_->EndUndo();
  return true;
}

void CdxBag::RollBack() {
  // The error that brought us here is the one to report: a failure to put
  // the file back leaves it as far as it got (the new tag whole, its
  // blocks kept), and the tags as last read.
  try {
    store_->RollBack();
  } catch (...) {
  }
  try {
    Reread();
  } catch (...) {
  }
}

bool CdxBag::DeleteTag(std::string_view name) {
  if (store_->readOnly()) throw rt::RuntimeError("Indexdatei ist nur zum Lesen geöffnet: "_a + path());
  CdxTag* tag = FindTag(name);
  if (!tag) return false;
  WriteThrough writeThrough(*this, *store_);
  Unblock unblock(*store_, [this] { UpdateBlock(); });
  // Its nodes are gathered before anything changes: a damaged tree stops
  // the deletion before it begins.
  const std::vector<std::uint32_t> nodes = tag->Nodes();
  const std::uint32_t offset = tag->headerOffset();
  if (!directory_->Remove(DirectoryKey(tag->name()), offset)) store_->Damaged("Tag " + tag->name() + " im Verzeichnis");
  for (std::uint32_t node : nodes) store_->Free(node);
  store_->Free(offset);
  store_->Free(offset + kBlock);
  LoadDirectory();
  return true;
}

std::uint32_t CdxBag::WriteTag(const CdxTagDefinition& definition, const KeyShape& shape, BuildEntries& entries) {
  const int keyLength = CdxKeyLength(shape);
  const auto size = static_cast<std::size_t>(keyLength);
  const char pad = CdxPadByte(shape.type);
  // Key order; equal keys by record number, falling in a descending tag
  // (walked backwards). A unique tag keeps the lowest record of a key.
  SortedEntries sorted = SortEntries(std::move(entries.keys), size, std::move(entries.recnos),
                                     definition.descending && !definition.unique);
  if (definition.unique) KeepFirstOfEachKey(sorted);

  const std::uint32_t headerOffset = store_->AllocateHeader();
  const std::uint32_t first = headerOffset + cdx::kHeaderSize;
  // Nodes go out through a buffer, one after the other from `first`.
  std::string out;
  std::uint64_t outStart = first;
  auto put = [&](const std::string& node) {
    MarkWorkMoved();
    out += node;
    if (out.size() >= 256 * kBlock) {
      store_->Write(outStart, out);
      outStart += out.size();
      out.clear();
    }
  };
  auto checkRoom = [&](std::uint64_t end) {
    if (end >= kNone) throw rt::RuntimeError("Indexdatei zu groß: "_a + path());
  };

  // The leaves, filled as far as they hold. Each is encoded when the next
  // begins, so that the last one learns that it has no right neighbour.
  std::vector<std::string_view> keys;
  std::vector<std::uint32_t> recnos;
  std::string lastKeys;  // the last key and record of each leaf
  std::vector<std::uint32_t> lastRecnos;
  std::string pending;
  std::uint32_t leaves = 0;
  auto closeLeaf = [&] {
    const std::uint32_t offset = first + leaves * kBlock;
    checkRoom(std::uint64_t{offset} + 2 * kBlock);
    if (!pending.empty()) put(pending);
    pending = cdx::EncodeLeaf(false, leaves == 0 ? kNone : offset - kBlock, offset + kBlock, keys, recnos, keyLength,
                              pad);
    lastKeys.append(keys.back());
    lastRecnos.push_back(recnos.back());
    ++leaves;
    keys.clear();
    recnos.clear();
  };
  std::size_t stored = 0;
  std::uint32_t largest = 0;
  for (std::size_t at = 0; at < sorted.size(); ++at) {
    MarkWorkMoved();
    const std::string_view key = sorted.key(at);
    const std::uint32_t recno = sorted.recnos[at];
    const cdx::Compression c = cdx::Compress(keys.empty() ? std::string_view() : keys.back(), key, pad);
    const std::size_t add = size - static_cast<std::size_t>(c.duplicate + c.trailing);
    const std::uint32_t newLargest = std::max(largest, recno);
    const std::size_t need =
        stored + add + (keys.size() + 1) * static_cast<std::size_t>(cdx::LayoutFor(keyLength, newLargest).bytes);
    if (!keys.empty() && need > cdx::kLeafArea) {
      closeLeaf();
      const cdx::Compression alone = cdx::Compress(std::string_view(), key, pad);
      stored = size - static_cast<std::size_t>(alone.duplicate + alone.trailing);
      largest = recno;
    } else {
      stored += add;
      largest = newLargest;
    }
    keys.push_back(key);
    recnos.push_back(recno);
  }
  if (!keys.empty()) {
    closeLeaf();
  } else if (leaves == 0) {
    // An empty tag: its root is an empty leaf.
    pending = cdx::EncodeLeaf(true, kNone, kNone, keys, recnos, keyLength, pad);
    leaves = 1;
  }
  // The last leaf has no right neighbour (node bytes 8..11); alone, it is
  // the root (bit 1 of byte 0).
  std::memset(pending.data() + 8, 0xFF, 4);
  if (leaves == 1) pending[0] = static_cast<char>(pending[0] | 1);
  put(pending);

  // The levels above: each level's nodes shared out evenly over as few
  // interior nodes as hold them.
  std::uint32_t levelFirst = first;
  std::uint32_t levelCount = leaves;
  std::uint32_t next = first + leaves * kBlock;
  const std::size_t capacity = cdx::InteriorCapacity(keyLength);
  while (levelCount > 1) {
    const std::size_t parents = (levelCount + capacity - 1) / capacity;
    checkRoom(std::uint64_t{next} + parents * kBlock);
    std::vector<Node> above(parents);
    std::string aboveKeys;
    std::vector<std::uint32_t> aboveRecnos;
    std::size_t at = 0;
    for (std::size_t p = 0; p < parents; ++p) {
      Node& parent = above[p];
      parent.leaf = false;
      parent.root = parents == 1;
      parent.left = p == 0 ? kNone : next + static_cast<std::uint32_t>((p - 1) * kBlock);
      parent.right = p + 1 == parents ? kNone : next + static_cast<std::uint32_t>((p + 1) * kBlock);
      const std::size_t take = levelCount / parents + (p < levelCount % parents ? 1 : 0);
      for (std::size_t k = 0; k < take; ++k, ++at) {
        parent.keys.push_back(std::string_view(lastKeys).substr(at * size, size));
        parent.recnos.push_back(lastRecnos[at]);
        parent.children.push_back(levelFirst + static_cast<std::uint32_t>(at * kBlock));
      }
      aboveKeys.append(parent.keys.back());
      aboveRecnos.push_back(parent.recnos.back());
      put(cdx::EncodeNode(parent, keyLength, pad));
    }
    lastKeys = std::move(aboveKeys);
    lastRecnos = std::move(aboveRecnos);
    levelFirst = next;
    levelCount = static_cast<std::uint32_t>(parents);
    next += static_cast<std::uint32_t>(parents * kBlock);
  }
  if (!out.empty()) store_->Write(outStart, out);

  cdx::Header header;
  header.root = levelFirst;
  header.keyLength = static_cast<std::uint16_t>(keyLength);
  header.options = static_cast<std::uint8_t>(cdx::kCompact | cdx::kCompound | (definition.unique ? cdx::kUnique : 0) |
                                             (definition.forExpression.empty() ? 0 : cdx::kHasFor));
  header.descending = definition.descending;
  header.keyExpression = definition.keyExpression;
  header.forExpression = definition.forExpression;
  store_->Write(headerOffset, cdx::EncodeHeader(header));
  return headerOffset;
}

}  // namespace platform::dbf
