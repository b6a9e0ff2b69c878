#pragma once
// Opening a file on a shared folder, where another station may hold it for
// a moment: sharing and lock violations are retried.

#include <functional>
#include <string_view>

#include "platform/os/file.h"

namespace tessaral {

// How NetOpen__ opens the file; File::Open unless a caller (or a test)
// gives another.
using FileOpener = std::function<platform::os::Result<platform::os::File>(std::string_view fileName,
                                                                          platform::os::Access mode)>;

inline constexpr int kNetOpenTries = 10;
inline constexpr unsigned kNetOpenPauseMs = 1000;

// Opens the file, at most kNetOpenTries times with a pause of a second
// between tries. Each try clears the network-error flag; a sharing (32) or
// lock violation (33) sets it and is tried again, any other failure ends at
// once. After a failure the flag tells whether the last try met such a
// conflict.
platform::os::Result<platform::os::File> NetOpen__(std::string_view fileName, platform::os::Access mode,
                                                   const FileOpener& open = {});

}  // namespace tessaral
