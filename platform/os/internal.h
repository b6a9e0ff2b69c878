#pragma once
// Helpers shared by the sources of this layer; not for the layers above.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"
#include "platform/os/process.h"

namespace platform::os::internal {

// The Windows-1252 spelling of one Linux name, or nullopt when Windows-1252
// cannot spell it or it holds a character Windows forbids in names.
std::optional<std::string> WindowsName(std::string_view linuxName);

// The failure for a Linux name (or path) that Windows-1252 cannot spell.
Status UnspellableStatus(std::string_view linuxText);

// Joins a Linux folder and one name.
std::string JoinNative(std::string_view folder, std::string_view name);

// The Linux folder and the last name of an absolute Linux path.
std::string NativeParent(std::string_view native);
std::string NativeBaseName(std::string_view native);

// rename(2) that refuses to replace an existing target (EEXIST). File
// systems without that flag (NFS among them) get a test before the rename.
// Returns 0 or the errno.
int RenameNoReplace(const std::string& from, const std::string& to);

// The user's home folder (Linux path), empty when there is none.
std::string HomeFolder();

// Creates every missing level of an absolute Linux path with mode 0700;
// returns 0 or the errno.
int CreateLevels(const std::string& native);

// errno of a failed call on a resolved path, as a Status naming the path.
Status Failure(int error, std::string_view windowsPath);

// True when a program is named by a Windows path (a folder separator or a
// drive) rather than by a name to look up along PATH.
bool IsWindowsPath(std::string_view program);

// The texts as the null-terminated array of pointers that exec and
// posix_spawn take (argv, envp); valid while the texts are unchanged.
std::vector<char*> Pointers(std::vector<std::string>& texts);

// The real work behind the launcher seam.
Status SpawnProcess(const std::vector<std::string>& argv, Wait wait);
// Starts a program with UTF-8 arguments; `name` is the program as the
// failure message shows it.
Status SpawnNative(std::vector<std::string> nativeArgv, bool searchPath, Wait wait, std::string_view name);
int SystemShellOpen(std::string_view verb, std::string_view target, int showMode);
// Starts a program found along PATH with UTF-8 arguments and watches it for
// the window: a failure when it cannot be started or ends within the window
// with a status other than 0; success when it ended well or still runs
// (then it is reaped in the background).
Status SpawnWatched(std::vector<std::string> nativeArgv, std::chrono::milliseconds window, std::string_view name);

// Runs a program found along PATH with UTF-8 arguments and returns what it
// wrote to its standard output, or nullopt when it could not be started or
// did not end with status 0.
std::optional<std::string> OutputOf(const std::vector<std::string>& nativeArgv);

}  // namespace platform::os::internal
