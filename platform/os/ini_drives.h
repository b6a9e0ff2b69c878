#pragma once
// Drive letters from the settings file. Section [Drives] of App.ini names
// the drives beyond Z: (which is always the Linux root), one key a letter:
//
//   [Drives]
//   K=/srv/kanzlei
//   L:=/mnt/daten
//
// The program's start-up calls MapDrivesFromIni once, right after it has
// made sure App.ini exists and before it reads any folder from it, so that
// the folders of [System] may name these drives.

#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace platform::os {

// Registers every drive of section [Drives] of the ini file (see path.h,
// MapDrive). An entry whose key is no letter from A to Y (with or without a
// ":"), or whose value is no absolute Linux folder, is left out; the result
// holds one failure with a German message for each entry left out. A
// missing file or section registers nothing. The folders need not exist yet
// (a network share may be mounted later).
std::vector<Status> MapDrivesFromIni(std::string_view iniFile);

}  // namespace platform::os
