#pragma once
// Copying a file by Windows paths (see path.h).

#include <string_view>

#include "platform/os/error.h"

namespace platform::os {

enum class Overwrite { kNo, kYes };

// Copies a file, as Windows' CopyFile does: the copy keeps the source's
// permissions and time of last change; an existing target (in any letter
// case, which it keeps) is replaced unless overwrite is kNo (80 then).
//
// The copy is written under a temporary name in the target folder and then
// renamed, so the target never holds half a file. A target that is the
// source itself (the same file under another letter case, another drive
// letter or a link) is refused with 32 and the source stays intact.
Status CopyFile(std::string_view fromPath, std::string_view toPath, Overwrite overwrite = Overwrite::kYes);

}  // namespace platform::os
