#pragma once
// The description of the control that got the focus, shown in the
// control-text area of the status bar of the shell that holds a page or
// sub-form (the first shell up its owner chain). Losing the focus shows
// nothing; a shell without status bar shows nothing.

#include "platform/gui/event.h"
#include "platform/gui/window.h"

namespace tessaral {

void ShowControlDescription(const platform::gui::Window& page, const platform::gui::Event& event);

}  // namespace tessaral
