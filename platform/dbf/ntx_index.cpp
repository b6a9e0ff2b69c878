#include "platform/dbf/ntx_index.h"

#include <algorithm>
#include <functional>
#include <array>
#include <optional>
#include <span>
#include <cstring>
#include <utility>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/index_rebuild.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

namespace rt = platform::runtime;
using ntx::kPageSize;
using ntx::Page;

namespace {

// Deeper than any sound tree of 32-bit record numbers can be: a path this
// long means pages that refer to each other in a circle.
constexpr std::size_t kMaxPageDepth = 40;
// Pages kept in memory before the clean ones are dropped.
constexpr std::size_t kMaxCachedPages = 65536;
// Pages a walk reads ahead at once (ReadChildrenAhead).
constexpr std::size_t kPagesAhead = 16;
// Changed pages kept in memory without write-through before they are written.
constexpr std::size_t kMaxDirtyPages = 16384;


}  // namespace

NtxIndex::NtxIndex(os::File file, bool readOnly) : file_(std::move(file)), readOnly_(readOnly) {}
NtxIndex::NtxIndex(NtxIndex&&) noexcept = default;
NtxIndex& NtxIndex::operator=(NtxIndex&&) noexcept = default;
NtxIndex::~NtxIndex() = default;

NtxIndex NtxIndex::Open(std::string_view path, bool readOnly) {
  auto file = os::File::Open(path, readOnly ? os::Access::kRead : os::Access::kReadWrite);
  if (!file) FileFailure(file.status());
  NtxIndex index(std::move(*file), readOnly);
  index.ReadHeader();
  return index;
}

void NtxIndex::Damaged(std::string_view detail) const { ThrowDamaged(file_.path(), detail); }

std::uint64_t NtxIndex::FileSize() {
  auto size = file_.Size();
  if (!size) FileFailure(size.status());
  fileSize_ = *size;
  return fileSize_;
}

void NtxIndex::ReadHeader() {
  std::string bytes(kPageSize, '\0');
  auto read = file_.ReadAt(0, bytes);
  if (!read) FileFailure(read.status());
  bytes.resize(*read);
  header_ = ntx::DecodeHeader(bytes, FileSize(), file_.path());
  std::memcpy(knownHead_.data(), bytes.data(), knownHead_.size());
}

bool NtxIndex::Refresh() {
  if (batch_) return RebaseBatch();
  if (!dirty_.empty() || headerDirty_) Flush();
  // What other stations change stands at the start of the header: the
  // update counter, the root and the free list. While those bytes are as
  // this index last read or wrote them, nothing changed (and the file did
  // not grow either).
  Head head{};
  auto read = file_.ReadAt(0, head);
  if (!read) FileFailure(read.status());
  if (*read == head.size() && head == knownHead_) return false;
  const ntx::Header before = header_;
  ReadHeader();
  if (header_ == before) return false;
  cache_.clear();
  ++treeEpoch_;
  return true;
}

bool NtxIndex::HeadUnchanged() {
  if (!CanReadLockFree()) return false;
  Head head{};
  auto read = file_.ReadAt(0, head);
  if (!read) FileFailure(read.status());
  return *read == head.size() && head == knownHead_;
}

void NtxIndex::SetWriteThrough(bool on) {
  writeThrough_ = on;
  if (on) Flush();
}

void NtxIndex::SetChangeMark(bool on) {
  RequireWritable();
  const bool markedBefore = header_.changing;
  header_.changing = on;
  header_.version = static_cast<std::uint16_t>(header_.version + 1);
  headerDirty_ = true;
  markHeld_ = on;
  if (!on && !writeThrough_) return;
  try {
    Flush();
  } catch (...) {
    // The header did not reach the file: it keeps the mark as it had it,
    // and so does the header in memory (a mark set anew keeps the one the
    // file carries already).
    header_.changing = markedBefore;
    markHeld_ = false;
    throw;
  }
}

void NtxIndex::SyncFile() {
  if (os::Status status = file_.Flush(); !status) {
    syncFailure_ = status;
    FileFailure(status);
  }
}

void NtxIndex::SetSyncMark(bool on) {
  RequireWritable();
  Flush();
  auto sync = [this] { SyncFile(); };
  // After a failed sync what the disk holds of the pages is not known: the
  // mark stays for the next open, which rebuilds the index.
  if (!on && syncFailure_) FileFailure(*syncFailure_);
  if (!on) sync();
  header_.unsynced = on;
  header_.version = static_cast<std::uint16_t>(header_.version + 1);
  headerDirty_ = true;
  try {
    Flush();
    if (on) sync();
  } catch (...) {
    // Not known to be on the disk: the header in memory keeps the mark as
    // the file had it.
    header_.unsynced = !on;
    throw;
  }
}

void NtxIndex::Flush() {
  // Pages appended at the end go first: when the disk is full, the error
  // comes before any page in place was overwritten, and the file keeps its
  // tree as it was. Whatever fails stays waiting for the next Flush.
  std::vector<std::uint32_t> offsets;
  offsets.reserve(dirty_.size());
  for (const auto& entry : dirty_) offsets.push_back(entry.first);
  std::sort(offsets.begin(), offsets.end(), std::greater<>());
  for (std::uint32_t offset : offsets) {
    std::string bytes = dirty_.at(offset) ? ntx::EncodeFreePage(freedNext_.at(offset))
                                          : ntx::EncodePage(cache_.at(offset), header_);
    if (auto written = file_.WriteAt(offset, bytes); !written) FileFailure(written);
  }
  dirty_.clear();
  freedNext_.clear();
  // The pages appended are in the file now.
  fileSize_ = std::max(fileSize_, pendingEnd_);
  pendingEnd_ = 0;
  if (headerDirty_) {
    const std::string bytes = ntx::EncodeHeader(header_);
    if (auto written = file_.WriteAt(0, bytes); !written) FileFailure(written);
    std::memcpy(knownHead_.data(), bytes.data(), knownHead_.size());
    headerDirty_ = false;
  }
}

void NtxIndex::BeginBatch() {
  batch_ = true;
  log_.clear();
  batchBase_ = header_;
}

void NtxIndex::Logged(bool insert, std::string_view key, std::uint32_t recno) {
  if (batch_ && !replaying_) log_.push_back({insert, std::string(key), recno});
}

void NtxIndex::DropPages() {
  cache_.clear();
  dirty_.clear();
  freedNext_.clear();
  pendingEnd_ = 0;
  headerDirty_ = false;
  markHeld_ = false;
  ++treeEpoch_;
}

bool NtxIndex::RebaseBatch() {
  Head head{};
  auto read = file_.ReadAt(0, head);
  if (!read) FileFailure(read.status());
  if (*read == head.size() && head == knownHead_) return false;
  // The pages of the batch were read from a file that another station has
  // changed since: they go, and the batch's changes are made again on the
  // file as it is now.
  DropPages();
  ReadHeader();
  batchBase_ = header_;
  ReplayBatch(*this, log_, replaying_);
  return true;
}

void NtxIndex::MarkBatch() {
  RequireWritable();
  ntx::Header marked = batchBase_;
  marked.changing = true;
  marked.unsynced = true;
  marked.version = static_cast<std::uint16_t>(header_.version + 1);
  const std::string bytes = ntx::EncodeHeader(marked);
  if (auto written = file_.WriteAt(0, bytes); !written) FileFailure(written);
  std::memcpy(knownHead_.data(), bytes.data(), knownHead_.size());
  if (!batchBase_.unsynced) SyncFile();
  // The header written after the pages moves on past this one.
  header_.changing = true;
  header_.unsynced = true;
  header_.version = static_cast<std::uint16_t>(marked.version + 1);
  headerDirty_ = true;
  markHeld_ = true;
}

void NtxIndex::EndBatch(bool written) {
  batch_ = false;
  log_.clear();
  if (written) return;
  GiveUpChanges();
}

void NtxIndex::GiveUpChanges() {
  DropPages();
  Unposition();
  ReadHeader();
}

void NtxIndex::TakeOver(StagedNtx& built) {
  RequireWritable();
  const std::string bytes = ReadBuiltFile(built.builtPath());
  if (bytes.size() < kPageSize) Damaged("neu aufgebauter Index ohne Kopf");
  ntx::Header header = ntx::DecodeHeader(bytes, bytes.size(), built.builtPath());
  dirty_.clear();
  freedNext_.clear();
  headerDirty_ = false;
  markHeld_ = false;
  // The sync mark stays as it is: other stations' writes to the table may
  // not be on the disk yet, and the index now holds their keys.
  header.unsynced = header_.unsynced;
  header.changing = true;
  header.version = static_cast<std::uint16_t>(header_.version + 1);
  const std::string markedHead = ntx::EncodeHeader(header);
  header.changing = false;
  header.version = static_cast<std::uint16_t>(header.version + 1);
  TakeOverInPlace(file_, bytes, kPageSize, markedHead, ntx::EncodeHeader(header));
  built.Discard();
  cache_.clear();
  ++treeEpoch_;
  Unposition();
  ReadHeader();
}

void NtxIndex::RequireWritable() const {
  if (readOnly_) throw rt::RuntimeError("Indexdatei ist nur zum Lesen geöffnet: "_a + file_.path());
}

void NtxIndex::TrimCache() {
  if (cache_.size() <= kMaxCachedPages) return;
  // Leaves go first: the few inner pages above them are on every way down.
  cache_.retain([this](std::uint32_t offset, const Page& page) { return dirty_.count(offset) != 0 || !page.leaf(); });
  if (cache_.size() <= kMaxCachedPages / 2) return;
  cache_.retain([this](std::uint32_t offset, const Page&) { return dirty_.count(offset) != 0; });
}

Page& NtxIndex::GetPage(std::uint32_t offset) {
  if (Page* held = cache_.find(offset)) return *held;
  if (beforePageRead_) beforePageRead_();
  // The size known is the file's own: read with the header, raised by every
  // page written here; only a page past it calls for asking the file.
  if (!ntx::IsPageOffset(offset, fileSize_) && !ntx::IsPageOffset(offset, FileSize())) {
    Damaged("Verweis auf Seite bei " + std::to_string(offset));
  }
  std::string bytes(kPageSize, '\0');
  auto read = file_.ReadAt(offset, bytes);
  if (!read) FileFailure(read.status());
  bytes.resize(*read);
  Page page = ntx::DecodePage(bytes, offset, header_, fileSize_, file_.path());
  return cache_.emplace(offset, std::move(page));
}

void NtxIndex::MarkDirty(std::uint32_t offset) {
  dirty_[offset] = false;
  freedNext_.erase(offset);
}

std::uint32_t NtxIndex::AllocatePage() {
  std::uint32_t offset = header_.freePage;
  if (offset != 0) {
    std::uint32_t next = 0;
    if (auto pending = freedNext_.find(offset); pending != freedNext_.end()) {
      next = pending->second;
    } else {
      if (!ntx::IsPageOffset(offset, FileSize())) Damaged("freie Seite bei " + std::to_string(offset));
      char raw[4] = {};
      auto read = file_.ReadAt(offset, raw);
      if (!read) FileFailure(read.status());
      next = static_cast<std::uint32_t>(static_cast<unsigned char>(raw[0])) |
             (static_cast<std::uint32_t>(static_cast<unsigned char>(raw[1])) << 8) |
             (static_cast<std::uint32_t>(static_cast<unsigned char>(raw[2])) << 16) |
             (static_cast<std::uint32_t>(static_cast<unsigned char>(raw[3])) << 24);
    }
    // The next free page may be one appended but not yet written.
    if (next == offset || (next != 0 && !ntx::IsPageOffset(next, std::max(FileSize(), pendingEnd_)))) {
      Damaged("Kette freier Seiten bei " + std::to_string(offset));
    }
    // A free page that is a page of the tree in use: never overwrite it.
    if (cache_.contains(offset)) Damaged("freie Seite bei " + std::to_string(offset) + " ist belegt");
    header_.freePage = next;
  } else {
    std::uint64_t end = FileSize();
    end = (end + kPageSize - 1) / kPageSize * kPageSize;
    end = std::max(end, pendingEnd_);
    if (end + kPageSize > 0xFFFFFFFFull) throw rt::RuntimeError("Indexdatei zu groß: "_a + file_.path());
    offset = static_cast<std::uint32_t>(end);
    pendingEnd_ = end + kPageSize;
  }
  headerDirty_ = true;
  cache_.put(offset, Page{});
  MarkDirty(offset);
  return offset;
}

std::vector<std::uint32_t> NtxIndex::AllocatePages(std::size_t count) {
  // What a page taken from the free list was before, to put it back.
  struct Taken {
    std::uint32_t offset;
    std::optional<bool> dirty;
    std::optional<std::uint32_t> next;
  };
  const std::uint32_t freePage = header_.freePage;
  const std::uint64_t pendingEnd = pendingEnd_;
  std::vector<Taken> taken;
  std::vector<std::uint32_t> pages;
  try {
    while (pages.size() < count) {
      Taken before{header_.freePage, std::nullopt, std::nullopt};
      if (auto d = dirty_.find(before.offset); d != dirty_.end()) before.dirty = d->second;
      if (auto n = freedNext_.find(before.offset); n != freedNext_.end()) before.next = n->second;
      pages.push_back(AllocatePage());
      before.offset = pages.back();
      taken.push_back(before);
    }
  } catch (...) {
    // Back to the free list and the end as they were.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
      cache_.erase(it->offset);
      if (it->dirty) dirty_[it->offset] = *it->dirty; else dirty_.erase(it->offset);
      if (it->next) freedNext_[it->offset] = *it->next; else freedNext_.erase(it->offset);
    }
    header_.freePage = freePage;
    pendingEnd_ = pendingEnd;
    throw;
  }
  return pages;
}

void NtxIndex::FreePage(std::uint32_t offset) {
  cache_.erase(offset);
  dirty_[offset] = true;
  freedNext_[offset] = header_.freePage;
  header_.freePage = offset;
  headerDirty_ = true;
}

void NtxIndex::Changed() {
  header_.version = static_cast<std::uint16_t>(header_.version + 1);
  headerDirty_ = true;
  ++treeEpoch_;
  // Held in memory, changed pages are written before they fill too much of
  // it.
  // A batch keeps them all: it writes nothing before its unit is stored.
  if (!batch_ && ((writeThrough_ && !markHeld_) || dirty_.size() > kMaxDirtyPages)) Flush();
}

int NtxIndex::CompareEntry(const Page& page, std::size_t i, std::string_view key, std::uint32_t recno) const {
  const std::size_t size = header_.keySize;
  const int c = std::memcmp(page.keys.data() + i * size, key.data(), std::min(size, key.size()));
  if (c != 0 || key.size() < size) return (c > 0) - (c < 0);
  const std::uint32_t r = page.recnos[i];
  return r < recno ? -1 : (r > recno ? 1 : 0);
}

bool NtxIndex::SettleForward(Path& path) {
  while (!path.empty()) {
    if (path.back().index < GetPage(path.back().page).count()) return true;
    path.pop_back();
  }
  return false;
}

// Frames keep "one past" the entry that comes before the position.
bool NtxIndex::SettleBack(Path& path) {
  while (!path.empty()) {
    if (path.back().index > 0) {
      --path.back().index;
      return true;
    }
    path.pop_back();
  }
  return false;
}

bool NtxIndex::LowerBound(std::string_view key, std::uint32_t recno, bool prefix, Path& path) {
  path.clear();
  if (prefix) recno = 0;
  std::uint32_t offset = header_.root;
  for (;;) {
    if (path.size() >= kMaxPageDepth) Damaged("Seitenverweise im Kreis");
    const Page& page = GetPage(offset);
    std::size_t lo = 0, hi = page.count();
    while (lo < hi) {
      std::size_t mid = (lo + hi) / 2;
      int c = CompareEntry(page, mid, key, recno);
      if (prefix && c == 0) c = 1;  // equal prefixes count as not less
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    path.push_back({offset, lo});
    if (page.leaf()) break;
    offset = page.children[lo];
  }
  return SettleForward(path);
}

bool NtxIndex::DescendLeftmost(std::uint32_t from, Path& path, bool ahead) {
  std::uint32_t offset = from;
  for (;;) {
    if (path.size() >= kMaxPageDepth) Damaged("Seitenverweise im Kreis");
    const Page& page = GetPage(offset);
    path.push_back({offset, 0});
    if (page.leaf()) break;
    if (ahead) ReadChildrenAhead(page, 0, true);
    offset = page.children[0];
  }
  return SettleForward(path);
}

bool NtxIndex::DescendRightmost(std::uint32_t from, Path& path, bool ahead) {
  std::uint32_t offset = from;
  for (;;) {
    if (path.size() >= kMaxPageDepth) Damaged("Seitenverweise im Kreis");
    const Page& page = GetPage(offset);
    path.push_back({offset, page.count()});
    if (page.leaf()) break;
    if (ahead) ReadChildrenAhead(page, page.count(), false);
    offset = page.children[page.count()];
  }
  return SettleBack(path);
}

bool NtxIndex::StepForward(Path& path) {
  Frame& top = path.back();
  const Page& page = GetPage(top.page);
  ++top.index;
  if (page.leaf()) return SettleForward(path);
  ReadChildrenAhead(page, top.index, true);
  return DescendLeftmost(page.children[top.index], path, true);
}

bool NtxIndex::StepBackward(Path& path) {
  const Frame top = path.back();
  const Page& page = GetPage(top.page);
  if (page.leaf()) return SettleBack(path);
  ReadChildrenAhead(page, top.index, false);
  return DescendRightmost(page.children[top.index], path, true);
}

void NtxIndex::ReadChildrenAhead(const Page& parent, std::size_t first, bool forward) {
  if (cache_.contains(parent.children[first])) return;
  std::vector<std::uint32_t> offsets;
  for (std::size_t i = first; offsets.size() < kPagesAhead;) {
    const std::uint32_t offset = parent.children[i];
    if (!cache_.contains(offset) && ntx::IsPageOffset(offset, fileSize_)) offsets.push_back(offset);
    if (forward ? i == parent.count() : i == 0) break;
    i = forward ? i + 1 : i - 1;
  }
  // One page alone is GetPage's to read.
  if (offsets.size() < 2) return;
  if (beforePageRead_) beforePageRead_();
  std::string bytes(offsets.size() * kPageSize, '\0');
  std::vector<os::File::Piece> pieces;
  for (std::size_t i = 0; i < offsets.size(); ++i)
    pieces.push_back({offsets[i], std::span<char>(bytes.data() + i * kPageSize, kPageSize)});
  if (os::Status status = file_.ReadPieces(pieces); !status) FileFailure(status);
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    // A page cut short or damaged is GetPage's to report when the walk
    // gets there.
    if (pieces[i].got != kPageSize) continue;
    try {
      cache_.emplace(offsets[i], ntx::DecodePage(std::string_view(bytes).substr(i * kPageSize, kPageSize), offsets[i],
                                                 header_, fileSize_, file_.path()));
    } catch (const rt::RuntimeError&) {
    }
  }
}

bool NtxIndex::Take(const Path& path) {
  const Page& page = GetPage(path.back().page);
  const std::size_t i = path.back().index;
  currentKey_ = std::string(page.key(i, header_.keySize));
  currentRecno_ = page.recnos[i];
  path_ = path;
  pathEpoch_ = treeEpoch_;
  pathExact_ = true;
  positioned_ = true;
  return true;
}

void NtxIndex::Unposition() {
  positioned_ = false;
  path_.clear();
  currentKey_.clear();
  currentRecno_ = 0;
}

bool NtxIndex::PathSound() {
  if (path_.empty()) return !pathExact_;
  for (std::size_t k = 0; k < path_.size(); ++k) {
    const Page& page = GetPage(path_[k].page);
    const std::size_t i = path_[k].index;
    if (k + 1 < path_.size()) {
      if (page.leaf() || i > page.count() || page.children[i] != path_[k + 1].page) return false;
    } else if (i >= page.count()) {
      return false;
    } else if (pathExact_) {
      return page.recnos[i] == currentRecno_ && page.key(i, header_.keySize) == currentKey_;
    }
  }
  return true;
}

void NtxIndex::Revalidate() {
  // Pages read again from the file may have been changed by another station
  // that did not wait for this one to refresh.
  if (!positioned_ || (pathEpoch_ == treeEpoch_ && PathSound())) return;
  Path path;
  bool found = LowerBound(currentKey_, currentRecno_, false, path);
  pathExact_ = false;
  if (found) {
    const Page& page = GetPage(path.back().page);
    pathExact_ = CompareEntry(page, path.back().index, currentKey_, currentRecno_) == 0;
  }
  path_ = std::move(path);
  pathEpoch_ = treeEpoch_;
}

bool NtxIndex::First() {
  TrimCache();
  Path path;
  if (DescendLeftmost(header_.root, path)) return Take(path);
  Unposition();
  return false;
}

bool NtxIndex::Last() {
  TrimCache();
  Path path;
  if (DescendRightmost(header_.root, path)) return Take(path);
  Unposition();
  return false;
}

bool NtxIndex::Next() {
  if (!positioned_) return false;
  TrimCache();
  Revalidate();
  if (!pathExact_) return path_.empty() ? false : Take(path_);
  Path path = path_;
  return StepForward(path) ? Take(path) : false;
}

const Page* NtxIndex::KeptLeaf() const {
  if (!positioned_ || !pathExact_ || pathEpoch_ != treeEpoch_ || path_.empty()) return nullptr;
  const Page* kept = cache_.find(path_.back().page);
  if (kept == nullptr) return nullptr;
  const Page& page = *kept;
  const std::size_t at = path_.back().index;
  if (!page.leaf() || at >= page.count() || page.recnos[at] != currentRecno_) return nullptr;
  return &page;
}

bool NtxIndex::StepInLeaf(bool forward) {
  const Page* page = KeptLeaf();
  if (page == nullptr) return false;
  Frame& top = path_.back();
  if (forward ? top.index + 1 >= page->count() : top.index == 0) return false;
  top.index = forward ? top.index + 1 : top.index - 1;
  currentKey_.assign(page->key(top.index, header_.keySize));
  currentRecno_ = page->recnos[top.index];
  return true;
}

std::optional<NtxIndex::Above> NtxIndex::EntryAboveLeaf(bool forward) const {
  // As SettleForward and SettleBack go up from the leaf's edge: the first
  // page above with an entry after (before) the child taken.
  for (std::size_t k = path_.size() - 1; k-- > 0;) {
    const Page* kept = cache_.find(path_[k].page);
    if (kept == nullptr) return std::nullopt;
    const std::size_t child = path_[k].index;
    if (forward && child < kept->count()) return Above{k, kept, child};
    if (!forward && child > 0) return Above{k, kept, child - 1};
  }
  return std::nullopt;
}

bool NtxIndex::StepAboveLeaf(bool forward) {
  const Page* leaf = KeptLeaf();
  if (leaf == nullptr) return false;
  if (forward ? path_.back().index + 1 < leaf->count() : path_.back().index > 0) return false;
  const std::optional<Above> above = EntryAboveLeaf(forward);
  if (!above) return false;
  path_.resize(above->frame + 1);
  path_.back().index = above->entry;
  currentKey_.assign(above->page->key(above->entry, header_.keySize));
  currentRecno_ = above->page->recnos[above->entry];
  return true;
}

void NtxIndex::LeafRecnosAhead(bool forward, std::vector<std::uint32_t>& out) const {
  out.clear();
  const Page* page = KeptLeaf();
  if (page == nullptr) return;
  const std::size_t at = path_.back().index;
  if (forward) {
    out.assign(page->recnos.begin() + static_cast<std::ptrdiff_t>(at), page->recnos.end());
  } else {
    out.assign(page->recnos.rbegin() + static_cast<std::ptrdiff_t>(page->count() - 1 - at), page->recnos.rend());
  }
  if (const std::optional<Above> above = EntryAboveLeaf(forward))
    out.push_back(above->page->recnos[above->entry]);
}

bool NtxIndex::Prev() {
  if (!positioned_) return Last();
  TrimCache();
  Revalidate();
  if (!pathExact_ && path_.empty()) return Last();
  Path path = path_;
  return StepBackward(path) ? Take(path) : false;
}

bool NtxIndex::Seek(std::string_view key, bool soft) {
  TrimCache();
  if (key.size() > header_.keySize) key = key.substr(0, header_.keySize);
  Path path;
  if (LowerBound(key, 0, true, path)) {
    const Page& page = GetPage(path.back().page);
    const bool found = std::memcmp(page.keys.data() + path.back().index * header_.keySize, key.data(), key.size()) == 0;
    if (found || soft) {
      Take(path);
      return found;
    }
  }
  Unposition();
  return false;
}

bool NtxIndex::GoTo(std::string_view key, std::uint32_t recno) {
  TrimCache();
  if (key.size() != header_.keySize) {
    throw rt::RuntimeError("Schlüssel der Länge "_a + std::to_string(key.size()) + " für den Index "_a + file_.path());
  }
  Path path;
  if (!LowerBound(key, recno, false, path)) {
    Unposition();
    return false;
  }
  Take(path);
  return currentRecno_ == recno && currentKey_ == key;
}

bool NtxIndex::FindExact(std::string_view key, std::uint32_t recno, Path& path) {
  if (LowerBound(key, recno, false, path)) {
    if (CompareEntry(GetPage(path.back().page), path.back().index, key, recno) == 0) return true;
  }
  // Files of other engines may hold equal keys out of record order: look
  // through all entries of the key.
  if (!LowerBound(key, 0, true, path)) return false;
  for (;;) {
    const Page& page = GetPage(path.back().page);
    const std::size_t i = path.back().index;
    if (page.key(i, header_.keySize) != key) return false;
    if (page.recnos[i] == recno) return true;
    if (!StepForward(path)) return false;
  }
}

bool NtxIndex::Insert(std::string_view key, std::uint32_t recno) {
  RequireWritable();
  if (key.size() != header_.keySize) {
    throw rt::RuntimeError("Schlüssel der Länge "_a + std::to_string(key.size()) + " für den Index "_a + file_.path());
  }
  TrimCache();
  Path path;
  if (header_.unique && LowerBound(key, 0, true, path)) {
    if (GetPage(path.back().page).key(path.back().index, header_.keySize) == key) return false;
  }
  path.clear();
  const std::size_t size = header_.keySize;
  std::uint32_t offset = header_.root;
  for (;;) {
    if (path.size() >= kMaxPageDepth) Damaged("Seitenverweise im Kreis");
    const Page& page = GetPage(offset);
    std::size_t lo = 0, hi = page.count();
    while (lo < hi) {
      std::size_t mid = (lo + hi) / 2;
      if (CompareEntry(page, mid, key, recno) < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo < page.count() && CompareEntry(page, lo, key, recno) == 0) return false;
    path.push_back({offset, lo});
    if (page.leaf()) break;
    offset = page.children[lo];
  }
  // The pages the splits need are taken before anything changes: a broken
  // chain of free pages then leaves the tree as it was, never a page with
  // one key too many.
  std::size_t needed = 0;
  for (std::size_t level = path.size(); level-- > 0;) {
    if (GetPage(path[level].page).count() < header_.maxItems) break;
    needed += level == 0 ? 2 : 1;
  }
  const std::vector<std::uint32_t> fresh = AllocatePages(needed);
  std::size_t used = 0;
  {
    Page& leaf = GetPage(path.back().page);
    const std::size_t i = path.back().index;
    leaf.recnos.insert(leaf.recnos.begin() + static_cast<std::ptrdiff_t>(i), recno);
    leaf.keys.insert(i * size, key);
    leaf.children.push_back(0);
    MarkDirty(path.back().page);
  }
  // Split full pages from the leaf upwards: the lower half moves to a new
  // page, the middle entry up into the parent.
  for (std::size_t level = path.size(); level-- > 0;) {
    const std::uint32_t pageOffset = path[level].page;
    if (GetPage(pageOffset).count() <= header_.maxItems) break;
    const std::uint32_t leftOffset = fresh.at(used++);
    Page& page = GetPage(pageOffset);
    Page& left = GetPage(leftOffset);
    const std::size_t mid = page.count() / 2;
    const auto m = static_cast<std::ptrdiff_t>(mid);
    left.recnos.assign(page.recnos.begin(), page.recnos.begin() + m);
    left.keys = page.keys.substr(0, mid * size);
    left.children.assign(page.children.begin(), page.children.begin() + m + 1);
    const std::uint32_t middleRecno = page.recnos[mid];
    const std::string middleKey(page.key(mid, size));
    page.recnos.erase(page.recnos.begin(), page.recnos.begin() + m + 1);
    page.keys.erase(0, (mid + 1) * size);
    page.children.erase(page.children.begin(), page.children.begin() + m + 1);
    MarkDirty(pageOffset);
    if (level == 0) {
      const std::uint32_t rootOffset = fresh.at(used++);
      Page& root = GetPage(rootOffset);
      root.recnos = {middleRecno};
      root.keys = middleKey;
      root.children = {leftOffset, pageOffset};
      header_.root = rootOffset;
    } else {
      Page& parent = GetPage(path[level - 1].page);
      const std::size_t ci = path[level - 1].index;
      parent.recnos.insert(parent.recnos.begin() + static_cast<std::ptrdiff_t>(ci), middleRecno);
      parent.keys.insert(ci * size, middleKey);
      parent.children.insert(parent.children.begin() + static_cast<std::ptrdiff_t>(ci), leftOffset);
      MarkDirty(path[level - 1].page);
    }
  }
  Logged(true, key, recno);
  Changed();
  return true;
}

bool NtxIndex::Remove(std::string_view key, std::uint32_t recno) {
  RequireWritable();
  if (key.size() != header_.keySize) return false;
  TrimCache();
  Path path;
  if (!FindExact(key, recno, path)) return false;
  const std::size_t size = header_.keySize;
  const std::size_t at = path.size() - 1;
  const std::size_t i = path[at].index;
  if (!GetPage(path[at].page).leaf()) {
    // An inner entry is replaced by the one before it, the last of a leaf.
    std::uint32_t offset = GetPage(path[at].page).children[i];
    for (;;) {
      if (path.size() >= kMaxPageDepth) Damaged("Seitenverweise im Kreis");
      const Page& page = GetPage(offset);
      if (page.leaf()) {
        if (page.count() == 0) Damaged("leere Seite bei " + std::to_string(offset));
        path.push_back({offset, page.count() - 1});
        break;
      }
      path.push_back({offset, page.count()});
      offset = page.children[page.count()];
    }
    Page& leaf = GetPage(path.back().page);
    Page& inner = GetPage(path[at].page);
    const std::size_t j = leaf.count() - 1;
    inner.recnos[i] = leaf.recnos[j];
    std::memcpy(inner.keys.data() + i * size, leaf.keys.data() + j * size, size);
    leaf.recnos.pop_back();
    leaf.keys.resize(j * size);
    leaf.children.pop_back();
    MarkDirty(path[at].page);
    MarkDirty(path.back().page);
  } else {
    Page& leaf = GetPage(path[at].page);
    leaf.recnos.erase(leaf.recnos.begin() + static_cast<std::ptrdiff_t>(i));
    leaf.keys.erase(i * size, size);
    leaf.children.pop_back();
    MarkDirty(path[at].page);
  }
  Rebalance(path);
  Logged(false, key, recno);
  Changed();
  return true;
}

void NtxIndex::Rebalance(Path& path) {
  const std::size_t size = header_.keySize;
  const std::size_t half = header_.halfPage;
  auto erase = [size](Page& page, std::size_t item, std::size_t child) {
    page.recnos.erase(page.recnos.begin() + static_cast<std::ptrdiff_t>(item));
    page.keys.erase(item * size, size);
    page.children.erase(page.children.begin() + static_cast<std::ptrdiff_t>(child));
  };
  for (std::size_t level = path.size() - 1; level > 0; --level) {
    const std::uint32_t offset = path[level].page;
    if (GetPage(offset).count() >= half) break;
    const std::uint32_t parentOffset = path[level - 1].page;
    const std::size_t ci = path[level - 1].index;
    Page& parent = GetPage(parentOffset);
    Page& page = GetPage(offset);
    const bool hasLeft = ci > 0;
    const bool hasRight = ci < parent.count();
    if (!hasLeft && !hasRight) Damaged("Seite bei " + std::to_string(offset) + " ohne Nachbarn");
    // Neighbours are other pages than this one and its parent.
    for (std::size_t k : {ci - 1, ci + 1}) {
      if ((k == ci - 1 && hasLeft) || (k == ci + 1 && hasRight)) {
        if (parent.children[k] == offset || parent.children[k] == parentOffset) {
          Damaged("Seite bei " + std::to_string(offset) + " mehrfach verwiesen");
        }
      }
    }
    MarkDirty(parentOffset);
    MarkDirty(offset);
    if (hasLeft) {
      const std::uint32_t leftOffset = parent.children[ci - 1];
      Page& left = GetPage(leftOffset);
      MarkDirty(leftOffset);
      const std::string separator(parent.key(ci - 1, size));
      if (left.count() > half) {
        // Borrow the left neighbour's last entry through the parent.
        const std::size_t last = left.count() - 1;
        page.recnos.insert(page.recnos.begin(), parent.recnos[ci - 1]);
        page.keys.insert(0, separator);
        page.children.insert(page.children.begin(), left.children.back());
        parent.recnos[ci - 1] = left.recnos[last];
        std::memcpy(parent.keys.data() + (ci - 1) * size, left.keys.data() + last * size, size);
        left.recnos.pop_back();
        left.keys.resize(last * size);
        left.children.pop_back();
        break;
      }
      if (!hasRight || GetPage(parent.children[ci + 1]).count() <= half) {
        // Merge this page into its left neighbour.
        left.recnos.push_back(parent.recnos[ci - 1]);
        left.keys += separator;
        left.recnos.insert(left.recnos.end(), page.recnos.begin(), page.recnos.end());
        left.keys += page.keys;
        left.children.insert(left.children.end(), page.children.begin(), page.children.end());
        erase(parent, ci - 1, ci);
        FreePage(offset);
        continue;
      }
    }
    const std::uint32_t rightOffset = parent.children[ci + 1];
    Page& right = GetPage(rightOffset);
    MarkDirty(rightOffset);
    const std::string separator(parent.key(ci, size));
    if (right.count() > half) {
      // Borrow the right neighbour's first entry through the parent.
      page.recnos.push_back(parent.recnos[ci]);
      page.keys += separator;
      page.children.push_back(right.children.front());
      parent.recnos[ci] = right.recnos.front();
      std::memcpy(parent.keys.data() + ci * size, right.keys.data(), size);
      right.recnos.erase(right.recnos.begin());
      right.keys.erase(0, size);
      right.children.erase(right.children.begin());
      break;
    }
    // Merge the right neighbour into this page.
    page.recnos.push_back(parent.recnos[ci]);
    page.keys += separator;
    page.recnos.insert(page.recnos.end(), right.recnos.begin(), right.recnos.end());
    page.keys += right.keys;
    page.children.insert(page.children.end(), right.children.begin(), right.children.end());
    erase(parent, ci, ci + 1);
    FreePage(rightOffset);
  }
  const Page& root = GetPage(header_.root);
  if (root.count() == 0 && !root.leaf()) {
    const std::uint32_t old = header_.root;
    header_.root = root.children[0];
    FreePage(old);
  }
}

NtxCheck NtxIndex::Check() {
  NtxCheck result;
  std::unordered_map<std::uint32_t, bool> seen;
  std::string previous;
  std::uint32_t previousRecno = 0;
  bool hasPrevious = false;
  int leafLevel = -1;
  const std::size_t size = header_.keySize;

  struct Walker {
    NtxIndex& index;
    NtxCheck& result;
    std::unordered_map<std::uint32_t, bool>& seen;
    std::string& previous;
    std::uint32_t& previousRecno;
    bool& hasPrevious;
    int& leafLevel;
    std::size_t size;

    void Problem(std::uint32_t offset, const std::string& text) {
      result.problems.push_back("Seite bei " + std::to_string(offset) + ": " + text);
    }

    void Entry(std::uint32_t offset, std::string_view key, std::uint32_t recno) {
      if (hasPrevious) {
        int c = std::memcmp(previous.data(), key.data(), size);
        if (c > 0 || (c == 0 && previousRecno >= recno)) {
          Problem(offset, "Reihenfolge bei Satz " + std::to_string(recno));
        } else if (c == 0 && index.header_.unique) {
          Problem(offset, "doppelter Schlüssel im eindeutigen Index bei Satz "_a + std::to_string(recno));
        }
      }
      previous.assign(key);
      previousRecno = recno;
      hasPrevious = true;
      ++result.entries;
    }

    void Walk(std::uint32_t offset, int level) {
      if (seen.count(offset) != 0) {
        Problem(offset, "mehrfach verwiesen");
        return;
      }
      if (level >= static_cast<int>(kMaxPageDepth)) index.Damaged("Seitenverweise im Kreis");
      seen[offset] = true;
      ++result.pages;
      result.depth = std::max(result.depth, level + 1);
      // A copy: walking the children may drop pages from the cache.
      const Page page = index.GetPage(offset);
      if (page.count() > index.header_.maxItems) Problem(offset, "zu viele Schlüssel"_a);
      if (offset != index.header_.root && page.count() < index.header_.halfPage) {
        Problem(offset, "nur " + std::to_string(page.count()) + " Schlüssel"_a);
      }
      if (page.leaf()) {
        if (leafLevel < 0) leafLevel = level;
        if (leafLevel != level) Problem(offset, "Blatt auf Ebene " + std::to_string(level + 1));
      }
      for (std::size_t i = 0; i <= page.count(); ++i) {
        if (!page.leaf()) Walk(page.children[i], level + 1);
        if (i < page.count()) Entry(offset, page.key(i, size), page.recnos[i]);
      }
    }
  };
  Walker{*this, result, seen, previous, previousRecno, hasPrevious, leafLevel, size}.Walk(header_.root, 0);
  return result;
}

}  // namespace platform::dbf
