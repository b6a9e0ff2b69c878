#pragma once
// The temporary folder and temporary file names.
//
// The temporary folder is private to the user and survives a restart:
// $XDG_CACHE_HOME/quorvell/tmp, or ~/.cache/quorvell/tmp when that variable
// is unset or not an absolute path. It is created with mode 0700 when
// missing; an existing one is set to 0700 and must belong to the user.
// Because no other user can reach it, files in it are created by name
// without further precautions.

#include <string>
#include <string_view>

#include "platform/os/error.h"

namespace platform::os {

// The temporary folder as a Windows path with a closing "\".
Result<std::string> TempFolder();

// Creates a new empty file named prefix (its first three characters) +
// hexadecimal number + ".TMP" in the folder and returns its Windows path, as
// Windows' GetTempFileName does: the number starts from the tick count and
// counts on past names that exist in any letter case. At most 65535 names
// are tried, and any failure other than an existing name ends the search at
// once (3 when the folder is missing; 80 when every name is taken).
Result<std::string> CreateTempFile(std::string_view windowsFolder, std::string_view prefix);

// The name of a document in the temporary folder: the tick count in decimal
// digits, "." and the extension ("Z:\...\tmp\4711.HTM" for "HTM"). Nothing is
// created; two calls within one tick give the same name.
Result<std::string> TickFileName(std::string_view extension);

}  // namespace platform::os
