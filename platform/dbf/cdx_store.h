#pragma once
// The blocks of an open compound index file: reading and writing them,
// the bag header's free list and change counter. Shared by the tags of one
// bag (cdx_bag.h). Every write goes to the file at once; without write-
// through (exclusive use) the free list and the counter in the bag header
// and the nodes put on the free list wait in memory for Flush(), as the
// tags' changed nodes do.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/cdx_format.h"
#include "platform/os/file.h"

namespace platform::dbf {

class CdxStore {
 public:
  CdxStore(os::File file, bool readOnly);

  const std::string& path() const { return file_.path(); }
  os::File& file() { return file_; }
  bool readOnly() const { return readOnly_; }

  // The file's size, asked anew.
  std::uint64_t RefreshSize();
  std::uint64_t size() const { return size_; }

  // Reads `length` bytes at the offset; a block outside the file is damage.
  std::string Read(std::uint32_t offset, std::size_t length);
  // Reads `length` bytes at each offset, in one batch. A block outside the
  // file or cut short comes back empty: it is Read's to report.
  std::vector<std::string> ReadAhead(std::span<const std::uint32_t> offsets, std::size_t length);
  void Write(std::uint64_t offset, std::string_view bytes);
  void WriteLe32(std::uint64_t offset, std::uint32_t value);

  // The bag header's free list, counter and change mark, as read by
  // LoadBagHeader().
  void LoadBagHeader();
  std::uint32_t counter() const { return counter_; }
  // Reads the counter from the file.
  std::uint32_t ReadCounter();
  // Called before a block is read by Read() or ReadAhead() (not the
  // counter): a bag read on the strength of its counter unchanged takes
  // the lock there (cdx_order.cpp). Empty: none.
  void SetBeforeBlockRead(std::function<void()> hook) { beforeBlockRead_ = std::move(hook); }
  // A node to write into: the first free node or a new one at the end.
  std::uint32_t Allocate();
  // Room for a tag header at the end of the file.
  std::uint32_t AllocateHeader();
  // Puts a node on the free list.
  void Free(std::uint32_t offset);
  // Raises the change counter; called once at the end of every change.
  void Changed();
  // The change mark of the bag header (cdx_format.h). Setting or taking it
  // away raises the counter and writes it, also while the rest of the
  // header waits, then the byte, so that other stations read it again.
  bool changeMarked() const { return changeMark_; }
  void SetChangeMark(bool on);
  // The sync mark (cdx_format.h). Setting it writes the byte and hands the
  // file to the disk before it returns; taking it away hands the file to
  // the disk first. Both raise the counter.
  bool syncMarked() const { return syncMark_; }
  void SetSyncMark(bool on);
  // Raised with every change made here or found by a refresh: kept
  // positions check it.
  std::uint64_t epoch() const { return epoch_; }
  void BumpEpoch() { ++epoch_; }

  // Why the bag may not be changed (a tag that cannot be kept up to date);
  // empty when it may.
  void SetBlocked(std::string reason) { blocked_ = std::move(reason); }
  const std::string& blocked() const { return blocked_; }
  void RequireWritable() const;

  // Off: the bag header's free list and counter and freed nodes wait for
  // Flush() (the tags keep their changed nodes likewise).
  void SetWriteThrough(bool on) { writeThrough_ = on; }
  bool writeThrough() const { return writeThrough_; }
  // Writes the freed nodes that wait, then the bag header's free list and
  // counter.
  void Flush();
  // Whether the bag header or freed nodes wait to be written.
  bool waiting() const { return headerDirty_ || !freed_.empty(); }
  // Forgets the freed nodes and the bag header that wait (a batch given
  // up; LoadBagHeader reads the header again).
  void DropWaiting();

  // From BeginUndo on, what each write overwrites of the file as it stood
  // then is kept, so that RollBack() can put the file back as it was (a
  // tag that could not be added). EndUndo forgets it.
  void BeginUndo();
  void EndUndo();
  // Writes back what was overwritten since BeginUndo, the last write first,
  // then cuts the file to its size then, and ends the undo. When a write
  // fails it raises and the file keeps every block past that size, so that
  // nothing the blocks written back so far name is cut away.
  void RollBack();
  // Hands the file to the disk; a failure is remembered as SetSyncMark's
  // are.
  void Sync();
  // Takes the bytes of a bag built beside into this file in place
  // (index_rebuild.h): the built bag header with the change mark and a
  // counter moved on past this file's first, then the rest, the cut and
  // the sync, and the header without the mark last; the sync mark stays as
  // the file has it. What waited here is dropped; the bag header is read
  // again.
  void TakeOver(std::string_view built);

  [[noreturn]] void Damaged(std::string_view detail) const;

 private:
  // The undo of BeginUndo: the file's size then, and what each write since
  // overwrote below it, in the order of the writes.
  struct Overwritten {
    std::uint64_t offset;
    std::string bytes;
  };
  std::optional<std::uint64_t> undoSize_;
  std::vector<Overwritten> undo_;

  // Read() without the call before it.
  std::string ReadBytes(std::uint32_t offset, std::size_t length);
  // Zero blocks of this length at the end of the file; their offset.
  std::uint32_t Append(std::uint32_t length);

  os::File file_;
  // A sync of the file that failed (SetSyncMark keeps the mark then).
  std::optional<os::Status> syncFailure_;
  bool readOnly_ = false;
  std::uint64_t size_ = 0;
  std::uint32_t freeList_ = cdx::kNone;
  std::uint32_t counter_ = 0;
  bool changeMark_ = false;
  bool syncMark_ = false;
  std::uint64_t epoch_ = 0;
  std::string blocked_;
  bool writeThrough_ = true;
  // Without write-through: the bag header differs from the file; nodes
  // freed here by the next node on the free list they link to.
  bool headerDirty_ = false;
  std::map<std::uint32_t, std::uint32_t> freed_;
  std::function<void()> beforeBlockRead_;
};

}  // namespace platform::dbf
