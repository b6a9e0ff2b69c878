#pragma once
// Temporary copies of a table with its memo and ini companions.
//
// A copy's name is the temporary folder + a number + "_" + the source's
// name without folder and extension; the table copy is that name + ".qvd"
// whatever the source's extension, the companions that name + ".dbt" and
// + ".ini". The number starts from the tick count. The copy of a claim
// file that was never saved stays, and the tick count starts again at every
// boot, so a name may already belong to an earlier copy: a table copy
// beside an earlier memo or ini file would take them for its own. The name
// chosen is therefore one for which no file of the name exists with any of
// the companion extensions (also the index extensions); the number counts
// on from the tick count until such a name is found.

#include <string>
#include <string_view>

#include "platform/os/error.h"

namespace tessaral {

// The extensions a temporary copy may have files under: the table, memo
// and ini copies and the index files of either driver.
inline constexpr std::string_view kTempCopyExtensions[] = {".qvd", ".dbt", ".ini", ".ntx", ".cdx"};

// How many numbers are tried before giving up.
inline constexpr int kTempCopyNameTries = 10000;

// Whether a source may be copied: its last four characters, upper-cased,
// are ".DBF" or ".QVD".
bool IsTableCopySource(std::string_view sourcePath);

// A free name (without extension) for a copy of the source: the temporary
// folder + number + afterNumber + "_" + base name of the source, where the
// number starts at the tick count and counts on while a file of the name
// exists with one of kTempCopyExtensions. The empty text when there is no
// usable temporary folder or no free name within kTempCopyNameTries; `why`,
// where given, then receives the reason (the temporary folder's failure,
// which names the folder).
std::string FreeTempCopyName(std::string_view sourcePath, std::string_view afterNumber = {},
                             std::string* why = nullptr);

// Copies the source table to name + ".qvd" through the engine
// (platform::dbf::CopyTableOnto: every record with its mark, each posting
// other stations are writing whole or not at all, its memo texts into
// name + ".dbt"), and the source's ini file (its folder + base name +
// ".ini") where it exists to name + ".ini". The first failed step is the
// answer: why it failed (a full disk, a read error ...), for a caller that
// says so.
platform::os::Status CopyTableWithCompanions(std::string_view sourcePath, std::string_view tempName);

// Copies a table (".dbf" or ".qvd") with its companions to a free temporary
// name, stores the name (without extension) in tempName and opens the copy
// exclusively under the alias, without index (sy_open). Another extension
// shows "Fehler 10501: Unzulässiges Dateiformat!", copies nothing and then
// tries to open tempName + ".qvd" as the caller passed it. A copy that
// fails says so in a box with the reason, leaves no file of the copy and
// gives false.
bool Sy_OpenTemp(std::string_view sourcePath, std::string& tempName, std::string_view alias);

// Copies a table with its companions to a free temporary name without
// opening it. A source without folder is taken from the system folder
// (PATHSYS). tempName receives the full path of the table copy. Another
// extension shows "Fehler 10601: Unzulässiges Dateiformat!" and gives
// false; in every case ".qvd" is appended to tempName last. Without a free
// name (no usable temporary folder) nothing is copied and the result is
// false. A copy that fails gives false with its reason in `why` (where
// given), and leaves no file of the copy.
bool Sy_NewTemp(std::string_view sourcePath, std::string& tempName, std::string* why = nullptr);

// Whether a path names a table copy of the temporary folder: it lies in
// GetTempDirectory() and ends, in any letter case, in ".qvd". A new claim
// file that was never saved is such a copy.
bool IsTempTableCopy(std::string_view path);

// Removes a copy its user is done with: the files of the name (without
// extension) with each of kTempCopyExtensions, the index and the ini file
// beside the table included. Nothing for an empty name.
void RemoveTempCopy(std::string_view tempName);

}  // namespace tessaral
