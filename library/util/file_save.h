#pragma once
// Save As of the open claim file: its table with the memo and ini files
// beside it, under a new name.

#include <string>
#include <string_view>

#include "platform/os/error.h"

namespace tessaral {

// Whether a save under the new name may go ahead now: refused, with the
// engine's text naming the file, while another station has the claim file
// of that name (folder and base name + ".dbf") open. A question whether to
// replace an existing claim file comes only where this answers ok.
platform::os::Status MaySaveAs(std::string_view newName);

// Copies the open claim file (the application object's PATH + FILE) to the
// new name's folder and base name with ".dbf" through the table engine
// (platform::dbf::CopyTableOnto): its postings read as whole units (a
// posting another station is saving is in the copy whole or not at all),
// deleted ones with their mark, its memo texts into a new memo file; the
// table there, its memo file and its bag are replaced in one step, and its
// index (".ntx" of the new name) goes with them, to be built anew at the
// next open. A claim file of that name another station has open is refused
// before anything is written (MaySaveAs). The ".ini" beside the claim file
// follows the table through its placing (CopyOntoFiles): its copy takes
// the target's ini's place, or without one the target's ini goes, so that a
// stop at any step leaves the earlier claim file with its ini or the new
// one with its own, and the next open of the claim file finishes what a
// stopped save placed. PATH and FILE stay as they are.
//
// A name that does not end in ".DBF" (in any letter case) gets "Fehler
// 10701: Unzulässiges Dateiformat!" in the hint box and false. A target
// that is the source itself (another letter case, a link) is refused with
// the source intact. A failed step (a full disk, a read error, a refused
// folder) ends the save with false, its reason (the engine's or the
// system's text) in `reason` where one is given, and leaves the target's
// table, memo file, index and ini as they were; a step that fails after
// the new claim file counts as placed is finished once more as its next
// open would: true when the saved claim file then stands with its ini,
// else false, the save left to the next open to finish (the claim file is
// refused until then). True when every step succeeded.
bool FiSaveAs(std::string_view newName, std::string* reason = nullptr);

}  // namespace tessaral
