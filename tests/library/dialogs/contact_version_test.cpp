// The contact and version windows: their figures from injected values, the
// contact window shown exactly once, mail and web through the launcher, and
// the version window with and without the application object's names.
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>

#include "dialogs_fixture.h"
#include "library/dialogs/contact_version.h"
#include "library/dialogs/library_resources.h"
#include "platform/gui/picture.h"
#include "platform/os/launcher.h"
#include "platform/os/system_info.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/text.h"

namespace {

using namespace qvtest_dialogs;
using tessaral::dlgKontakt;
using tessaral::SY_VERSION_;

// What a contact window showed while it ran.
struct ContactSeen {
  // Filled by the timer while the modal window runs, because its controls can only be read between
  // its showing and its Ok.
  std::string caption, freeMemory, freeResources, name;
  std::optional<gui::Color> nameColour, separatorColour;
  std::shared_ptr<gui::ICON> icon;
  bool fixedSize = false;
};

// Registering the library's classes lets ClassRegistry::Create build windows by class name. The
// shown owner gives the windows a parent.
class ContactWindows : public LibraryStarted {
 protected:
  void SetUp() override {
    LibraryStarted::SetUp();
    tessaral::RegisterLibraryClasses();
    owner = std::make_shared<TestDialog>();
    owner->Show();
    Pump();
  }
  void TearDown() override {
    owner->Destroy();
    LibraryStarted::TearDown();
  }

  // Watches for running contact windows: records each one that appears and
  // closes it with its "Ok".
  void CloseEachContactWindow() {
    auto* timer = new QTimer(owner->Handle());
    QObject::connect(timer, &QTimer::timeout, [this] {
      auto* window = dynamic_cast<dlgKontakt*>(gui::Window::FromHandle(QApplication::activeModalWidget()));
      // After Ok the window may still be the modal widget for a moment; skipping a window that is
      // not running keeps that from being counted twice.
      if (window == nullptr || !window->IsRunning()) return;
      ++appearances;
      seen.caption = window->Caption();
      seen.freeMemory = window->oDCtxtFreeMemory->Caption();
      seen.freeResources = window->oDCtxtFreeResources->Caption();
      seen.name = window->oDCtxtFixedText1->Caption();
      seen.nameColour = window->oDCtxtFixedText1->TextColor();
      seen.separatorColour = window->oDCgrpTrennung2->TextColor();
      seen.icon = window->Icon();
      // Equal minimum and maximum sizes mean the user cannot resize the window.
      seen.fixedSize = window->Handle()->minimumSize() == window->Handle()->maximumSize();
      window->oCCpshOk->Click();
    });
    timer->start(0);
  }

  std::shared_ptr<TestDialog> owner;
  // Tests fill these figures and install them with ScopedSystemInfo before a window reads them.
  platform::os::FixedSystemInfo figures;
  int appearances = 0;
  ContactSeen seen;
};

}  // namespace

TEST_F(ContactWindows, ContactWindowShowsItsFiguresAndAppearsOnce) {
  // The value under key 0, 1234 * 1024 + 512 bytes, is 1234.5 KB. It shows as "1.234 KB frei",
  // with a dot between thousands and the fraction dropped, while 85 under key 100 is padded to
  // three places.
  figures.memory = {{0, 1234LL * 1024 + 512}, {2, 999}, {100, 85}};
  platform::os::ScopedSystemInfo scoped(figures);
  auto* app = dynamic_cast<rt::MinimalAppObject*>(rt::GetMyAppObject().get());
  ASSERT_NE(app, nullptr);
  auto icon = std::make_shared<tessaral::ICOQV2>();
  app->icoApp = rt::Value(icon);

  CloseEachContactWindow();
  // The menu creates the window by its class name; creating shows it.
  const rt::Value args[] = {rt::Value(owner)};
  // Creating shows the window modally, so Create returns only after the timer's Ok has closed and
  // destroyed it.
  auto made = std::dynamic_pointer_cast<dlgKontakt>(rt::ClassRegistry::Create("DLGKONTAKT", args));
  ASSERT_TRUE(made);
  EXPECT_EQ(appearances, 1);
  EXPECT_TRUE(made->IsDestroyed());
  // A caller that shows what it created does not bring it back.
  made->Show();
  Pump();
  EXPECT_EQ(appearances, 1);
  EXPECT_EQ(made->Showings(), 1);

  EXPECT_EQ(seen.caption, "Kontaktfenster von Quorvell");
  EXPECT_EQ(seen.freeMemory, "1.234 KB frei");
  EXPECT_EQ(seen.freeResources, " 85 % frei");
  EXPECT_EQ(seen.name, tessaral::Contact().name);
  EXPECT_EQ(seen.nameColour, gui::Color(0, 0, 255));
  EXPECT_EQ(seen.separatorColour, gui::Color(0, 0, 255));
  EXPECT_EQ(seen.icon, icon);
  EXPECT_TRUE(seen.fixedSize);
  // The icon is taken off the shared application object so later tests do not see it.
  app->icoApp = rt::Value();
}

// The shown KB figure is the byte count divided by 1024, with the remainder dropped: 1023 bytes
// give 0. Figures of up to eight digits keep every digit with dots. The window fills its captions
// on construction, without being shown.
TEST_F(ContactWindows, TodaysFreeMemoryShowsWhole) {
  struct Case {
    long long bytes;
    std::string shown;
  };
  const Case cases[] = {
      {16'384'000LL * 1024, "16.384.000 KB frei"},
      {999'999LL * 1024, "999.999 KB frei"},
      {1023, "0 KB frei"},
  };
  for (const Case& c : cases) {
    figures.memory = {{0, c.bytes}, {100, 7}};
    platform::os::ScopedSystemInfo scoped(figures);
    auto window = std::make_shared<dlgKontakt>(owner.get());
    EXPECT_EQ(window->oDCtxtFreeMemory->Caption(), c.shown);
    EXPECT_EQ(window->oDCtxtFreeResources->Caption(), "  7 % frei");
    window->Destroy();
  }
}

// Every text of the contact window shows whole: visible, inside its control,
// and above any group box around it (a group box lies below the controls
// inside it, whatever the template's order).
TEST_F(ContactWindows, EveryLabelShowsWholeAboveItsGroupBox) {
  figures.memory = {{0, 16'384'000LL * 1024}, {100, 100}};
  platform::os::ScopedSystemInfo scoped(figures);
  auto window = std::make_shared<dlgKontakt>(owner.get());
  QWidget* canvas = window->oDCtxtFreeMemory->Handle()->parentWidget();
  ASSERT_NE(canvas, nullptr);
  // A parent's children run from the bottom of the z-order to its top.
  const QObjectList stack = canvas->children();
  // Gathered first so every label can be checked against every group box, wherever the box stands
  // in the list.
  std::vector<QGroupBox*> groups;
  for (QObject* child : stack)
    if (auto* group = qobject_cast<QGroupBox*>(child)) groups.push_back(group);
  int labels = 0;
  for (QObject* child : stack) {
    auto* label = qobject_cast<QLabel*>(child);
    if (label == nullptr || label->text().isEmpty()) continue;
    ++labels;
    const QString text = label->text();
    EXPECT_TRUE(label->isVisibleTo(window->Handle())) << text.toStdString();
    const QFontMetrics metrics(label->font());
    const QRect inside = label->contentsRect();
    EXPECT_LE(metrics.horizontalAdvance(text), inside.width()) << text.toStdString();
    EXPECT_LE(metrics.height(), inside.height()) << text.toStdString();
    for (QGroupBox* group : groups) {
      // Only a group box that overlaps the label can hide it, so only those must lie lower in the
      // z-order.
      if (!group->geometry().intersects(label->geometry())) continue;
      EXPECT_LT(stack.indexOf(group), stack.indexOf(label)) << text.toStdString() << " under a group box";
    }
  }
  EXPECT_GE(labels, 4);  // at least the two figures and their captions
  window->Destroy();
}

TEST_F(ContactWindows, MailAndWebGoThroughTheShell) {
  // The recording launcher keeps each request instead of starting a program, in the order the
  // buttons were sent.
  platform::os::RecordingLauncher launcher;
  platform::os::ScopedLauncher scoped(launcher);
  auto window = std::make_shared<dlgKontakt>(owner.get());
  window->send("PSBEMAIL");
  window->send("PSBWEB");
  ASSERT_EQ(launcher.opened.size(), 2u);
  EXPECT_EQ(launcher.opened[0].verb, "open");
  EXPECT_EQ(launcher.opened[0].target, "mailto:" + tessaral::Contact().mail + "?subject=QV-Welkarn");
  EXPECT_EQ(launcher.opened[1].target, tessaral::Contact().web);
  // The web page is opened without taking the focus from the application.
  EXPECT_EQ(launcher.opened[1].showMode, gui::SW_SHOWNOACTIVATE);
  window->Destroy();
}

// Up to seven digits, the first four come before the comma and the rest after it: 12345 becomes
// 1234,5. Beyond seven, everything but the last three comes first: 17179869184 becomes
// 17179869,184.
TEST(MemoryText, LaidIntoFourDigitsACommaAndThree) {
  struct Case {
    long long figure;
    std::string text;
  };
  const Case cases[] = {
      {1234567, "1234,567"},
      {12345, "1234,5"},
      {17179869184LL, "17179869,184"},  // more than seven digits: all of them
  };
  for (const Case& c : cases) EXPECT_EQ(tessaral::MemoryText(c.figure), c.text) << c.figure;
}

// A plain MinimalAppObject has no LOGINNAME, USERNAME or USERLANG, so fields 114, 115 and 118 stay
// empty. The other fields come from the injected figures: memory through MemoryText with a leading
// space and "k", the station name, the DBFNTX driver and the application's paths, with the system
// path shown twice.
TEST_F(ContactWindows, VersionWindowReadsOnlyTheNamesTheApplicationHas) {
  figures.memory = {{0, 1234567}, {2, 7654321}, {100, 42}};
  figures.station = "KANZLEI-01";
  platform::os::ScopedSystemInfo scoped(figures);
  auto* app = dynamic_cast<rt::MinimalAppObject*>(rt::GetMyAppObject().get());
  ASSERT_NE(app, nullptr);
  app->pathDbf = "Z:\\DATEN\\";
  app->pathSys = "Z:\\SYS\\";
  app->pathRep = "Z:\\REP\\";

  const rt::Value args[] = {rt::Value(owner), rt::Value()};
  auto window = std::dynamic_pointer_cast<SY_VERSION_>(rt::ClassRegistry::Create("_SY_VERSION", args));
  ASSERT_TRUE(window);
  EXPECT_FALSE(window->IsModal());
  auto text = [&](int id) { return window->Field(id)->Caption(); };
  EXPECT_EQ(text(114), "");
  EXPECT_EQ(text(115), "");
  EXPECT_EQ(text(118), "");
  EXPECT_EQ(text(116).rfind("Tessaral-Laufzeit", 0), 0u);
  EXPECT_EQ(text(117), "KANZLEI-01");
  EXPECT_EQ(text(119), "DBFNTX");
  EXPECT_EQ(text(120), " 1234,567k");
  EXPECT_EQ(text(127), " 7654,321k");
  EXPECT_EQ(text(121), " 42%");
  EXPECT_EQ(text(122), "Z:\\DATEN\\");
  EXPECT_EQ(text(123), "Z:\\SYS\\");
  EXPECT_EQ(text(124), "Z:\\REP\\");
  EXPECT_EQ(text(125), "Z:\\SYS\\");
  EXPECT_EQ(text(113), tessaral::Contact().copyright);
  EXPECT_EQ(window->Caption(), "Version Information Dialog Window");
  window->Show();
  Pump();
  // The close button destroys the modeless window.
  window->send("CLOSEPB");
  EXPECT_TRUE(window->IsDestroyed());
  // The paths are cleared because the application object is shared with later tests.
  app->pathDbf = app->pathSys = app->pathRep = "";

  // An application object that has the names fills their fields.
  class NamedApp : public rt::MinimalAppObject {
   public:
    // The class table exposes the three members under the property names the version window reads,
    // so overriding Class() is what makes them visible.
    static rt::ClassInfo& StaticClass() {
      static rt::ClassInfo info = rt::ClassTable("NAMEDAPP", &MinimalAppObject::StaticClass())
                                      .Prop<&NamedApp::loginName>("LOGINNAME")
                                      .Prop<&NamedApp::userName>("USERNAME")
                                      .Prop<&NamedApp::userLang>("USERLANG");
      return info;
    }
    rt::ClassInfo& Class() const override { return StaticClass(); }
    std::string loginName = "anna";
    std::string userName = "Anna Müller"_a;
    std::string userLang = "Deutsch";
  };
  auto previous = rt::GetMyAppObject();
  // The previous object is kept so it can be restored after this window, since the application
  // object is global.
  rt::SetMyAppObject(std::make_shared<NamedApp>());
  SY_VERSION_ named(owner.get(), rt::Value());
  EXPECT_EQ(named.Field(114)->Caption(), "anna");
  EXPECT_EQ(named.Field(115)->Caption(), "Anna Müller"_a);
  EXPECT_EQ(named.Field(118)->Caption(), "Deutsch");
  named.Destroy();
  rt::SetMyAppObject(previous);
}
