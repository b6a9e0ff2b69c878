#include "library/dialogs/standard_controls.h"

#include "library/dialogs/window_functions.h"
#include "library/util/global_registry.h"
#include "platform/gui/drawing.h"
#include "platform/runtime/binding.h"

namespace tessaral {
namespace {

using platform::gui::BRUSH;
using platform::gui::FONT;
using platform::runtime::ClassInfo;

void TakeWindowBrush(Window& control) {
  if (auto brush = GetGlobalAs<BRUSH>("BRUSHWINDOW")) control.SetBackground(brush);
}

// The height of a combo box's selection field and of its open list.
constexpr int kComboEditHeight = 15;
constexpr int kComboListHeight = 200;

// The caption overlay lies 2 pixels right of the box of a button whose
// caption stands on the left, 18 pixels right of it otherwise (past the
// box), 2 pixels lower, 15 pixels narrower.
constexpr int kOverlayLeftText = 2;
constexpr int kOverlayRightText = 18;
constexpr int kOverlayDown = 2;
constexpr int kOverlayNarrower = 15;

}  // namespace

// ----------------------------------------------------------------- txtStandard

txtStandard::txtStandard(Window& owner, int id) : FixedText(owner, id) { TakeWindowBrush(*this); }

txtStandard::txtStandard(Window& owner, int id, Point origin, Dimension size, const std::string& text, StyleBits style)
    : FixedText(owner, id, origin, size, text, style) {
  TakeWindowBrush(*this);
}

ClassInfo& txtStandard::StaticClass() {
  static ClassInfo info("TXTSTANDARD", &FixedText::StaticClass());
  return info;
}

// ----------------------------------------------------------------- cmbStandard

cmbStandard::cmbStandard(Window& owner, int id) : ComboBox(owner, id) { Init(); }

cmbStandard::cmbStandard(Window& owner, int id, Point origin, Dimension size, StyleBits style)
    : ComboBox(owner, id, origin, size, style) {
  Init();
}

void cmbStandard::Init() {
  if (auto font = std::dynamic_pointer_cast<FONT>(GetGlobal("EDITFONT").AsObject())) SetFont(font);
  SetEditHeight(kComboEditHeight);
  // The open list is 200 pixels high whatever height was given. The
  // selection field stays where it was placed: the list opens below it (a
  // drop-down combo box's window is its selection field, so the window
  // system keeps it in place; moving the taller box back to its old lower
  // corner would lift the field above the form).
  SetSize({Size().width, kComboListHeight});
}

ClassInfo& cmbStandard::StaticClass() {
  static ClassInfo info("CMBSTANDARD", &ComboBox::StaticClass());
  return info;
}

void cmbStandard::FocusChange(Event& event) {
  ComboBox::FocusChange(event);
  bool readOnly = false;
  if (platform::runtime::Object* owner = Owner(); owner != nullptr && owner->hasAccess("READONLY")) {
    const auto value = owner->get("READONLY");
    readOnly = value && value->AsLogical();
  }
  auto brush = GetGlobalAs<BRUSH>(event.GotFocus() && !readOnly ? "BRUSHFOCUS" : "BRUSHNOTFOCUS");
  if (brush) SetBackground(brush);
}

// ------------------------------------------------------------ ReadOnlyCaption

bool ReadOnlyCaption::Apply(platform::gui::Button& button, bool readOnly) {
  readOnly_ = readOnly;
  if (readOnly) {
    button.Disable();
    if (!overlay_) {
      if (Window* owner = button.OwnerWindow()) {
        const Point origin = button.Origin();
        const Dimension size = button.Size();
        const int right = HasStyle(&button, platform::gui::BS_LEFTTEXT) ? kOverlayLeftText : kOverlayRightText;
        overlay_ = std::make_shared<txtStandard>(*owner, -1, Point{origin.x + right, origin.y - kOverlayDown},
                                                 Dimension{size.width - kOverlayNarrower, size.height},
                                                 button.Caption());
      }
    }
    if (overlay_) {
      overlay_->Show();
      if (overlay_->Handle() != nullptr) overlay_->Handle()->raise();
    }
  } else {
    button.Enable();
    if (overlay_) overlay_->Hide();
  }
  return readOnly_;
}

void ReadOnlyCaption::Follow(const std::string& caption) {
  if (overlay_) overlay_->SetCaption(caption);
}

// ----------------------------------------------------------------- chkStandard

chkStandard::chkStandard(Window& owner, int id) : CheckBox(owner, id) { TakeWindowBrush(*this); }

chkStandard::chkStandard(Window& owner, int id, Point origin, Dimension size, const std::string& caption,
                         StyleBits style)
    : CheckBox(owner, id, origin, size, caption, style) {
  TakeWindowBrush(*this);
}

namespace {

// READONLY is the caption's flag, which the class takes in beside its button.
bool ReadOnlyOf(const ReadOnlyCaption& c) { return c.ReadOnly(); }
bool CheckBoxReadOnly(chkStandard& c) { return ReadOnlyOf(c); }
bool RadioButtonReadOnly(rdbStandard& c) { return ReadOnlyOf(c); }

}  // namespace

ClassInfo& chkStandard::StaticClass() {
  static ClassInfo info = platform::runtime::ClassTable("CHKSTANDARD", &CheckBox::StaticClass())
                              .Prop<&CheckBoxReadOnly, &chkStandard::SetReadOnly>("READONLY");
  return info;
}

void chkStandard::SetCaption(const std::string& caption) {
  CheckBox::SetCaption(caption);
  Follow(caption);
}

// ----------------------------------------------------------------- rdbStandard

rdbStandard::rdbStandard(Window& owner, int id) : RadioButton(owner, id) { TakeWindowBrush(*this); }

rdbStandard::rdbStandard(Window& owner, int id, Point origin, Dimension size, const std::string& caption,
                         StyleBits style)
    : RadioButton(owner, id, origin, size, caption, style) {
  TakeWindowBrush(*this);
}

ClassInfo& rdbStandard::StaticClass() {
  static ClassInfo info = platform::runtime::ClassTable("RDBSTANDARD", &RadioButton::StaticClass())
                              .Prop<&RadioButtonReadOnly, &rdbStandard::SetReadOnly>("READONLY");
  return info;
}

void rdbStandard::SetCaption(const std::string& caption) {
  RadioButton::SetCaption(caption);
  Follow(caption);
}

// ----------------------------------------------------------------- frmStandard

frmStandard::frmStandard(Window& owner, int id) : GroupBox(owner, id) { TakeWindowBrush(*this); }

frmStandard::frmStandard(Window& owner, int id, Point origin, Dimension size, const std::string& caption,
                         StyleBits style)
    : GroupBox(owner, id, origin, size, caption, style) {
  TakeWindowBrush(*this);
}

ClassInfo& frmStandard::StaticClass() {
  static ClassInfo info("FRMSTANDARD", &GroupBox::StaticClass());
  return info;
}

// ----------------------------------------------------------------- vslStandard

vslStandard::vslStandard(Window& owner, int id) : VerticalSlider(owner, id) { TakeWindowBrush(*this); }

vslStandard::vslStandard(Window& owner, int id, Point origin, Dimension size)
    : VerticalSlider(owner, id, origin, size) {
  TakeWindowBrush(*this);
}

ClassInfo& vslStandard::StaticClass() {
  static ClassInfo info("VSLSTANDARD", &VerticalSlider::StaticClass());
  return info;
}

}  // namespace tessaral
