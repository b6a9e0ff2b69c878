#pragma once
// What the index orders (NTX files, ntx_order.h, and CDX bags, cdx_order.h)
// share about their marks at open and close: when an index found at open is
// out of step, what the open does with it, and how the last area to close
// an index takes its sync mark away. Their part in a unit of work is
// index_unit.h.

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/os/file.h"

namespace platform::dbf {

class TableFile;

// An index found out of step at its open (a stopped writer's change mark,
// or a sync mark nobody holding the index open stands for): in shared,
// writable use it is rebuilt in place by whoever meets the mark first
// (`inPlace`, under the update lock: index_rebuild.h); otherwise it is
// built anew (`anew`) where the table can be held exclusively for the moment
// (`holdExclusively`), and refused as out of step (ThrowOutOfStep naming
// `path`) where it cannot or the area only reads. Nothing happens for an
// index in step.
void RebuildAtOpen(bool outOfStep, bool shared, bool readOnly, const std::function<bool()>& holdExclusively,
                   std::string_view path, const std::function<void()>& inPlace, const std::function<void()>& anew);

// Whether an index found at open (`file`: as this station holds it open,
// its open lock at `openLock`) may miss keys of its table: a change mark
// left by a writer that stopped, or a sync mark of stations that all
// stopped without closing it (nobody else holds it open).
bool OutOfStepAtOpen(bool changeMarked, bool syncMarked, os::File& file, std::uint64_t openLock);

// An index file as its open meets its marks: the file as this station
// holds it open, its open, update and rebuild locks, the marks of its
// header as last read, how to read the header again, and the rebuild in
// place (index_rebuild.h).
struct IndexAtOpen {
  os::File& file;
  std::uint64_t openLock;
  std::uint64_t updateLock;
  std::uint64_t rebuildLock;
  std::function<bool()> changeMarked;
  std::function<bool()> syncMarked;
  std::function<void()> reread;
  std::function<void()> rebuild;
};

// OutOfStepAtOpen for the header of `index` as last read.
bool OutOfStepAtOpen(const IndexAtOpen& index);

// The rebuild in place of RebuildAtOpen, under the update lock of `index`
// held shared: the station that still finds the index out of step when it
// holds that lock exclusively rebuilds it; the others wait for it and go
// on with the rebuilt index (RebuildWhereStillMarked).
void RebuildInPlaceAtOpen(const IndexAtOpen& index);

// The last area to close an index takes its sync mark away: `lastWithMark`
// (run first; it takes the index's update lock in shared use) answers
// whether the index carries the mark and no other area holds it open;
// then the table goes to the disk (its memo file, then the table:
// TableFile::SyncFiles) and only then the index (`unmark`: its pages, a
// sync, the header without the mark). The mark stays where the table is
// closed, a sync of the table failed since it was opened (what the disk
// holds is not known: TableFile::SyncFailed), or any step fails: the next
// open finds it and rebuilds the index. Never raises.
void TakeSyncMarkAway(TableFile* table, const std::function<bool()>& lastWithMark, const std::function<void()>& unmark);

}  // namespace platform::dbf
