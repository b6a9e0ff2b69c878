#pragma once
// What the index orders (NTX files, ntx_order.h, and CDX bags, cdx_order.h)
// share about their marks: what an open does with an index found out of
// step, what an index does when its area drops a unit, and how the last
// area to close an index takes its sync mark away.

#include <functional>
#include <string_view>

namespace platform::dbf {

class TableFile;

// An index found out of step at its open (a stopped writer's change mark,
// or a sync mark nobody holding the index open stands for): in shared,
// writable use it is rebuilt in place by whoever meets the mark first
// (`inPlace`, under the update lock: index_rebuild.h); otherwise it is
// built anew (`anew`) where the table can be held alone for the moment
// (`holdTableAlone`), and refused as out of step (ThrowOutOfStep naming
// `path`) where it cannot or the area only reads. Nothing happens for an
// index in step.
void RebuildAtOpen(bool outOfStep, bool shared, bool readOnly, const std::function<bool()>& holdTableAlone,
                   std::string_view path, const std::function<void()>& inPlace, const std::function<void()>& anew);

// An index's part in the unit its area drops (Order::UnitDropped).
struct DroppedUnit {
  // A file-lock batch whose keys waited in memory and were never written.
  bool batchUnwritten = false;
  // The index may hold keys of the unit: it carries its own change mark,
  // or keys held back, or a batch being stored.
  bool holdsKeys = false;
  // The area holds the table exclusively (it goes on with the index).
  bool heldAlone = false;
};

// Order::UnitDropped for an index: a batch never written is dropped
// (`dropBatch`); an index that may hold keys of the unit is left known to
// be out of step (`leaveOutOfStep`: its change mark), and, held alone, built
// again at once from the table as the drop left it (`rebuild`), so that
// the area goes on with it; where the rebuild fails the mark stays for the
// next open. In shared use the next station that meets the mark rebuilds;
// before the mark the index gives up the changed pages that wait in memory
// and reads its file again (`giveUp`), so that no key of the dropped unit
// reaches the file, not even where the mark cannot be written: the file
// carries the mark already from the unit's first write to the table (or
// from its batch's store), and a later change or close writes only what it
// changes itself.
void DropUnitOfIndex(const DroppedUnit& unit, const std::function<void()>& dropBatch,
                     const std::function<void()>& giveUp, const std::function<void()>& leaveOutOfStep,
                     const std::function<void()>& rebuild);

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
