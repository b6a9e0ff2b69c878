// The resizable dialog: anchors registered through DynAlignment, controls
// moved and stretched by resizes (the 5-pixel rule, half anchors, a
// minimised dialog), the minimum size, closing, and the control methods
// reached by name.
#include <QApplication>
#include <QWidget>

#include "dialogs_fixture.h"
#include "library/dialogs/resizable_dialog.h"
#include "platform/gui/controls.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"

namespace {

using namespace qvtest_dialogs;
using tessaral::dlgSizeable;

// An edit that counts how often it is told to go.
class CountedEdit : public gui::SingleLineEdit {
 public:
  using SingleLineEdit::SingleLineEdit;
  // Counts each call before handing on to Destroy, so a test can see how often the dialog told
  // this edit to go.
  void DESTROY() {
    ++destroys;
    Destroy();
  }
  // Derives the class COUNTEDEDIT from the single-line edit's class and adds DESTROY, which
  // answers nil. A call to DESTROY by name therefore reaches the counting method above. The
  // function-local static builds the table once.
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info = rt::ClassTable("COUNTEDEDIT", &SingleLineEdit::StaticClass())
                                    .Def<rt::AnswersNil<&CountedEdit::DESTROY>>("DESTROY");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  int destroys = 0;
};

// Built from the library template QVSIZE_WD, with each control bound to its template id from 100
// to 104. The edit at 100 is the counting one, so the close test can check how many times it was
// destroyed.
class SizeDialog : public dlgSizeable {
 public:
  SizeDialog() : dlgSizeable(nullptr, gui::ResourceId::Library("QVSIZE_WD"), false) {
    name = std::make_shared<CountedEdit>(*this, 100);
    list = std::make_shared<gui::MultiLineEdit>(*this, 101);
    ok = std::make_shared<gui::PushButton>(*this, 102);
    cancel = std::make_shared<gui::PushButton>(*this, 103);
    label = std::make_shared<gui::FixedText>(*this, 104);
  }
  std::shared_ptr<CountedEdit> name;
  std::shared_ptr<gui::MultiLineEdit> list;
  std::shared_ptr<gui::PushButton> ok, cancel;
  std::shared_ptr<gui::FixedText> label;
};

// Each test starts with the library classes registered and the dialog shown. The canvas size after
// the first pump is kept in start, and every resize in the tests is measured from it.
class ResizableDialog : public LibraryStarted {
 protected:
  void SetUp() override {
    LibraryStarted::SetUp();
    tessaral::RegisterLibraryClasses();
    dialog = std::make_shared<SizeDialog>();
    dialog->Show();
    Pump();
    start = dialog->CanvasArea();
  }
  void TearDown() override {
    dialog->Destroy();
    LibraryStarted::TearDown();
  }

  // Pumps after the resize so the dialog handles the resize before anything is measured. The
  // assert makes sure the canvas really took the asked size, so later offsets are not measured
  // against a different size.
  void ResizeTo(int width, int height) {
    dialog->Handle()->resize(width, height);
    Pump();
    ASSERT_EQ(dialog->CanvasArea(), (gui::Dimension{width, height}));
  }

  static QRect Geometry(const gui::Window& w) { return w.Handle()->geometry(); }

  std::shared_ptr<SizeDialog> dialog;
  gui::Dimension start;
};

// Drops the controls and keeps the anchor names, in the order Anchors() yields them.
std::vector<std::string> AnchorNames(const dlgSizeable& d) {
  std::vector<std::string> names;
  for (const auto& [control, anchor] : d.Anchors()) names.push_back(anchor.Name());
  return names;
}

}  // namespace

TEST_F(ResizableDialog, DynAlignmentRegistersTheSingleAnchorsInOrder) {
  struct Case {
    const char* anchor;
    std::vector<std::string> singles;
  };
  const Case cases[] = {
      {"X_AND_Y2", {"X", "Y2"}},
      {"X2_AND_WIDTH2_AND_HEIGHT", {"X2", "WIDTH2", "HEIGHT"}},
      {"Y_AND_WIDTH_AND_HEIGHT2", {"Y", "WIDTH", "HEIGHT2"}},
      {"HEIGHT2", {"HEIGHT2"}},
      {"X_OR_Y", {}},
  };
  for (const Case& c : cases) {
    auto fresh = std::make_shared<SizeDialog>();
    // DynAlignment answers the symbol it was given. A name joined by _AND_ is split into single
    // anchors, registered in that order for the one control. "X_OR_Y" gives no anchor at all.
    EXPECT_EQ(tessaral::DynAlignment(*fresh->ok, rt::Value(rt::Symbol(c.anchor))).AsSymbol(), rt::Symbol(c.anchor));
    EXPECT_EQ(AnchorNames(*fresh), c.singles) << c.anchor;
    for (const auto& [control, anchor] : fresh->Anchors()) EXPECT_EQ(control, fresh->ok);
    fresh->Destroy();
  }
  // By name, as a property of every control; an owner without
  // RegisterDynControl registers nothing, and neither does a text.
  EXPECT_TRUE(dialog->ok->set("DYNALIGNMENT", rt::Value(rt::Symbol("x_and_y"))));
  EXPECT_EQ(AnchorNames(*dialog), (std::vector<std::string>{"X", "Y"}));
  // A string rather than a symbol adds no anchor: the count stays at the two from x_and_y.
  dialog->ok->set("DYNALIGNMENT", rt::Value("X"));
  EXPECT_EQ(dialog->Anchors().size(), 2u);
  // TestDialog is the owner without RegisterDynControl. Setting the property on its button still
  // answers true.
  TestDialog plain;
  auto button = std::make_shared<gui::PushButton>(plain, 108);
  EXPECT_TRUE(button->set("DYNALIGNMENT", rt::Value(rt::Symbol("X"))));
  plain.Destroy();
}

TEST_F(ResizableDialog, ResizesMoveAnchoredControlsByTheChangeLessFiveAtFirst) {
  tessaral::DynAlignment(*dialog->ok, rt::Value(rt::Symbol("X")));
  tessaral::DynAlignment(*dialog->list, rt::Value(rt::Symbol("WIDTH_AND_HEIGHT")));
  tessaral::DynAlignment(*dialog->cancel, rt::Value(rt::Symbol("X_AND_Y")));
  tessaral::DynAlignment(*dialog->label, rt::Value(rt::Symbol("X2_AND_Y2")));  // no such anchor
  dialog->RegisterDynControl(dialog->label, rt::Symbol("X2"));
  dialog->RegisterDynControl(dialog->label, rt::Symbol("Y2"));
  dialog->RegisterDynControl(dialog->name, rt::Symbol("HEIGHT2"));
  const QRect ok = Geometry(*dialog->ok), list = Geometry(*dialog->list), cancel = Geometry(*dialog->cancel),
              label = Geometry(*dialog->label), name = Geometry(*dialog->name);

  // First: 20 wider, 21 higher. Horizontal anchors see 15, the half ones 7;
  // the height is taken as it is (Y2 by 10).
  ResizeTo(start.width + 20, start.height + 21);
  // The first widening of 20 reaches the horizontal anchors as 15, the change less 5. The width
  // anchor grows by that 15, and the height by the full 21. The half anchors use whole-number
  // halves: 15/2 = 7 across, 21/2 = 10 down.
  EXPECT_EQ(Geometry(*dialog->ok), ok.translated(15, 0));
  EXPECT_EQ(Geometry(*dialog->list).size(), list.size() + QSize(15, 21));
  EXPECT_EQ(Geometry(*dialog->list).topLeft(), list.topLeft());
  EXPECT_EQ(Geometry(*dialog->cancel), cancel.translated(15, 21));
  EXPECT_EQ(Geometry(*dialog->label), label.translated(7, 10));
  EXPECT_EQ(Geometry(*dialog->name).height(), name.height() + 10);
  // LastSize records the width as the anchors saw it (start + 15), not the real start + 20.
  EXPECT_EQ(dialog->LastSize(), (gui::Dimension{start.width + 15, start.height + 21}));

  // Then 20 wider again: the full 20; 21 lower: half of -21 is -11.
  ResizeTo(start.width + 40, start.height);
  // After the second widening, ok has moved a further 20, to 35 in all. The label moves 7 + 10 =
  // 17 across and 10 + (-11) = -1 down, so halving -21 gives -11. The name edit's height follows
  // the same sum: +10 - 11 = -1.
  EXPECT_EQ(Geometry(*dialog->ok), ok.translated(35, 0));
  EXPECT_EQ(Geometry(*dialog->cancel), cancel.translated(35, 0));
  EXPECT_EQ(Geometry(*dialog->label), label.translated(17, -1));
  EXPECT_EQ(Geometry(*dialog->name).height(), name.height() - 1);

  // 5 narrower: the half anchors move by -3.
  ResizeTo(start.width + 35, start.height);
  // Narrowing by 5 moves ok back by 5 (35 to 30). The half anchor moves by -3 (17 to 14).
  EXPECT_EQ(Geometry(*dialog->ok), ok.translated(30, 0));
  EXPECT_EQ(Geometry(*dialog->label), label.translated(14, -1));
}

TEST_F(ResizableDialog, MinimisedDialogMovesNothingAndKeepsItsReference) {
  dialog->RegisterDynControl(dialog->ok, rt::Symbol("X"));
  const QRect ok = Geometry(*dialog->ok);
  ResizeTo(start.width + 20, start.height);
  EXPECT_EQ(Geometry(*dialog->ok), ok.translated(15, 0));
  const gui::Dimension before = dialog->LastSize();

  // Minimises through the dispatched system command. This is not a resize by the test, and while
  // iconic, no control moves and LastSize stays unchanged.
  gui::Event minimise{gui::WM_SYSCOMMAND, gui::SC_MINIMIZE};
  dialog->Dispatch(minimise);
  Pump();
  ASSERT_TRUE(dialog->IsIconic());
  EXPECT_EQ(Geometry(*dialog->ok), ok.translated(15, 0));
  EXPECT_EQ(dialog->LastSize(), before);

  dialog->ToForeground();
  Pump();
  ASSERT_FALSE(dialog->IsIconic());
  EXPECT_EQ(Geometry(*dialog->ok), ok.translated(15, 0));
  ResizeTo(start.width + 30, start.height);
  // After restoring, the next widening of 10 moves ok by the whole 10 (15 to 25). The restore
  // itself did not count as a size change.
  EXPECT_EQ(Geometry(*dialog->ok), ok.translated(25, 0));
}

TEST_F(ResizableDialog, SizingIsClampedToTheSizeTheDialogWasMadeWith) {
  const gui::Dimension min = dialog->MinimumSize();
  EXPECT_EQ(min, dialog->Size());
  EXPECT_EQ(dialog->Handle()->minimumSize(), dialog->Handle()->size());
  // A proposal 100 x 50 pixels too small, dragged at each edge: the edge
  // being dragged gives way, the opposite one stays.
  const long left = 500, top = 400;
  // The proposed rectangle is 100 pixels narrower and 50 lower than the minimum.
  const long right = left + min.width - 100, bottom = top + min.height - 50;
  struct Case {
    unsigned edge;
    gui::Rect result;
  };
  const long w = min.width, h = min.height;
  // Read from the table: an edge that includes RIGHT keeps left and sets right = left + w, and any
  // other edge keeps right and sets left = right - w. An edge that includes TOP keeps bottom and
  // sets top = bottom - h, and any other edge keeps top.
  const Case cases[] = {
      {gui::WMSZ_LEFT, {right - w, top, right, top + h}},
      {gui::WMSZ_RIGHT, {left, top, left + w, top + h}},
      {gui::WMSZ_TOP, {right - w, bottom - h, right, bottom}},
      {gui::WMSZ_TOPLEFT, {right - w, bottom - h, right, bottom}},
      {gui::WMSZ_TOPRIGHT, {left, bottom - h, left + w, bottom}},
      {gui::WMSZ_BOTTOM, {right - w, top, right, top + h}},
      {gui::WMSZ_BOTTOMLEFT, {right - w, top, right, top + h}},
      {gui::WMSZ_BOTTOMRIGHT, {left, top, left + w, top + h}},
  };
  for (const Case& c : cases) {
    gui::Rect rect{left, top, right, bottom};
    gui::Event sizing{gui::WM_SIZING, c.edge, reinterpret_cast<std::intptr_t>(&rect)};
    // Dispatch answers 1 for WM_SIZING, and the clamped rectangle is written back through the
    // pointer in the event.
    EXPECT_EQ(dialog->Dispatch(sizing), 1) << c.edge;
    EXPECT_EQ(rect, c.result) << c.edge;
  }
  // Large enough: unchanged.
  gui::Rect large{0, 0, w + 10, h + 10};
  gui::Event sizing{gui::WM_SIZING, gui::WMSZ_LEFT, reinterpret_cast<std::intptr_t>(&large)};
  // A proposal 10 pixels larger than the minimum each way is not touched.
  dialog->Dispatch(sizing);
  EXPECT_EQ(large, (gui::Rect{0, 0, w + 10, h + 10}));
}

TEST_F(ResizableDialog, AClearedMinimumSizeLetsTheDialogBecomeSmaller) {
  const gui::Dimension made = dialog->Size();
  dialog->ClearMinimumSize();
  EXPECT_FALSE(dialog->HasMinimumSize());
  EXPECT_EQ(dialog->MinimumSize(), (gui::Dimension{0, 0}));
  // The proposal passes unclamped, and the window manager is told no
  // minimum either.
  gui::Rect rect{100, 100, 150, 130};
  gui::Event sizing{gui::WM_SIZING, gui::WMSZ_BOTTOMRIGHT, reinterpret_cast<std::intptr_t>(&rect)};
  // With no minimum, a 50 x 30 proposal passes as it is.
  dialog->Dispatch(sizing);
  EXPECT_EQ(rect, (gui::Rect{100, 100, 150, 130}));
  // The dialog can now be set 100 by 60 smaller than the size it was made with.
  dialog->SetSize({made.width - 100, made.height - 60});
  Pump();
  EXPECT_EQ(dialog->Size(), (gui::Dimension{made.width - 100, made.height - 60}));
}

TEST_F(ResizableDialog, CloseDestroysEachControlOnceAndForgetsTheAnchors) {
  tessaral::DynAlignment(*dialog->name, rt::Value(rt::Symbol("X_AND_Y2")));
  tessaral::DynAlignment(*dialog->name, rt::Value(rt::Symbol("WIDTH")));
  tessaral::DynAlignment(*dialog->ok, rt::Value(rt::Symbol("X")));
  // X_AND_Y2 gives two anchors, and WIDTH and X one each: four in all, three of them on name.
  ASSERT_EQ(dialog->Anchors().size(), 4u);
  EXPECT_TRUE(dialog->EndWindow());
  // Name holds three anchors but is destroyed once, through its DESTROY.
  EXPECT_EQ(dialog->name->destroys, 1);
  EXPECT_TRUE(dialog->ok->IsDestroyed());
  EXPECT_TRUE(dialog->Anchors().empty());
  EXPECT_TRUE(dialog->IsDestroyed());
}

TEST_F(ResizableDialog, ControlMethodsByNameAndTheXpLook) {
  const QRect ok = Geometry(*dialog->ok);
  // These methods shift the position and size relative to the current geometry, by the given
  // number of pixels. Negative values move up or left.
  dialog->ok->send("SETDYNXPOS", {rt::Value(4)});
  dialog->ok->send("SETDYNYPOS", {rt::Value(-3)});
  dialog->ok->send("SETDYNWIDTH", {rt::Value(6)});
  dialog->ok->send("SETDYNHEIGHT", {rt::Value(2)});
  EXPECT_EQ(Geometry(*dialog->ok), QRect(ok.x() + 4, ok.y() - 3, ok.width() + 6, ok.height() + 2));

  // The program's application object has no BRUSHWINDOWSXP: nothing
  // changes.
  const auto before = dialog->ok->Background();
  // The property answers true even though no brush is found.
  EXPECT_TRUE(dialog->ok->set("WINDOWS_XP_LOOK", rt::Value(true)));
  EXPECT_EQ(dialog->ok->Background(), before);

  // An application object that has one gives it to the control.
  class XpApp : public rt::MinimalAppObject {
   public:
    // Exposes brush by name as BRUSHWINDOWSXP, the property that Windows_XP_Look reads from the
    // application object.
    static rt::ClassInfo& StaticClass() {
      static rt::ClassInfo info =
          rt::ClassTable("XPAPP", &MinimalAppObject::StaticClass()).Prop<&XpApp::brush>("BRUSHWINDOWSXP");
      return info;
    }
    rt::ClassInfo& Class() const override { return StaticClass(); }
    std::shared_ptr<gui::BRUSH> brush = std::make_shared<gui::BRUSH>(gui::Color(1, 2, 3));
  };
  // The previous application object is kept so it can be put back when the test ends.
  auto previous = rt::GetMyAppObject();
  auto app = std::make_shared<XpApp>();
  rt::SetMyAppObject(app);
  // With the new application object in place, the call answers true and the control's background
  // becomes the very same brush object.
  EXPECT_TRUE(tessaral::Windows_XP_Look(*dialog->ok, true));
  EXPECT_EQ(dialog->ok->Background(), app->brush);
  rt::SetMyAppObject(previous);
}
