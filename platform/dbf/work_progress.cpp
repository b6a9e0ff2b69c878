#include "platform/dbf/work_progress.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <system_error>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/work_mark.h"

namespace platform::dbf {

// Letting go of a lock cannot fail on an open file; closing it would too.
WorkProgress::~WorkProgress() { (void)file_.Unlock(kWorkProgressLocks, kWorkProgressBits); }

void WorkProgress::Advance() {
  // From one Gray code to the next one bit changes: the lowest set bit of
  // the step's new number (the highest at the wrap back to none).
  const std::uint32_t next = steps_ + 1;
  const unsigned bit = std::min<unsigned>(static_cast<unsigned>(std::countr_zero(next)), kWorkProgressBits - 1);
  const std::uint32_t gray = steps_ ^ (steps_ >> 1);
  const std::uint64_t at = kWorkProgressLocks + bit;
  const bool set = (gray >> bit & 1u) != 0;
  const os::Status status = set ? file_.Unlock(at, 1) : file_.Lock(at, 1, os::LockKind::kShared);
  if (status) steps_ = next % (1u << kWorkProgressBits);
}

ShownWork::ShownWork(os::File& file) : progress_(file), mark_(WorkMark()) {
  try {
    steps_ = std::thread([this] {
      std::uint32_t shown = mark_.load(std::memory_order_relaxed);
      std::unique_lock<std::mutex> lock(mutex_);
      while (!wake_.wait_for(lock, std::chrono::milliseconds(kWorkProgressStepMs), [this] { return stop_; })) {
        // One step of the count for whatever the work did since the last
        // look; none where it stands.
        const std::uint32_t now = mark_.load(std::memory_order_relaxed);
        if (now == shown) continue;
        shown = now;
        progress_.Advance();
      }
    });
  } catch (const std::system_error&) {
    // No thread to show the work: it goes on unseen.
  }
}

ShownWork::~ShownWork() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (steps_.joinable()) steps_.join();
}

WorkSeen LookAtWork(os::File& file, std::uint64_t workLock) {
  auto held = [&file](std::uint64_t offset) {
    const os::Status free = file.TestLock(offset, 1, os::LockKind::kExclusive);
    if (!free && !os::IsLockConflict(free)) FileFailure(free);
    return !free;
  };
  WorkSeen seen;
  seen.held = held(workLock);
  if (!seen.held) return seen;
  for (unsigned bit = 0; bit < kWorkProgressBits; ++bit) {
    if (held(kWorkProgressLocks + bit)) seen.count |= 1u << bit;
  }
  return seen;
}

}  // namespace platform::dbf
