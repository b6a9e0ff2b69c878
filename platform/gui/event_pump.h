#pragma once
// Processing the window events that are pending, once, from inside a
// running operation (the platform's "process events" step).

namespace platform::gui {

// Handles the events that are already queued and returns; does nothing
// when no Qt application runs.
void ProcessPendingEvents();

}  // namespace platform::gui
