#pragma once
// Folders by Windows path (see path.h): tests, creation, removal, listing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"
#include "platform/runtime/clock.h"

namespace platform::os {

bool FolderExists(std::string_view windowsPath);

// Whether this process may create and change files in the folder (its
// mode and this process's rights as they stand; a folder that does not
// exist cannot be written).
bool FolderIsWritable(std::string_view windowsPath);

// Creates one folder, as Windows does: 183 (already exists) when the name
// exists in any case, 3 when the folder above it is missing.
Status CreateFolder(std::string_view windowsPath);
// Removes an empty folder: 145 when it is not empty.
Status RemoveFolder(std::string_view windowsPath);

struct FolderEntry {
  std::string name;  // Windows-1252, as on disk
  bool isFolder = false;
  bool hidden = false;  // Linux hides names that begin with "."
  std::uint64_t size = 0;
  runtime::LocalTime modified;  // local time
};

// The entries of a folder whose names match the pattern, sorted by name
// without regard to case. Names that Windows-1252 cannot spell, or that hold
// a character Windows forbids, cannot be addressed by the system and are
// left out.
Result<std::vector<FolderEntry>> ListFolder(std::string_view windowsFolder, std::string_view pattern = "*");

// Windows wildcards without regard to case: "*" any run of characters, "?"
// one character; "*.*" matches every name, also one without a dot.
bool MatchesPattern(std::string_view name, std::string_view pattern);

}  // namespace platform::os
