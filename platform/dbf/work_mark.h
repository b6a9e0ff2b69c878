#pragma once
// The mark a thread moves on as its long work moves on: a record read and
// its key gathered, a stretch of the sort done, a page or a stretch of the
// file written. Only the thread itself moves its mark; another thread (the
// one that shows the work to other stations, ShownWork in work_progress.h)
// reads it. A thread that stands inside one call (a file call on a share
// that stopped answering) leaves its mark where it is.
//
// Moving it costs a plain increment of a number of the thread's own: work
// loops move it on every step, or every kWorkMarkStride steps where a step
// is only a few instructions (StepThrough).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace platform::dbf {

inline constexpr std::size_t kWorkMarkStride = 4096;

// This thread's mark.
inline std::atomic<std::uint32_t>& WorkMark() noexcept {
  thread_local std::atomic<std::uint32_t> mark{0};
  return mark;
}

// Moves this thread's mark on. Only this thread writes it, so a load and a
// store (no locked increment) do.
inline void MarkWorkMoved() noexcept {
  std::atomic<std::uint32_t>& mark = WorkMark();
  mark.store(mark.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// Runs `step(i)` for every i from `from` up to `to`, and moves this
// thread's mark on after every kWorkMarkStride of them: within a stretch
// the loop stays as tight as one without the mark. A `step` that answers a
// bool ends the loop with its false, which is then the answer.
template <class Step>
bool StepThrough(std::size_t from, std::size_t to, Step&& step) {
  while (from < to) {
    const std::size_t end = to - from > kWorkMarkStride ? from + kWorkMarkStride : to;
    for (; from < end; ++from) {
      if constexpr (std::is_same_v<decltype(step(from)), bool>) {
        if (!step(from)) return false;
      } else {
        step(from);
      }
    }
    MarkWorkMoved();
  }
  return true;
}

}  // namespace platform::dbf
