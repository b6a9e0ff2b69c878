#pragma once
// How a station shows that it is at work, and how another station that
// waits for it sees so (index_file_locks.h).
//
// A station holds a work lock (an index's rebuild lock, a table's
// kNewBagBuildLock) for as long as it does work that takes as long as the
// table is large: it reads every record, gathers and sorts the keys in
// memory, writes the index and takes it over. Beside the work lock it shows
// a count that moves only as the work moves: the work's own loops move the
// mark of its thread on (work_mark.h), and a thread of its own (ShownWork)
// moves the count one step on every twentieth of a second in which the
// mark moved. The count is kept as one-byte locks of the same file,
// kWorkProgressBits of them from kWorkProgressLocks on, Gray-coded: each
// step takes or lets go of one byte, so a look in the midst of a step reads
// the count before it or after it. A work thread that stands inside one
// call (a file call on a share that stopped answering) leaves the count
// where it is, as a stopped process (a frozen machine) does; an ended one
// holds no lock at all. Whoever waits for such a station counts the time
// toward its limit (index_file_locks.h).
//
// The bytes lie beside the work locks, beyond every other lock of a table
// (table_locks.h), an NTX file (ntx_order.h) and a CDX bag (cdx_order.h).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/os/file.h"

namespace platform::dbf {

inline constexpr std::uint64_t kWorkProgressLocks = 0x4000000000000010ull;
inline constexpr unsigned kWorkProgressBits = 16;

// The count of one station's progress on an open file, shown on its locks:
// none held at first, moved on a step by Advance, every byte let go when
// this ends. A failing lock call leaves the count where it stands (whoever
// waits then counts the time, as for a station that stands still).
class WorkProgress {
 public:
  explicit WorkProgress(os::File& file) : file_(file) {}
  ~WorkProgress();
  WorkProgress(const WorkProgress&) = delete;
  WorkProgress& operator=(const WorkProgress&) = delete;

  void Advance();

 private:
  os::File& file_;
  std::uint32_t steps_ = 0;
};

// Work shown on `file` while this lives: the work of the thread that makes
// it, as far as that thread moves its mark (MarkWorkMoved): a thread of its
// own looks at the mark every kWorkProgressStepMs and moves the count one
// step on where the mark moved since. Made on the work's thread once the
// work lock is held, and ended before the work lock is let go (and before
// the file can close): the thread stops, and the count's bytes are let go.
// Where no thread can be started the work goes on unseen.
class ShownWork {
 public:
  static constexpr std::uint32_t kWorkProgressStepMs = 50;

  explicit ShownWork(os::File& file);
  ~ShownWork();
  ShownWork(const ShownWork&) = delete;
  ShownWork& operator=(const ShownWork&) = delete;

 private:
  WorkProgress progress_;
  // The mark of the work's thread.
  const std::atomic<std::uint32_t>& mark_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread steps_;
};

// What a look at `file` finds of another station's work: whether it holds
// the work lock at `workLock`, and its count as shown then. A failure of
// the look that is no lock conflict raises the engine error.
struct WorkSeen {
  bool held = false;
  std::uint32_t count = 0;
  friend bool operator==(const WorkSeen&, const WorkSeen&) = default;
};
WorkSeen LookAtWork(os::File& file, std::uint64_t workLock);

}  // namespace platform::dbf
