#pragma once
// Check boxes, radio buttons and group boxes. Each binds the control of its
// owner's template by id, or is created in code at an origin (lower-left, y
// upwards) with a size in pixels; one created in code is visible only with
// WS_VISIBLE in its style. A click reaches the owner as WM_COMMAND
// BN_CLICKED (ButtonClick); setting the state in code reports nothing.

#include <string>

#include "platform/gui/controls.h"

class QGroupBox;

namespace platform::gui {

// A check box (BS_CHECKBOX, BS_AUTOCHECKBOX, BS_3STATE, BS_AUTO3STATE). With
// BS_LEFTTEXT the caption stands left of the box.
class CheckBox : public Button {
 public:
  CheckBox(Window& owner, int id);
  CheckBox(Window& owner, int id, Point origin, Dimension size, const std::string& caption,
           StyleBits style = WS_TABSTOP | BS_AUTOCHECKBOX);

  static runtime::ClassInfo& StaticClass();  // "CHECKBOX"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  bool Checked() const;
  void SetChecked(bool checked);
  // The state of a three-state box: 0 unchecked, 1 checked, 2 undetermined.
  int State() const;
  void SetState(int state);
};

// A radio button (BS_RADIOBUTTON, BS_AUTORADIOBUTTON). Automatic radio
// buttons of a template exclude each other from one WS_GROUP to the next.
class RadioButton : public Button {
 public:
  RadioButton(Window& owner, int id);
  RadioButton(Window& owner, int id, Point origin, Dimension size, const std::string& caption,
              StyleBits style = WS_TABSTOP | BS_AUTORADIOBUTTON);

  static runtime::ClassInfo& StaticClass();  // "RADIOBUTTON"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  bool Pressed() const;
  // Pressing one button of a group releases the others; a button can also
  // be released in code, leaving the group without a pressed button.
  void SetPressed(bool pressed);
};

// A group box (BS_GROUPBOX): a frame with a caption around other controls.
class GroupBox : public TextControl {
 public:
  GroupBox(Window& owner, int id);
  GroupBox(Window& owner, int id, Point origin, Dimension size, const std::string& caption,
           StyleBits style = BS_GROUPBOX);

  static runtime::ClassInfo& StaticClass();  // "GROUPBOX"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  std::string Caption() const override;
  void SetCaption(const std::string& caption) override;

 private:
  QGroupBox* box_;
};

}  // namespace platform::gui
