// List and combo boxes, buttons, sliders, progress bars, animations, list
// and tree views and tab controls, bound to the template QVCONTROLS_WD or
// created in code.

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

#include "platform/gui/animation.h"
#include "platform/gui/buttons.h"
#include "platform/gui/dialog.h"
#include "platform/gui/drawing.h"
#include "platform/gui/list_box.h"
#include "platform/gui/list_view.h"
#include "platform/gui/progress_bar.h"
#include "platform/gui/slider.h"
#include "platform/gui/tab_area.h"
#include "platform/gui/tab_control.h"
#include "platform/gui/tree_view.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/text.h"
#include "tests/platform/gui/key_strokes.h"
#include "tests/support/user_input.h"

namespace gui = platform::gui;
namespace rt = platform::runtime;

namespace {

// A tab control that declines the tab named SPERRE and records every
// selection it is asked for.
class GuardedTabs : public gui::TabControl {
 public:
  using TabControl::TabControl;
  // Records the name before deciding, so a click on the declined tab still shows up here.
  // Returning false for SPERRE without calling the base leaves the current tab selected, and the
  // bar's index stays with it.
  bool SelectTab(rt::Symbol name) override {
    asked.push_back(name.Name());
    if (name == rt::Symbol("SPERRE")) return false;
    return TabControl::SelectTab(name);
  }
  // Requested names in the order they were asked for, as the symbols' Name() text. Tests clear it
  // before clicking so that only the clicks' requests remain.
  std::vector<std::string> asked;
};

// Each control of the template is bound by its id, 100 to 112. The event overrides only collect
// what the owner is told, so tests can compare the exact sequence of reports against changes made
// in code or by the user.
class ControlsForm : public gui::DialogWindow {
 public:
  // Every member wraps the template control with the given id. These ids are what the recorded
  // vectors hold, for example 100 for the combo box and 101 for the list box when the user picks
  // in each.
  ControlsForm()
      : DialogWindow(nullptr, gui::ResourceId::Library("QVCONTROLS_WD"), false),
        combo(std::make_shared<gui::ComboBox>(*this, 100)),
        list(std::make_shared<gui::ListBox>(*this, 101)),
        check(std::make_shared<gui::CheckBox>(*this, 102)),
        left(std::make_shared<gui::RadioButton>(*this, 103)),
        right(std::make_shared<gui::RadioButton>(*this, 104)),
        frame(std::make_shared<gui::GroupBox>(*this, 105)),
        slider(std::make_shared<gui::HorizontalSlider>(*this, 106)),
        bar(std::make_shared<gui::ProgressBar>(*this, 107)),
        view(std::make_shared<gui::ListView>(*this, 108)),
        tree(std::make_shared<gui::TreeView>(*this, 109)),
        tabs(std::make_shared<GuardedTabs>(*this, 110)),
        animation(std::make_shared<gui::AnimationControl>(*this, 111)),
        sorted(std::make_shared<gui::ComboBox>(*this, 112)) {}

  // Each handler appends the reporting control's command id. An empty vector therefore proves that
  // a change made in code was not reported.
  void ListBoxSelect(gui::Event& e) override { selections.push_back(e.CommandId()); }
  void ButtonClick(gui::Event& e) override { clicks.push_back(e.CommandId()); }
  void EditChange(gui::Event& e) override { edits.push_back(e.CommandId()); }
  // Keeps the whole event, because the slider test reads its message, both words of wParam and the
  // control it names.
  void HorizontalSlide(gui::Event& e) override { slides.push_back(e); }
  void TreeViewSelectionChanged(gui::Event& e) override { treeSelections.push_back(e.CommandId()); }
  void ListViewItemChanged(gui::Event& e) override { listChanges.push_back(e.CommandId()); }
  // Stores the high word of wParam. A click on the first column's caption is expected to give 1
  // here, so this number counts columns from one.
  void ListViewColumnClick(gui::Event& e) override { columnClicks.push_back(gui::HiWord(e.wParam)); }

  std::shared_ptr<gui::ComboBox> combo;
  std::shared_ptr<gui::ListBox> list;
  std::shared_ptr<gui::CheckBox> check;
  std::shared_ptr<gui::RadioButton> left, right;
  std::shared_ptr<gui::GroupBox> frame;
  std::shared_ptr<gui::HorizontalSlider> slider;
  std::shared_ptr<gui::ProgressBar> bar;
  std::shared_ptr<gui::ListView> view;
  std::shared_ptr<gui::TreeView> tree;
  std::shared_ptr<GuardedTabs> tabs;
  std::shared_ptr<gui::AnimationControl> animation;
  std::shared_ptr<gui::ComboBox> sorted;

  // One vector per kind of notification, each in arrival order.
  std::vector<unsigned> selections, clicks, edits, treeSelections, listChanges, columnClicks;
  std::vector<gui::Event> slides;
};

using guitest::PressKey;
using qvtest::Pump;

// Showing and then pumping events lets the controls take their geometry and visibility before
// tests query them. Every test calls Destroy on the form itself at its end.
std::shared_ptr<ControlsForm> ShownControls() {
  auto form = std::make_shared<ControlsForm>();
  form->Show();
  Pump();
  return form;
}

// Sends press and release straight to the widget, not through the event queue, so their effect is
// visible as soon as this returns. The press holds the left button; the release holds none. Global
// positions come from mapToGlobal of the same local point.
void Click(QWidget* widget, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

// Each entry is a pair of text and value. FillUsing shows the first and keeps the second, so
// SetValue(0.0) selects "30/360", whose value is 0.
const rt::Value kMethods = rt::Value(rt::Array{
    rt::Value(rt::Array{rt::Value("Echt/360"), rt::Value(1)}),
    rt::Value(rt::Array{rt::Value("30/360"), rt::Value(0)}),
    rt::Value(rt::Array{rt::Value("Echt/Echt"), rt::Value(4)}),
});

}  // namespace

// Runs the same steps on the combo box, which keeps the given order, and on the list box, which
// sorts. Positions count from one, and 0 means no item.
TEST(ListBoxes, FillSelectAndReadByPositionFromOne) {
  auto form = ShownControls();
  struct Case {
    gui::BaseListBox* box;
    std::vector<std::string> order;  // the list box sorts, the combo box keeps the order given
  };
  const Case cases[] = {{form->combo.get(), {"Echt/360", "30/360", "Echt/Echt"}},
                        {form->list.get(), {"30/360", "Echt/360", "Echt/Echt"}}};
  for (const Case& c : cases) {
    // Labels any failure with the class name of the box being checked.
    SCOPED_TRACE(c.box->ClassName().Name());
    c.box->FillUsing(kMethods);
    ASSERT_EQ(c.box->ItemCount(), 3);
    // i + 1 because positions start at one. In the sorted list box, position 1 is "30/360".
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.box->GetItem(i + 1), c.order[static_cast<std::size_t>(i)]);
    // Past the last item, GetItem gives empty text, and position 0 has a nil value.
    EXPECT_EQ(c.box->GetItem(4), "");
    EXPECT_TRUE(c.box->GetItemValue(0).IsNil());
    // Nothing is selected after filling.
    EXPECT_EQ(c.box->CurrentItemNo(), 0);
    EXPECT_TRUE(c.box->Value().IsNil());
    EXPECT_EQ(c.box->CurrentItem(), "");

    // By value: numbers by their amount.
    c.box->SetValue(rt::Value(0.0));
    EXPECT_EQ(c.box->CurrentItem(), "30/360");
    EXPECT_EQ(c.box->Value().AsInteger(), 0);
    c.box->SetCurrentItemNo(3);
    EXPECT_EQ(c.box->CurrentItem(), "Echt/Echt");
    // With one argument, FindItem matches the whole text without regard to case. With false, a
    // leading part is enough: "Echt" finds position 1 in the combo box but 2 in the list box,
    // where "30/360" sorts first. The whole text "Echt" matches nothing, giving 0.
    EXPECT_EQ(c.box->FindItem("echt/echt"), 3);
    EXPECT_EQ(c.box->FindItem("Echt", false), c.order[0] == "Echt/360" ? 1 : 2);
    EXPECT_EQ(c.box->FindItem("Echt"), 0);

    // Deleting the selected item leaves no selection; a position past the
    // items selects nothing.
    EXPECT_TRUE(c.box->DeleteItem(3));
    EXPECT_EQ(c.box->CurrentItemNo(), 0);
    EXPECT_FALSE(c.box->DeleteItem(3));
    // Selecting position 9 after position 1 clears the selection to 0 rather than keeping position
    // 1.
    c.box->SetCurrentItemNo(1);
    c.box->SetCurrentItemNo(9);
    EXPECT_EQ(c.box->CurrentItemNo(), 0);

    // Plain values are text and value at once; anything but an array empties.
    c.box->FillUsing(rt::Value(rt::Array{rt::Value("A"), rt::Value(7)}));
    ASSERT_NE(c.box->FindItem("7"), 0);
    EXPECT_EQ(c.box->GetItemValue(c.box->FindItem("7")).AsInteger(), 7);
    EXPECT_EQ(c.box->GetItemValue(c.box->FindItem("A")).AsString(), "A");
    // A value that is not an array leaves the box empty.
    c.box->FillUsing(rt::Value("kein Feld"));
    EXPECT_EQ(c.box->ItemCount(), 0);
  }
  // Changes made in code are not reported as the user's.
  EXPECT_TRUE(form->selections.empty());
  form->Destroy();
}

// The user's key presses must be reported, while the selections and text set in code beforehand
// must not be.
TEST(ListBoxes, TheUsersChoiceReachesTheOwner) {
  auto form = ShownControls();
  form->combo->FillUsing(kMethods);
  form->combo->SetCurrentItemNo(1);
  form->list->FillUsing(kMethods);
  form->list->SetCurrentItemNo(1);
  ASSERT_TRUE(form->selections.empty());

  // The combo box moves from 1 to 2. The list box is sorted, so Down moves from "30/360" to
  // "Echt/360". The owner hears 100, then 101.
  PressKey(form->combo->Handle(), Qt::Key_Down);
  EXPECT_EQ(form->combo->CurrentItemNo(), 2);
  PressKey(form->list->Handle(), Qt::Key_Down);
  EXPECT_EQ(form->list->CurrentItem(), "Echt/360");
  EXPECT_EQ(form->selections, (std::vector<unsigned>{100, 101}));

  // Typing into a combo box's edit is an edit change; text set in code is
  // not.
  form->sorted->SetTextValue("abc");
  EXPECT_TRUE(form->edits.empty());
  auto* combo = qobject_cast<QComboBox*>(form->sorted->Handle());
  ASSERT_NE(combo->lineEdit(), nullptr);
  // The key goes straight to the line edit. It lands after "abc" and is reported once, as an edit
  // change of 112.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
  QApplication::sendEvent(combo->lineEdit(), &key);
  EXPECT_EQ(form->sorted->TextValue(), "abcx");
  EXPECT_EQ(form->edits, (std::vector<unsigned>{112}));
  form->Destroy();
}

// Sorting ignores case: "beta" comes before "Delta", where plain character order would put every
// capital first.
TEST(ListBoxes, SortingBoxesPlaceItemsWithoutRegardToCase) {
  auto form = ShownControls();
  for (const char* text : {"beta", "Alpha", "gamma", "Delta"}) form->sorted->AddItem(text);
  std::vector<std::string> items;
  for (int i = 1; i <= form->sorted->ItemCount(); ++i) items.push_back(form->sorted->GetItem(i));
  EXPECT_EQ(items, (std::vector<std::string>{"Alpha", "beta", "Delta", "gamma"}));
  // An unsorted box inserts before the position given.
  form->combo->AddItem("b");
  form->combo->AddItem("a", 1);
  EXPECT_EQ(form->combo->GetItem(1), "a");
  form->Destroy();
}

// Size covers the open box, 130 high, while the widget itself is only the edit field. Origin
// counts upward from the bottom of the canvas to the open box's lower-left corner.
TEST(ComboBox, ItsSizeIsTheOpenBoxAndItsOriginTheLowerLeftCornerOfIt) {
  auto form = ShownControls();
  const int canvasHeight = form->CanvasArea().height;
  // The template's height (80 units) is the open box.
  EXPECT_EQ(form->combo->Size(), (gui::Dimension{150, 130}));
  const QRect field = form->combo->Handle()->geometry();
  EXPECT_EQ(field.top(), 16);
  EXPECT_EQ(form->combo->EditHeight(), field.height());
  EXPECT_LT(field.height(), 130);
  // With the field's top at 16, the y of the origin is the canvas height minus 16 minus 130.
  EXPECT_EQ(form->combo->Origin(), (gui::Point{15, canvasHeight - 16 - 130}));

  // Made in code: the same rules.
  gui::ComboBox made(*form, 300, {20, 100}, {90, 120});
  EXPECT_EQ(made.Origin(), (gui::Point{20, 100}));
  EXPECT_EQ(made.Size(), (gui::Dimension{90, 120}));
  EXPECT_EQ(made.Handle()->y(), canvasHeight - 100 - 120);
  // A new size keeps the upper-left corner.
  made.SetSize({90, 200});
  EXPECT_EQ(made.Handle()->y(), canvasHeight - 100 - 120);
  EXPECT_EQ(made.Origin(), (gui::Point{20, 100 - 80}));
  // SetEditHeight changes only the field, and Size keeps its height of 200.
  made.SetEditHeight(15);
  EXPECT_EQ(made.EditHeight(), 15);
  EXPECT_EQ(made.Size(), (gui::Dimension{90, 200}));
  form->Destroy();
}

// SetChecked in code reports nothing. A click toggles the box back to unchecked and is reported as
// 102.
TEST(Buttons, CheckAndRadioStatesAndClicks) {
  auto form = ShownControls();
  EXPECT_EQ(form->check->Caption(), "&Prüfen"_a);
  EXPECT_FALSE(form->check->Checked());
  form->check->SetChecked(true);
  EXPECT_TRUE(form->check->Checked());
  EXPECT_TRUE(form->clicks.empty());  // set in code: no click
  qobject_cast<QAbstractButton*>(form->check->Handle())->click();
  EXPECT_FALSE(form->check->Checked());
  EXPECT_EQ(form->clicks, (std::vector<unsigned>{102}));

  // Radio buttons of one group exclude each other; code may release one.
  form->left->SetPressed(true);
  form->right->SetPressed(true);
  EXPECT_FALSE(form->left->Pressed());
  EXPECT_TRUE(form->right->Pressed());
  form->right->SetPressed(false);
  EXPECT_FALSE(form->right->Pressed());
  EXPECT_FALSE(form->left->Pressed());
  qobject_cast<QAbstractButton*>(form->left->Handle())->click();
  EXPECT_TRUE(form->left->Pressed());

  EXPECT_EQ(form->frame->Caption(), "Rahmen");
  form->frame->SetCaption("Zinsen");
  EXPECT_EQ(form->frame->Caption(), "Zinsen");

  // Made in code, a check box stays a check box whatever kind is given.
  gui::CheckBox made(*form, 301, {5, 5}, {80, 20}, "Neu", gui::WS_VISIBLE | gui::BS_PUSHBUTTON);
  EXPECT_EQ(made.Style() & gui::BS_TYPEMASK, gui::BS_AUTOCHECKBOX);
  EXPECT_TRUE(made.IsVisible());
  form->Destroy();
}

// A check box or radio button on a window's background shows it behind its
// text as well, not the lighter face of a push button.
TEST(Buttons, CheckAndRadioButtonsShowTheirBackgroundBehindTheirText) {
  auto form = ShownControls();
  const QColor colour(200, 210, 220);
  auto brush = std::make_shared<gui::BRUSH>(gui::Color(colour.red(), colour.green(), colour.blue()));
  // Runs over a check box and a radio button. grab() renders the widget, and the pixel near its
  // right edge, at half its height, must match the brush's colour exactly.
  for (gui::Button* button : std::initializer_list<gui::Button*>{form->check.get(), form->left.get()}) {
    button->SetBackground(brush);
    const QImage image = button->Handle()->grab().toImage();
    // Right of the short text, on its line.
    EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() / 2), colour) << button->Caption();
  }
  form->Destroy();
}

TEST(ProgressBar, KeepsItsPositionWithinTheRange) {
  auto form = ShownControls();
  gui::ProgressBar& bar = *form->bar;
  EXPECT_EQ(bar.GetRange(), (gui::ProgressBar::Range{0, 100}));
  EXPECT_EQ(bar.Position(), 0);
  // A range given high-to-low is stored as {1, 100}.
  bar.SetRange({100, 1});  // the wrong way round
  EXPECT_EQ(bar.GetRange(), (gui::ProgressBar::Range{1, 100}));
  struct Case {
    int set;
    int shown;
  };
  // Positions are clamped to the range: 0 and -5 become 1, 250 becomes 100, and 33 is kept.
  for (const Case& c : {Case{0, 1}, Case{33, 33}, Case{250, 100}, Case{-5, 1}}) {
    bar.SetPosition(c.set);
    EXPECT_EQ(bar.Position(), c.shown) << c.set;
  }
  bar.SetPosition(50);
  // Advance without an argument adds the unit size: 50 + 10 = 60. With a unit of 25 it goes to 85,
  // then 110 clamps to 100, and a large negative step stops at 1.
  EXPECT_EQ(bar.Advance(), 60);  // the unit size, 10
  bar.SetUnitSize(25);
  EXPECT_EQ(bar.Advance(), 85);
  EXPECT_EQ(bar.Advance(), 100);
  EXPECT_EQ(bar.Advance(-200), 1);
  form->Destroy();
}

TEST(Slider, RangeAndTheUsersMoves) {
  auto form = ShownControls();
  gui::Slider& slider = *form->slider;
  EXPECT_EQ(slider.GetRange(), (gui::Slider::Range{0, 100}));
  // 140 is clamped to the range's top, 100.
  slider.SetThumbPosition(140);
  EXPECT_EQ(slider.ThumbPosition(), 100);
  slider.SetThumbPosition(20);
  slider.SetPageSize(15);
  EXPECT_TRUE(form->slides.empty());
  // Paging up from 20 with a page of 15 gives 35. It is reported as WM_HSCROLL with SB_PAGEDOWN in
  // the low word and the new position, 35, in the high word. The earlier code changes produced no
  // slide report.
  qobject_cast<QAbstractSlider*>(slider.Handle())->triggerAction(QAbstractSlider::SliderPageStepAdd);
  ASSERT_EQ(form->slides.size(), 1u);
  EXPECT_EQ(form->slides[0].message, gui::WM_HSCROLL);
  EXPECT_EQ(gui::LoWord(form->slides[0].wParam), gui::SB_PAGEDOWN);
  EXPECT_EQ(gui::HiWord(form->slides[0].wParam), 35u);
  EXPECT_EQ(form->slides[0].control, form->slider.get());
  EXPECT_EQ(slider.ThumbPosition(), 35);

  // A slider made as vertical carries TBS_VERT and has a vertical Qt orientation.
  gui::VerticalSlider made(*form, 302, {0, 0}, {20, 100});
  EXPECT_TRUE(made.HasStyle(gui::TBS_VERT));
  EXPECT_EQ(qobject_cast<QAbstractSlider*>(made.Handle())->orientation(), Qt::Vertical);
  form->Destroy();
}

TEST(Animation, OpensFramesAndPlays) {
  auto form = ShownControls();
  std::vector<QPixmap> frames;
  for (QColor colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
    QPixmap frame(8, 8);
    frame.fill(colour);
    frames.push_back(frame);
  }
  gui::AnimationControl& animation = *form->animation;
  // An empty frame list fails to open.
  EXPECT_FALSE(animation.Open(std::vector<QPixmap>{}));
  ASSERT_TRUE(animation.Open(frames));
  EXPECT_EQ(animation.FrameCount(), 3);
  EXPECT_FALSE(animation.IsPlaying());  // the template's control has no ACS_AUTOPLAY
  animation.Play();
  EXPECT_TRUE(animation.IsPlaying());
  // Seek stops playback and shows the frame asked for.
  animation.Seek(2);
  EXPECT_FALSE(animation.IsPlaying());
  EXPECT_EQ(animation.CurrentFrame(), 2);
  // A failed open of a missing resource also drops the frames loaded before, leaving 0.
  EXPECT_FALSE(animation.Open(gui::ResourceId::Library("NOSUCHSTRIP")));
  EXPECT_EQ(animation.FrameCount(), 0);

  // Unlike the template's control, one made in code starts playing as soon as it opens frames.
  gui::AnimationControl made(*form, 303, {0, 0}, {16, 16});  // auto-play by default
  ASSERT_TRUE(made.Open(frames));
  EXPECT_TRUE(made.IsPlaying());
  form->Destroy();
}

TEST(ListView, ColumnsItemsAndCopiesOfThem) {
  auto form = ShownControls();
  gui::ListView& view = *form->view;
  // Column names are unique without regard to case, so "zeit" is refused. Columns are numbered
  // from one: GetColumn(2) is TEXT, and there is no column 3.
  ASSERT_TRUE(view.AddColumn(std::make_shared<gui::ListViewColumn>("ZEIT", "Zeit", 60)));
  ASSERT_TRUE(view.AddColumn(std::make_shared<gui::ListViewColumn>("TEXT", "Meldung", 120, gui::LVCFMT_RIGHT)));
  EXPECT_FALSE(view.AddColumn(std::make_shared<gui::ListViewColumn>("zeit", "doppelt")));
  EXPECT_EQ(view.ColumnCount(), 2);
  EXPECT_EQ(view.GetColumn(2)->NameSym(), rt::Symbol("TEXT"));
  EXPECT_EQ(view.GetColumn("zeit")->Width(), 60);
  EXPECT_EQ(view.GetColumn(3), nullptr);

  gui::ListViewItem item;
  item.SetText("ZEIT", "10:00");
  item.SetValue("TEXT", rt::Value(42));
  item.SetImageIndex(2);
  // AddItem returns the new position, 1. Inserting the changed item at 1 pushes it to 2, where it
  // still reads "10:00", so each add takes the item's content as it is at that moment.
  EXPECT_EQ(view.AddItem(item), 1);
  item.SetText("ZEIT", "09:00");
  EXPECT_EQ(view.InsertItem(item, 1), 1);
  ASSERT_EQ(view.ItemCount(), 2);

  // Changes to the item returned here reach the view through SetItemAttributes, which finds the
  // row by the item's ItemIndex.
  auto second = view.GetItemAttributes(2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->ItemIndex(), 2);
  EXPECT_EQ(second->GetText("ZEIT"), "10:00");
  EXPECT_EQ(second->GetText("TEXT"), "42");  // the value as a text
  EXPECT_EQ(second->GetValue("TEXT").AsInteger(), 42);
  EXPECT_EQ(second->GetValue("ZEIT").AsString(), "10:00");  // the text as a value
  EXPECT_EQ(second->ImageIndex(), 2);
  // The widget's rows and columns count from zero, so topLevelItem(1) with text(1) is position 2,
  // second column.
  auto* tree = qobject_cast<QTreeWidget*>(view.Handle());
  EXPECT_EQ(tree->topLevelItem(1)->text(1), QString("42"));
  EXPECT_EQ(tree->headerItem()->text(1), QString("Meldung"));

  // A copy changed and written back.
  second->SetText("TEXT", "geändert"_a);
  second->SetSelected(true);
  // Writing back a selected item reports one list change, 108. With its index set to 5, a row that
  // does not exist, the write-back fails.
  EXPECT_TRUE(view.SetItemAttributes(*second));
  EXPECT_EQ(view.GetItemAttributes(2)->GetText("TEXT"), "geändert"_a);
  EXPECT_EQ(view.SelectedItems(), (std::vector<int>{2}));
  EXPECT_EQ(form->listChanges, (std::vector<unsigned>{108}));
  second->SetItemIndex(5);
  EXPECT_FALSE(view.SetItemAttributes(*second));

  // A caption changed on the column shows at once.
  view.GetColumn("TEXT")->SetCaption("Text");
  EXPECT_EQ(tree->headerItem()->text(1), QString("Text"));
  // Deleting ZEIT shifts TEXT into widget column 0.
  EXPECT_TRUE(view.DeleteColumn("ZEIT"));
  EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("ge\u00e4ndert"));
  EXPECT_TRUE(view.DeleteItem(1));
  EXPECT_EQ(view.ItemCount(), 1);
  // After DeleteAll, position 1 has no item.
  view.DeleteAll();
  EXPECT_EQ(view.GetItemAttributes(1), nullptr);
  form->Destroy();
}

// The list view's comparator by name: a method of the view's class.
class SortingView : public gui::ListView {
 public:
  using ListView::ListView;
  // Three-way comparison of the BETRAG values, counting each call so a test can see that the view
  // used this method.
  int BYAMOUNT(const gui::ListViewItem* x, const gui::ListViewItem* y) {
    ++calls;
    const double dx = x->GetValue("BETRAG").AsNumber();
    const double dy = y->GetValue("BETRAG").AsNumber();
    return dx < dy ? -1 : dx > dy ? 1 : 0;
  }
  // Registers SORTINGVIEW as a class derived from ListView's class info, with BYAMOUNT listed by
  // that name, so EnableSort can look the method up by name. The static is built on first use.
  // Class() returns this table for every instance.
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info =
        rt::ClassTable("SORTINGVIEW", &ListView::StaticClass()).Def<&SortingView::BYAMOUNT>("BYAMOUNT");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  int calls = 0;
};

TEST(ListView, SortsWithAComparatorByNameOrInCode) {
  auto form = ShownControls();
  SortingView view(*form, 304, {0, 0}, {200, 100});
  view.AddColumn(std::make_shared<gui::ListViewColumn>("NAME", "Name"));
  view.AddColumn(std::make_shared<gui::ListViewColumn>("BETRAG", "Betrag"));
  // b2 and b1 share an amount, which shows whether sorting by amount keeps their order.
  const std::pair<const char*, double> rows[] = {{"c", 3.0}, {"a", 1.0}, {"b2", 2.0}, {"b1", 2.0}};
  for (const auto& [name, amount] : rows) {
    gui::ListViewItem item;
    item.SetText("NAME", name);
    item.SetValue("BETRAG", rt::Value(amount));
    view.AddItem(item);
  }
  auto names = [&view] {
    std::vector<std::string> result;
    for (int i = 1; i <= view.ItemCount(); ++i) result.push_back(view.GetItemAttributes(i)->GetText("NAME"));
    return result;
  };
  // With no comparator set, SortItems fails.
  EXPECT_FALSE(view.SortItems());  // no comparator yet
  view.GetItemAttributes(1);
  // The first row, "c", is selected; after sorting by amount it sits at position 4.
  auto first = view.GetItemAttributes(1);
  first->SetSelected(true);
  view.SetItemAttributes(*first);

  view.EnableSort("BYAMOUNT");
  ASSERT_TRUE(view.SortItems());
  EXPECT_GT(view.calls, 0);
  // Equal amounts keep their order; the selection moves with its item.
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b2", "b1", "c"}));
  EXPECT_EQ(view.SelectedItems(), (std::vector<int>{4}));

  // Returns 1 when x's name is smaller, which sorts names descending: c, b2, b1, a.
  view.EnableSort([](const gui::ListViewItem& x, const gui::ListViewItem& y) {
    return x.GetText("NAME") < y.GetText("NAME") ? 1 : x.GetText("NAME") > y.GetText("NAME") ? -1 : 0;
  });
  view.SortItems();
  EXPECT_EQ(names(), (std::vector<std::string>{"c", "b2", "b1", "a"}));

  // A comparator that fails leaves the list as it was.
  view.EnableSort("NOSUCHMETHOD");
  EXPECT_THROW(view.SortItems(), rt::RuntimeError);
  EXPECT_EQ(names(), (std::vector<std::string>{"c", "b2", "b1", "a"}));
  form->Destroy();
}

TEST(ListView, CheckBoxesAndTheWindowSystemsItemStates) {
  auto form = ShownControls();
  gui::ListView& view = *form->view;
  view.AddColumn(std::make_shared<gui::ListViewColumn>("NAME", "Name"));
  gui::ListViewItem item;
  item.SetText("NAME", "eins");
  // State image 2 shows as ticked and 1 as unticked once check boxes are on, even though they are
  // switched on after the items were added.
  item.SetStateImageIndex(2);
  view.AddItem(item);
  view.AddItem(item);
  view.SetExtendedStyle(gui::LVS_EX_CHECKBOXES | gui::LVS_EX_FULLROWSELECT);
  auto* tree = qobject_cast<QTreeWidget*>(view.Handle());
  EXPECT_EQ(tree->topLevelItem(0)->checkState(0), Qt::Checked);
  // The user unticks the second box.
  tree->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(view.GetItemAttributes(2)->StateImageIndex(), 1);
  // ItemState takes zero-based indexes, and the state image sits in bits 12 and up: 2 << 12 for
  // ticked.
  EXPECT_EQ(view.ItemState(0, gui::LVIS_STATEIMAGEMASK), 2u << 12);
  EXPECT_EQ(view.ItemState(1, gui::LVIS_STATEIMAGEMASK), 1u << 12);

  // Sets selected, focused and overlay 3 in bits 8 to 11. The mask 0x0FFF leaves the state image
  // bits alone, so 1 << 12 survives, and overlay index 3 reads back.
  EXPECT_TRUE(view.SetItemState(1, gui::LVIS_SELECTED | gui::LVIS_FOCUSED | (3u << 8), 0x0FFF));
  EXPECT_EQ(view.ItemState(1, 0xFFFF), gui::LVIS_SELECTED | gui::LVIS_FOCUSED | (3u << 8) | (1u << 12));
  EXPECT_EQ(view.GetItemAttributes(2)->OverlayImageIndex(), 3);
  EXPECT_TRUE(view.GetItemAttributes(2)->Focused());
  // Index 5 does not exist, so SetItemState fails.
  EXPECT_FALSE(view.SetItemState(5, 0, 0xFFFF));

  // A click on a column's caption names the column.
  QHeaderView* header = tree->header();
  // Clicks 5 pixels into the first section, halfway down the header.
  Click(header->viewport(), QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
  EXPECT_EQ(form->columnClicks, (std::vector<unsigned>{1}));
  form->Destroy();
}

// Names are unique without regard to case. A parent must exist, while "ROOT" and the empty symbol
// add at the top level, and an item already in a tree is refused.
TEST(TreeView, ItemsByNameWithTheirRelatives) {
  auto form = ShownControls();
  gui::TreeView& tree = *form->tree;
  auto item = [](const char* name, const char* text, rt::Value value = {}) {
    return std::make_shared<gui::TreeViewItem>(name, text, std::move(value));
  };
  ASSERT_TRUE(tree.AddItem("ROOT", item("C", "C:\\")));
  ASSERT_TRUE(tree.AddItem("C", item("C_A", "Akten")));
  ASSERT_TRUE(tree.AddItem("C", item("C_B", "Briefe", rt::Value(1))));
  ASSERT_TRUE(tree.AddItem("C_A", item("C_A_1", "2024")));
  ASSERT_TRUE(tree.AddItem(rt::Symbol(), item("D", "D:\\")));
  EXPECT_FALSE(tree.AddItem("C", item("c_a", "doppelt")));  // names are unique without case
  EXPECT_FALSE(tree.AddItem("X", item("Y", "ohne Eltern")));
  auto taken = tree.GetItem("C_A");
  EXPECT_FALSE(tree.AddItem("D", taken));  // already in a tree
  EXPECT_EQ(tree.ItemCount(), 5);

  // GetRootItem is the first top-level item, C, and D is its sibling.
  auto root = tree.GetRootItem();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->NameSym(), rt::Symbol("C"));
  EXPECT_EQ(root->FirstChild()->NameSym(), rt::Symbol("C_A"));
  EXPECT_EQ(root->FirstChild()->NextSibling()->NameSym(), rt::Symbol("C_B"));
  EXPECT_EQ(root->FirstChild()->NextSibling()->NextSibling(), nullptr);
  EXPECT_EQ(root->NextSibling()->NameSym(), rt::Symbol("D"));
  EXPECT_EQ(tree.GetParentItem("C_A_1")->NameSym(), rt::Symbol("C_A"));
  // A top-level item has no parent item.
  EXPECT_EQ(tree.GetParentItem("C"), nullptr);
  EXPECT_EQ(tree.GetItem("C_B")->Value().AsInteger(), 1);
  EXPECT_EQ(taken->TreeViewControl(), &tree);

  // The next visible item skips what a collapsed item hides.
  EXPECT_EQ(tree.GetNextVisibleItem("C")->NameSym(), rt::Symbol("D"));
  root->Expand();
  EXPECT_TRUE(root->Expanded());
  EXPECT_EQ(tree.GetNextVisibleItem("C")->NameSym(), rt::Symbol("C_A"));
  EXPECT_EQ(tree.GetNextVisibleItem("C_A")->NameSym(), rt::Symbol("C_B"));
  EXPECT_EQ(tree.GetNextVisibleItem("D"), nullptr);
  // The item follows the user: a collapse in the widget.
  qobject_cast<QTreeWidget*>(tree.Handle())->collapseItem(qobject_cast<QTreeWidget*>(tree.Handle())->topLevelItem(0));
  EXPECT_FALSE(root->Expanded());

  // A text changed on the item shows at once.
  taken->SetTextValue("Akten 2");
  EXPECT_EQ(qobject_cast<QTreeWidget*>(tree.Handle())->topLevelItem(0)->child(0)->text(0), QString("Akten 2"));

  // Selection by code reaches the owner too.
  EXPECT_EQ(tree.GetSelectedItem(), nullptr);
  EXPECT_TRUE(tree.SelectItem("C_B"));
  EXPECT_EQ(tree.GetSelectedItem()->NameSym(), rt::Symbol("C_B"));
  EXPECT_EQ(form->treeSelections, (std::vector<unsigned>{109}));

  // Deleting takes the subtree; its names are free again.
  EXPECT_TRUE(tree.DeleteItem("C_A"));
  EXPECT_EQ(tree.ItemCount(), 3);
  EXPECT_EQ(tree.GetItem("C_A_1"), nullptr);
  EXPECT_EQ(taken->TreeViewControl(), nullptr);
  EXPECT_TRUE(tree.AddItem("C", item("C_A_1", "wieder")));
  // After DeleteAll there is no root, and deleting C fails.
  tree.DeleteAll();
  EXPECT_EQ(tree.GetRootItem(), nullptr);
  EXPECT_FALSE(tree.DeleteItem("C"));
  form->Destroy();
}

TEST(TabControl, PagesShowWhileTheirTabIsSelected) {
  auto form = ShownControls();
  // Two pages from the same template, owned by the form. SPERRE is added without a page, and a
  // name matching ERSTE without regard to case is refused.
  auto first = std::make_shared<gui::DialogWindow>(form.get(), gui::ResourceId::Library("QVPAGE_WD"), false);
  auto second = std::make_shared<gui::DialogWindow>(form.get(), gui::ResourceId::Library("QVPAGE_WD"), false);
  GuardedTabs& tabs = *form->tabs;
  ASSERT_TRUE(tabs.AppendTab("ERSTE", "&Erste", first));
  ASSERT_TRUE(tabs.AppendTab("SPERRE", "Gesperrt"));
  ASSERT_TRUE(tabs.AppendTab("ZWEITE", "Zweite", second));
  EXPECT_FALSE(tabs.AppendTab("erste", "doppelt"));
  Pump();
  // The first tab is selected as it comes.
  EXPECT_EQ(tabs.SelectedTab(), rt::Symbol("ERSTE"));
  EXPECT_TRUE(first->IsVisible());
  EXPECT_FALSE(second->IsVisible());
  EXPECT_EQ(first->Handle()->parentWidget(), tabs.Handle());
  EXPECT_EQ(first->Handle()->geometry(), tabs.DisplayRect());

  // Selecting a tab hides the old page and shows the new one.
  EXPECT_TRUE(tabs.SelectTab("ZWEITE"));
  EXPECT_FALSE(first->IsVisible());
  EXPECT_TRUE(second->IsVisible());
  EXPECT_EQ(tabs.CurrentPage(), second);
  // These accessors take zero-based indexes: ZWEITE is at 2, index 1 (SPERRE) has no page, and an
  // unknown name gives -1.
  EXPECT_EQ(tabs.GetIndexFromSymbol__("zweite"), 2);
  EXPECT_EQ(tabs.GetSymbolFromIndex__(0), rt::Symbol("ERSTE"));
  EXPECT_EQ(tabs.GetPageFromIndex__(1), nullptr);
  EXPECT_EQ(tabs.GetIndexFromSymbol__("KEINE"), -1);
  EXPECT_EQ(tabs.TabCaption("ERSTE"), "&Erste");

  // A click goes through SelectTab; a declined selection keeps the old tab.
  auto* bar = static_cast<gui::TabArea*>(tabs.Handle())->Bar();
  tabs.asked.clear();
  // Clicking the tab already selected still goes through SelectTab.
  Click(bar, tabs.TabRect(0).center() - bar->pos());
  EXPECT_EQ(tabs.asked, (std::vector<std::string>{"ERSTE"}));
  EXPECT_EQ(tabs.SelectedTab(), rt::Symbol("ERSTE"));
  EXPECT_TRUE(first->IsVisible());
  // SPERRE is declined, so both the selected tab and the bar's index stay at ERSTE.
  Click(bar, tabs.TabRect(1).center() - bar->pos());
  EXPECT_EQ(tabs.asked.back(), "SPERRE");
  EXPECT_EQ(tabs.SelectedTab(), rt::Symbol("ERSTE"));
  EXPECT_EQ(bar->currentIndex(), 0);
  // HitTest is zero-based, and a point outside every tab gives -1.
  EXPECT_EQ(tabs.HitTest(tabs.TabRect(2).center()), 2);
  EXPECT_EQ(tabs.HitTest(QPoint(-5, -5)), -1);

  // Deleting the selected tab selects the first one left.
  EXPECT_TRUE(tabs.DeleteTab("ERSTE"));
  EXPECT_FALSE(first->IsVisible());
  EXPECT_EQ(tabs.SelectedTab(), rt::Symbol("SPERRE"));
  EXPECT_EQ(tabs.TabCount(), 2);
  // With every tab gone, the selection is an empty symbol and selecting by name fails.
  EXPECT_TRUE(tabs.DeleteAllTabs());
  EXPECT_EQ(tabs.TabCount(), 0);
  EXPECT_TRUE(tabs.SelectedTab().IsEmpty());
  EXPECT_FALSE(tabs.SelectTab("ZWEITE"));
  form->Destroy();
}
