#pragma once
// Folders: the temporary, system and Windows folders, creating a folder path
// level by level, folder and drive tests, and the list of drives.

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace tessaral {

// The temporary folder (see platform/os/temp.h), as the system reports it;
// it ends in "\". The empty text when there is no usable temporary folder.
std::string TempDirectory();
std::string GetTempFilePath();
// The same, closed with "\" should it not end in one; also the empty text
// when there is no usable temporary folder, so that nothing is ever written
// to the root of a drive in its place.
std::string GetTempDirectory();

// The system folder and the Windows folder, each followed by "\"; the empty
// text when they cannot be made.
std::string SystemDirectory();
std::string WindowsDirectory();

// Creates every missing level of a folder path: "C:\DATA\2005\JAN\" creates
// C:\DATA, C:\DATA\2005 and C:\DATA\2005\JAN. Levels that exist, or that
// cannot be created, are passed over without a message. A path without
// drive letter and without leading "\" is taken relative to the current
// folder.
void CreateDirectoryP(std::string_view path);

// True when the folder exists and can be entered.
bool IsDirectory(std::string_view path);

// The drive type (0 unknown, 1 no such drive, 2 removable, 3 fixed,
// 4 network, 5 CD-ROM, 6 RAM disk) of a drive given as "C", "C:", "C:\" or a
// longer path, of which the first three characters count. The empty text
// asks for the current drive.
int ApiGetDriveType(std::string_view drive);
// True when the drive type is above 1.
bool IsDrive(std::string_view drive);
// One entry {"C:", "C"} for each drive A to Z of type 2 to 6, in order.
platform::runtime::ArrayRef GetDriveList();

}  // namespace tessaral
