// The standard combo, check, radio and static controls.

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>

#include "library/dialogs/standard_controls.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/text.h"
#include "tests/library/dialogs/dialogs_fixture.h"

using namespace qvtest_dialogs;

namespace {

// A dialog with a read-only switch, as the data windows have one.
class ReadOnlyDialog : public TestDialog {
 public:
  using TestDialog::TestDialog;
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info =
        rt::ClassTable("READONLYDIALOG", &dlgWindow::StaticClass()).Prop<&ReadOnlyDialog::readOnly>("READONLY");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  bool readOnly = false;
};

void Focus(QWidget* widget, bool in) {
  QFocusEvent event(in ? QEvent::FocusIn : QEvent::FocusOut, Qt::OtherFocusReason);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

using StandardControls = LibraryStarted;

TEST_F(StandardControls, TheComboBoxKeepsItsSelectionFieldInPlaceWithItsOwnHeights) {
  auto dialog = Shown();
  QWidget* widget = dialog->TemplateWidget(101);
  const int canvasHeight = dialog->CanvasArea().height;
  // The template places the combo box at 100, 6 with an open height of 60
  // dialog units: 150, 10 and 98 pixels. The selection field stays at its
  // place; the open list, now 200 pixels, reaches further down.
  auto combo = std::make_shared<tessaral::cmbStandard>(*dialog, 101);
  EXPECT_EQ(widget->x(), 150);
  EXPECT_EQ(widget->y(), 10);
  EXPECT_EQ(combo->Origin(), (gui::Point{150, canvasHeight - 10 - 200}));
  EXPECT_EQ(combo->EditHeight(), 15);
  EXPECT_EQ(combo->Size(), (gui::Dimension{165, 200}));
  EXPECT_EQ(widget->height(), 15);
  EXPECT_EQ(widget->font().family(), QString("Liberation Mono"));
  EXPECT_EQ(widget->font().pointSize(), 9);

  // Made in code, whatever height is given: the field at the top of the
  // area given.
  tessaral::cmbStandard made(*dialog, 300, {20, 30}, {120, 44});
  EXPECT_EQ(made.Size(), (gui::Dimension{120, 200}));
  EXPECT_EQ(made.EditHeight(), 15);
  EXPECT_EQ(made.Handle()->y(), canvasHeight - 30 - 44);
  EXPECT_EQ(made.Origin(), (gui::Point{20, 30 + 44 - 200}));
  dialog->Destroy();
}

TEST_F(StandardControls, TheComboBoxTakesTheFocusBrushesAndFollowsAReadOnlyOwner) {
  auto plain = Shown();
  auto combo = std::make_shared<tessaral::cmbStandard>(*plain, 101);
  EXPECT_EQ(combo->Background(), nullptr);  // the platform's until the first focus change
  Focus(combo->Handle(), true);
  EXPECT_EQ(combo->Background(), Brush("BRUSHFOCUS"));
  Focus(combo->Handle(), false);
  EXPECT_EQ(combo->Background(), Brush("BRUSHNOTFOCUS"));

  auto dialog = Shown<ReadOnlyDialog>();
  auto follower = std::make_shared<tessaral::cmbStandard>(*dialog, 101);
  struct Case {
    bool readOnly;
    bool gained;
    const char* brush;
  };
  for (const Case& c : {Case{false, true, "BRUSHFOCUS"}, Case{true, true, "BRUSHNOTFOCUS"},
                        Case{false, false, "BRUSHNOTFOCUS"}, Case{true, false, "BRUSHNOTFOCUS"}}) {
    dialog->readOnly = c.readOnly;
    Focus(follower->Handle(), c.gained);
    EXPECT_EQ(follower->Background(), Brush(c.brush)) << c.readOnly << c.gained;
  }
  // The brush shows in the selection field.
  Focus(follower->Handle(), true);
  dialog->readOnly = false;
  Focus(follower->Handle(), true);
  EXPECT_EQ(follower->Handle()->palette().color(QPalette::Base), QColor(200, 200, 255));
  plain->Destroy();
  dialog->Destroy();
}

TEST_F(StandardControls, ReadOnlyButtonsShowOneOverlayWithTheirCaption) {
  auto dialog = Shown();
  auto right = std::make_shared<tessaral::chkStandard>(*dialog, 102);
  auto left = std::make_shared<tessaral::chkStandard>(*dialog, 103);
  auto radio = std::make_shared<tessaral::rdbStandard>(*dialog, 104);
  struct Case {
    gui::Button* button;
    tessaral::ReadOnlyCaption* state;
    std::function<bool(bool)> setReadOnly;
    int right;  // the overlay's distance from the button's origin
  };
  const Case cases[] = {
      {right.get(), right.get(), [&](bool on) { return right->SetReadOnly(on); }, 18},
      {left.get(), left.get(), [&](bool on) { return left->SetReadOnly(on); }, 2},
      {radio.get(), radio.get(), [&](bool on) { return radio->SetReadOnly(on); }, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button->ClassName().Name() + " " + c.button->Caption());
    EXPECT_EQ(c.button->Background(), Brush("BRUSHWINDOW"));
    // Off before it was ever on: enabled, no overlay.
    EXPECT_FALSE(c.setReadOnly(false));
    EXPECT_TRUE(c.button->IsEnabled());
    EXPECT_EQ(c.state->ReadOnlyText(), nullptr);

    EXPECT_TRUE(c.setReadOnly(true));
    EXPECT_TRUE(c.state->ReadOnly());
    EXPECT_FALSE(c.button->IsEnabled());
    tessaral::txtStandard* overlay = c.state->ReadOnlyText();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->IsVisible());
    EXPECT_TRUE(overlay->IsEnabled());
    EXPECT_EQ(overlay->ControlID(), -1);
    EXPECT_EQ(overlay->OwnerWindow(), dialog.get());
    EXPECT_EQ(overlay->Caption(), c.button->Caption());
    const gui::Point origin = c.button->Origin();
    const gui::Dimension size = c.button->Size();
    EXPECT_EQ(overlay->Origin(), (gui::Point{origin.x + c.right, origin.y - 2}));
    EXPECT_EQ(overlay->Size(), (gui::Dimension{size.width - 15, size.height}));
    EXPECT_EQ(overlay->Background(), Brush("BRUSHWINDOW"));

    // Off, on, on again: the same overlay, hidden and shown.
    EXPECT_FALSE(c.setReadOnly(false));
    EXPECT_TRUE(c.button->IsEnabled());
    EXPECT_FALSE(overlay->IsVisible());
    EXPECT_TRUE(c.setReadOnly(true));
    EXPECT_TRUE(c.setReadOnly(true));
    EXPECT_EQ(c.state->ReadOnlyText(), overlay);
    EXPECT_TRUE(overlay->IsVisible());

    // The overlay follows a new caption.
    c.button->SetCaption("Neu & anders");
    EXPECT_EQ(overlay->Caption(), "Neu & anders");
    EXPECT_EQ(qobject_cast<QLabel*>(overlay->Handle())->text(), QString("Neu  anders"));
  }
  // By name, as the window functions switch it.
  ASSERT_TRUE(right->set("READONLY", false));
  EXPECT_FALSE(right->get("READONLY")->AsLogical());
  // Overlays made for the three buttons only.
  int overlays = 0;
  for (gui::Control* control : dialog->Controls()) overlays += control->ControlID() == -1;
  EXPECT_EQ(overlays, 3);
  dialog->Destroy();
}

TEST_F(StandardControls, StaticControlsTakeTheWindowBrush) {
  auto dialog = Shown();
  auto text = std::make_shared<tessaral::txtStandard>(*dialog, 100);
  auto frame = std::make_shared<tessaral::frmStandard>(*dialog, 105);
  auto slider = std::make_shared<tessaral::vslStandard>(*dialog, 106);
  for (gui::Window* control : std::initializer_list<gui::Window*>{text.get(), frame.get(), slider.get()}) {
    EXPECT_EQ(control->Background(), Brush("BRUSHWINDOW")) << control->ClassName().Name();
    EXPECT_EQ(control->Handle()->palette().color(QPalette::Window), QColor(230, 230, 230));
  }
  EXPECT_TRUE(slider->IsInstanceOf("VERTICALSLIDER"));
  tessaral::vslStandard made(*dialog, 301, {0, 0}, {20, 80});
  EXPECT_TRUE(made.HasStyle(gui::TBS_VERT));
  EXPECT_EQ(made.Background(), Brush("BRUSHWINDOW"));
  dialog->Destroy();
}
