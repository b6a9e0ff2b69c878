#pragma once
// Temporary file names: a Windows temporary name in the temporary folder,
// and a "~T" name beside a given file.

#include <string>

#include "platform/os/file.h"

namespace tessaral {

// Creates a new empty file "qv" + hexadecimal number + ".TMP" in the
// temporary folder and returns its full name; the file stays. The empty text
// when no such file could be created.
std::string TempFilename();

// Creates a new file "~T" + the time of day as HHMMSS + ".tmp" in the folder
// of the given name (in the current folder when that folder is missing) and
// returns it open; the name is stored back into the argument. While the
// name of this second exists, it waits for the next second. The search is
// bounded: it gives up with the last failure after kTmpNameFailures failed
// creations for other reasons, or after kTmpNameTries names in all.
platform::os::Result<platform::os::File> TMPNAME(std::string& fileName);

inline constexpr int kTmpNameFailures = 10;
inline constexpr int kTmpNameTries = 200;
// The pause before trying again while the current name exists.
inline constexpr unsigned kTmpNamePauseMs = 50;

}  // namespace tessaral
