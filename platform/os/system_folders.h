#pragma once
// The Windows folder and the system folder. Linux has neither; the system
// keeps what Windows would put there (win.ini among it) in a folder of the
// user's own: $XDG_CONFIG_HOME/quorvell/windows, or
// ~/.config/quorvell/windows when that variable is unset or not an absolute
// path, with "system32" inside it as the system folder. Both are created
// with mode 0700 when missing.

#include <string>

#include "platform/os/error.h"

namespace platform::os {

// The Windows folder as a Windows path, without a closing "\" (as Windows'
// GetWindowsDirectory gives it).
Result<std::string> WindowsFolder();

// The system folder as a Windows path, without a closing "\".
Result<std::string> SystemFolder();

}  // namespace platform::os
