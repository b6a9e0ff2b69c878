#pragma once
// The clerk's "Abbrechen" at the box that asks, at the limit of a wait for
// another station or when the clerk closed the window that showed it,
// whether to wait once more (InstallStationWaitWindow, record_locks.h).
// That box says that the step is left out and the program goes on; its
// answer ends the step's wait with that one box (the refusal that follows
// carries it, platform::dbf::RefusedError::answered, and shows no box of
// its own). Until the clerk next presses a key or a mouse button, a
// further wait of the step is neither shown nor asked about, and the
// windows do not read their files anew on their own (a list read anew on
// its window's activation, which the closing box brings about, would wait
// for the same station again at once). A key or button that answers a
// box (one that follows, saying what became of the command) is no such
// act, and neither is a key held down that repeats.

#include <cstdint>

namespace tessaral {

// Notes the clerk's Abbrechen at a wait's limit.
void NoteWaitStoppedByClerk();

// True from the clerk's Abbrechen at a wait's limit until the clerk next
// presses a key or a mouse button in the program outside a box (what the
// window manager takes, Alt+Tab or a click on a title bar, the program
// does not see).
bool WaitStoppedByClerk();

// How many waits the clerk ended with Abbrechen since the program started:
// a command compares it before and after a step to learn whether a wait of
// the step was stopped.
std::uint64_t WaitsStoppedByClerk();

// Forgets a stop the clerk made (as the installation of the wait window
// does: a new start knows of none).
void ForgetWaitStoppedByClerk();

}  // namespace tessaral
