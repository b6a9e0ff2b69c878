#pragma once
// A table copied by name onto another table's place, as one whole write:
// the copy a program keeps under another name (a save under a new name, a
// working copy), with the files that belong to the table there.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace platform::dbf {

// Whether the table at `path` may be replaced now: refused, with the
// engine's text naming it ("Die Datei <path> kann nicht ersetzt werden, da
// sie von einem anderen Benutzer verwendet wird."), while another station
// has it open. A path where no table stands may be written.
os::Status MayReplaceTable(std::string_view path);

// What goes with a table copied onto another's place (CopyTableOnto).
struct CopyOntoFiles {
  // The target's other index files (NTX files of its name): their keys are
  // of the records that were there, so they go while the target is held
  // against replacement, in the step before the new table is placed, and
  // the next open builds them for the new records; a stop after their
  // erasure leaves the earlier table without them, never the new table
  // with them (EraseReplacedIndexes).
  std::vector<std::string> indexFiles;
  // Called while the target is held against replacement, with the new
  // table written whole beside it, before anything of the target changes:
  // the caller stages the files that follow the table (an ini file). A
  // failure it answers leaves the target as it was and is the copy's answer.
  std::function<os::Status()> beforePlace;
};

// Copies the table at `sourcePath` (closed, or open here or at other
// stations) with its memo texts onto `targetPath` (CopyTable): every
// record with its deletion mark, whatever the process setting, each unit
// of other stations' writes whole or not at all (a posting another station
// is saving stands deleted until its save is stored, and is copied so).
// The table there, its memo
// file and its structural bag are replaced in one step, under the unit
// rule of table_ops.h, with the `files` that go with it; a table there
// that another station has open is refused before anything is written.
// The first failure is the answer, with the engine's text. `placed`
// (where given) tells whether the new table stands, or counts as placed
// for the next open to finish, also when a step after the placing failed:
// files that follow the table follow it then too.
os::Status CopyTableOnto(std::string_view sourcePath, std::string_view targetPath, const CopyOntoFiles& files = {},
                         bool* placed = nullptr);

}  // namespace platform::dbf
