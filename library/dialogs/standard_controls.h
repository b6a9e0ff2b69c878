#pragma once
// The library's standard combo box, check box, radio button, fixed text,
// group box and vertical slider: the platform's controls with one look.
// - cmbStandard takes the edit font, a selection field 15 pixels high and
//   an open list 200 pixels high, and the focus colours of the edits
//   (BRUSHFOCUS while focused, BRUSHNOTFOCUS otherwise); on an owner that
//   has a ReadOnly property that is true it keeps BRUSHNOTFOCUS.
// - chkStandard and rdbStandard get the window background and a read-only
//   state: the button is disabled (it greys its caption) and a fixed text
//   with the button's caption lies over the caption, readable.
// - txtStandard, frmStandard and vslStandard get the window background.
// The brushes and the font come from the global registry (start_procedure.h);
// without them the controls keep the platform's look.
//
// Each class binds the control of its owner's template by id, or is created
// in code as its platform base is.

#include <memory>
#include <string>

#include "platform/gui/buttons.h"
#include "platform/gui/list_box.h"
#include "platform/gui/slider.h"

namespace tessaral {

using platform::gui::Dimension;
using platform::gui::Event;
using platform::gui::Point;
using platform::gui::StyleBits;
using platform::gui::Window;

class txtStandard : public platform::gui::FixedText {
 public:
  txtStandard(Window& owner, int id);
  txtStandard(Window& owner, int id, Point origin, Dimension size, const std::string& text, StyleBits style = 0);

  static platform::runtime::ClassInfo& StaticClass();  // "TXTSTANDARD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

class cmbStandard : public platform::gui::ComboBox {
 public:
  cmbStandard(Window& owner, int id);
  cmbStandard(Window& owner, int id, Point origin, Dimension size,
              StyleBits style = platform::gui::WS_TABSTOP | platform::gui::WS_VSCROLL |
                                platform::gui::CBS_DROPDOWNLIST);

  static platform::runtime::ClassInfo& StaticClass();  // "CMBSTANDARD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  void FocusChange(Event& event) override;

 private:
  void Init();
};

// The read-only state shared by the check box and the radio button.
class ReadOnlyCaption {
 public:
  bool ReadOnly() const { return readOnly_; }
  // The caption overlay; null until the button was first made read-only.
  txtStandard* ReadOnlyText() const { return overlay_.get(); }

 protected:
  bool Apply(platform::gui::Button& button, bool readOnly);
  void Follow(const std::string& caption);

 private:
  bool readOnly_ = false;
  std::shared_ptr<txtStandard> overlay_;
};

class chkStandard : public platform::gui::CheckBox, public ReadOnlyCaption {
 public:
  chkStandard(Window& owner, int id);
  chkStandard(Window& owner, int id, Point origin, Dimension size, const std::string& caption,
              StyleBits style = platform::gui::WS_TABSTOP | platform::gui::BS_AUTOCHECKBOX);

  static platform::runtime::ClassInfo& StaticClass();  // "CHKSTANDARD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // True: disables the button and shows the caption overlay (made at the
  // first time); false: enables it and hides the overlay. Answers the state.
  bool SetReadOnly(bool readOnly) { return Apply(*this, readOnly); }
  // The overlay, when there is one, takes the caption too.
  void SetCaption(const std::string& caption) override;
};

class rdbStandard : public platform::gui::RadioButton, public ReadOnlyCaption {
 public:
  rdbStandard(Window& owner, int id);
  rdbStandard(Window& owner, int id, Point origin, Dimension size, const std::string& caption,
              StyleBits style = platform::gui::WS_TABSTOP | platform::gui::BS_AUTORADIOBUTTON);

  static platform::runtime::ClassInfo& StaticClass();  // "RDBSTANDARD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  bool SetReadOnly(bool readOnly) { return Apply(*this, readOnly); }
  void SetCaption(const std::string& caption) override;
};

class frmStandard : public platform::gui::GroupBox {
 public:
  frmStandard(Window& owner, int id);
  frmStandard(Window& owner, int id, Point origin, Dimension size, const std::string& caption,
              StyleBits style = platform::gui::BS_GROUPBOX);

  static platform::runtime::ClassInfo& StaticClass();  // "FRMSTANDARD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

class vslStandard : public platform::gui::VerticalSlider {
 public:
  vslStandard(Window& owner, int id);
  vslStandard(Window& owner, int id, Point origin, Dimension size);

  static platform::runtime::ClassInfo& StaticClass();  // "VSLSTANDARD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

}  // namespace tessaral
