#pragma once
// The files a whole write of a table stages beside it (table_ops.cpp): the
// new table and its new memo file, written under their staged names
// (staged_names.h) until they take their places (StagedTable), with the
// files that follow the table through its placing. Each is listed on the
// record of the table's placings (placing_record.h) before it is made, and
// only files listed there are ever taken over, erased, renamed or placed:
// a file of such a name that no record lists is another program's (a
// user's copy) and stays as it is; a writer that needs its name refuses.
// Their writer holds a lock on each for as long as the file is its own: a
// staged file whose lock is free was left by a writer that stopped (a
// kill, a lost machine) or failed to erase it, and nobody will ever use
// it. Such a file is never taken for a table of its own. What such a
// writer left is cleared, a
// placing it left after its placing step finished first (so that the table
// then stands under its name), by the next writable open of the table's
// name, also where no table stands under it (ClearStaleStagedFiles), and
// by the next table created, copied, sorted or moved into its folder as a
// table (ClearStaleStagedFilesBeside) and by the next look at the folder's
// tables from the file dialog (FinishStoppedPlacingsIn); the next write of
// the table takes over its staged table. A staged file whose writer still
// holds its lock is never touched, nor is a table another station has open
// replaced by a station that does not open it itself.
//
// The lock lies beyond every lock of a table and of a memo file
// (table_locks.h, dbt_memo.h): a staged file takes the place of a table or
// memo file with its lock still held.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/placing_record.h"
#include "platform/dbf/staged_names.h"
#include "platform/os/file.h"

namespace platform::dbf {

inline constexpr std::uint64_t kStagedFileLock = 0x7FFFFFFF80000000ull;

// A writer's hold on the staged file of one path.
class StagedFile {
 public:
  StagedFile() = default;
  // Holds the staged file of `path` for this writer, listed on `record`
  // (the record of the placings onto the table, held by the writer) before
  // it is made: a file a stopped writer left there is taken over as it is,
  // a missing one is made empty. The writer then writes it anew
  // (os::File::Create empties the held file) or makes it again (Rehold).
  // Another writer that holds it (a write of the same table under way) is
  // waited for as for another station (index_file_locks.h): counted toward
  // the call's limit, the watcher told, and at the limit refused
  // (RefusedError, "Datei bleibt gesperrt: <staged name>"). Raises the
  // engine error when a file that no record lists stands under the name
  // (it stays), or on a failure.
  static StagedFile Hold(std::string_view path, PlacingRecord& record);
  // Holds the staged name of the table at `tablePath` (Hold) for a writer
  // of the table: once it is held, a placing of the table that a writer
  // left after its placing step is finished (CompleteTableReplacement), so
  // that nothing is written under the name while such a placing stands.
  static StagedFile HoldForTable(std::string_view tablePath, PlacingRecord& record);
  // Hold, of the file `entry` names in the record's folder (a follower's:
  // FollowerPath).
  static StagedFile HoldAt(PlacingRecord& record, const RecordedFile& entry);
  StagedFile(StagedFile&& other) noexcept = default;
  StagedFile& operator=(StagedFile&& other) noexcept = default;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  const std::string& path() const { return path_; }
  bool held() const { return lock_.isOpen(); }
  // Holds the file that stands at the staged name now, after the writer
  // made it again under that name; false when it is gone.
  bool Rehold();
  // Lets the lock go: the file took its place, or is erased.
  void Release() { lock_.Close(); }

 private:
  std::string path_;
  os::File lock_;
};

// Renames a staged file written whole and on the disk onto `path`, as the
// step that places it: raises the engine error when the rename was not
// made (nothing changed then). One made whose folder did not reach the disk
// has its folder handed to the disk once more; should that fail too, the
// error is raised, and the file stands in its place.
void PlaceStagedFile(const std::string& staged, const std::string& path);

// Copies the file open as `from` into the staged file at `to` (held, so
// made anew in place: os::File::Create), whole and its bytes on the disk;
// its entry in the folder reaches the disk before the placing step.
void CopyIntoStaged(os::File& from, const std::string& to);

// A file in a table's folder that follows the table through a placing (an
// ini file of its name, an index of its records): it takes the copy of
// `from` in the placing's steps, or goes when `from` is empty, so that a
// stop leaves the earlier table with its files or the new one with its
// own (StagedTable::Follow).
struct FollowingFile {
  std::string path;
  std::string from;
};

// The staged files of a new table (and of its memo file, when it has one)
// that are to take the place of the table at a path, of its memo file and
// of its structural bag (cdx_order.h), whose keys are of the records that
// were there: the bag goes with them, never before.
//
// Two files cannot change places in one step, so the placing is in steps:
// the writer writes the staged files whole and hands them to the disk;
// Place renames the last of them (the memo file, else the table) to its
// placed name (PlacedPath), and from that step on the new files count as
// placed. Then the table takes its place, the bag goes, and the placed file
// takes its name. A failure before that step leaves the earlier files as
// they were (the staged ones are erased); after it, Place finishes the
// steps before it returns.
//
// The files that follow the new table (FollowingFile) are staged with it
// under staged names of the table's own (FollowerPath: "T.DBF~NAME.INI.qvf"
// for a copy that takes the place of NAME.INI, "T.DBF~NAME.INI.qvg" for a
// file that goes): written whole and on the disk before the placing step,
// they take their places (or their files go) after the table and the bag,
// before the last step, so that while the placed file stands they wait
// with it, and the station that finishes the placing finishes them too. A
// writer places only the followers it staged itself; a finisher those that
// stand beside the placed file, which are the stopped placing's own: a
// writer stages followers only while it holds the staged table's name, and
// once it holds it, before it stages any, it erases every follower another
// writer left (one that stopped, or failed to erase it), refusing the write
// before anything is written when one stays.
//
// Every name a placing makes (the staged files, the placed name, each
// follower's with the file it takes the place of) is on the record of the
// table's placings before it is made; the writer holds the record until
// its last step, and the record goes once none of its files stands. A
// finisher or a clean-up reads the record and touches only what it lists.
//
// A placing whose writer stopped after that step (a kill, a lost machine,
// a step that failed twice) is finished by the next open or writer of the
// table (CompleteTableReplacement), and only under the stopped writer's
// lock, so that no placing under way, nor a later writer's files, is ever
// touched:
//   - The writer holds the lock of each staged file (on the file, not the
//     name) from before it writes it to after its last step. The placed
//     file (T.DBT.qvq, or T.DBF.qvq for a table without memo file) is thus
//     held while its placing is under way: a finisher takes the lock of the
//     file that stands under the placed name, waits while it is held (as
//     for a lock, within the lock-wait limit) and, holding it, looks again
//     that the file is still under that name. A placing under way is waited
//     out and then found gone; only a stopped one is finished, by one
//     station at a time.
//   - Which file under the staged table's name (T.DBF.qvs) belongs to that
//     placing: the stopped writer's table stays under that name until it
//     is placed, and it is whole (never empty). Another writer may begin a
//     staged table under that name only after the placed table left it
//     (staged names are held by one writer at a time); before it writes a
//     byte it holds the name and finishes or waits out any placing that
//     stands (HoldForTable), which waits for the finisher's lock. So while
//     a placed file stands, a file under the staged table's name is the
//     placing's own table when it holds bytes, and another writer's empty
//     file otherwise (the table then took its place already).
//   - A staged table or follower whose writer stopped is erased only under
//     its lock and while no placed file stands (ClearStaleStagedFiles): a
//     placing whose file it is stands from its placing step on, which only
//     its writer, holding the lock, makes.
//   - A writer that holds the table against replacement (table_locks.h)
//     before it holds its staged names holds it again when finishing a
//     stopped placing on the way put another table in its place.
class StagedTable {
 public:
  // Holds the staged names of the table at `tablePath` (resolved) and, with
  // `withMemo`, of its memo file (StagedFile::Hold). The names of the files
  // `following` that are to follow the table (Follow) go on the record with
  // theirs, in one append; raises the engine error when one is not in the
  // table's folder.
  StagedTable(std::string tablePath, bool withMemo, const std::vector<FollowingFile>& following = {});
  StagedTable(const StagedTable&) = delete;
  StagedTable& operator=(const StagedTable&) = delete;
  // Erases the staged files that were not placed.
  ~StagedTable();

  const std::string& table() const { return table_.path(); }
  const std::string& memo() const { return memo_.path(); }

  // Stages the files that follow the new table (see above), each copied
  // whole and on the disk under its staged name and held as the table's
  // staged files are; Place places them with the table. Those the
  // constructor was not given go on the record together first. Raises the
  // engine error of a failure (those staged go with the StagedTable), or
  // when a file is not in the table's folder.
  void Follow(const std::vector<FollowingFile>& files);

  // Whether the new files stand or count as placed (their placing step was
  // made), also after Place raised: judged while this writer holds them.
  bool placed() const { return placed_; }

  // Places the staged files, written whole and on the disk (see above). The
  // new table is held with its open lock taken exclusively (table_locks.h)
  // until only the last step is left, so that nobody opens it on the way;
  // an open that takes it before the last step waits for that step under
  // the placed file's lock (CompleteTableReplacement). Raises the
  // engine error of a failed step; after the step that places the files
  // only when a step fails again when tried once more (the next open of the
  // table then finishes them).
  void Place();

 private:
  std::string tablePath_;
  // Held from before the first file is made until the last step.
  PlacingRecord record_;
  StagedFile table_;
  StagedFile memo_;
  // A file staged to follow the table (Follow): its hold, and the file it
  // takes the place of, or that goes.
  struct StagedFollower {
    StagedFile staged;
    std::string path;
    bool goes = false;
  };
  std::vector<StagedFollower> followers_;
  bool placed_ = false;

  // A file to follow the table: its entry on the record, and its path.
  struct Following {
    RecordedFile entry;
    std::string path;
  };
  // Raises the engine error when the file is not in the table's folder.
  Following FollowerOf(const FollowingFile& file) const;
};

// Places the files of a new table that a writer stopped on the way left
// after the step that placed them (see StagedTable), under that writer's
// lock, so that the table is never read with the earlier memo texts or bag;
// every open of a table calls it before it reads the table (TableFile::Open;
// a work area's open also before it takes the open lock, so as to lock the
// table that stays). A placing still under way is
// waited for as for a lock, within the lock-wait limit (index_file_locks.h):
// beyond it the refusal is raised (RefusedError), naming the table. A
// stopped placing that this station cannot finish, having no right to
// write its files, is refused in the same words at once: nothing but the
// placing's own steps can make a whole table of what stands.
// Returns at once when nothing is left to place.
void CompleteTableReplacement(std::string_view tablePath);

// Erases the staged files of the table at `tablePath` and of its memo file
// whose writers stopped, with the followers of every placing onto the
// table (also those that stand without their staged table): those its
// record lists, and the record once none of them stands. A pair whose
// placing had begun is placed first (CompleteTableReplacement); a staged
// table or follower goes only while no placing stands. Every writable open
// of a table calls it, also where no table stands under the name.
void ClearStaleStagedFiles(std::string_view tablePath);

// ClearStaleStagedFiles for the table at `tablePath`, and for every other
// table in its folder whose record of placings stands there (a write onto
// another name that stopped on the way): a placing of such a table that
// stopped after its placing step is finished, so that the table stands
// under its name, and what is left of others goes. Another table's placing
// under way, one this station cannot finish, and one onto a table another
// station has open are passed over, as is a failure on another table's
// files (its own next open or write meets it); nothing is waited for but
// what ClearStaleStagedFiles waits for on the table at `tablePath`. A
// table created, copied, sorted or moved onto `tablePath` (table_ops.h)
// calls it before it stages anything. The folder is looked at by one
// listing of the records (PlacingRecordsPattern).
void ClearStaleStagedFilesBeside(std::string_view tablePath);

// What ClearStaleStagedFilesBeside does for the other tables, for every
// table of the folder at `folder` whose record stands: a placing stopped
// after its placing step is finished, so that a look at the folder's
// tables (the file dialog) finds the table under its name. Nothing is
// waited for, and a failure is passed over.
void FinishStoppedPlacingsIn(std::string_view folder);

// A seam for the tests: `seen` is called with the folder (a Windows path
// with its closing "\\") each time FinishStoppedPlacingsIn lists a folder's
// records. Empty (the default): nothing is called.
void SetPlacingsLookSeen(std::function<void(const std::string& folder)> seen);

}  // namespace platform::dbf
