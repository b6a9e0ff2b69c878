#pragma once
// Dynamic properties (QObject::setProperty) by which this layer's files tell
// each other that code, not the user, is changing a widget: the change
// notifications of window.cpp stay silent while one is set.

namespace platform::gui {

// Set on a multi-line edit while code changes its text.
inline constexpr char kSettingTextProperty[] = "qv_settingText";
// Set on a list or combo box while code changes its items or selection.
inline constexpr char kSettingSelectionProperty[] = "qv_settingSelection";

}  // namespace platform::gui
