#pragma once
// Windows paths on the Linux file system.
//
// The system names files the Windows way ("Z:\HOME\ANNA\QV\FGGEN.QVD"); this
// is where such a name becomes a Linux path, and where every file function
// of this layer turns its argument into one:
// - drive Z: is the Linux root "/"; further letters map to Linux folders
//   registered with MapDrive (the settings file supplies them);
// - "\" and "/" both separate components; "." and ".." are resolved on the
//   text, as Windows does, and never climb above the drive's root;
// - a path without a drive letter is taken on the current drive, one that
//   does not begin with a separator relative to the current folder;
// - each component is looked up without regard to letter case, the exact
//   spelling first; a component that does not exist keeps the case it was
//   given, so "bzvon.ntx" and "BZVON.ntx" always name one file, and a new
//   file takes the case it is written in;
// - text is Windows-1252 inside the system and UTF-8 on Linux: a Linux name
//   that Windows-1252 cannot spell is refused with a message, never mangled.
// Network paths ("\\server\share") do not exist on Linux and are refused.

#include <string>
#include <string_view>

#include "platform/os/error.h"

namespace platform::os {

// A Windows path resolved on the Linux file system.
struct HostPath {
  std::string native;   // absolute Linux path (UTF-8), for the system calls
  std::string windows;  // the full Windows path, in the case found on disk
  bool exists = false;  // whether the last component exists (in any case)
};

// Resolves a Windows path. Fails with 3 (path not found) when a folder on
// the way is missing or an unmapped drive is named, 123 (invalid name) for
// characters Windows forbids in names, 53 for a network path. A missing last
// component is no failure: `exists` is false and the name keeps its case.
Result<HostPath> ResolvePath(std::string_view windowsPath);

// A path as a person reads it in a caption, a box or the status bar: the
// Linux path (as Windows-1252 text, like every text of the system), with a
// closing "/" where the Windows path closes with a separator. Where a folder
// on the way is missing the names are taken as given; a path that cannot be
// mapped at all (an unmapped drive, a forbidden character) is shown as it
// is. Only for display: the system keeps and compares the Windows path.
std::string DisplayPath(std::string_view windowsPath);

// A message as a person reads it: every Windows path in it ("Z:\..." after
// a drive letter at the start of a word) shown as DisplayPath shows it. A
// path ends where the longest stretch up to a space, ":", ")", ",", ";" or
// the line's end names an existing file or folder; where none does, at the
// longest stretch the path layer can resolve, else at the next space.
std::string DisplayPathsIn(std::string_view text);

// The Windows path of an absolute Linux path (UTF-8): the drive whose folder
// holds it most closely, then its components. Fails with 123 when a
// component cannot be spelled in Windows-1252 or holds a character Windows
// forbids in names.
Result<std::string> WindowsPathOf(std::string_view nativePath);

// Registers a drive letter (A..Z, either case) for a Linux folder, given as
// Windows-1252 text of an absolute Linux path ("/srv/kanzlei"). Z: is "/"
// until it is registered anew. Fails with 87 for another letter or a
// relative folder.
Status MapDrive(char letter, std::string_view linuxFolder);
void UnmapDrive(char letter);

// The process's current folder as a Windows path: "Z:\home\anna\qv", and
// "Z:\" at the root of a drive.
Result<std::string> CurrentFolder();
Status SetCurrentFolder(std::string_view windowsPath);

// The kind of a drive, numbered as Windows numbers them.
enum class DriveType {
  kUnknown = 0,
  kNoRootDir = 1,  // no such drive, or its folder is missing
  kRemovable = 2,
  kFixed = 3,
  kRemote = 4,  // a network file system (NFS, SMB/CIFS, ...)
  kCdRom = 5,
  kRamDisk = 6,  // tmpfs, ramfs
};
DriveType GetDriveType(char letter);

}  // namespace platform::os
