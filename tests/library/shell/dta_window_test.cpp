// The tabbed data window with its tab pages and sub-forms: tabs from page
// rows and ini sections, start pages made when the window shows, the
// shell's child protocol, the valid flag handed from a page to its window
// and the shell, the descriptions of focused controls in the status bar,
// servers linked to a page and its sub-forms, browsing sub-forms brought up
// to date on activation, centring and the frame.

#include "library/shell/dta_window.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QTabBar>

#include "library/data/db_dynamic.h"
#include "library/dialogs/tab_standard.h"
#include "library/shell/sub_window.h"
#include "library/shell/tab_window.h"
#include "library/shell/win_shell_abstract.h"
#include "platform/dbf/work_areas.h"
#include "platform/gui/controls.h"
#include "platform/gui/metrics.h"
#include "platform/gui/status_bar.h"
#include "library/dialogs/window_functions.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "shell_fixture.h"
#include "tests/platform/dbf/work_area_test_util.h"

using namespace qvtest_shell;
namespace data = platform::data;

namespace {

using tessaral::dtaWindow;
using tessaral::subWindow;
using tessaral::tabStandard;
using tessaral::tabWindow;

class Sub : public subWindow {
 public:
  // Sub: a sub-form with one edit whose hyper label carries a description. The status-bar test
  // uses it to show that a sub-form reports its focused control the same way a page does.
  explicit Sub(rt::Object* owner) : subWindow(owner, gui::ResourceId::Library("QVSUBFORM_WD")) {
    name = std::make_shared<gui::SingleLineEdit>(*this, 100);
    name->SetHyperLabel(data::HyperLabel("NAME", "Name:", "Name im Unterformular"));
  }
  std::shared_ptr<gui::SingleLineEdit> name;
};

// A tab page with two edits and a sub-form; tabStandard makes it by the
// tab's name.
class Page : public tabWindow {
 public:
  explicit Page(rt::Object* owner) : tabWindow(owner, gui::ResourceId::Library("QVTABPAGE_WD")) {
    name = std::make_shared<gui::SingleLineEdit>(*this, 100);
    // The third argument of the hyper label is the description that the status bar shows when this
    // edit gets the focus.
    name->SetHyperLabel(data::HyperLabel("NAME", "Name:", "Der Name des Kunden"));
    betrag = std::make_shared<gui::SingleLineEdit>(*this, 101);
    // BETRAG gets no description, so focusing it empties the status bar's control text.
    betrag->SetHyperLabel(data::HyperLabel("BETRAG", "Betrag:"));
    // The sub-form is made with the page as its owner. The server test and the activation test
    // expect work done on the page to reach this sub-form as well.
    sub = std::make_shared<Sub>(this);
  }
  // The class is named TESTSEITE under tabWindow. The suite registers both TESTSEITEA and
  // TESTSEITEB as factories for this class, so either tab symbol yields a Page.
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info("TESTSEITE", &tabWindow::StaticClass());
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  std::shared_ptr<gui::SingleLineEdit> name, betrag;
  std::shared_ptr<Sub> sub;
};

// TabForm: a data window with one tabStandard control, ID 100. Its class table exposes that
// control as the property TABCONTROL, and it counts the calls to TabSelect.
class TabForm : public dtaWindow {
 public:
  explicit TabForm(rt::Object* owner) : dtaWindow(owner, gui::ResourceId::Library("QVTABDTA_WD")) {
    tabs = std::make_shared<tabStandard>(*this, 100);
  }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info =
        rt::ClassTable("TESTTABFORM", &dtaWindow::StaticClass()).Prop<&TabForm::tabs>("TABCONTROL");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  // The count is taken before the base class runs. The show test expects it to be 1 after the
  // first tab change made through the tab bar.
  void TabSelect(gui::Event& event) override {
    ++tabSelects;
    dtaWindow::TabSelect(event);
  }
  std::shared_ptr<tabStandard> tabs;
  int tabSelects = 0;
};

// A page row is an array Value in the form symbol, caption, and optionally image and tip, which is
// the shape AddTabPages takes.
rt::Value PageRow(std::initializer_list<rt::Value> values) { return rt::Value(rt::Array(values)); }
rt::Value Sym(const char* name) { return rt::Value(rt::Symbol(name)); }

class DtaWindowTest : public testing::Test {
 protected:
  // Runs once, before any test. Each tab symbol is mapped to a factory that makes a Page owned by
  // the factory's first argument; that is how tabStandard makes a page from its tab's name.
  static void SetUpTestSuite() {
    for (const char* name : {"TESTSEITEA", "TESTSEITEB"})
      rt::ClassRegistry::Register(
          name, [](rt::Args a) { return std::make_shared<Page>(rt::Arg(a, 0).AsObject().get()); });
  }
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    // kunden.dbf gets three records. The server tests read NAME of the first record as "R1" once
    // trimmed.
    dbftest::MakeAreaTable(folder.win("kunden.dbf"), 3);
    app = std::make_shared<CountingApp>();
    shell = std::make_shared<tessaral::winShellAbstract>(app.get());
    // The shell's size gives the canvas that centring works against; the centring test later
    // shrinks the shell below the form's size.
    shell->SetSize({1000, 800});
    shell->Show();
    // Pump lets the queued window events run, so the shell is shown before any child window is
    // made.
    Pump();
  }
  void TearDown() override {
    // The shell is destroyed before the work areas are closed; CloseAll then releases any table
    // that a server opened during the test.
    shell->Destroy();
    Pump();
    platform::dbf::Areas().CloseAll();
  }

  // A tabbed window with the pages A and B, shown with the start page.
  std::shared_ptr<TabForm> Shown(int startPage = 1) {
    // The form's owner is the shell, so showing the form makes it one of the shell's children.
    auto form = std::make_shared<TabForm>(shell.get());
    // Only the start page (1-based) is made when the form is shown; the other tab keeps a
    // placeholder until it is first selected.
    form->AddTabPages(*form->tabs,
                      {PageRow({Sym("TESTSEITEA"), rt::Value("Eins")}), PageRow({Sym("TESTSEITEB"), rt::Value("Zwei")})},
                      startPage);
    form->Show();
    Pump();
    return form;
  }
  // Returns null while the tab still holds its placeholder, because the dynamic_cast to Page
  // fails; callers assert non-null before use.
  Page* PageOf(TabForm& form, const char* name) { return dynamic_cast<Page*>(form.tabs->GetPageSym(rt::Symbol(name)).get()); }

  rt::ScopedSettings settings;
  dbftest::Folder folder;
  std::shared_ptr<CountingApp> app;
  std::shared_ptr<tessaral::winShellAbstract> shell;
};

TEST_F(DtaWindowTest, TheFirstRowDecidesWhetherImagesAndTipsAreApplied) {
  struct Case {
    const char* what;
    rt::Array rows;
    int imageA, imageB;
    const char *tipA, *tipB;
  };
  const rt::Value nil;
  // The first row decides. Two elements first: no image or tip is applied, even for row B. Four
  // elements first: both are applied, and B's nil image and nil tip read as 0 and "". Three
  // elements first: images are applied but tips are not, so B's "x" is dropped.
  const Case cases[] = {
      {"two elements first", {PageRow({Sym("A"), rt::Value("Eins")}), PageRow({Sym("B"), rt::Value("Zwei"), rt::Value(3), rt::Value("Tipp")})}, 0, 0, "", ""},
      {"one image nil", {PageRow({Sym("A"), rt::Value("Eins"), rt::Value(2), rt::Value("Tipp A")}), PageRow({Sym("B"), rt::Value("Zwei"), nil, nil})}, 2, 0, "Tipp A", ""},
      {"three elements first", {PageRow({Sym("A"), rt::Value("Eins"), rt::Value(2)}), PageRow({Sym("B"), rt::Value("Zwei"), rt::Value(5), rt::Value("x")})}, 2, 5, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto form = std::make_shared<TabForm>(shell.get());
    form->AddTabPages(*form->tabs, c.rows);
    ASSERT_EQ(form->tabs->TabCount(), 2);
    EXPECT_EQ(form->tabs->TabCaption(rt::Symbol("B")), "Zwei");
    EXPECT_EQ(form->tabs->TabImage(rt::Symbol("A")), c.imageA);
    EXPECT_EQ(form->tabs->TabImage(rt::Symbol("B")), c.imageB);
    EXPECT_EQ(form->tabs->TipText(rt::Symbol("A")), c.tipA);
    EXPECT_EQ(form->tabs->TipText(rt::Symbol("B")), c.tipB);
    // One entry per tab control. Its second member is 1 when AddTabPages gets no start page.
    ASSERT_EQ(form->TabControls().size(), 1u);
    EXPECT_EQ(form->TabControls()[0].second, 1);
    // Each case destroys its form, so the next case starts with a fresh form on the same shell.
    form->Destroy();
  }
}

TEST_F(DtaWindowTest, ShowingSelectsTheStartPageAndMakesOnlyItsPage) {
  // Start page 2 selects the second row's tab, TESTSEITEB.
  auto form = Shown(2);
  EXPECT_EQ(form->tabs->SelectedTab(), rt::Symbol("TESTSEITEB"));
  ASSERT_NE(PageOf(*form, "TESTSEITEB"), nullptr);
  EXPECT_EQ(form->tabs->CurrentPage().get(), PageOf(*form, "TESTSEITEB"));
  // The first page waits for its first selection.
  EXPECT_EQ(form->tabs->GetPageSym(rt::Symbol("TESTSEITEA"))->ClassName(), rt::Symbol("WINDOW"));

  // The user chooses the first tab: its page is made, the window hears of it.
  auto* bar = form->tabs->Handle()->findChild<QTabBar*>();
  ASSERT_NE(bar, nullptr);
  bar->setCurrentIndex(0);
  // After Pump, TabSelect has run once and page A has replaced its placeholder.
  Pump();
  EXPECT_EQ(form->tabSelects, 1);
  Page* first = PageOf(*form, "TESTSEITEA");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(form->tabs->CurrentPage().get(), first);
  // Later selections reuse the page.
  bar->setCurrentIndex(1);
  bar->setCurrentIndex(0);
  Pump();
  EXPECT_EQ(PageOf(*form, "TESTSEITEA"), first);
}

TEST_F(DtaWindowTest, PagesComeFromAnIniSectionWithTrimmedParts) {
  const std::string ini = folder.native("seiten.ini");
  {
    std::ofstream out(ini, std::ios::binary);
    // CRLF line endings, with spaces and a tab around the commas. Laschen gives the count and
    // LascheN gives each row: symbol, caption, image, tip.
    out << "[Seiten]\r\nLaschen=2\r\nLasche1= TABFORM , Formular , 3 , Eingabe \r\nLasche2=TABBROWSE,\tTabelle\r\n";
  }
  // The ini file is written through its native path, but the reader takes the Windows-style path
  // from folder.win.
  const rt::Array rows = dtaWindow::PageRowsFromIni(folder.win("seiten.ini"), "Seiten");
  ASSERT_EQ(rows.size(), 2u);
  const rt::Array& first = *rows[0].AsArray();
  const rt::Array& second = *rows[1].AsArray();
  EXPECT_EQ(first[0].AsSymbol(), rt::Symbol("TABFORM"));
  EXPECT_EQ(first[1].AsString(), "Formular");
  EXPECT_EQ(first[2].AsInteger(), 3);
  EXPECT_EQ(first[3].AsString(), "Eingabe");
  EXPECT_EQ(second[0].AsSymbol(), rt::Symbol("TABBROWSE"));
  EXPECT_EQ(second[1].AsString(), "Tabelle");
  // Parts missing from the row still arrive: the image as 0 and the tip as "".
  EXPECT_EQ(second[2].AsInteger(), 0);
  EXPECT_EQ(second[3].AsString(), "");

  auto form = std::make_shared<TabForm>(shell.get());
  // The rows read from the section are appended as tabs, with their images and tips applied
  // because the first row has four parts.
  form->AddTabPagesIni(*form->tabs, folder.win("seiten.ini"), "Seiten");
  EXPECT_EQ(form->tabs->TabCount(), 2);
  EXPECT_EQ(form->tabs->TabImage(rt::Symbol("TABFORM")), 3);
  EXPECT_EQ(form->tabs->TipText(rt::Symbol("TABFORM")), "Eingabe");
  EXPECT_EQ(form->tabs->TabCaption(rt::Symbol("TABBROWSE")), "Tabelle");
  // A section without pages appends no tab.
  form->AddTabPagesIni(*form->tabs, folder.win("seiten.ini"), "Fehlt");
  EXPECT_EQ(form->tabs->TabCount(), 2);
  form->Destroy();
}

TEST_F(DtaWindowTest, ACountOfPagesBelowOneGivesNoPages) {
  const std::string ini = folder.native("seiten.ini");
  {
    std::ofstream out(ini, std::ios::binary);
    // The counts -1, the smallest 32-bit int and 0 must each give no rows, even though Minus and
    // Null have a Lasche1 line.
    out << "[Minus]\r\nLaschen=-1\r\nLasche1=TABFORM,Formular\r\n"
           "[Weit]\r\nLaschen=-2147483648\r\n[Null]\r\nLaschen=0\r\nLasche1=TABFORM,Formular\r\n";
  }
  auto form = std::make_shared<TabForm>(shell.get());
  for (const char* section : {"Minus", "Weit", "Null"}) {
    EXPECT_TRUE(dtaWindow::PageRowsFromIni(folder.win("seiten.ini"), section).empty()) << section;
    form->AddTabPagesIni(*form->tabs, folder.win("seiten.ini"), section);
    // The count stays at zero after every call, so none of the three sections appended a tab.
    EXPECT_EQ(form->tabs->TabCount(), 0) << section;
  }
  form->Destroy();
}

TEST_F(DtaWindowTest, TheWindowRegistersIsCurrentWhileActiveAndUnregistersAsItCloses) {
  auto form = Shown();
  ASSERT_EQ(shell->Children().size(), 1u);
  // The shown form is the shell's only child and also its current child.
  EXPECT_EQ(shell->Children()[0], form.get());
  EXPECT_EQ(shell->CurrentChild(), form.get());

  auto other = Shown();
  // The current child follows the window that was shown most recently.
  EXPECT_EQ(shell->CurrentChild(), other.get());
  EXPECT_EQ(shell->Children().size(), 2u);

  // EndWindow returns true for a window that may close. The child list is checked only after Pump
  // has let the close finish.
  EXPECT_TRUE(other->EndWindow());
  Pump();
  ASSERT_EQ(shell->Children().size(), 1u);
  EXPECT_EQ(shell->Children()[0], form.get());
  // CloseChildren returns true once the remaining child has been destroyed.
  EXPECT_TRUE(shell->CloseChildren());
  EXPECT_TRUE(form->IsDestroyed());
}

// Asked before a quit, a data window that may close hides itself; when a
// later window refuses, the quit is off and the first shows again.
TEST_F(DtaWindowTest, AQuitALaterWindowRefusesLeavesEveryWindowAsItWas) {
  auto first = Shown();
  auto refusing = Shown();
  // VALID is set through the generic property interface on the start page, which makes the whole
  // window refuse to close.
  PageOf(*refusing, "TESTSEITEA")->set("VALID", rt::Value(false));
  // The quit is refused. After Pump both windows exist and are visible again, including the first,
  // which hid while it was asked.
  EXPECT_FALSE(shell->QueryCloseChildren());
  Pump();
  for (const auto& form : {first, refusing}) {
    EXPECT_FALSE(form->IsDestroyed());
    EXPECT_TRUE(form->IsVisible());
  }
  EXPECT_EQ(shell->Children().size(), 2u);
}

TEST_F(DtaWindowTest, APageThatIsNotValidGreysItsWindowAndTheShellAndNothingCloses) {
  auto form = Shown();
  Page* page = PageOf(*form, "TESTSEITEA");
  ASSERT_NE(page, nullptr);

  // The flag travels from page to window to shell: Valid and both Close items turn false together.
  page->set("VALID", rt::Value(false));
  EXPECT_FALSE(page->Valid());
  EXPECT_FALSE(form->Valid());
  EXPECT_FALSE(form->CloseItemEnabled());
  EXPECT_FALSE(shell->CloseItemEnabled());
  EXPECT_FALSE(form->EndWindow());
  EXPECT_TRUE(form->IsVisible());
  // A system Close command sent to the shell neither destroys it nor counts a quit in the app.
  gui::Event close{gui::WM_SYSCOMMAND, gui::SC_CLOSE};
  gui::Window::Deliver(shell.get(), close);
  Pump();
  EXPECT_FALSE(shell->IsDestroyed());
  EXPECT_EQ(app->quits, 0);

  // A menu that opens sets the window's Close item from the flag again.
  form->SetCloseItemEnabled(true);
  gui::Event menu{gui::WM_INITMENU};
  gui::Window::Deliver(form.get(), menu);
  EXPECT_FALSE(form->CloseItemEnabled());

  // SetValid(true) enables both Close items at once, without any menu event.
  page->SetValid(true);
  EXPECT_TRUE(form->Valid());
  EXPECT_TRUE(form->CloseItemEnabled());
  EXPECT_TRUE(shell->CloseItemEnabled());
  EXPECT_TRUE(form->EndWindow());
}

TEST_F(DtaWindowTest, TheFocusedControlsDescriptionShowsInTheShellsStatusBar) {
  // The bar returned here is the one whose ControlText the test reads.
  auto bar = shell->EnableStatusBar();
  ASSERT_NE(bar, nullptr);
  auto form = Shown();
  Page* page = PageOf(*form, "TESTSEITEA");
  ASSERT_NE(page, nullptr);
  // Builds an edit notification as WM_COMMAND: wParam holds the control ID in its low word and the
  // code in its high word, lParam holds the control's handle, and e.control is filled in as well.
  auto focus = [&](gui::Window& owner, gui::Control& control, unsigned code) {
    gui::Event e{gui::WM_COMMAND, gui::MakeWParam(static_cast<unsigned>(control.ControlID()), code),
                 reinterpret_cast<std::intptr_t>(control.Handle())};
    e.control = &control;
    gui::Window::Deliver(&owner, e);
  };

  // The real focus: the edit tells its page.
  shell->Handle()->activateWindow();
  page->name->SetFocus();
  Pump();
  EXPECT_EQ(bar->ControlText(), "Der Name des Kunden");
  // Losing the focus writes nothing; a control without a description
  // empties the text; a sub-form does the same as a page.
  focus(*page, *page->name, gui::EN_KILLFOCUS);
  EXPECT_EQ(bar->ControlText(), "Der Name des Kunden");
  focus(*page, *page->betrag, gui::EN_SETFOCUS);
  EXPECT_EQ(bar->ControlText(), "");
  focus(*page->sub, *page->sub->name, gui::EN_SETFOCUS);
  // The sub-form's own description replaces the text, just as a page's control would.
  EXPECT_EQ(bar->ControlText(), "Name im Unterformular");
}

TEST_F(DtaWindowTest, APageLinksItsServerToItselfAndItsSubformsAndLetsItGo) {
  auto form = Shown();
  Page* page = PageOf(*form, "TESTSEITEA");
  ASSERT_NE(page, nullptr);
  auto server = std::make_shared<tessaral::dbDynamic>(rt::Value(folder.win("kunden.dbf")), rt::Value(true));
  // LINKSERVER is sent by name with the server wrapped as an object Value. The page and its
  // sub-form both end up with the server, and both NAME edits show record 1.
  page->send("LINKSERVER", {rt::Value(std::shared_ptr<rt::Object>(server))});
  EXPECT_EQ(page->Server(), server);
  EXPECT_EQ(page->sub->Server(), server);
  EXPECT_EQ(platform::runtime::AllTrim(page->name->TextValue()), "R1");
  EXPECT_EQ(platform::runtime::AllTrim(page->sub->name->TextValue()), "R1");
  // Unlinking clears the server of the page and of its sub-form.
  page->UnlinkServer();
  EXPECT_EQ(page->Server(), nullptr);
  EXPECT_EQ(page->sub->Server(), nullptr);
}

TEST_F(DtaWindowTest, ActivationBringsTheBrowsingSubformsOfThePageUpToDate) {
  auto form = Shown();
  Page* page = PageOf(*form, "TESTSEITEA");
  ASSERT_NE(page, nullptr);
  auto server = std::make_shared<tessaral::dbDynamic>(rt::Value(folder.win("kunden.dbf")), rt::Value(true));
  page->LinkServer(server);
  auto browser = std::make_shared<qvtest_shell::CountingBrowser>();
  page->sub->SetBrowser(browser);
  // ViewTable puts the sub-form into the browsing view, which is the view that activation
  // refreshes.
  page->sub->ViewTable();
  // The current child is cleared so that the activation below must set it again.
  shell->SetChild(nullptr);

  gui::Event on{gui::WM_ACTIVATE, gui::WA_ACTIVE};
  // WA_ACTIVE refreshes the browser of a sub-form in table view exactly once and makes the form
  // the shell's current child.
  gui::Window::Deliver(form.get(), on);
  EXPECT_EQ(browser->refreshes, 1);
  EXPECT_EQ(shell->CurrentChild(), form.get());
  // In the form view the sub-form is left alone.
  page->sub->ViewForm();
  gui::Window::Deliver(form.get(), on);
  EXPECT_EQ(browser->refreshes, 1);
  gui::Event off{gui::WM_ACTIVATE, gui::WA_INACTIVE};
  // WA_INACTIVE clears the shell's current child.
  gui::Window::Deliver(form.get(), off);
  EXPECT_EQ(shell->CurrentChild(), nullptr);
}

TEST_F(DtaWindowTest, CentringUsesTheOwnersCanvasOrTheScreenAndLeavesAWindowThatDoesNotFit) {
  auto form = Shown();
  const gui::Dimension size = form->Size();
  form->Center();
  const gui::Dimension area = shell->CanvasArea();
  // Half of the difference between canvas and form. For example, a canvas 900 wide and a form 400
  // wide give x = 250.
  EXPECT_EQ(form->Origin().x, (area.width - size.width) / 2);
  EXPECT_EQ(form->Origin().y, (area.height - size.height) / 2);

  // A shell too small: shown normally, read again, the window stays.
  shell->SetSize({size.width - 20, size.height - 20});
  Pump();
  const gui::Point before = form->Origin();
  form->Center();
  EXPECT_TRUE(shell->IsVisible());
  EXPECT_FALSE(shell->IsZoomed());
  EXPECT_EQ(form->Origin().x, before.x);
  EXPECT_EQ(form->Origin().y, before.y);

  // An owner that is no window: the screen.
  auto alone = std::make_shared<TabForm>(app.get());
  const gui::Dimension own = alone->Size();
  alone->Center();
  EXPECT_EQ(alone->Origin().x, (tessaral::GetScreenX() - own.width) / 2);
  EXPECT_EQ(alone->Origin().y, (tessaral::GetScreenY() - own.height) / 2);
  alone->Destroy();
}

TEST_F(DtaWindowTest, NonResizeChoosesTheBorderAndTheMaximiseBox) {
  auto form = Shown();
  // Sent with no argument, the form keeps a sizing border and no maximise box; SetNonResize(true)
  // swaps both, and the window stays visible.
  form->send("SETNONRESIZE");
  EXPECT_TRUE(form->SizingBorder());
  EXPECT_FALSE(form->MaximizeBox());
  form->SetNonResize(true);
  EXPECT_FALSE(form->SizingBorder());
  EXPECT_TRUE(form->MaximizeBox());
  EXPECT_TRUE(form->IsVisible());
}

}  // namespace
