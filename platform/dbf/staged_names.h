#pragma once
// The names of the files a placing writes beside a table (staged_file.h):
// made here, and nowhere else. For a placing onto the table T.DBF with its
// memo file T.DBT:
//
//   T.DBF.qvs      the new table, staged until it takes its place
//   T.DBT.qvs      the new memo file, staged likewise
//   T.DBT.qvq      the last staged file (the memo file; the table T.DBF.qvq
//                  for one without memo file) once the placing step made
//                  the new files count as placed
//   T.DBF~KLAGE.INI.qvf   a copy that takes the place of KLAGE.INI beside
//                  the table: a file that follows the table through its
//                  placing
//   T.DBF~KLAGE.NTX.qvg   the mark that KLAGE.NTX goes with the earlier table
//
// No backup of an editor or a copying tool is named so (those add "~" or
// ".bak"). Still a name says nothing of whose a file is: only the record of
// the table's placings does (placing_record.h), which lists each of these
// files before it is made.

#include <string>
#include <string_view>

#include "platform/os/error.h"

namespace platform::dbf {

// The name the file at `path` is staged under.
std::string StagedPath(std::string_view path);

// The name the last staged file of a placing onto `path` takes at the step
// from which the new files count as placed.
std::string PlacedPath(std::string_view path);

// The staged name of the file `name` (without folder, beside the table)
// that follows a placing onto the table at `tablePath`: a copy that takes
// its place, or with `goes` the mark that it goes.
std::string FollowerPath(std::string_view tablePath, std::string_view name, bool goes);

// Whether a file name (without folder) has the form of a staged name: no
// table of its own.
bool IsStagedName(std::string_view name);

// The text of a failure of a placing onto the table at `tablePath` with
// each staged name written as the name of the file it takes the place of,
// and the record of the placing as the table's, as a person who knows only
// those names reads it. The refusal of a file that stands under such a
// name and is none of the engine's (IsForeignFileRefusal) keeps its text:
// it names that file under its own name, the one to move away, never the
// table's.
std::string WithNamesAsPlaced(const os::Status& failure, std::string_view tablePath);

}  // namespace platform::dbf
