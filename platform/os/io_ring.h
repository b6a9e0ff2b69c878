#pragma once
// Many reads of one file handed to the kernel in one system call, through
// an io_uring submission ring (Linux 5.1 and later): the reads of records
// that lie far apart in a table cost one call instead of one each.
//
// Each thread has a ring of its own, made at its first use; a process made
// by fork() makes its own and never uses its parent's. Where the
// kernel offers none (too old, turned off, refused by a sandbox), or a ring
// fails, IoRingRead answers false and the caller reads the pieces itself;
// nothing is lost then but the time. For the layer's own use (File).

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::os::internal {

// One read: `length` bytes at `offset` into `data`. `result`: the bytes
// read (fewer at the end of the file, or where the kernel stopped short,
// never more than `length`), or a negative errno; -1 for a piece the ring
// never answered. `fd`: the
// descriptor to read from when it is not the one IoRingRead is given.
struct RingRead {
  std::uint64_t offset = 0;
  char* data = nullptr;
  std::size_t length = 0;
  long result = -1;
  int fd = -1;
};

// Reads the pieces from the descriptor (each read that names one of its own
// from that one). False when this thread has no
// working ring: then pieces may be answered in part, and the caller reads
// every piece whose result is not its length again.
bool IoRingRead(int fd, std::span<RingRead> reads);

// The submissions made by this thread so far (each a system call).
std::uint64_t IoRingCalls();

// For the tests: off makes IoRingRead answer false at once, as on a kernel
// without io_uring (on by default).
void SetIoRingAllowed(bool allowed);

}  // namespace platform::os::internal
