#pragma once
// File names as texts: splitting a path into folder, name and extension, a
// closing backslash, a byte count as text and the test of a bare file name.
// Nothing here touches the disk, and no function changes the letter case.

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace tessaral {

// Every splitter first drops what precedes the drive letter: when the text
// holds a ":", it starts again at the character before the first one (a
// ":" in the first position drops nothing).
//
// The name with its extension: what follows the last "\" or "/"; the text
// itself when it has neither.
std::string QVFName(std::string_view path);
// The folder up to and including the last "\" ("/" does not count); the
// empty text when there is none.
std::string QVPath(std::string_view path);
// The name part without its last "." and what follows.
std::string QVHFName(std::string_view path);
// What follows the last "." of the name part; empty when it has no ".".
std::string QVHFExt(std::string_view path);

// The folder trimmed of blanks and closed with "\" ("\" for the empty text).
std::string CheckPath(std::string_view folder);

// A byte count as text: below 1024 the number in 7 places, below 10 MB the
// whole kilobytes in 5 places followed by "KB", else the whole megabytes in
// 5 places followed by "MB"; too wide a number shows as asterisks. A text
// comes back unchanged; with trim the blanks around the result go.
std::string FileSizeString(const platform::runtime::Value& size, bool trim = false);

// True for 1 to 99 characters, each an ASCII letter, a digit, "_" or "-"
// (a name without extension).
bool ValidFName(std::string_view text);

}  // namespace tessaral
