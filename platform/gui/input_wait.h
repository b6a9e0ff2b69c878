#pragma once
// Waiting for the user to release a key or a mouse button. While it waits,
// every keyboard and mouse event is swallowed: no window of the program
// sees the keys and clicks the user makes until the release that ends the
// wait (the release itself included). Other events (painting, timers) go
// on as usual.

namespace platform::gui {

// Returns once a key or the left or right mouse button is released; the
// middle button does not end the wait. Returns at once when no Qt
// application runs or when called off its thread, since no input could
// reach it.
void WaitForKeyOrButtonRelease();

}  // namespace platform::gui
