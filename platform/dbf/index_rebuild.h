#pragma once
// What the index orders (NTX files and CDX bags) share about an index that
// a writer left marked out of step when it stopped inside a change, in
// shared use: the first station that meets the mark rebuilds the index in
// the same file. Other stations hold that file open and their locks sit on
// it, so it is not replaced by a rename.
//
// A station that meets the mark under the update lock takes the lock
// exclusively and reads the header again; only a station that still finds
// the mark rebuilds (under the exclusive lock a mark can only be a stopped
// writer's). A shared hold is let go before the exclusive lock is waited
// for: two stations that met the mark together would otherwise each wait
// for the other's shared hold until the wait limit. The rebuilding station
// holds the index's rebuild lock beside the update lock while it reads the
// table, gathers and sorts the keys, writes and takes the index over, and
// shows its progress meanwhile (ShownWork, work_progress.h); the others
// wait for the update lock as for any change, without counting that time
// toward their limit while they see it at work (Rebuilder,
// index_file_locks.h), and go on with the rebuilt file. Every step of the
// rebuild moves its work on (work_mark.h), however large the table: a
// record read, a stretch of the sort, a page written, a megabyte taken
// over. A rebuilding station whose work stands still (a frozen machine, or
// a file call into a share that stopped answering) keeps them no longer
// than the limit.
//
// The index is built beside and then taken over (TakeOverInPlace): the
// header with the mark and an update counter moved on past the file's goes
// first, then the pages, the file is cut to their end and handed to the
// disk, and the header without the mark (the counter moved on again) goes
// last. The counter never goes back, so no station's kept pages look
// current; a stop inside the rebuild leaves the mark, and the next station
// that meets it does the rebuild again. The sync mark stays as the file has
// it: the rebuilt index holds the keys of other stations' writes to the
// table, which may not be on the disk yet.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/os/file.h"

namespace platform::dbf {

// An index as the rebuild sees it.
struct MarkedIndex {
  // Whether the header as last read carries a stopped writer's mark that
  // this station may rebuild now.
  std::function<bool()> mayRebuild;
  // Reads the header again.
  std::function<void()> reread;
  // Builds the index from the table beside and takes it over in place.
  std::function<void()> rebuild;
  // Whether the header as last read carries a stopped writer's mark this
  // station could rebuild but for another station's call that stands in
  // the table (TableFile::InsideAnotherCall): the table's records are not
  // all there is to build from until that call ends.
  std::function<bool()> waitsForCall;
};

// Under the update lock at `lockOffset` of `file`, held as `held`, with the
// header just read and carrying another's change mark that this station
// may meet (shared, writable, nothing of its own under way): rebuilds the
// index where it may (RebuildWhereStillMarked). While another station's
// call stands in the table (`index.waitsForCall`), the update lock is let
// go, so that the call can end, and taken again a moment later, with the
// header read again; that time counts toward the call's limit as a lock
// wait does (CountedWait). Returns holding the update lock (exclusively
// after a rebuild) with the mark rebuilt away, gone meanwhile, or still
// standing when the limit was reached or the mark cannot be rebuilt: the
// caller's check of the mark raises then.
void MeetStoppedWritersMark(os::File& file, std::uint64_t lockOffset, std::uint64_t rebuildLock, os::LockKind held,
                            const MarkedIndex& index);

// Under the update lock at `lockOffset` of `file`, held as `held`, with the
// header just read and carrying a stopped writer's mark this station may
// rebuild (`index.mayRebuild` answered true): rebuilds the index where the
// mark still stands under the exclusive lock, holding the rebuild lock at
// `rebuildLock` meanwhile (see above). The update lock is held exclusively
// afterwards.
void RebuildWhereStillMarked(os::File& file, std::uint64_t lockOffset, std::uint64_t rebuildLock, os::LockKind held,
                             const MarkedIndex& index);

// The bytes of the file built beside at `path`, read in pieces, each a step
// of the work. A failure raises the engine error of the file system.
std::string ReadBuiltFile(const std::string& path);

// Writes a file built beside into `file` in place, in the order above:
// `markedHead` (the built file's first `headSize` bytes with the mark and
// a moved-on counter), the rest of `built`, the cut, the sync, and `head`
// (without the mark). A failure raises the engine error of the file system.
void TakeOverInPlace(os::File& file, std::string_view built, std::size_t headSize, std::string_view markedHead,
                     std::string_view head);

// A seam for the tests: called when a station meets a stopped writer's mark
// under the update lock (still holding the lock as taken), and when it goes
// on to rebuild the index under the exclusive lock, holding the rebuild
// lock.
enum class RebuildStep { kMarkMet, kRebuilding };
void SetRebuildSeam(std::function<void(RebuildStep)> seam);

}  // namespace platform::dbf
