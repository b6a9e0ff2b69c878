#pragma once
// What the index orders (NTX files and CDX bags) share about their files'
// locks in shared use: another station holds an update lock only for one
// operation, so a refused lock is waited for — a few quick further
// attempts, then one a millisecond — before the file counts as stuck
// ("Indexdatei bleibt gesperrt"). The limit is half a minute of waiting by
// the clock (runtime/clock.h) for one call of the engine in all, however
// many locks the call waits for (LockWaitCall).

#include <cstdint>

#include "platform/os/error.h"
#include "platform/os/file.h"

namespace platform::dbf {

// Raises the engine error of a failure of the file system.
[[noreturn]] void FileFailure(const os::Status& status);

// Takes the one-byte lock at `offset` of the file, waiting as above; a
// failure that is no lock conflict, or a lock still held when the call's
// waiting reached the limit, raises an engine error. `rebuildLock`: the
// byte a station holds while it rebuilds the file in place (0: none);
// while another holds it, the time waited does not count: the rebuild
// takes as long as the index is large, and ends.
void WaitForLock(os::File& file, std::uint64_t offset, os::LockKind kind, std::uint64_t rebuildLock = 0);

// One call of the engine (a positioning, a walk, an append, a lock, an
// unlock, a commit, a close): every wait for an index lock while it stands
// counts toward the one limit. Calls nest on a thread; the outermost one
// keeps the account. A wait outside any call has the limit for itself.
class LockWaitCall {
 public:
  LockWaitCall();
  ~LockWaitCall();
  LockWaitCall(const LockWaitCall&) = delete;
  LockWaitCall& operator=(const LockWaitCall&) = delete;
};

// A seam for the tests: the limit in milliseconds (0: the half minute).
void SetLockWaitLimit(std::uint32_t milliseconds);

}  // namespace platform::dbf
