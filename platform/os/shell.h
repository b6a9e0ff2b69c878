#pragma once
// Opening a document or an address with the program the desktop associates
// with it, as the Windows shell does for the verb "open". The file's type is
// found with `xdg-mime query filetype`, its program with `xdg-mime query
// default`; a program whose desktop entry or command is not installed counts
// as none. `xdg-open` then starts it, watched for a moment: ending at once
// with a failure means the program did not start. An address
// ("mailto:...", "https://...") is looked up by its scheme.
//
// ShellOpen goes through the launcher seam (launcher.h): tests install a
// recording launcher, so no test ever starts a viewer.

#include <string_view>

namespace platform::os {

// Results as the Windows shell gives them: above 32 is success.
inline constexpr int kShellSuccess = 42;
inline constexpr int kShellFileNotFound = 2;   // SE_ERR_FNF
inline constexpr int kShellPathNotFound = 3;   // SE_ERR_PNF
inline constexpr int kShellAccessDenied = 5;   // SE_ERR_ACCESSDENIED
inline constexpr int kShellNoAssociation = 31; // SE_ERR_NOASSOC: no program for the type or verb
inline constexpr int kShellAssociationIncomplete = 27;  // SE_ERR_ASSOCINCOMPLETE: the program did not start

// Show modes of the Windows shell; Linux leaves the window to the started
// program, so the mode is passed along and otherwise not used.
inline constexpr int kShowNormal = 1;

// Performs the verb on the file (a Windows path) or address. Only "open" (and
// the empty verb, which means the same) is known; any other verb gives 31.
int ShellOpen(std::string_view verb, std::string_view target, int showMode = kShowNormal);

}  // namespace platform::os
