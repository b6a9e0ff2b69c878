/*
 * Builds check boxes, radio buttons and group boxes over Qt widgets. Each constructor forces the
 * type bits of its button style to a kind the control supports. State is read from and written to
 * the QCheckBox, QRadioButton or QGroupBox fetched with WidgetAs. Each class registers its name,
 * and its property where it has one, in the runtime class table under its base class.
 */
#include "platform/gui/buttons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>

#include "platform/gui/qt_text.h"
#include "platform/runtime/binding.h"

namespace platform::gui {
namespace {

// Keeps the style when its type bits are one of the allowed kinds, and otherwise replaces only the
// type bits with the fallback. For example, a plain push-button style given to CheckBox becomes
// BS_AUTOCHECKBOX with its other bits kept.
StyleBits WithKind(StyleBits style, std::initializer_list<StyleBits> kinds, StyleBits fallback) {
  const StyleBits kind = style & BS_TYPEMASK;
  for (StyleBits k : kinds)
    if (kind == k) return style;
  return (style & ~BS_TYPEMASK) | fallback;
}

}  // namespace

// ------------------------------------------------------------------ CheckBox

CheckBox::CheckBox(Window& owner, int id) : Button(owner, id) { WidgetAs<QCheckBox>("Kontrollfeld"); }

CheckBox::CheckBox(Window& owner, int id, Point origin, Dimension size, const std::string& caption, StyleBits style)
    : Button(owner, id, origin, size, "BUTTON", caption,
             WithKind(style, {BS_CHECKBOX, BS_AUTOCHECKBOX, BS_3STATE, BS_AUTO3STATE}, BS_AUTOCHECKBOX)) {
  WidgetAs<QCheckBox>("Kontrollfeld");
}

runtime::ClassInfo& CheckBox::StaticClass() {
  // CHECKED is read through Checked and written through SetChecked.
  static runtime::ClassInfo info = runtime::ClassTable("CHECKBOX", &Button::StaticClass())
                                       .Prop<&CheckBox::Checked, &CheckBox::SetChecked>("CHECKED");
  return info;
}

// A partially checked box counts as not checked.
bool CheckBox::Checked() const { return WidgetAs<QCheckBox>("Kontrollfeld")->checkState() == Qt::Checked; }

void CheckBox::SetChecked(bool checked) { SetState(checked ? 1 : 0); }

// The codes are 0 for unchecked, 1 for checked and 2 for partially checked.
int CheckBox::State() const {
  switch (WidgetAs<QCheckBox>("Kontrollfeld")->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
  }
}

void CheckBox::SetState(int state) {
  auto* box = WidgetAs<QCheckBox>("Kontrollfeld");
  // 2 gives the third state only on a tristate box. Otherwise any nonzero value checks the box, so
  // SetState(2) on a two-state box checks it.
  if (state == 2 && box->isTristate()) {
    box->setCheckState(Qt::PartiallyChecked);
  } else {
    box->setCheckState(state != 0 ? Qt::Checked : Qt::Unchecked);
  }
}

// --------------------------------------------------------------- RadioButton

RadioButton::RadioButton(Window& owner, int id) : Button(owner, id) { WidgetAs<QRadioButton>("Optionsfeld"); }

RadioButton::RadioButton(Window& owner, int id, Point origin, Dimension size, const std::string& caption,
                         StyleBits style)
    : Button(owner, id, origin, size, "BUTTON", caption,
             WithKind(style, {BS_RADIOBUTTON, BS_AUTORADIOBUTTON}, BS_AUTORADIOBUTTON)) {
  WidgetAs<QRadioButton>("Optionsfeld");
}

runtime::ClassInfo& RadioButton::StaticClass() {
  static runtime::ClassInfo info = runtime::ClassTable("RADIOBUTTON", &Button::StaticClass())
                                       .Prop<&RadioButton::Pressed, &RadioButton::SetPressed>("PRESSED");
  return info;
}

bool RadioButton::Pressed() const { return WidgetAs<QRadioButton>("Optionsfeld")->isChecked(); }

void RadioButton::SetPressed(bool pressed) {
  auto* radio = WidgetAs<QRadioButton>("Optionsfeld");
  // Pressing a button, or clearing one that is already clear, needs no special handling.
  if (pressed || !radio->isChecked()) {
    radio->setChecked(pressed);
    return;
  }
  // An exclusive group keeps one button pressed unless told otherwise.
  QButtonGroup* group = radio->group();
  const bool exclusive = group != nullptr && group->exclusive();
  const bool autoExclusive = radio->autoExclusive();
  // Exclusivity is switched off around the clear and then restored to its previous setting, since
  // Qt will not uncheck the checked button of an exclusive set.
  if (exclusive) group->setExclusive(false);
  radio->setAutoExclusive(false);
  radio->setChecked(false);
  radio->setAutoExclusive(autoExclusive);
  if (exclusive) group->setExclusive(true);
}

// ------------------------------------------------------------------ GroupBox

GroupBox::GroupBox(Window& owner, int id) : TextControl(owner, id), box_(WidgetAs<QGroupBox>("Gruppenrahmen")) {}

// The type bits are always BS_GROUPBOX, whatever the style asks for.
GroupBox::GroupBox(Window& owner, int id, Point origin, Dimension size, const std::string& caption, StyleBits style)
    : TextControl(owner, id, origin, size, "BUTTON", caption, (style & ~BS_TYPEMASK) | BS_GROUPBOX),
      box_(WidgetAs<QGroupBox>("Gruppenrahmen")) {}

runtime::ClassInfo& GroupBox::StaticClass() {
  static runtime::ClassInfo info("GROUPBOX", &TextControl::StaticClass());
  return info;
}

// The caption is the group box's title, not a separate text.
std::string GroupBox::Caption() const { return FromQString(box_->title()); }

void GroupBox::SetCaption(const std::string& caption) { box_->setTitle(ToQString(caption)); }

}  // namespace platform::gui
