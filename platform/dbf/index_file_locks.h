#pragma once
// What the index orders (NTX files and CDX bags) share about their files'
// locks in shared use: another station holds an update lock only for one
// operation, so a refused lock is waited for — a few quick further
// attempts, then one a millisecond, for half a minute at most, before the
// file counts as stuck ("Indexdatei bleibt gesperrt").

#include <cstdint>

#include "platform/os/error.h"
#include "platform/os/file.h"

namespace platform::dbf {

// Raises the engine error of a failure of the file system.
[[noreturn]] void FileFailure(const os::Status& status);

// Takes the one-byte lock at `offset` of the file, waiting as above; a
// failure that is no lock conflict, or a lock still held after the wait,
// raises an engine error.
void WaitForLock(os::File& file, std::uint64_t offset, os::LockKind kind);

}  // namespace platform::dbf
