#include "platform/os/kill_point.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace platform::os {

namespace {

std::atomic<std::uint64_t> killAt{0};
std::atomic<std::uint64_t> taken{0};

}  // namespace

void KillAtFileStep(std::uint64_t n) {
  taken.store(0, std::memory_order_relaxed);
  killAt.store(n, std::memory_order_relaxed);
}

std::uint64_t FileStepsTaken() { return taken.load(std::memory_order_relaxed); }

namespace internal {

void FileStep() {
  const std::uint64_t at = killAt.load(std::memory_order_relaxed);
  const std::uint64_t step = taken.fetch_add(1, std::memory_order_relaxed) + 1;
  if (at != 0 && step == at) {
    ::kill(::getpid(), SIGKILL);
    // SIGKILL cannot be caught; should it not arrive at once, nothing of
    // this step may happen all the same.
    for (;;) ::pause();
  }
}

}  // namespace internal

}  // namespace platform::os
