#include "platform/dbf/cdx_store.h"

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/index_rebuild.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

namespace rt = platform::runtime;
using cdx::kBlock;
using cdx::kNone;

CdxStore::CdxStore(os::File file, bool readOnly) : file_(std::move(file)), readOnly_(readOnly) { RefreshSize(); }

void CdxStore::Damaged(std::string_view detail) const { ThrowDamaged(file_.path(), detail); }

std::uint64_t CdxStore::RefreshSize() {
  auto size = file_.Size();
  if (!size) FileFailure(size.status());
  size_ = *size;
  return size_;
}

std::string CdxStore::Read(std::uint32_t offset, std::size_t length) {
  if (beforeBlockRead_) beforeBlockRead_();
  return ReadBytes(offset, length);
}

std::string CdxStore::ReadBytes(std::uint32_t offset, std::size_t length) {
  if (offset % kBlock != 0 || offset + length > size_) {
    if (offset % kBlock != 0 || offset + length > RefreshSize()) {
      Damaged("Verweis auf Block bei " + std::to_string(offset));
    }
  }
  std::string bytes(length, '\0');
  auto read = file_.ReadAt(offset, bytes);
  if (!read) FileFailure(read.status());
  if (*read != length) Damaged("Block bei " + std::to_string(offset) + " unvollständig"_a);
  return bytes;
}

std::vector<std::string> CdxStore::ReadAhead(std::span<const std::uint32_t> offsets, std::size_t length) {
  if (beforeBlockRead_ && !offsets.empty()) beforeBlockRead_();
  std::vector<std::string> blocks(offsets.size());
  std::vector<os::File::Piece> pieces;
  std::vector<std::size_t> of;  // the block each piece reads
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    if (offsets[i] % kBlock != 0 || offsets[i] + length > size_) continue;
    blocks[i].assign(length, '\0');
    pieces.push_back({offsets[i], std::span<char>(blocks[i].data(), length)});
    of.push_back(i);
  }
  if (os::Status status = file_.ReadPieces(pieces); !status) FileFailure(status);
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    if (pieces[p].got != length) blocks[of[p]].clear();
  }
  return blocks;
}

void CdxStore::Write(std::uint64_t offset, std::string_view bytes) {
  if (undoSize_ && offset < *undoSize_) {
    Overwritten before{offset, std::string(std::min<std::uint64_t>(bytes.size(), *undoSize_ - offset), '\0')};
    auto read = file_.ReadAt(offset, before.bytes);
    if (!read) FileFailure(read.status());
    before.bytes.resize(*read);
    undo_.push_back(std::move(before));
  }
  if (auto written = file_.WriteAt(offset, bytes); !written) FileFailure(written);
  size_ = std::max<std::uint64_t>(size_, offset + bytes.size());
}

void CdxStore::WriteLe32(std::uint64_t offset, std::uint32_t value) {
  const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                         static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
  Write(offset, std::string_view(bytes, 4));
}

void CdxStore::LoadBagHeader() {
  const std::string head = Read(0, cdx::kHeaderSize);
  freeList_ = cdx::ReadLe32(head, 4);
  if (freeList_ == 0) freeList_ = kNone;
  counter_ = cdx::ReadLe32(head, 8);
  changeMark_ = head[cdx::kChangeMarkOffset] == 1;
  syncMark_ = head[cdx::kSyncMarkOffset] == 1;
}

std::uint32_t CdxStore::ReadCounter() { return cdx::ReadLe32(ReadBytes(0, 12), 8); }

void CdxStore::RequireWritable() const {
  if (readOnly_) throw rt::RuntimeError("Indexdatei ist nur zum Lesen geöffnet: "_a + file_.path());
  if (!blocked_.empty()) throw rt::RuntimeError(blocked_);
}

std::uint32_t CdxStore::Allocate() {
  if (auto waiting = freed_.find(freeList_); waiting != freed_.end()) {
    // Freed since the last flush: its link is known here, the file still
    // holds what the node held before.
    const std::uint32_t offset = freeList_;
    freeList_ = waiting->second;
    freed_.erase(waiting);
    headerDirty_ = true;
    return offset;
  }
  if (freeList_ != kNone) {
    const std::uint32_t offset = freeList_;
    if (!cdx::IsNodeOffset(offset, size_) && !cdx::IsNodeOffset(offset, RefreshSize())) {
      Damaged("freier Knoten bei " + std::to_string(offset));
    }
    const std::string block = Read(offset, kBlock);
    // A free node holds nothing but the link: anything else means the list
    // leads into nodes in use, which must never be overwritten.
    if (block.find_first_not_of('\0', 4) != std::string::npos) {
      Damaged("freier Knoten bei " + std::to_string(offset) + " ist belegt");
    }
    std::uint32_t next = cdx::ReadLe32(block, 0);
    if (next == 0) next = kNone;
    if (next == offset || (next != kNone && !cdx::IsNodeOffset(next, size_))) {
      Damaged("Kette freier Knoten bei " + std::to_string(offset));
    }
    freeList_ = next;
    if (writeThrough_) {
      WriteLe32(4, freeList_);
    } else {
      headerDirty_ = true;
    }
    return offset;
  }
  return Append(kBlock);
}

std::uint32_t CdxStore::AllocateHeader() { return Append(cdx::kHeaderSize); }

std::uint32_t CdxStore::Append(std::uint32_t length) {
  const std::uint64_t end = (RefreshSize() + kBlock - 1) / kBlock * kBlock;
  if (end + length >= kNone) throw rt::RuntimeError("Indexdatei zu groß: "_a + file_.path());
  Write(end, std::string(length, '\0'));
  return static_cast<std::uint32_t>(end);
}

void CdxStore::Free(std::uint32_t offset) {
  if (writeThrough_) {
    Write(offset, cdx::EncodeFreeNode(freeList_));
    freeList_ = offset;
    WriteLe32(4, freeList_);
    return;
  }
  freed_[offset] = freeList_;
  freeList_ = offset;
  headerDirty_ = true;
}

void CdxStore::Changed() {
  ++counter_;
  ++epoch_;
  if (writeThrough_) {
    WriteLe32(8, counter_);
  } else {
    headerDirty_ = true;
  }
}

void CdxStore::Flush() {
  // From the end of the file backwards, the bag header last.
  while (!freed_.empty()) {
    auto last = std::prev(freed_.end());
    Write(last->first, cdx::EncodeFreeNode(last->second));
    freed_.erase(last);
  }
  if (!headerDirty_) return;
  char bytes[8];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<char>((freeList_ >> (8 * i)) & 0xFF);
    bytes[4 + i] = static_cast<char>((counter_ >> (8 * i)) & 0xFF);
  }
  Write(4, std::string_view(bytes, sizeof bytes));
  headerDirty_ = false;
}

void CdxStore::DropWaiting() {
  freed_.clear();
  headerDirty_ = false;
}

void CdxStore::SetChangeMark(bool on) {
  RequireWritable();
  // The raised counter goes first, also where the rest of the header waits
  // (a batch stored under the file lock): other stations that find it read
  // the header again, and a stop between leaves the mark as it was, as
  // this station knows it.
  Changed();
  if (!writeThrough_) WriteLe32(8, counter_);
  Write(cdx::kChangeMarkOffset, std::string(1, on ? '\1' : '\0'));
  changeMark_ = on;
}

void CdxStore::SetSyncMark(bool on) {
  RequireWritable();
  // After a failed sync what the disk holds of the nodes is not known: the
  // mark stays for the next open, which rebuilds the bag.
  if (!on && syncFailure_) FileFailure(*syncFailure_);
  if (!on) {
    Flush();
    Sync();
  }
  Write(cdx::kSyncMarkOffset, std::string(1, on ? '\1' : '\0'));
  Changed();
  if (on) Sync();
  syncMark_ = on;
}

void CdxStore::TakeOver(std::string_view built) {
  RequireWritable();
  if (built.size() < cdx::kHeaderSize + kBlock) Damaged("neu aufgebaute Indexdatei ohne Kopf");
  const std::string current = Read(0, cdx::kHeaderSize);
  const std::uint32_t counter = cdx::ReadLe32(current, 8);
  auto head = [built, &current](bool marked, std::uint32_t moved) {
    std::string bytes(built.substr(0, cdx::kHeaderSize));
    for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<char>((moved >> (8 * i)) & 0xFF);
    bytes[cdx::kChangeMarkOffset] = marked ? '\1' : '\0';
    // The sync mark stays as it is: other stations' writes to the table
    // may not be on the disk yet, and the tags now hold their keys.
    bytes[cdx::kSyncMarkOffset] = current[cdx::kSyncMarkOffset];
    return bytes;
  };
  freed_.clear();
  headerDirty_ = false;
  TakeOverInPlace(file_, built, cdx::kHeaderSize, head(true, counter + 1), head(false, counter + 2));
  LoadBagHeader();
  RefreshSize();
  BumpEpoch();
}

void CdxStore::BeginUndo() {
  undo_.clear();
  undoSize_ = RefreshSize();
}

void CdxStore::EndUndo() {
  undo_.clear();
  undoSize_.reset();
}

void CdxStore::RollBack() {
  if (!undoSize_) return;
  std::vector<Overwritten> undo = std::move(undo_);
  const std::uint64_t size = *undoSize_;
  EndUndo();
  for (auto at = undo.rbegin(); at != undo.rend(); ++at) Write(at->offset, at->bytes);
  if (auto done = file_.Truncate(size); !done) FileFailure(done);
  RefreshSize();
}

void CdxStore::Sync() {
  if (auto synced = file_.Flush(); !synced) {
    syncFailure_ = synced;
    FileFailure(synced);
  }
}

}  // namespace platform::dbf
