#pragma once
// A table copied by name onto another table's place, as one whole write:
// the copy a program keeps under another name (a save under a new name, a
// working copy), with the files that belong to the table there.

#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/staged_file.h"
#include "platform/os/error.h"

namespace platform::dbf {

// Whether the table at `path` may be replaced now: refused, with the
// engine's text naming it ("Die Datei <path> kann nicht ersetzt werden, da
// sie von einem anderen Benutzer verwendet wird."), while another station
// has it open. A path where no table stands may be written.
os::Status MayReplaceTable(std::string_view path);

// What goes with a table copied onto another's place (CopyTableOnto): files
// in the target's folder that follow the new table through its placing
// (staged_file.h), so that a stop at any step leaves the earlier table with
// its files or the new one with its own, and the next open of the table
// finishes what a stopped copy placed.
struct CopyOntoFiles {
  // The target's other index files (NTX files of its name): their keys are
  // of the records that were there, so they go with them; the next open
  // builds them for the new records. A copy that fails before its placing
  // step leaves them as they were.
  std::vector<std::string> indexFiles;
  // The files that take the copy of another file (an ini file beside the
  // source), or go when it has none (FollowingFile).
  std::vector<FollowingFile> following;
};

// Copies the table at `sourcePath` (closed, or open here or at other
// stations) with its memo texts onto `targetPath` (CopyTable), holding the
// source against an exclusive open for as long as it reads it
// (HoldForCopy: a source another station holds exclusively is refused), so
// that what it places is a state the source had: every
// record with its deletion mark, whatever the process setting, each unit
// of other stations' writes whole or not at all (a posting another station
// is saving stands deleted until its save is stored, and is copied so;
// a station in the midst of an append or a unit's store is waited for as
// every other station is, index_file_locks.h, and at the limit the copy is
// refused: "Tabelle bleibt gesperrt: <source>", of code kLockViolation).
// The table there, its memo
// file and its structural bag are replaced in one step, under the unit
// rule of table_ops.h, with the `files` that go with it; a table there
// that another station has open is refused before anything is written.
// The first failure is the answer, with the engine's text. `placed`
// (where given) tells whether the new table stands with its files, or
// counts as placed for the next open to finish, also when a step after the
// placing failed.
os::Status CopyTableOnto(std::string_view sourcePath, std::string_view targetPath, const CopyOntoFiles& files = {},
                         bool* placed = nullptr);

}  // namespace platform::dbf
