#pragma once
// Ending the program from the run-time error box ("Abbrechen"): what the
// clerk typed and never saved is dropped as "Nein" to a window's close
// question drops it (the record as it was before the edit, a posting
// appended for it deleted), then every table is closed and the process
// ends. Nothing the clerk did not save reaches a file on the way out.

#include <functional>

namespace quorvell {

// Drops the edit of every data-entry window in the edit state
// (DataEntryWindow::DiscardEdit); an error on the way leaves the other
// windows' edits to be dropped all the same.
void DropUnsavedEdits();

// Makes the run time's quit handler: DropUnsavedEdits, every work area
// closed, then `exit` with 1 (std::exit in the program).
void InstallErrorQuit(std::function<void(int)> exit);

}  // namespace quorvell
