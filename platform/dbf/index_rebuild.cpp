/*
 * Rebuilds an index inside its own file when a stopped writer's change mark is met under the
 * update lock, and moves a file built beside it in. MeetStoppedWritersMark keeps letting go of the
 * update lock and taking it again while another station's call stands in the table. Once the mark
 * may be rebuilt, it hands over to RebuildWhereStillMarked, which takes the update lock
 * exclusively, reads the header again and rebuilds under the rebuild lock. ReadBuiltFile and
 * TakeOverInPlace move bytes in megabyte pieces, each marking work moved, and a test seam hears of
 * each step.
 */
#include "platform/dbf/index_rebuild.h"

#include <algorithm>
#include <span>
#include <utility>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/work_mark.h"
#include "platform/dbf/work_progress.h"
#include "platform/runtime/clock.h"

namespace platform::dbf {

namespace {

// A function-local static, empty until SetRebuildSeam fills it, so Tell does nothing outside the
// tests.
std::function<void(RebuildStep)>& Seam() {
  static std::function<void(RebuildStep)> seam;
  return seam;
}

void Tell(RebuildStep step) {
  if (Seam()) Seam()(step);
}

}  // namespace

void SetRebuildSeam(std::function<void(RebuildStep)> seam) { Seam() = std::move(seam); }

void RebuildWhereStillMarked(os::File& file, std::uint64_t lockOffset, std::uint64_t rebuildLock, os::LockKind held,
                             const MarkedIndex& index) {
  Tell(RebuildStep::kMarkMet);
  if (held != os::LockKind::kExclusive) {
    // Releasing cannot fail on an open file.
    (void)file.Unlock(lockOffset, 1);
    WaitForLock(file, lockOffset, os::LockKind::kExclusive, Rebuilder(file, rebuildLock));
  }
  // Another station may have rebuilt while this one waited: mayRebuild then answers false, and the
  // function returns still holding the update lock exclusively.
  index.reread();
  if (!index.mayRebuild()) return;
  // Under the exclusive update lock no other station holds the rebuild lock.
  if (os::Status status = file.Lock(rebuildLock, 1, os::LockKind::kExclusive); !status) FileFailure(status);
  // Declared before `shown`, so it is destroyed after it; it lets the rebuild lock go on every
  // exit, a throwing rebuild included.
  struct Unlock {
    os::File& file;
    std::uint64_t offset;
    ~Unlock() { (void)file.Unlock(offset, 1); }
  } unlock{file, rebuildLock};
  // Ended before the rebuild lock is let go.
  const ShownWork shown(file);
  Tell(RebuildStep::kRebuilding);
  index.rebuild();
}

void MeetStoppedWritersMark(os::File& file, std::uint64_t lockOffset, std::uint64_t rebuildLock, os::LockKind held,
                            const MarkedIndex& index) {
  CountedWait wait(file.path());
  for (;;) {
    if (index.mayRebuild()) return RebuildWhereStillMarked(file, lockOffset, rebuildLock, held, index);
    // Returns with the mark still standing where no call holds it up or the limit ran out; the
    // caller's check then raises.
    if (!index.waitsForCall() || !wait.Within()) return;
    // Releasing cannot fail on an open file.
    (void)file.Unlock(lockOffset, 1);
    runtime::SleepMilliseconds(1);
    WaitForLock(file, lockOffset, held, Rebuilder(file, rebuildLock));
    index.reread();
  }
}

namespace {

// The pieces a built file is read and written in: each is a step of the
// work (work_mark.h), done in a moment on a drive that answers.
constexpr std::size_t kTakeOverPiece = std::size_t{1} << 20;

}  // namespace

std::string ReadBuiltFile(const std::string& path) {
  auto file = os::File::Open(path, os::Access::kRead);
  if (!file) FileFailure(file.status());
  auto size = file->Size();
  if (!size) FileFailure(size.status());
  // A 2.5 MiB file is read as 1 MiB, 1 MiB and 0.5 MiB; a zero read ends early and the resize
  // below trims the rest.
  std::string bytes(static_cast<std::size_t>(*size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t piece = std::min(kTakeOverPiece, bytes.size() - done);
    auto read = file->ReadAt(done, std::span<char>(bytes.data() + done, piece));
    if (!read) FileFailure(read.status());
    MarkWorkMoved();
    if (*read == 0) break;
    done += *read;
  }
  bytes.resize(done);
  return bytes;
}

void TakeOverInPlace(os::File& file, std::string_view built, std::size_t headSize, std::string_view markedHead,
                     std::string_view head) {
  auto write = [&file](std::uint64_t at, std::string_view what) {
    if (os::Status written = file.WriteAt(at, what); !written) FileFailure(written);
    MarkWorkMoved();
  };
  write(0, markedHead);
  // Starts past the head, which markedHead already wrote; substr clips the last piece at the end
  // of `built`.
  for (std::size_t at = headSize; at < built.size(); at += kTakeOverPiece) {
    write(at, built.substr(at, kTakeOverPiece));
  }
  // Cuts off the tail of an old file longer than the built one, before the flush and the unmarked
  // head.
  if (os::Status status = file.Truncate(built.size()); !status) FileFailure(status);
  if (os::Status status = file.Flush(); !status) FileFailure(status);
  write(0, head);
}

}  // namespace platform::dbf
