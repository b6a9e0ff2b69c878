// The bag: its header and tag directory, opening and creating it, adding a
// tag built from a table (written bottom-up after the tag's nodes, the
// directory entry last, so that a build that fails leaves the bag as it
// was) and deleting a tag.

#include "platform/dbf/cdx_bag.h"

#include <algorithm>
#include <cstring>

#include "platform/dbf/cdx_key.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/table_file.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

namespace rt = platform::runtime;
using cdx::kBlock;
using cdx::kNone;
using cdx::Node;

namespace {

[[noreturn]] void FileFailure(const os::Status& status) { throw rt::RuntimeError(status.message()); }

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
  std::vector<std::unique_ptr<CdxTag>> tags;
  // A sound directory holds far fewer entries than the file has bytes.
  const std::uint64_t most = store_->RefreshSize() / 4 + 16;
  std::uint64_t seen = 0;
  for (bool on = directory_->First(); on; on = directory_->Next()) {
    if (++seen > most) store_->Damaged("Tagverzeichnis im Kreis");
    const std::string name = TagName(directory_->currentKey());
    const std::uint32_t offset = directory_->currentRecno();
    if (!ValidTagName(name)) store_->Damaged("Tagname \"" + name + "\"");
    for (const auto& tag : tags) {
      if (tag->name() == name) store_->Damaged("Tag " + name + " doppelt");
    }
    if (offset % kBlock != 0 || offset < cdx::kHeaderSize) {
      store_->Damaged("Kopf des Tags " + name + " bei " + std::to_string(offset));
    }
    auto kept = std::find_if(tags_.begin(), tags_.end(), [&](const std::unique_ptr<CdxTag>& t) {
      return t && t->name() == name && t->headerOffset() == offset;
    });
    if (kept != tags_.end()) {
      (*kept)->Reload();
      tags.push_back(std::move(*kept));
    } else {
      tags.push_back(std::make_unique<CdxTag>(*store_, name, offset, structure_));
    }
  }
  tags_ = std::move(tags);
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
  if (store_->ReadCounter() == store_->counter()) return false;
  store_->LoadBagHeader();
  store_->RefreshSize();
  store_->BumpEpoch();
  directory_->Reload();
  LoadDirectory();
  return true;
}

CdxCheck CdxBag::CheckDirectory() { return directory_->Check(); }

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

  // Every key first: a stop here has written nothing.
  std::vector<std::pair<std::string, std::uint32_t>> entries;
  entries.reserve(recordCount);
  for (std::uint32_t recno = 1; recno <= recordCount; ++recno) {
    const RecordAccessor& accessor = record(recno);
    if (!condition || condition->EvaluateCondition(accessor)) {
      entries.emplace_back(CdxKeyBytes(key.Evaluate(accessor), shape), recno);
    }
    if (progress && (recno % kProgressEvery == 0 || recno == recordCount) && !progress(recno, recordCount)) {
      return false;
    }
  }
  CdxTagDefinition stored = definition;
  stored.name = name;

  Unblock unblock(*store_, [this] { UpdateBlock(); });
  const std::uint64_t sizeBefore = store_->RefreshSize();
  std::uint32_t oldOffset = 0;
  try {
    const std::uint32_t offset = WriteTag(stored, shape, entries);
    const std::string directoryKey = DirectoryKey(name);
    if (CdxTag* old = FindTag(name)) {
      oldOffset = old->headerOffset();
      directory_->Remove(directoryKey, oldOffset);
    }
    directory_->Insert(directoryKey, offset);
  } catch (...) {
    // Nothing of the new tag stays; the directory is read again as the
    // file holds it.
    store_->TruncateTo(sizeBefore);
    store_->LoadBagHeader();
    directory_->Reload();
    LoadDirectory();
    throw;
  }
  if (oldOffset != 0) {
    CdxTag* old = FindTag(name);
    for (std::uint32_t node : old->Nodes()) store_->Free(node);
    store_->Free(oldOffset);
    store_->Free(oldOffset + kBlock);
  }
  LoadDirectory();
  return true;
}

bool CdxBag::DeleteTag(std::string_view name) {
  if (store_->readOnly()) throw rt::RuntimeError("Indexdatei ist nur zum Lesen geöffnet: "_a + path());
  CdxTag* tag = FindTag(name);
  if (!tag) return false;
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

std::uint32_t CdxBag::WriteTag(const CdxTagDefinition& definition, const KeyShape& shape,
                               std::vector<std::pair<std::string, std::uint32_t>>& entries) {
  const int keyLength = CdxKeyLength(shape);
  const char pad = CdxPadByte(shape.type);
  // Key order; equal keys by record number, falling in a descending tag
  // (walked backwards). A unique tag keeps the lowest record of a key.
  std::sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return definition.descending ? a.second > b.second : a.second < b.second;
  });
  if (definition.unique) {
    std::vector<std::pair<std::string, std::uint32_t>> kept;
    for (auto& entry : entries) {
      if (!kept.empty() && kept.back().first == entry.first) {
        kept.back().second = std::min(kept.back().second, entry.second);
      } else {
        kept.push_back(std::move(entry));
      }
    }
    entries = std::move(kept);
  }

  // Leaves filled as far as they hold.
  std::vector<Node> level;
  {
    Node leaf;
    std::size_t stored = 0;
    std::uint32_t largest = 0;
    for (auto& [key, recno] : entries) {
      const cdx::Compression c = cdx::Compress(leaf.count() == 0 ? std::string_view() : std::string_view(leaf.keys.back()), key, pad);
      const std::size_t add = static_cast<std::size_t>(keyLength - c.duplicate - c.trailing);
      const std::uint32_t newLargest = std::max(largest, recno);
      const std::size_t need = stored + add + (leaf.count() + 1) * static_cast<std::size_t>(cdx::LayoutFor(keyLength, newLargest).bytes);
      if (leaf.count() > 0 && need > cdx::kLeafArea) {
        level.push_back(std::move(leaf));
        leaf = Node();
        stored = 0;
        largest = 0;
        const cdx::Compression first = cdx::Compress(std::string_view(), key, pad);
        stored = static_cast<std::size_t>(keyLength - first.duplicate - first.trailing);
        largest = recno;
      } else {
        stored += add;
        largest = newLargest;
      }
      leaf.keys.push_back(key);
      leaf.recnos.push_back(recno);
    }
    level.push_back(std::move(leaf));
  }

  const std::uint32_t headerOffset = store_->AllocateHeader();
  std::uint32_t next = headerOffset + cdx::kHeaderSize;
  const std::size_t capacity = cdx::InteriorCapacity(keyLength);
  for (;;) {
    const std::uint32_t first = next;
    for (std::size_t i = 0; i < level.size(); ++i) {
      level[i].left = i == 0 ? kNone : first + static_cast<std::uint32_t>((i - 1) * kBlock);
      level[i].right = i + 1 == level.size() ? kNone : first + static_cast<std::uint32_t>((i + 1) * kBlock);
      level[i].root = level.size() == 1;
    }
    if (static_cast<std::uint64_t>(first) + level.size() * kBlock >= kNone) {
      throw rt::RuntimeError("Indexdatei zu groß: "_a + path());
    }
    std::string bytes;
    bytes.reserve(level.size() * kBlock);
    for (const Node& node : level) bytes += cdx::EncodeNode(node, keyLength, pad);
    store_->Write(first, bytes);
    next = first + static_cast<std::uint32_t>(level.size() * kBlock);
    if (level.size() == 1) {
      cdx::Header header;
      header.root = first;
      header.keyLength = static_cast<std::uint16_t>(keyLength);
      header.options = static_cast<std::uint8_t>(cdx::kCompact | cdx::kCompound | (definition.unique ? cdx::kUnique : 0) |
                                                 (definition.forExpression.empty() ? 0 : cdx::kHasFor));
      header.descending = definition.descending;
      header.keyExpression = definition.keyExpression;
      header.forExpression = definition.forExpression;
      store_->Write(headerOffset, cdx::EncodeHeader(header));
      return headerOffset;
    }
    // The level above: the nodes shared out evenly over as few interior
    // nodes as hold them.
    const std::size_t parents = (level.size() + capacity - 1) / capacity;
    std::vector<Node> above(parents);
    std::size_t at = 0;
    for (std::size_t p = 0; p < parents; ++p) {
      Node& parent = above[p];
      parent.leaf = false;
      const std::size_t take = level.size() / parents + (p < level.size() % parents ? 1 : 0);
      for (std::size_t k = 0; k < take; ++k, ++at) {
        parent.keys.push_back(level[at].keys.back());
        parent.recnos.push_back(level[at].recnos.back());
        parent.children.push_back(first + static_cast<std::uint32_t>(at * kBlock));
      }
    }
    level = std::move(above);
  }
}

}  // namespace platform::dbf
