// The window functions: centring, styles, controls of a window, the shell
// of a window, calls from a class's own methods and the search for a
// running instance.

#include <atomic>

#include <QApplication>
#include <QScreen>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include "library/dialogs/standard_controls.h"
#include "library/dialogs/window_functions.h"
#include "platform/gui/controls.h"
#include "platform/gui/instance_channel.h"
#include "platform/gui/shell_window.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/text.h"
#include "tests/library/dialogs/dialogs_fixture.h"

using namespace qvtest_dialogs;

namespace {

QRect Screen() { return QGuiApplication::primaryScreen()->geometry(); }

// The program's shell, as far as the window functions know it.
class StandInShell : public gui::ShellWindow {
 public:
  using ShellWindow::ShellWindow;
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info("WINSHELLSTANDIN", &ShellWindow::StaticClass());
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
};

// A running instance of the program in a thread of its own: its channel
// answers with the title of its shell.
class OtherInstance : public QThread {
 public:
  OtherInstance(std::string channel, std::string title) : channel_(std::move(channel)), title_(std::move(title)) {}
  ~OtherInstance() override {
    quit();
    wait();
  }
  bool Start() {
    start();
    ready_.acquire();
    return listening_;
  }
  int Raises() const { return raises_; }

 protected:
  void run() override {
    gui::InstanceServer server({[this] { return title_; }, [this] { ++raises_; }});
    listening_ = server.Listen(channel_);
    ready_.release();
    exec();
  }

 private:
  std::string channel_;
  std::string title_;
  QSemaphore ready_;
  std::atomic<bool> listening_ = false;
  std::atomic<int> raises_ = 0;
};

// Its own channel for every test, in a folder of its own.
class WindowFunctions : public LibraryStarted {
 protected:
  void SetUp() override {
    LibraryStarted::SetUp();
    ASSERT_TRUE(folder.isValid());
    previous = gui::InstanceChannel();
    gui::SetInstanceChannel(folder.filePath("instance").toStdString());
  }
  void TearDown() override {
    gui::SetInstanceChannel(previous);
    LibraryStarted::TearDown();
  }
  QTemporaryDir folder;
  std::string previous;
};

}  // namespace

TEST_F(WindowFunctions, MetricsComeFromTheScreenAndTheStyle) {
  EXPECT_EQ(tessaral::GetScreenX(), Screen().width());
  EXPECT_EQ(tessaral::GetScreenY(), Screen().height());
  EXPECT_GT(tessaral::GetCaptionY(), 0);
  EXPECT_GT(tessaral::GetMenuY(), 0);
  EXPECT_GE(tessaral::GetFrameY(), 0);
}

TEST_F(WindowFunctions, CenterWindow2CentresOnTheScreenForTheApplicationObject) {
  auto app = rt::GetMyAppObject();
  ASSERT_EQ(app->ClassName(), rt::Symbol("MYAPP"));
  auto dialog = Shown(app.get());
  const gui::Dimension size = dialog->Size();
  tessaral::CenterWindow2(dialog.get());
  EXPECT_EQ(dialog->Origin(), (gui::Point{(tessaral::GetScreenX() >> 1) - size.width / 2,
                                          (tessaral::GetScreenY() >> 1) - size.height / 2}));
  // The same without an owner.
  auto lone = Shown();
  tessaral::CenterWindow2(lone.get());
  EXPECT_EQ(lone->Origin().x, (tessaral::GetScreenX() >> 1) - size.width / 2);

  // On an owner window: its half size.
  auto shell = std::make_shared<StandInShell>();
  shell->SetSize({640, 480});
  auto owned = Shown(shell.get());
  const gui::Dimension ownedSize = owned->Size();
  const gui::Dimension shellSize = shell->Size();  // the outer size, frame included once known
  tessaral::CenterWindow2(owned.get());
  EXPECT_EQ(owned->Origin(), (gui::Point{shellSize.width / 2 - ownedSize.width / 2,
                                         shellSize.height / 2 - ownedSize.height / 2}));
  dialog->Destroy();
  lone->Destroy();
  shell->Destroy();
}

TEST_F(WindowFunctions, CenterWindowAndCenterWindowDUseTheOuterRectangle) {
  auto dialog = Shown();
  const QRect frame = dialog->Handle()->frameGeometry();
  ASSERT_TRUE(tessaral::CenterWindow(dialog.get()));
  EXPECT_EQ(dialog->Handle()->frameGeometry().topLeft(),
            Screen().topLeft() + QPoint((Screen().width() - frame.width()) >> 1, (Screen().height() - frame.height()) >> 1));

  dialog->Handle()->move(0, 0);
  tessaral::CenterWindowD(dialog.get());
  EXPECT_EQ(dialog->Handle()->frameGeometry().topLeft(),
            QPoint(((Screen().x() + Screen().width()) >> 1) - (frame.width() >> 1),
                   ((Screen().y() + Screen().height()) >> 1) - (frame.height() >> 1)));
  // An object that is no window is left alone.
  tessaral::CenterWindowD(rt::GetMyAppObject().get());
  EXPECT_FALSE(tessaral::CenterWindow(nullptr));
  dialog->Destroy();
}

TEST_F(WindowFunctions, CenterWindowCCentresInTheReferenceCanvasAndShows) {
  auto shell = std::make_shared<StandInShell>();
  shell->SetSize({800, 600});
  shell->Show();
  Pump();
  // The window's frame appears when it is first shown (here, at the end of
  // CenterWindowC); its upper-left corner stays where it was placed.
  auto topLeft = [&shell](const TestDialog& d) {
    return d.Handle()->frameGeometry().topLeft() - shell->Canvas()->mapToGlobal(QPoint(0, 0));
  };
  auto dialog = std::make_shared<TestDialog>(shell.get());
  const gui::Dimension size = dialog->Size();
  const gui::Dimension area = shell->CanvasArea();
  tessaral::CenterWindowC(dialog.get(), shell.get());
  EXPECT_TRUE(dialog->IsVisible());
  const int originY = (area.height - size.height) / 2;
  EXPECT_EQ(topLeft(*dialog), QPoint((area.width - size.width) / 2, area.height - originY - size.height));
  // Shown before, the window is placed by its origin exactly.
  tessaral::CenterWindowC(dialog.get(), shell.get());
  const gui::Dimension framed = dialog->Size();
  EXPECT_EQ(dialog->Origin(), (gui::Point{(area.width - framed.width) / 2, (area.height - framed.height) / 2}));

  // A reference smaller than the window: shown, not moved.
  auto small = std::make_shared<StandInShell>();
  small->SetSize({100, 80});
  auto other = std::make_shared<TestDialog>(shell.get());
  const QPoint before = topLeft(*other);
  tessaral::CenterWindowC(other.get(), small.get());
  EXPECT_TRUE(other->IsVisible());
  EXPECT_EQ(topLeft(*other), before);

  // Without an owner nothing happens.
  auto lone = std::make_shared<TestDialog>();
  tessaral::CenterWindowC(lone.get(), shell.get());
  EXPECT_FALSE(lone->IsVisible());
  shell->Destroy();
  small->Destroy();
  lone->Destroy();
}

TEST_F(WindowFunctions, StylesStatesAndReadOnlySwitching) {
  auto dialog = Shown();
  auto right = std::make_shared<gui::CheckBox>(*dialog, 102);
  auto left = std::make_shared<gui::CheckBox>(*dialog, 103);
  EXPECT_TRUE(tessaral::HasStyle(left.get(), gui::BS_LEFTTEXT));
  EXPECT_FALSE(tessaral::HasStyle(right.get(), gui::BS_LEFTTEXT));
  EXPECT_FALSE(tessaral::HasStyle(dialog.get(), 0));
  EXPECT_TRUE(tessaral::HasStyle(dialog.get(), gui::WS_SYSMENU | gui::BS_LEFTTEXT));
  EXPECT_THROW(tessaral::HasStyle(dialog.get(), -1), rt::RuntimeError);
  EXPECT_TRUE(tessaral::IsVisible(dialog.get()));
  EXPECT_TRUE(tessaral::IsEnabled(left.get()));
  left->Disable();
  EXPECT_FALSE(tessaral::IsEnabled(left.get()));
  EXPECT_FALSE(tessaral::IsVisible(nullptr));

  gui::SingleLineEdit edit(*dialog, 300, {0, 0}, {50, 20});
  EXPECT_TRUE(tessaral::EditSetReadOnly(&edit));
  EXPECT_TRUE(edit.ReadOnly());
  EXPECT_FALSE(tessaral::EditSetReadWrite(&edit));
  EXPECT_FALSE(edit.ReadOnly());
  auto check = std::make_shared<tessaral::chkStandard>(*dialog, 104, gui::Point{0, 0}, gui::Dimension{50, 20}, "x");
  EXPECT_TRUE(tessaral::EditSetReadOnly(check.get()));
  EXPECT_TRUE(check->ReadOnly());
  EXPECT_FALSE(tessaral::EditSetReadOnly(rt::GetMyAppObject().get()));
  dialog->Destroy();
}

TEST_F(WindowFunctions, GetAllControlsListsTheWrappedChildrenTopFirst) {
  auto dialog = Shown();
  // Bound in another order than the template's.
  auto frame = std::make_shared<gui::GroupBox>(*dialog, 105);
  auto label = std::make_shared<gui::FixedText>(*dialog, 100);
  auto check = std::make_shared<gui::CheckBox>(*dialog, 102);
  const std::vector<tessaral::Window*> controls = tessaral::GetAllControls(dialog.get());
  EXPECT_EQ(controls, (std::vector<tessaral::Window*>{label.get(), check.get(), frame.get()}));
  auto shell = std::make_shared<StandInShell>();
  EXPECT_TRUE(tessaral::GetAllControls(shell.get()).empty());
  EXPECT_TRUE(tessaral::GetAllControls(nullptr).empty());
  dialog->Destroy();
  shell->Destroy();
}

TEST_F(WindowFunctions, GetShellFindsTheShellAmongTheOwnersAndAnswersNullWithoutOne) {
  auto shell = std::make_shared<StandInShell>(rt::GetMyAppObject().get());
  auto outer = std::make_shared<TestDialog>(shell.get());
  auto inner = std::make_shared<TestDialog>(outer.get());
  EXPECT_EQ(tessaral::GetShell(inner.get()), shell.get());
  EXPECT_EQ(tessaral::GetShell(outer.get()), shell.get());
  // No shell among the owners: the application object ends the chain.
  auto app = std::make_shared<TestDialog>(rt::GetMyAppObject().get());
  auto owned = std::make_shared<TestDialog>(app.get());
  EXPECT_EQ(tessaral::GetShell(owned.get()), nullptr);
  auto lone = std::make_shared<TestDialog>();
  EXPECT_EQ(tessaral::GetShell(lone.get()), nullptr);
  EXPECT_EQ(tessaral::GetShell(shell.get()), nullptr);  // the shell has no shell above it
  shell->Destroy();
  app->Destroy();
  lone->Destroy();
}

namespace {

// CallFromSelf asked from methods called by name.
class Probe : public rt::Object {
 public:
  bool ASKSELF() { return tessaral::CallFromSelf(*this); }
  bool ASKOTHER(const rt::Object* other) { return tessaral::CallFromSelf(*other); }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info = rt::ClassTable("PROBEBASE", &Object::StaticClass())
                                    .Def<&Probe::ASKSELF>("ASKSELF")
                                    .Def<&Probe::ASKOTHER>("ASKOTHER");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
};

class DerivedProbe : public Probe {
 public:
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info("PROBEDERIVED", &Probe::StaticClass());
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
};

class Stranger : public rt::Object {};

}  // namespace

TEST_F(WindowFunctions, CallFromSelfTellsWhetherTheCallerIsAMethodOfTheClass) {
  auto probe = std::make_shared<Probe>();
  auto derived = std::make_shared<DerivedProbe>();
  auto stranger = std::make_shared<Stranger>();
  EXPECT_TRUE(probe->send("ASKSELF").AsLogical());
  // An inherited method is a method of a class in the object's tree.
  EXPECT_TRUE(derived->send("ASKSELF").AsLogical());
  EXPECT_TRUE(derived->send("ASKOTHER", {rt::Value(probe)}).AsLogical());
  // The base's method asking about an object of an unrelated class.
  EXPECT_FALSE(probe->send("ASKOTHER", {rt::Value(stranger)}).AsLogical());
  // Outside every method called by name.
  EXPECT_FALSE(tessaral::CallFromSelf(*probe));
}

TEST_F(WindowFunctions, GetPreviousInstanceMatchesTheBeginningOfAWindowTitle) {
  auto first = std::make_shared<TestDialog>();
  first->SetCaption("Hauptfenster von QVTEST – Akte 12"_a);
  auto second = std::make_shared<TestDialog>();
  second->SetCaption("Hauptfenster von QVTEST");
  struct Case {
    std::string prefix;
    QWidget* found;
  };
  const Case cases[] = {
      {"Hauptfenster von QVTEST – "_a, first->Handle()},
      {"Hauptfenster von QVTEST – Akte 12"_a, first->Handle()},
      {"hauptfenster von qvtest", nullptr},                  // letter case counts
      {"Hauptfenster von QVTEST – Akte 123"_a, nullptr},     // every title is shorter
      {"Hauptfenster von QVTESTX", nullptr},
  };
  for (const Case& c : cases) {
    const gui::TopLevelWindow found = tessaral::GetPreviousInstance(c.prefix);
    EXPECT_EQ(found.Widget(), c.found) << c.prefix;
    EXPECT_EQ(found.IsNull(), c.found == nullptr) << c.prefix;
  }
  // Both match: one of them, with the title it begins with.
  const gui::TopLevelWindow both = tessaral::GetPreviousInstance("Hauptfenster von QVTEST");
  ASSERT_FALSE(both.IsNull());
  EXPECT_EQ(both.Title().rfind("Hauptfenster von QVTEST", 0), 0u);
  first->Destroy();
  second->Destroy();
}

TEST_F(WindowFunctions, GetPreviousInstanceFindsARunningInstanceOverItsChannel) {
  const std::string title = "Hauptfenster von QVREMOTE – Forderung"_a;
  EXPECT_TRUE(tessaral::GetPreviousInstance("Hauptfenster von QVREMOTE").IsNull());  // none runs yet
  OtherInstance other(gui::InstanceChannel(), title);
  ASSERT_TRUE(other.Start());

  const gui::TopLevelWindow found = tessaral::GetPreviousInstance("Hauptfenster von QVREMOTE");
  ASSERT_FALSE(found.IsNull());
  EXPECT_FALSE(found.IsLocal());
  EXPECT_EQ(found.Title(), title);
  // A title shorter than the text never matches.
  EXPECT_TRUE(tessaral::GetPreviousInstance(title + " und mehr").IsNull());
  EXPECT_TRUE(tessaral::GetPreviousInstance("Hauptfenster von qvremote").IsNull());

  // The start routine brings the running instance to the front.
  EXPECT_TRUE(found.ToForeground());
  EXPECT_EQ(other.Raises(), 1);

  // The list holds the running instance after this program's own windows.
  std::vector<gui::TopLevelWindow> windows;
  EXPECT_TRUE(tessaral::GetAllParentWindows(windows));
  ASSERT_FALSE(windows.empty());
  EXPECT_FALSE(windows.back().IsLocal());
}
