// The shell window: its construction, the claim-file commands with their
// name checks and refusals, the routing of menu commands and the question
// before the end. The bookings window is a stand-in of its class name that
// registers with the shell like the real one.

#include "program/app/win_shell.h"

#include <filesystem>

#include "app_fixture.h"
#include "library/util/ini_file.h"
#include "platform/gui/data_window.h"
#include "platform/gui/event.h"
#include "platform/gui/file_dialogs.h"
#include "platform/gui/menu.h"
#include "platform/gui/status_bar.h"
#include "platform/os/error.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/app_menus.h"
#include "program/calc/table_servers.h"
#include "tests/support/env.h"

namespace qvtest_app {
namespace {

using gui::BoxReply;
using quorvell::WINSHELL;

// Stands in for the bookings window: a data window of the class
// DTATABAUTOR that registers with its shell, keeps its server and counts
// the commands it gets.
class FakeBookings : public gui::DATAWINDOW {
 public:
  FakeBookings(rt::Object* owner, std::shared_ptr<rt::Object> server)
      : DATAWINDOW(owner), server(std::move(server)) {
    if (auto* shell = dynamic_cast<tessaral::winShellAbstract*>(owner)) shell->RegisterChild(*this);
  }
  void GOTOP() { ++goTops; }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info = rt::ClassTable("DTATABAUTOR", &DATAWINDOW::StaticClass())
                                    .Prop<&FakeBookings::cCaption, &FakeBookings::cCaption>("_CCAPTION")
                                    .Def<rt::AnswersNil<&FakeBookings::GOTOP>>("GOTOP");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  bool QueryClose(gui::Event&) override { return mayClose; }
  void Close(gui::Event& event) override {
    if (auto* shell = dynamic_cast<tessaral::winShellAbstract*>(Owner())) shell->UnregisterChild(*this);
    DATAWINDOW::Close(event);
  }

  std::shared_ptr<rt::Object> server;
  std::string cCaption;
  int goTops = 0;
  bool mayClose = true;
};

class WinShellTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    cache_ = std::make_unique<qvtest::ScopedEnv>("XDG_CACHE_HOME", NativePath("cache"));
    std::filesystem::copy_file(std::string(QV_BINARY_DIR) + "/data/system/FGGEN.QVD", NativePath("FGGEN.QVD"));
    WriteFile("FGGEN.ini", "[Data]\r\nGlobaleZinsmethode=3\r\n");
    app->SETGLOBALS();
    quorvell::RegisterShellWindow();
    quorvell::RegisterCalcTableServers();
    rt::ClassRegistry::Register("DTATABAUTOR", [](rt::Args a) -> std::shared_ptr<rt::Object> {
      return std::make_shared<FakeBookings>(rt::Arg(a, 0).AsObject().get(), rt::Arg(a, 2).AsObject());
    });
    shell = std::make_shared<WINSHELL>(app.get());
  }
  void TearDown() override {
    if (shell && !shell->IsDestroyed()) shell->Destroy();
    shell.reset();
    AppTest::TearDown();
  }

  FakeBookings* Bookings() const {
    return dynamic_cast<FakeBookings*>(shell->FirstChild(rt::Symbol("DTATABAUTOR")));
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes.Boxes()) texts.push_back(box.caption + "|" + box.text);
    return texts;
  }
  // A menu command as the menu bar sends it.
  void Command(int id) {
    gui::Event event{gui::WM_COMMAND, static_cast<std::uintptr_t>(id)};
    event.menu = shell->Menu().get();
    shell->MenuCommand(event);
  }

  gui::ScriptedFileDialogPresenter files;
  gui::ScopedFileDialogPresenter scopedFiles_{files};
  std::unique_ptr<qvtest::ScopedEnv> cache_;
  std::shared_ptr<WINSHELL> shell;
};

TEST_F(WinShellTest, ConstructionOpensTheApplicationTableAndShowsMenuAndClock) {
  EXPECT_EQ(shell->Caption(), "Hauptfenster von Quorvell");
  EXPECT_TRUE(std::filesystem::exists(NativePath("Appdb.qvd")));
  ASSERT_NE(shell->GetServer(rt::Symbol("APPDB")), nullptr);
  EXPECT_TRUE(shell->GetServer(rt::Symbol("APPDB"))->Used());
  EXPECT_NE(shell->MenuBar(), nullptr);
  ASSERT_NE(shell->StatusBar(), nullptr);
  EXPECT_EQ(shell->StatusBar()->TimeText(), "09:07:03");
  EXPECT_TRUE(shell->HasTimer(1));
  clock_.Advance(2000);
  gui::Event tick{gui::WM_TIMER, 1};
  shell->Timer(tick);
  EXPECT_EQ(shell->StatusBar()->TimeText(), "09:07:05");
}

// "Alle schließen" while the window refuses to end: it stays, and no data
// window is current afterwards.
TEST_F(WinShellTest, CloseAllLeavesARefusingWindowButNoCurrentChild) {
  shell->FILENEW();
  FakeBookings* window = Bookings();
  ASSERT_NE(window, nullptr);
  shell->SetChild(window);
  window->mayClose = false;
  shell->FENSTERSCHLIESSEN();
  EXPECT_EQ(Bookings(), window);
  EXPECT_EQ(shell->CurrentChild(), nullptr);
  window->mayClose = true;
  shell->FENSTERSCHLIESSEN();
  EXPECT_EQ(Bookings(), nullptr);
}

TEST(WinShellNames, TheThreeNameChecks) {
  struct Case {
    const char* name;
    bool open;        // DOOPENFILE
    bool newOrReorg;  // DONEWFILE, DOREORGAUTOR
  };
  const Case cases[] = {
      {"C:\\X\\A.qvd", false, true}, {"C:\\X\\A.dbf", true, true}, {".DBF", true, true},
      {"C:\\X\\A.txt", false, false}, {"DBF", false, false},       {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quorvell::HasTableExtension(c.name, false), c.open) << c.name;
    EXPECT_EQ(quorvell::HasTableExtension(c.name, true), c.newOrReorg) << c.name;
  }
}

TEST_F(WinShellTest, RefusedNamesShowTheirErrorNumber) {
  shell->DOOPENFILE("C:\\X\\A.qvd", false);
  shell->DONEWFILE("C:\\X\\A.txt", false);
  shell->DOREORGAUTOR("A.txt", false);
  std::vector<std::string> texts = BoxTexts();
  ASSERT_EQ(texts.size(), 3u);
  // Öffnen says why: the extension of claim files (and where the new ones
  // not yet saved lie).
  EXPECT_EQ(texts[0].rfind("Fehler 101011|Kann die Datei C:\\X\\A.qvd nicht öffnen.\r\n\r\n"_a
                           "Eine Forderungsdatei hat die Endung .DBF.",
                           0),
            0u)
      << texts[0];
  texts.erase(texts.begin());
  EXPECT_EQ(texts, (std::vector<std::string>{"Fehler 101012|Kann die Datei C:\\X\\A.txt nicht öffnen."_a,
                                                  // a name alone lies in the current folder
                                                  "Fehler 101019|Kann die Datei " + NativePath("A.txt") +
                                                      " nicht öffnen."_a}));
  EXPECT_EQ(Bookings(), nullptr);
}

TEST_F(WinShellTest, NewClaimFileIsATemporaryCopyOpenedUnsaved) {
  shell->FILENEW();
  ASSERT_NE(Bookings(), nullptr) << testing::PrintToString(BoxTexts());
  EXPECT_FALSE(app->saveDa);
  EXPECT_EQ(Bookings()->Caption(), "Datei wurde noch NICHT gespeichert!");
  EXPECT_EQ(Bookings()->cCaption, "Datei wurde noch NICHT gespeichert!");
  const std::string file = rt::AppText("FILE");
  EXPECT_TRUE(file.size() > 10 && file.substr(file.size() - 10) == "_FGGEN.qvd") << file;
  // The side ini came from the template's and got the opening's time.
  tessaral::IniFile side(rt::AppText("PATH") + file.substr(0, file.size() - 4) + ".ini");
  EXPECT_EQ(side.GetString("Data", "GlobaleZinsmethode"), "3");
  EXPECT_EQ(side.GetString("Data", "StartZeit"), "09:07:03");
  EXPECT_FALSE(side.GetString("Data", "StartDatum").empty());
  ASSERT_NE(app->oIniData, nullptr);

  // A second new or open is refused while it is open.
  shell->FILENEW();
  shell->FILEOPEN();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>(2, "Information|Schließen Sie bitte zunächst das Dateneingabefenster!"_a)));
  EXPECT_TRUE(files.Requests().empty());
}

// The user presses the help button of each file dialog the shell shows,
// then cancels.
class HelpPressingPresenter : public gui::FileDialogPresenter {
 public:
  gui::FileDialogAnswer Show(const gui::FileDialogRequest& request) override {
    requests.push_back(request);
    if (request.dialog != nullptr) {
      classes.push_back(request.dialog->ClassName().Name());
      answers.push_back(request.dialog->send("HELP"));
    }
    return {};
  }
  std::vector<gui::FileDialogRequest> requests;
  std::vector<std::string> classes;
  std::vector<rt::Value> answers;
};

TEST_F(WinShellTest, TheHelpOfTheFileDialogsReachesTheApplication) {
  HelpPressingPresenter helping;
  gui::ScopedFileDialogPresenter scope(helping);
  shell->FILEOPEN();
  shell->FILENEW();
  ASSERT_NE(Bookings(), nullptr);
  shell->FILESAVEAS();
  ASSERT_EQ(helping.requests.size(), 2u);
  EXPECT_EQ(helping.classes, (std::vector<std::string>{"OPENDIALOG", "SAVEASDIALOG"}));
  EXPECT_EQ(helping.requests[0].initialName, "*.dbf");
  EXPECT_EQ(helping.requests[0].caption, "Datei öffnen ..."_a);
  EXPECT_EQ(helping.requests[1].initialName, "*.DBF");
  EXPECT_EQ(helping.requests[1].kind, gui::FileDialogKind::SaveAs);
  // HILFE answered each press: without a help file, its pointer to the
  // manual.
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  for (const auto& box : boxes.Boxes()) EXPECT_EQ(box.text.rfind("Die Programmbeschreibung", 0), 0u) << box.text;
  // HELP answers the dialog itself.
  ASSERT_EQ(helping.answers.size(), 2u);
  for (const rt::Value& answer : helping.answers) EXPECT_TRUE(answer.IsObject());
}

TEST_F(WinShellTest, SaveAsCopiesAndReopensUnderTheChosenName) {
  shell->FILENEW();
  ASSERT_NE(Bookings(), nullptr);
  const std::string temp = rt::AppText("PATH") + rt::AppText("FILE");
  files.Answer({Folder() + "\\KUNDE.DBF", false});
  shell->FILESAVEAS();
  ASSERT_EQ(files.Requests().size(), 1u);
  EXPECT_EQ(files.Requests()[0].caption, "Datei speichern unter ...");
  EXPECT_EQ(files.Requests()[0].initialFolder, rt::AppText("PATHDBF"));  // not saved yet
  EXPECT_TRUE(std::filesystem::exists(NativePath("KUNDE.dbf")));
  EXPECT_TRUE(std::filesystem::exists(NativePath("KUNDE.ini")));
  EXPECT_TRUE(app->saveDa);
  ASSERT_NE(Bookings(), nullptr);
  EXPECT_EQ(shell->CountChild(rt::Symbol("DTATABAUTOR")), 1);
  EXPECT_EQ(Bookings()->Caption(), "Forderungsdatei: " + NativePath("KUNDE.dbf"));
  EXPECT_EQ(rt::Upper(rt::AppText("FILE")), "KUNDE.DBF");
  auto resolved = os::ResolvePath(temp);
  ASSERT_TRUE(resolved.ok());
  EXPECT_TRUE(resolved.value().exists);
}

// Save-as refused: with no claim file open; a copy that cannot be written
// (a folder that does not exist); a cancelled dialog; and, for a claim file
// of the user's, its own name in another letter case. A name that does not
// end in ".DBF" is no refusal: it gets ".DBF".
TEST_F(WinShellTest, SaveAsRefusals) {
  shell->FILESAVEAS();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Information|Keine Forderungsdatei geöffnet!"_a}));
  boxes.Clear();

  shell->FILENEW();
  FakeBookings* window = Bookings();
  ASSERT_NE(window, nullptr);
  const std::string current = rt::AppText("PATH") + rt::AppText("FILE");
  files.Answer({Folder() + "\\fehlt\\KUNDE", false});
  files.Answer({});  // cancelled
  shell->FILESAVEAS();
  shell->FILESAVEAS();
  // The box says why: the folder is not there.
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Information|Aktuelle Datei konnte nicht gespeichert werden!\r\n\r\n" +
                                                  platform::os::ErrorText(platform::os::ErrorCode::kPathNotFound) +
                                                  ": " + NativePath("fehlt/KUNDE.dbf")}));
  EXPECT_EQ(Bookings(), window);
  EXPECT_EQ(rt::AppText("PATH") + rt::AppText("FILE"), current);
  EXPECT_FALSE(app->saveDa);

  boxes.Clear();
  files.Answer({Folder() + "\\KUNDE.TXT", false});
  shell->FILESAVEAS();
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_TRUE(std::filesystem::exists(NativePath("KUNDE.TXT.dbf")));
  EXPECT_EQ(rt::Upper(rt::AppText("FILE")), "KUNDE.TXT.DBF");
  window = Bookings();
  ASSERT_NE(window, nullptr);
  files.Answer({rt::Lower(rt::AppText("PATH") + rt::AppText("FILE")), false});
  shell->FILESAVEAS();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Information|Aktuelle Datei kann nicht überschrieben werden!"_a}));
  EXPECT_EQ(Bookings(), window);
}

TEST_F(WinShellTest, OpenDialogCancelledSetsSavedAndOpensNothing) {
  app->saveDa = false;
  shell->FILEOPEN();
  ASSERT_EQ(files.Requests().size(), 1u);
  const gui::FileDialogRequest& request = files.Requests()[0];
  EXPECT_EQ(request.caption, "Datei öffnen ..."_a);
  EXPECT_EQ(request.initialFolder, rt::AppText("PATHDBF"));
  EXPECT_TRUE(request.hideReadOnly);
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].second, "Forderungsdatei *.DBF");
  EXPECT_TRUE(app->saveDa);
  EXPECT_EQ(Bookings(), nullptr);
  EXPECT_TRUE(boxes.Boxes().empty());
}

// A claim file that cannot be opened gets no window, and the open claim
// file's names stay as they were; its box is captioned in words (an error
// number captions only the box of a name refused as such).
TEST_F(WinShellTest, MissingClaimFileOpensNoWindow) {
  files.Answer({Folder() + "\\FEHLT.DBF", false});
  shell->FILEOPEN();
  EXPECT_EQ(Bookings(), nullptr);
  EXPECT_EQ(rt::AppText("FILE"), "");
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Datei öffnen|Kann die Datei "_a + NativePath("FEHLT.DBF") +
                                                  " nicht öffnen."_a}));
}

TEST_F(WinShellTest, MenuCommandsGoToTheCurrentDataWindowOrHint) {
  Command(quorvell::IDM_MENDATA_WD_DATENSATZ_ERSTER_ID);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Information|Kein Dateneingabefenster aktiv!"}));
  boxes.Clear();

  shell->FILENEW();
  FakeBookings* window = Bookings();
  ASSERT_NE(window, nullptr);
  shell->SetChild(window);
  Command(quorvell::IDM_MENDATA_WD_DATENSATZ_ERSTER_ID);
  EXPECT_EQ(window->goTops, 1);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(WinShellTest, EndAsksAndClosesOnlyOnYes) {
  boxes.Answer(BoxReply::No);
  Command(quorvell::IDM_MENDATA_WD_DATEI_ENDE_ID);
  EXPECT_FALSE(shell->IsDestroyed());
  ASSERT_GE(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Programmende:");
  EXPECT_EQ(boxes.Boxes()[0].text, "Möchten Sie das Programm wirklich beenden?"_a);
  boxes.Clear();

  shell->FILENEW();
  ASSERT_NE(Bookings(), nullptr);
  boxes.Answer(BoxReply::Yes);
  Command(quorvell::IDM_MENDATA_WD_DATEI_ENDE_ID);
  EXPECT_TRUE(shell->IsDestroyed());
  EXPECT_FALSE(shell->HasTimer(1));
  EXPECT_TRUE(app->QuitRequested());
  // Only the question: nothing hints after the shell has gone.
  EXPECT_EQ(boxes.Boxes().size(), 1u);
}

}  // namespace
}  // namespace qvtest_app
