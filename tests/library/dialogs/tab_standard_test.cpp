// The tab control with lazy pages and disabled tabs: pages made at the
// first selection, Home/End/Left/Right over disabled tabs, clicks on
// disabled tabs, the disabled list, tab texts and the grey painting.
#include <map>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>

#include "dialogs_fixture.h"
#include "library/dialogs/tab_standard.h"
#include "platform/gui/dialog.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"

namespace {

using namespace qvtest_dialogs;
using tessaral::tabStandard;

// How often each page class was made, and with what.
std::map<std::string, int>& Made() {
  // The counts live in a function-local static, so they outlast each test; SetUp clears them after
  // registering the factories, and each test therefore starts from an empty map.
  static std::map<std::string, int> made;
  return made;
}

// Keeps the second argument the factory received in extra, so a test can check what the tab
// control passed when it made the page.
class LazyPage : public gui::DialogWindow {
 public:
  LazyPage(rt::Object* owner, const rt::Value& extra)
      : DialogWindow(owner, gui::ResourceId::Library("QVTABPAGE_WD"), false), extra(extra) {}
  rt::Value extra;
};

// Each factory captures its own class name, adds one to that name's count in Made(), and builds a
// LazyPage from argument 0 (the owner) and argument 1 (the extra value).
void RegisterPages() {
  for (const char* name : {"SEITE1", "SEITE2", "SEITE3", "SEITE4", "SEITE5"}) {
    rt::ClassRegistry::Register(name, [name](rt::Args a) {
      ++Made()[name];
      return std::make_shared<LazyPage>(rt::Arg(a, 0).AsObject().get(), rt::Arg(a, 1));
    });
  }
}

// The dialog builds its tabStandard in the constructor, on the QVTABS_WD resource with 100, and
// keeps it in a shared pointer so the fixture can reach it.
class TabDialog : public tessaral::dlgWindow {
 public:
  TabDialog() : dlgWindow(nullptr, gui::ResourceId::Library("QVTABS_WD"), false) {
    tabs = std::make_shared<tabStandard>(*this, 100);
  }
  std::shared_ptr<tabStandard> tabs;
};

class TabStandard : public LibraryStarted {
 protected:
  // Tabs SEITE1..SEITE5 take bar indexes 0..4 with the captions "Seite 1".."Seite 5". Show and
  // Pump run last, so the widgets exist before a test sends any event.
  void SetUp() override {
    LibraryStarted::SetUp();
    RegisterPages();
    Made().clear();
    dialog = std::make_shared<TabDialog>();
    tabs = dialog->tabs.get();
    for (int i = 1; i <= 5; ++i)
      tabs->AppendTab(rt::Symbol("SEITE" + std::to_string(i)), "Seite " + std::to_string(i));
    dialog->Show();
    Pump();
  }
  void TearDown() override {
    dialog->Destroy();
    LibraryStarted::TearDown();
  }

  // The control's handle passes its focus to the tab bar, so key and mouse events go to the bar
  // itself; qobject_cast gives null if the proxy is no QTabBar.
  QTabBar* Bar() const { return qobject_cast<QTabBar*>(tabs->Handle()->focusProxy()); }

  void Key(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(Bar(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(Bar(), &release);
    Pump();
  }

  // The index is the 0-based bar index, so Click(4) hits Tab(5). The press carries the left button
  // as held, and the release carries no held buttons.
  void Click(int index) {
    const QPointF at = QRectF(Bar()->tabRect(index)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, Bar()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Bar(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Bar()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(Bar(), &release);
    Pump();
  }

  // Counts from 1, matching the symbols built in SetUp.
  static rt::Symbol Tab(int i) { return rt::Symbol("SEITE" + std::to_string(i)); }

  std::shared_ptr<TabDialog> dialog;
  tabStandard* tabs = nullptr;
};

}  // namespace

TEST_F(TabStandard, PageIsMadeOnceAtItsFirstSelection) {
  // Show and the first selection have made no page yet, so every count is still empty.
  EXPECT_TRUE(Made().empty());
  // Until then the tab holds a placeholder, a plain window.
  ASSERT_TRUE(tabs->GetPageSym(Tab(3)));
  EXPECT_EQ(tabs->GetPageSym(Tab(3))->ClassName(), rt::Symbol("WINDOW"));

  tabs->SelectTab(Tab(3));
  EXPECT_EQ(Made()["SEITE3"], 1);
  auto page = std::dynamic_pointer_cast<LazyPage>(tabs->GetPageSym(Tab(3)));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->Owner(), dialog.get());
  // The tab control passes 0 as the extra argument when it makes a page itself.
  EXPECT_EQ(page->extra.AsInteger(), 0);
  EXPECT_TRUE(page->IsVisible());
  // GetPageNum counts from 1: number 3 gives the page of SEITE3, which sits at bar index 2.
  EXPECT_EQ(tabs->GetPageNum(3), page);

  tabs->SelectTab(Tab(1));
  EXPECT_FALSE(page->IsVisible());
  tabs->SelectTab(Tab(3));
  // Selecting the tab again reuses the page it already made, so the count stays at 1.
  EXPECT_EQ(Made()["SEITE3"], 1);
  EXPECT_EQ(tabs->GetPageSym(Tab(3)), page);
  EXPECT_TRUE(page->IsVisible());

  // A click of the user selects through SelectTab as well.
  Click(4);
  EXPECT_EQ(tabs->SelectedTab(), Tab(5));
  EXPECT_EQ(Made()["SEITE5"], 1);

  // A page given by the caller is kept as it is.
  auto own = std::make_shared<LazyPage>(dialog.get(), rt::Value(7));
  tabs->AppendTab("EIGEN", "Eigene", own);
  tabs->SelectTab("EIGEN");
  EXPECT_EQ(tabs->GetPageSym("EIGEN"), own);
  EXPECT_FALSE(own->IsDestroyed());

  // A symbol that names no class is an error of the program.
  tabs->AppendTab("NIEMAND", "Niemand");
  EXPECT_THROW(tabs->SelectTab("NIEMAND"), rt::RuntimeError);
}

// With tabs 1 and 5 disabled, only tabs 2 to 4 can be selected. From tab 3: Home gives 2, Left at
// 2 stays at 2, Right gives 3, End gives 4, Right at 4 stays at 4.
TEST_F(TabStandard, KeysSkipDisabledTabsAndNeverWrap) {
  tabs->Disable(rt::Value(Tab(1)));
  tabs->Disable(rt::Value(Tab(5)));
  tabs->SelectTab(Tab(3));
  struct Step {
    int key;
    int selected;
  };
  const Step steps[] = {
      {Qt::Key_Home, 2}, {Qt::Key_Left, 2}, {Qt::Key_Right, 3}, {Qt::Key_End, 4},
      {Qt::Key_Right, 4}, {Qt::Key_Left, 3}, {Qt::Key_Home, 2},
  };
  for (const Step& s : steps) {
    Key(s.key);
    EXPECT_EQ(tabs->SelectedTab(), Tab(s.selected)) << s.key;
    EXPECT_EQ(Bar()->currentIndex(), s.selected - 1) << s.key;
    EXPECT_EQ(QApplication::focusWidget(), Bar()) << s.key;
  }
  // The keys are used up; other keys go on to the control.
  gui::Event home{gui::WM_KEYDOWN, gui::VK_HOME};
  // Dispatch returns 1 for a key it consumes. The down arrow returns 0 and is passed on to the
  // default handling.
  EXPECT_EQ(tabs->Dispatch(home), 1);
  gui::Event down{gui::WM_KEYDOWN, gui::VK_DOWN};
  EXPECT_EQ(tabs->Dispatch(down), 0);
  EXPECT_TRUE(down.reachedDefault);

  // Without a selected tab the keys go to the control unchanged.
  tabs->DeleteAllTabs();
  gui::Event end{gui::WM_KEYDOWN, gui::VK_END};
  tabs->Dispatch(end);
  EXPECT_TRUE(end.reachedDefault);
  // With no tabs left, a search finds only the empty symbol.
  EXPECT_EQ(tabs->SearchTab(rt::Value(4)), rt::Symbol());
}

// Tabs 1, 3 and 5 are enabled. In this table mode 1 gives the first enabled tab, mode 4 the last,
// mode 2 the next and mode 3 the previous, all without wrapping. An unknown mode such as 9 keeps
// the selected tab.
TEST_F(TabStandard, SearchModesFromEachPosition) {
  tabs->Disable(rt::Value(Tab(2)));
  tabs->Disable(rt::Value(Tab(4)));
  struct Case {
    int selected;
    int mode;
    int found;
  };
  const Case cases[] = {
      {3, 1, 1}, {3, 4, 5}, {3, 2, 5}, {3, 3, 1}, {5, 2, 5}, {1, 3, 1}, {1, 2, 3}, {5, 3, 3}, {3, 9, 3},
  };
  for (const Case& c : cases) {
    tabs->SelectTab(Tab(c.selected));
    EXPECT_EQ(tabs->SearchTab(rt::Value(c.mode)), Tab(c.found)) << c.selected << " " << c.mode;
  }
  // A string is not taken as a mode, so the search yields the empty symbol.
  EXPECT_EQ(tabs->SearchTab(rt::Value("1")), rt::Symbol());
  tabs->Disable(rt::Value(Tab(1)));
  tabs->SelectTab(Tab(3));
  EXPECT_EQ(tabs->SearchTab(), Tab(3));  // Home with the first tab disabled
  tabs->Disable(rt::Value(Tab(5)));
  // Only tab 3 is still enabled, so mode 4 (last enabled) lands on the tab that is already
  // selected.
  EXPECT_EQ(tabs->SearchTab(rt::Value(4)), Tab(3));
}

TEST_F(TabStandard, ClicksOnDisabledTabsAreSwallowed) {
  tabs->SelectTab(Tab(2));
  tabs->Disable(rt::Value(Tab(4)));
  // Bar index 3 is the disabled Tab(4). The click changes neither the selection nor the bar's
  // index, and no page is made for SEITE4.
  Click(3);
  EXPECT_EQ(tabs->SelectedTab(), Tab(2));
  EXPECT_EQ(Bar()->currentIndex(), 1);
  EXPECT_EQ(Made()["SEITE4"], 0);
  Click(2);
  EXPECT_EQ(tabs->SelectedTab(), Tab(3));

  // Beside the tabs: the empty symbol, which counts as enabled.
  const QRect area = tabs->DisplayRect();
  EXPECT_EQ(tabs->GetSymItemFromPos({area.center().x(), area.center().y()}), rt::Symbol());
  // The lParam packs y into the high 16 bits and x into the low ones; a centre at (100, 40) gives
  // (40 << 16) | 100.
  gui::Event beside{gui::WM_LBUTTONDOWN, 0,
                    static_cast<std::intptr_t>((area.center().y() << 16) | area.center().x())};
  tabs->Dispatch(beside);
  EXPECT_TRUE(beside.reachedDefault);
}

TEST_F(TabStandard, DisabledListFollowsDisableEnableAndDeletion) {
  tabs->SelectTab(Tab(1));
  // Disabling the selected tab selects the first enabled one.
  tabs->Disable(rt::Value(Tab(1)));
  EXPECT_EQ(tabs->SelectedTab(), Tab(2));
  tabs->Disable(rt::Value(Tab(3)));
  // Disabling the same tab twice stores it only once, as the next check shows.
  tabs->Disable(rt::Value(Tab(3)));
  EXPECT_EQ(tabs->DisabledTabs(), (std::vector<rt::Symbol>{Tab(1), Tab(3)}));
  tabs->Enable(rt::Value(Tab(3)));
  EXPECT_TRUE(tabs->IsEnabled(rt::Value(Tab(3))));
  EXPECT_FALSE(tabs->IsEnabled(rt::Value("SEITE1")));  // not a symbol
  tabs->Disable(rt::Value("SEITE4"));
  // The string "SEITE4" adds nothing, so after enabling tab 3 only tab 1 is left in the list.
  EXPECT_EQ(tabs->DisabledTabs().size(), 1u);

  // A symbol disabled before its tab exists: the tab starts disabled.
  tabs->Disable(rt::Value(rt::Symbol("SPAETER")));
  tabs->AppendTab("SPAETER", "Später"_a);
  EXPECT_FALSE(tabs->IsEnabled(rt::Value(rt::Symbol("SPAETER"))));
  // Deleting the tab also removes its symbol from the disabled list, so it reads as enabled again.
  EXPECT_TRUE(tabs->DeleteTab("SPAETER"));
  EXPECT_TRUE(tabs->IsEnabled(rt::Value(rt::Symbol("SPAETER"))));
  EXPECT_FALSE(tabs->send("DELETETAB", {rt::Value("SEITE2")}).AsLogical());

  // With every tab disabled the selection stays where it is.
  tabs->DisableAllEx();
  EXPECT_EQ(tabs->SelectedTab(), Tab(2));
  tabs->Disable(rt::Value(Tab(2)));
  EXPECT_EQ(tabs->SelectedTab(), Tab(2));
  // Enables every tab except the one given, which leaves only Tab(5) in the list.
  tabs->EnableAllEx(Tab(5));
  EXPECT_EQ(tabs->DisabledTabs(), (std::vector<rt::Symbol>{Tab(5)}));
  tabs->DeleteAllTabs();
  EXPECT_TRUE(tabs->DisabledTabs().empty());
}

TEST_F(TabStandard, TabTextsAndCaptions) {
  tabs->SetTabImage(Tab(2), 3);
  // The text keeps its trailing blanks and the tab keeps image 3. GetTabCaption trims the blanks;
  // SetTabCaption resets the image to 0.
  EXPECT_TRUE(tabs->ChangeTabText(rt::Value(Tab(2)), rt::Value("Zinsen  ")));
  EXPECT_EQ(tabs->GetTabText(Tab(2)), "Zinsen  ");
  EXPECT_EQ(tessaral::GetTabCaption(*tabs, Tab(2)), "Zinsen");
  EXPECT_EQ(tabs->TabImage(Tab(2)), 3);
  tessaral::SetTabCaption(*tabs, Tab(2), "Kosten");
  EXPECT_EQ(tabs->GetTabText(Tab(2)), "Kosten");
  EXPECT_EQ(tabs->TabImage(Tab(2)), 0);

  EXPECT_FALSE(tabs->ChangeTabText(rt::Value(Tab(2)), rt::Value("")));
  EXPECT_FALSE(tabs->ChangeTabText(rt::Value(rt::Symbol("FEHLT")), rt::Value("x")));
  EXPECT_EQ(tabs->GetTabText("FEHLT"), "");
  EXPECT_EQ(tessaral::GetTabCaption(*tabs, "FEHLT"), "");

  tabs->ChangeTabText(rt::Value(Tab(1)), rt::Value(std::string(200, 'a')));
  // Longer texts are cut to 127 characters.
  EXPECT_EQ(tabs->GetTabText(Tab(1)), std::string(127, 'a'));
  tessaral::TabItem item;
  item.mask = tessaral::TabItem::kText;
  item.textMax = 10;
  // Bar index 1 is Tab(2). Its text "Kosten" has six characters and fits within textMax 10. An
  // index past the end, or a handle that is no tab control, returns false.
  EXPECT_TRUE(tessaral::TabCtrl_GetItem(tabs->Handle(), 1, item));
  EXPECT_EQ(item.text, "Kosten");
  EXPECT_FALSE(tessaral::TabCtrl_GetItem(tabs->Handle(), 9, item));
  EXPECT_FALSE(tessaral::TabCtrl_GetItem(dialog->Handle(), 0, item));

  // PadTabs with something that is no number does nothing at all.
  tabs->SelectTab(Tab(4));
  tabs->PadTabs(rt::Value("8"), rt::Value(2));
  EXPECT_TRUE(Bar()->styleSheet().isEmpty());
  tabs->PadTabs(rt::Value(8), rt::Value(2));
  EXPECT_FALSE(Bar()->styleSheet().isEmpty());
  EXPECT_EQ(tabs->GetTabText(Tab(2)), "Kosten");
  EXPECT_EQ(tabs->SelectedTab(), Tab(4));
}

TEST_F(TabStandard, DisabledTabsArePaintedOnTheButtonFace) {
  QPalette palette = Bar()->palette();
  // The face colour is set so that it differs from what an enabled tab draws. The sample is taken
  // three pixels inside each tab rectangle: index 2 (the disabled Tab(3)) must show the face, and
  // index 3 (the enabled Tab(4)) must not.
  const QColor face(255, 0, 255);
  palette.setColor(QPalette::Button, face);
  Bar()->setPalette(palette);
  tabs->SelectTab(Tab(1));
  tabs->Disable(rt::Value(Tab(3)));
  const QImage image = Bar()->grab().toImage();
  auto inner = [&](int index) {
    const QRect r = Bar()->tabRect(index);
    return image.pixelColor(r.left() + 3, r.top() + 3);
  };
  EXPECT_EQ(inner(2), face);
  EXPECT_NE(inner(3), face);
  // Painting outside a paint of the tabs draws nothing.
  tabs->DrawDisabledItems_();
}
