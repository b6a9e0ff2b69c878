// Building a new NTX file from the keys of a table: the keys are sorted by
// key and record number and written bottom-up as a balanced tree, every page
// after the pages below it, the root last.

#include <algorithm>
#include <cstring>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/key_expr.h"
#include "platform/dbf/key_sort.h"
#include "platform/dbf/ntx_index.h"
#include "platform/dbf/work_mark.h"
#include "platform/os/path.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

namespace rt = platform::runtime;
using ntx::kPageSize;

namespace {


// Writes the pages of a new file one after the other through a buffer.
class PageWriter {
 public:
  explicit PageWriter(os::File& file) : file_(file) {}

  std::uint32_t Write(const std::string& page) {
    if (next_ + kPageSize > 0xFFFFFFFFull) throw rt::RuntimeError("Indexdatei zu groß: "_a + file_.path());
    const auto offset = static_cast<std::uint32_t>(next_);
    MarkWorkMoved();
    buffer_ += page;
    next_ += kPageSize;
    if (buffer_.size() >= 256 * kPageSize) Drain();
    return offset;
  }

  void Drain() {
    if (buffer_.empty()) return;
    if (auto written = file_.WriteAt(bufferStart_, buffer_); !written) FileFailure(written);
    bufferStart_ += buffer_.size();
    buffer_.clear();
  }

 private:
  os::File& file_;
  std::string buffer_;
  std::uint64_t bufferStart_ = kPageSize;
  std::uint64_t next_ = kPageSize;
};

// Lays the sorted entries out as a tree whose leaves all lie at one depth
// and whose pages other than the root hold at least half a page: a subtree
// gets as few children as can hold its entries, and the entries are shared
// out evenly among them.
class TreeWriter {
 public:
  TreeWriter(const ntx::Header& header, const SortedEntries& entries, PageWriter& out)
      : header_(header), entries_(entries), out_(out) {}

  std::uint32_t WriteAll() {
    const std::uint64_t n = entries_.size();
    int height = 1;
    while (Capacity(height) < n) ++height;
    return Subtree(0, n, height);
  }

 private:
  // Most entries a subtree of this height holds.
  std::uint64_t Capacity(int height) const {
    const std::uint64_t m = header_.maxItems;
    std::uint64_t c = m;
    for (int h = 1; h < height && c < (1ull << 40); ++h) c = m + (m + 1) * c;
    return c;
  }

  void Append(ntx::Page& page, std::uint64_t at) const {
    page.recnos.push_back(entries_.recnos[at]);
    page.keys.append(entries_.key(at));
  }

  std::uint32_t Subtree(std::uint64_t first, std::uint64_t n, int height) {
    ntx::Page page;
    if (height == 1) {
      for (std::uint64_t i = 0; i < n; ++i) Append(page, first + i);
      page.children.assign(n + 1, 0);
      return out_.Write(ntx::EncodePage(page, header_));
    }
    const std::uint64_t below = Capacity(height - 1);
    const std::uint64_t children = (n + 1 + below) / (below + 1);  // ceil((n + 1) / (below + 1))
    const std::uint64_t inChildren = n - (children - 1);
    std::vector<std::uint32_t> offsets;
    std::uint64_t at = first;
    for (std::uint64_t c = 0; c < children; ++c) {
      const std::uint64_t size = inChildren / children + (c < inChildren % children ? 1 : 0);
      offsets.push_back(Subtree(at, size, height - 1));
      at += size;
      if (c + 1 < children) Append(page, at++);
    }
    page.children = std::move(offsets);
    return out_.Write(ntx::EncodePage(page, header_));
  }

  const ntx::Header& header_;
  const SortedEntries& entries_;
  PageWriter& out_;
};

}  // namespace

NtxBuilder::NtxBuilder(NtxDefinition definition, std::function<bool(std::uint64_t)> progress, std::uint64_t every)
    : definition_(std::move(definition)), progress_(std::move(progress)), every_(every) {
  if (definition_.keyLength < 1 || definition_.keyLength > kMaxKeyLength) {
    throw rt::RuntimeError("Schlüssellänge "_a + std::to_string(definition_.keyLength) +
                           " liegt nicht zwischen 1 und " + std::to_string(kMaxKeyLength));
  }
  if (definition_.keyExpression.size() >= ntx::kExpressionSize ||
      definition_.keyExpression.find('\0') != std::string::npos) {
    throw rt::RuntimeError("Schlüsselausdruck zu lang für eine NTX-Datei: "_a + definition_.keyExpression);
  }
  if (definition_.keyDecimals < 0 || definition_.keyDecimals > definition_.keyLength) {
    throw rt::RuntimeError("Nachkommastellen des Schlüssels: "_a + std::to_string(definition_.keyDecimals));
  }
}

void NtxBuilder::Reserve(std::size_t keys) {
  keys_.reserve(keys * static_cast<std::size_t>(definition_.keyLength));
  recnos_.reserve(keys);
}

bool NtxBuilder::Add(std::string_view key, std::uint32_t recno) {
  if (stopped_) return false;
  const auto size = static_cast<std::size_t>(definition_.keyLength);
  if (key.size() != size) {
    throw rt::RuntimeError("Schlüssel der Länge "_a + std::to_string(key.size()) + " für einen Index der Länge "_a +
                           std::to_string(size));
  }
  if (recno == 0) throw rt::RuntimeError("Satznummer 0 in einem Index");
  MarkWorkMoved();
  keys_.append(key);
  recnos_.push_back(recno);
  if (every_ > 0 && progress_ && recnos_.size() % every_ == 0 && !progress_(recnos_.size())) {
    stopped_ = true;
    keys_ = std::string();
    recnos_ = std::vector<std::uint32_t>();
  }
  return !stopped_;
}

std::optional<NtxIndex> NtxBuilder::Finish(std::string_view path) {
  std::optional<StagedNtx> staged = WriteBeside(path);
  if (!staged) return std::nullopt;
  return staged->PutInPlace();
}

std::optional<StagedNtx> NtxBuilder::WriteBeside(std::string_view path) {
  if (stopped_) return std::nullopt;
  const auto size = static_cast<std::size_t>(definition_.keyLength);

  // Key order, equal keys by record number; a unique index keeps the first.
  SortedEntries entries = SortEntries(std::move(keys_), size, std::move(recnos_));
  keys_ = std::string();
  recnos_ = std::vector<std::uint32_t>();
  if (definition_.unique) KeepFirstOfEachKey(entries);

  auto resolved = os::ResolvePath(path);
  if (!resolved) FileFailure(resolved.status());
  StagedNtx staged;
  staged.target_ = resolved->windows;
  staged.temp_ = BuildFile::Create(staged.target_, "NTX");
  auto file = os::File::Open(staged.temp_.path(), os::Access::kReadWrite);
  if (!file) FileFailure(file.status());
  ntx::Header header = ntx::NewHeader(definition_.keyExpression, definition_.keyLength,
                                      definition_.keyDecimals, definition_.unique);
  header.version = 1;
  PageWriter pages(*file);
  header.root = TreeWriter(header, entries, pages).WriteAll();
  pages.Drain();
  if (auto written = file->WriteAt(0, ntx::EncodeHeader(header)); !written) FileFailure(written);
  // On the disk before it takes the place of a file: a power cut leaves the
  // earlier file or the whole new one.
  if (auto synced = file->Flush(); !synced) FileFailure(synced);
  return staged;
}

StagedNtx::StagedNtx(StagedNtx&& other) noexcept = default;

StagedNtx& StagedNtx::operator=(StagedNtx&& other) noexcept = default;

StagedNtx::~StagedNtx() = default;

void StagedNtx::Discard() { temp_.Discard(); }

NtxIndex StagedNtx::PutInPlace() {
  std::optional<NtxIndex> placed;
  PutInPlace([&placed](NtxIndex index) { placed = std::move(index); });
  return std::move(*placed);
}

void StagedNtx::PutInPlace(const std::function<void(NtxIndex)>& take) {
  if (temp_.empty()) ThrowEngineError("Kein neuer Index bereit für "_a + target_);
  // In one step: the old file stays whole until the new one takes its place.
  PlaceIndex(std::move(temp_), target_, [&] { take(NtxIndex::Open(target_)); });
}

}  // namespace platform::dbf
