#pragma once
// System metrics by the Windows numbers the code asks for: the size of the
// primary screen and the heights of a window's caption, sizing frame and
// menu bar, as the desktop's style draws them. Other numbers answer 0.

namespace platform::gui {

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;

int GetSystemMetrics(int index);

}  // namespace platform::gui
