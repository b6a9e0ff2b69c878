#pragma once
// Save As of the open claim file: its table with the memo and ini files
// beside it, under a new name.

#include <string_view>

namespace tessaral {

// Copies the open claim file (the application object's PATH + FILE) to the
// new name's folder and base name with ".dbf", and its ".dbt" and ".ini"
// companions, where they exist, with those extensions; existing targets are
// replaced. The index is not copied; PATH and FILE stay as they are.
//
// A name that does not end in ".DBF" (in any letter case) gets "Fehler
// 10701: Unzulässiges Dateiformat!" in the hint box and false. Every copy
// goes to a temporary name beside its target and is then renamed, so a
// failed copy leaves its target as it was, and a target that is the source
// itself (another letter case, a link) is refused with the source intact.
// The first failed copy ends the save with false, its reason (the system's
// message with the path) in `reason` where one is given; true only when
// every copy succeeded.
bool FiSaveAs(std::string_view newName, std::string* reason = nullptr);

}  // namespace tessaral
