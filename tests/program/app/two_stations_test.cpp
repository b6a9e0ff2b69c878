// Two stations of one office on one claim file in a shared folder, each a
// process of its own running the program's shell: whichever opens first,
// each keeps the claim file's index open, so that every posting either saves
// has its key there, stands in both lists and counts in both statements.
// An open that cannot have the index is refused with the reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "bookings_fixture.h"
#include "platform/dbf/ntx_order.h"
#include "platform/gui/error_handler.h"
#include "platform/gui/protect.h"
#include "platform/dbf/index_file_locks.h"
#include "library/data/record_locks.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/recovery.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/file.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/app_menus.h"
#include "program/app/code_pickers.h"
#include "program/app/parameter_dialog.h"
#include "station_process.h"
#include "tests/support/other_station.h"
#include "tests/support/run_command.h"

namespace qvtest_app {
namespace {

namespace dbf = platform::dbf;
using rt::Value;

// The steps both stations take: the program's own commands on its shell.
class StationSteps : public BookingsWindowTest {
 protected:
  // Datei -> Öffnen: "ok", or "refused" and the boxes shown.
  std::string OpenFile(const std::string& path) {
    boxes.Clear();
    files.Answer({path, false});
    Command(quorvell::IDM_MENDATA_WD_DATEI_OEFFNEN_ID);
    if (DTATABAUTOR* window = Window()) {
      shell->SetChild(window);
      return "ok";
    }
    return "refused " + BoxesShown();
  }
  // "&Neu", the type picked, date and amount typed, "S&peichern".
  std::string Post(const std::string& type, const std::string& date, const std::string& amount) {
    DTATABAUTOR* window = Window();
    if (window == nullptr) return "no window";
    boxes.Clear();
    window->oCCPSHADD->Click();
    NextPick(type);
    window->oTABAUTORFORM->oCCPSHBUCHGART->Click();
    modal.part = nullptr;
    Type(*window->oTABAUTORFORM->oDCBDATUM, date);
    Type(*window->oTABAUTORFORM->oDCBBETRAG, amount);
    window->oCCPSHEDIT->Click();
    return window->ReadOnly() ? "ok" : "refused " + BoxesShown();
  }
  // "&Forderung berechnen" up to 31.12.2024: "ok" and the total claim.
  std::string Calculate() {
    DTATABAUTOR* window = Window();
    if (window == nullptr) return "no window";
    boxes.Clear();
    modal.part = [](gui::DialogWindow& dialog) {
      auto& parameters = dynamic_cast<quorvell::DLGFORDGPARAM&>(dialog);
      parameters.oDCSLEBERDATUM->SetTextValue("31.12.2024");
      parameters.oDCCMBAUSGABE->SetCurrentItemNo(1);
      parameters.oCCPSHWEITER->Click();
    };
    window->oCCPSHBERECHNEN->Click();
    modal.part = nullptr;
    if (app->error) return "failed " + BoxesShown();
    char total[32];
    std::snprintf(total, sizeof total, "%.2f", app->gBetrag);
    return std::string("ok ") + total;
  }
  // "B&earbeiten" of the current posting, the amount typed, "S&peichern".
  std::string Edit(const std::string& amount) {
    DTATABAUTOR* window = Window();
    if (window == nullptr) return "no window";
    boxes.Clear();
    window->oCCPSHEDIT->Click();
    Type(*window->oTABAUTORFORM->oDCBBETRAG, amount);
    window->oCCPSHEDIT->Click();
    return window->ReadOnly() ? "ok" : "refused " + BoxesShown();
  }
  // The program's window activated, as the clerk's return to it does: "ok"
  // and the date and amount of each of the list's rows.
  std::string List() {
    DTATABAUTOR* window = Window();
    if (window == nullptr) return "no window";
    gui::Event activate{gui::WM_ACTIVATE, gui::WA_ACTIVE};
    shell->Dispatch(activate);
    std::string rows = "ok";
    for (int row = 1; row <= Browser(*window).RowCount(); ++row)
      rows += " " + Browser(*window).CellText(row, 1) + "=" + rt::AllTrim(Browser(*window).CellText(row, 5));
    return rows;
  }
  std::string CloseWindow() {
    if (DTATABAUTOR* window = Window()) window->oCCPSHCLOSE->Click();
    Pump();
    return Window() == nullptr ? "ok" : "still open";
  }
  // The clerk presses a key in the program.
  void ClerkActs() {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(shell->Handle(), &press);
    QApplication::sendEvent(shell->Handle(), &release);
  }
  std::string BoxesShown() const {
    std::string texts;
    for (const auto& box : boxes.Boxes()) texts += (texts.empty() ? "" : " / ") + box.caption + "|" + box.text;
    return texts;
  }
};

// The second station's side: commands read from its parent, one answer
// each. Runs only when the test program is started as a station.
class StationServes : public StationSteps {};

TEST_F(StationServes, DISABLED_Commands) {
  if (std::getenv(kStationVariable) == nullptr) GTEST_SKIP();
  FILE* in = fdopen(kStationIn, "r");
  FILE* out = fdopen(kStationOut, "w");
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, in) != nullptr) {
    std::istringstream line(std::string(buffer, std::strcspn(buffer, "\n")));
    std::string command;
    line >> command;
    std::string rest;
    std::getline(line >> std::ws, rest);
    std::string answer = "unknown command";
    if (command == "open") {
      answer = OpenFile(rest);
    } else if (command == "post") {
      std::istringstream words(rest);
      std::string type, date, amount;
      words >> type >> date >> amount;
      // A type's text travels with "_" for its blanks.
      std::replace(type.begin(), type.end(), '_', ' ');
      answer = Post(type, date, amount);
    } else if (command == "calc") {
      answer = Calculate();
    } else if (command == "edit") {
      answer = Edit(rest);
    } else if (command == "list") {
      answer = List();
    } else if (command == "close") {
      answer = CloseWindow();
    } else if (command == "stopat") {
      // From the n-th change to a file from now on, the station stops
      // itself (SIGSTOP) before each change, as a machine frozen in the
      // midst of a save, which the test lets go on step by step; 0: no
      // more.
      const std::uint64_t at = std::stoull(rest);
      auto steps = std::make_shared<std::uint64_t>(0);
      os::RecordFileSteps(at == 0 ? std::function<void(const os::FileStep&)>()
                                  : [at, steps](const os::FileStep&) {
                                      if (++*steps >= at) raise(SIGSTOP);
                                    });
      answer = "ok";
    } else if (command == "killat") {
      // The station stops itself (SIGKILL) at the n-th change to a file
      // from now on, as a station killed in the midst of a save.
      os::KillAtFileStep(std::stoull(rest));
      answer = "ok";
    }
    std::fprintf(out, "%s\n", answer.c_str());
    std::fflush(out);
  }
  std::fclose(in);
  std::fclose(out);
}

// The first station is the test's own process.
class TwoStationsTest : public StationSteps {
 protected:
  void SetUp() override {
    StationSteps::SetUp();
    std::filesystem::create_directory(NativePath("Akten"));
    std::filesystem::copy_file(NativePath("FGGEN.QVD"), NativePath("Akten/KLAGE.DBF"));
    claimFile_ = Folder() + "\\Akten\\KLAGE.DBF";
  }
  // Keys in the claim file's index against its records: the index opened
  // as it is (no station has the file open then), walked whole.
  std::pair<std::uint32_t, std::uint32_t> KeysAndRecords() const {
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = true;
    EXPECT_TRUE(areas.Use(claimFile_, options));
    dbf::WorkArea& area = areas.CurrentArea();
    const std::uint32_t records = area.LastRec();
    EXPECT_TRUE(area.OrderListAdd(Folder() + "\\Akten\\KLAGE.ntx"));
    std::uint32_t keys = 0;
    for (area.GoTop(); !area.Eof(); area.Skip(1)) ++keys;
    return {keys, records};
  }

  // Three postings saved into the claim file KLAGE, and two into a new
  // claim file V8, which stays open in this station's window.
  void PostIntoTwoClaimFiles() {
    ASSERT_EQ(OpenFile(claimFile_), "ok");
    for (const char* date : {"01.02.2024", "01.03.2024", "01.04.2024"}) ASSERT_EQ(Post("Hauptforderung", date, "100,00"), "ok");
    ASSERT_EQ(CloseWindow(), "ok");
    std::filesystem::copy_file(NativePath("FGGEN.QVD"), NativePath("Akten/V8.DBF"));
    ASSERT_EQ(OpenFile(Folder() + "\\Akten\\V8.DBF"), "ok");
    for (const char* date : {"01.05.2024", "01.06.2024"}) ASSERT_EQ(Post("Hauptforderung", date, "200,00"), "ok");
  }

  std::string claimFile_;
};

// Each station saves a posting while the other has the file open, in both
// orders of opening: every posting has its key, both lists show both
// postings once the window is activated (and a change the other station
// saved to the posting shown), and both statements count both.
TEST_F(TwoStationsTest, EachPostingIsKeyedListedAndComputedWhicheverStationOpensFirst) {
  for (const bool firstHere : {true, false}) {
    SCOPED_TRACE(firstHere ? "this station opens first" : "the other station opens first");
    std::string here;
    {
      StationProcess other;
      if (firstHere) {
        ASSERT_EQ(OpenFile(claimFile_), "ok");
      }
      ASSERT_EQ(other.Ask("open " + claimFile_), "ok");
      if (!firstHere) {
        ASSERT_EQ(OpenFile(claimFile_), "ok");
      }

      ASSERT_EQ(Post("Hauptforderung", firstHere ? "01.02.2024" : "01.03.2024", "1000,00"), "ok");
      ASSERT_EQ(other.Ask(std::string("post Zahlung_Schuldner ") + (firstHere ? "01.06.2024" : "01.07.2024") +
                          " 16,00"),
                "ok");

      const std::string list = List();
      EXPECT_EQ(other.Ask("list"), list);
      if (firstHere) {
        EXPECT_EQ(list, "ok 01.02.2024=1000,00 01.06.2024=16,00");
      } else {
        EXPECT_EQ(list, "ok 01.02.2024=1000,00 01.03.2024=1000,00 01.06.2024=1016,00 01.07.2024=16,00");
      }
      // A change the other station saves to the posting this station
      // stands on (the other's, the latest) shows in the list and the
      // form once this station's window is activated.
      Command(quorvell::IDM_MENDATA_WD_DATENSATZ_LETZTER_ID);
      Pump();  // the form follows the move from the event loop
      ASSERT_EQ(other.Ask("edit 1016,00"), "ok");
      EXPECT_EQ(List(), firstHere ? "ok 01.02.2024=1000,00 01.06.2024=1016,00"
                                  : "ok 01.02.2024=1000,00 01.03.2024=1000,00 01.06.2024=1016,00 01.07.2024=1016,00");
      EXPECT_DOUBLE_EQ(Field(*Window(), "BBETRAG").AsNumber(), 1016.0);

      here = Calculate();
      EXPECT_EQ(here.rfind("ok ", 0), 0u) << here;
      EXPECT_EQ(other.Ask("calc"), here);
      EXPECT_EQ(other.Ask("close"), "ok");
      ASSERT_EQ(CloseWindow(), "ok");
    }
    // The statement of the file opened alone, its index built anew.
    ASSERT_EQ(OpenFile(claimFile_), "ok");
    EXPECT_EQ(Calculate(), here);
    ASSERT_EQ(CloseWindow(), "ok");
    const auto [keys, records] = KeysAndRecords();
    EXPECT_EQ(keys, records);
    EXPECT_EQ(records, firstHere ? 2u : 4u);
  }
}

// Speichern unter onto a claim file the other station (a process of its
// own) has open: refused before anything is written, in the engine's
// words, without the question whether to replace it; the other station
// keeps its claim file whole, its index included, and goes on with it, and
// this station keeps its own. Once the other station closes it, the save
// asks and replaces table, index and ini as one.
TEST_F(TwoStationsTest, SpeichernUnterOntoAClaimFileTheOtherStationHasOpenIsRefused) {
  ASSERT_NO_FATAL_FAILURE(PostIntoTwoClaimFiles());
  const std::string source = Folder() + "\\Akten\\V8.DBF";
  const std::string own = List();

  StationProcess other;
  ASSERT_EQ(other.Ask("open " + claimFile_), "ok");
  std::vector<std::string> before;
  for (const char* name : {"Akten/KLAGE.DBF", "Akten/KLAGE.ntx", "Akten/KLAGE.ini"}) before.push_back(ReadFile(name));
  const std::string theirs = other.Ask("list");
  EXPECT_EQ(theirs, "ok 01.02.2024=100,00 01.03.2024=100,00 01.04.2024=100,00");

  const std::string question = "Die Datei KLAGE.DBF existiert bereits. Soll sie überschrieben werden?"_a;
  const std::string refusal = "Aktuelle Datei konnte nicht gespeichert werden!\r\n\r\nDie Datei " + NativePath("Akten/KLAGE.DBF") +
                              " kann nicht ersetzt werden, da sie von einem anderen Benutzer verwendet wird.";
  boxes.Clear();
  files.Answer({Folder() + "\\Akten\\KLAGE", false});
  boxes.Answer(gui::BoxReply::Yes);  // were the question asked
  Command(quorvell::IDM_MENDATA_WD_DATEI_SPEICHERN_UNTER_ID);
  Pump();
  EXPECT_EQ(BoxesShown(), "Information|" + refusal);
  std::vector<std::string> after;
  for (const char* name : {"Akten/KLAGE.DBF", "Akten/KLAGE.ntx", "Akten/KLAGE.ini"}) after.push_back(ReadFile(name));
  EXPECT_TRUE(after == before) << "the claim file the other station has open changed";
  // This station keeps its claim file and its window on it.
  EXPECT_EQ(rt::AppText("FILE"), "V8.DBF");
  EXPECT_EQ(List(), own);
  // The other station goes on with its own postings.
  EXPECT_EQ(other.Ask("post Zahlung_Schuldner 01.07.2024 50,00"), "ok");
  EXPECT_EQ(other.Ask("list"), "ok 01.02.2024=100,00 01.03.2024=100,00 01.04.2024=100,00 01.07.2024=50,00");
  EXPECT_EQ(other.Ask("close"), "ok");

  // Nobody has it open now: the question comes, and Ja replaces it.
  boxes.Clear();
  files.Answer({Folder() + "\\Akten\\KLAGE", false});
  boxes.Answer(gui::BoxReply::Yes);
  Command(quorvell::IDM_MENDATA_WD_DATEI_SPEICHERN_UNTER_ID);
  Pump();
  EXPECT_EQ(BoxesShown(), "Datei speichern unter ...|" + question);
  EXPECT_EQ(rt::AppText("FILE"), "KLAGE.DBF");
  EXPECT_EQ(List(), own);
  ASSERT_EQ(CloseWindow(), "ok");
  const auto [keys, records] = KeysAndRecords();
  EXPECT_EQ(keys, records);
  EXPECT_EQ(records, 2u);
}

// The other station saves postings into the claim file while this station
// saves it under new names: each copy holds whole postings only, none
// blank and live, and every posting that was saved before the copy began.
TEST_F(TwoStationsTest, SpeichernUnterWhileTheOtherStationSavesCopiesWholePostings) {
  ASSERT_EQ(OpenFile(claimFile_), "ok");
  StationProcess other;
  ASSERT_EQ(other.Ask("open " + claimFile_), "ok");
  constexpr int kCopies = 6;
  for (int copy = 1; copy <= kCopies; ++copy) {
    SCOPED_TRACE(copy);
    other.Send("post Hauptforderung 0" + std::to_string(copy) + ".01.2024 " + std::to_string(copy) + "00,00");
    boxes.Clear();
    files.Answer({Folder() + "\\Akten\\KOPIE" + std::to_string(copy), false});
    Command(quorvell::IDM_MENDATA_WD_DATEI_SPEICHERN_UNTER_ID);
    Pump();
    EXPECT_EQ(other.Answer(), "ok");
    EXPECT_EQ(BoxesShown(), "");
    ASSERT_EQ(CloseWindow(), "ok");
    // Each copy read as the next user opens it: whole postings, in order.
    {
      dbf::WorkAreas areas;
      ASSERT_TRUE(areas.Use(Folder() + "\\Akten\\KOPIE" + std::to_string(copy) + ".DBF"));
      dbf::WorkArea& area = areas.CurrentArea();
      EXPECT_TRUE(area.LastRec() == static_cast<std::uint32_t>(copy - 1) || area.LastRec() == static_cast<std::uint32_t>(copy))
          << area.LastRec();
      for (std::uint32_t recno = 1; recno <= area.LastRec(); ++recno) {
        area.GoTo(recno);
        // The posting the other station was saving the moment the copy was
        // made stands in it as a deleted blank record, which no list or
        // statement shows, or whole.
        if (area.Deleted()) {
          EXPECT_EQ(recno, static_cast<std::uint32_t>(copy));
          EXPECT_DOUBLE_EQ(area.FieldGet("BBETRAG").AsNumber(), 0.0) << recno;
        } else {
          EXPECT_DOUBLE_EQ(area.FieldGet("BBETRAG").AsNumber(), recno * 100.0) << recno;
        }
      }
    }
    ASSERT_EQ(OpenFile(claimFile_), "ok");
  }
  EXPECT_EQ(other.Ask("close"), "ok");
}

// A full disk at each file step of Speichern unter onto an existing claim
// file: the save says why it failed and this station stays on its own
// claim file; the next user who opens the target finds it as it was or as
// saved: every posting, the ini of the same claim file, and its index,
// where one stands, with each posting's key found on its posting, one key
// per posting.
TEST_F(TwoStationsTest, AFullDiskAtEachStepOfSpeichernUnterLeavesTheTargetAsItWasOrAsSaved) {
  ASSERT_NO_FATAL_FAILURE(PostIntoTwoClaimFiles());
  const std::string source = Folder() + "\\Akten\\V8.DBF";
  ASSERT_EQ(CloseWindow(), "ok");
  const std::vector<std::string> names = {"KLAGE.DBF", "KLAGE.ntx", "KLAGE.ini"};
  std::vector<std::string> earlier;
  for (const std::string& name : names) earlier.push_back(ReadFile("Akten/" + name));
  const std::string earlierIni = earlier[2];
  const std::string savedIni = ReadFile("Akten/V8.ini");
  ASSERT_NE(earlierIni.find("LetzteHNR=3"), std::string::npos) << earlierIni;
  ASSERT_NE(savedIni.find("LetzteHNR=2"), std::string::npos) << savedIni;

  // The postings of the target as the next user opens it, with the index
  // as it stands.
  const auto nextOpen = [&]() {
    std::string out;
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = true;
    if (!areas.Use(claimFile_, options)) return std::string("not opened");
    dbf::WorkArea& area = areas.CurrentArea();
    for (std::uint32_t recno = 1; recno <= area.LastRec(); ++recno) {
      area.GoTo(recno);
      char amount[32];
      std::snprintf(amount, sizeof amount, "%.2f", area.FieldGet("BBETRAG").AsNumber());
      out += rt::DToC(area.FieldGet("BDATUM").AsDate()) + "=" + amount + (area.Deleted() ? "*" : "") + " ";
    }
    if (platform::os::FileExists(Folder() + "\\Akten\\KLAGE.ntx")) {
      try {
        if (!area.OrderListAdd(Folder() + "\\Akten\\KLAGE.ntx")) return out + "index refused";
      } catch (const rt::RuntimeError& error) {
        return out + error.what();
      }
      std::uint32_t keys = 0;
      for (area.GoTop(); !area.Eof(); area.Skip(1)) ++keys;
      if (keys != area.LastRec()) out += "keys " + std::to_string(keys);
      for (std::uint32_t recno = 1; recno <= area.LastRec(); ++recno) {
        area.SetOrder(std::size_t{0});
        area.GoTo(recno);
        const Value date = area.FieldGet("BDATUM");
        area.SetOrder(1);
        if (!area.Seek(date, false) || area.RecNo() != recno) out += "key of " + std::to_string(recno) + " not found";
      }
    }
    return out;
  };
  ASSERT_EQ(OpenFile(claimFile_), "ok");
  ASSERT_EQ(CloseWindow(), "ok");
  const std::string before = nextOpen();
  ASSERT_EQ(before, "01.02.2024=100.00 01.03.2024=100.00 01.04.2024=100.00 ");
  const std::string saved = "01.05.2024=200.00 01.06.2024=200.00 ";

  int failed = 0;
  for (std::uint64_t n = 1;; ++n) {
    SCOPED_TRACE("full disk at step " + std::to_string(n));
    for (std::size_t i = 0; i < names.size(); ++i) WriteFile("Akten/" + names[i], earlier[i]);
    ASSERT_EQ(OpenFile(source), "ok");
    boxes.Clear();
    files.Answer({Folder() + "\\Akten\\KLAGE", false});
    boxes.Answer(gui::BoxReply::Yes);  // "existiert bereits"
    platform::os::FailAtFileStep(n);
    // A step of the window's own (its close after the save, the opening
    // of the saved file) may fail too: the program's error box then.
    bool windowFailed = false;
    try {
      Command(quorvell::IDM_MENDATA_WD_DATEI_SPEICHERN_UNTER_ID);
      Pump();
    } catch (const rt::RuntimeError&) {
      windowFailed = true;
    }
    const bool reached = platform::os::FileStepsTaken() >= n;
    platform::os::FailAtFileStep(0);
    const bool refused = BoxesShown().find("Aktuelle Datei konnte nicht gespeichert werden!") != std::string::npos;
    if (refused) {
      ++failed;
      // This station keeps its own claim file.
      EXPECT_EQ(rt::AppText("FILE"), "V8.DBF");
      // The box names the files as the clerk knows them, never the copies
      // the save writes beside them ("KLAGE.DBF.qvs").
      EXPECT_EQ(rt::Upper(BoxesShown()).find(".QV"), std::string::npos) << BoxesShown();
      // Nor the copies of the files that follow the table ("KLAGE.DBF~KLAGE.ini.qvf").
      EXPECT_EQ(BoxesShown().find('~'), std::string::npos) << BoxesShown();
    }
    try {
      (void)CloseWindow();
    } catch (const rt::RuntimeError&) {
      windowFailed = true;
    }
    shell->CloseChildren();
    platform::dbf::Areas().CloseAll();
    const std::string found = nextOpen();
    const std::string ini = ReadFile("Akten/KLAGE.ini");
    if (found == before) {
      EXPECT_TRUE(refused || windowFailed) << "the save said nothing but left the target as it was";
      EXPECT_EQ(ini, earlierIni);
    } else {
      EXPECT_EQ(found, saved);
      EXPECT_EQ(ini, savedIni);
    }
    if (!reached) {
      EXPECT_FALSE(refused || windowFailed) << BoxesShown();
      break;
    }
    ASSERT_LT(n, 600u);
  }
  EXPECT_GT(failed, 5);
}

// An open that cannot have the claim file's index is refused with the
// reason, in one box, and no window comes: the index held alone by another
// station, or damaged while another station holds it.
TEST_F(TwoStationsTest, AnOpenThatCannotHaveTheIndexIsRefusedWithTheReason) {
  ASSERT_EQ(OpenFile(claimFile_), "ok");
  ASSERT_EQ(Post("Hauptforderung", "01.02.2024", "1000,00"), "ok");
  ASSERT_EQ(CloseWindow(), "ok");
  const std::string index = Folder() + "\\Akten\\KLAGE.ntx";
  const std::string opening = "Datei öffnen|Kann die Datei "_a + NativePath("Akten/KLAGE.DBF") + " nicht öffnen.\r\n\r\n"_a;
  struct Case {
    const char* name;
    bool damaged;
    os::LockKind kind;
    std::string reason;
  };
  const Case cases[] = {
      {"held alone", false, os::LockKind::kExclusive,
       "Die Indexdatei " + NativePath("Akten/KLAGE.ntx") +
           " wird an einem anderen Arbeitsplatz allein verwendet; ohne sie kann die Forderungsdatei nicht bearbeitet "
           "werden."},
      {"damaged", true, os::LockKind::kShared, "Datei beschädigt: "_a + NativePath("Akten/KLAGE.ntx")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.damaged) WriteFile("Akten/KLAGE.ntx", std::string(1024, 'x'));
    const std::string table = ReadFile("Akten/KLAGE.DBF");
    const std::string indexBytes = ReadFile("Akten/KLAGE.ntx");
    {
      // The other station has the table open and holds the index file as
      // an index open of its kind does.
      qvtest::OtherStation other([&](dbf::WorkAreas& areas) {
        dbf::UseOptions options;
        options.shared = true;
        if (!areas.Use(claimFile_, options)) return false;
        static os::File held;
        auto opened = os::File::Open(index, os::Access::kReadWrite);
        if (!opened) return false;
        held = std::move(*opened);
        return static_cast<bool>(held.Lock(dbf::kNtxOpenLock, 1, c.kind));
      });
      ASSERT_TRUE(other.holding());
      const std::string refused = OpenFile(claimFile_);
      EXPECT_EQ(refused.rfind("refused " + opening + c.reason, 0), 0u) << refused;
      EXPECT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(Window(), nullptr);
    }
    EXPECT_EQ(ReadFile("Akten/KLAGE.DBF"), table);
    EXPECT_EQ(ReadFile("Akten/KLAGE.ntx"), indexBytes);
  }
}

// An open while the other station holds the claim file alone, as its save
// under that name does while it replaces the file: refused in one box that
// names the file as the clerk chose it and says why.
TEST_F(TwoStationsTest, AnOpenWhileTheOtherStationSavesUnderTheNameSaysWhy) {
  qvtest::OtherStation other([&](dbf::WorkAreas& areas) {
    dbf::UseOptions options;
    options.shared = false;
    return areas.Use(claimFile_, options);
  });
  ASSERT_TRUE(other.holding());
  const std::string refused = OpenFile(claimFile_);
  EXPECT_EQ(refused, "refused Datei öffnen|Kann die Datei "_a + NativePath("Akten/KLAGE.DBF") +
                         " nicht öffnen.\r\n\r\nDie Datei "_a + NativePath("Akten/KLAGE.DBF") +
                         " wird gerade an einem anderen Arbeitsplatz gespeichert oder dort allein verwendet. Bitte "
                         "versuchen Sie es gleich noch einmal.");
  EXPECT_EQ(Window(), nullptr);
}

// A window that cannot have its index back after a calculation (another
// station took the index alone meanwhile) says so and ends: it never goes
// on writing the claim file without its index.
TEST_F(TwoStationsTest, AWindowThatCannotHaveItsIndexBackAfterARunEnds) {
  ASSERT_EQ(OpenFile(claimFile_), "ok");
  ASSERT_EQ(Post("Hauptforderung", "01.02.2024", "1000,00"), "ok");
  const std::string index = Folder() + "\\Akten\\KLAGE.ntx";
  std::unique_ptr<qvtest::OtherStation> other;
  // While the parameter dialog is up, the run reads through an index of its
  // own and the window's is closed: the other station takes it then.
  modal.part = [&](gui::DialogWindow& dialog) {
    other = std::make_unique<qvtest::OtherStation>([&](dbf::WorkAreas&) {
      static os::File held;
      auto opened = os::File::Open(index, os::Access::kReadWrite);
      if (!opened) return false;
      held = std::move(*opened);
      return static_cast<bool>(held.Lock(dbf::kNtxOpenLock, 1, os::LockKind::kExclusive));
    });
    dialog.EndDialog(0);
  };
  boxes.Clear();
  Window()->oCCPSHBERECHNEN->Click();
  modal.part = nullptr;
  ASSERT_TRUE(other && other->holding());
  Pump();
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(BoxesShown(), "Information|Das Dateneingabefenster wird geschlossen.\r\n\r\nDie Indexdatei " +
                              NativePath("Akten/KLAGE.ntx") +
                              " wird an einem anderen Arbeitsplatz allein verwendet; ohne sie kann die "
                              "Forderungsdatei nicht bearbeitet werden.");
}

// The other station is killed at each change to a file of its save of a
// new posting, while this station has the claim file open: every kill
// leaves the posting whole or gone. This station's statement then computes
// without a box about a posting it cannot place (a blank one), and both
// independent readers count the live postings the program counts: no
// blank posting counted, no bytes of one past the count that a reader of
// the records up to the end mark would count.
TEST_F(TwoStationsTest, AStationKilledAtAnyStepOfASaveLeavesThePostingWholeOrGone) {
  const std::string python = "/usr/bin/python3";
  const std::string script = std::string(QV_SOURCE_DIR) + "/tests/platform/dbf/dbf_crosscheck.py";
  if (qvtest::RunCommand(python + " -c 'import dbf, dbfread' 2>/dev/null").exitCode != 0)
    GTEST_SKIP() << "python3-dbf or python3-dbfread is not installed";
  ASSERT_EQ(OpenFile(claimFile_), "ok");
  ASSERT_EQ(Post("Hauptforderung", "01.02.2024", "1000,00"), "ok");
  // The live postings as a reader counts them, on a copy named .dbf.
  auto count = [&](const std::string& reader) {
    const std::string copy = NativePath("Akten/READ.dbf");
    std::filesystem::copy_file(NativePath("Akten/KLAGE.DBF"), copy, std::filesystem::copy_options::overwrite_existing);
    const auto read = qvtest::RunCommand(python + " " + script + " values " + reader + " " + copy + " BTEXT");
    EXPECT_EQ(read.exitCode, 0) << reader;
    return static_cast<int>(std::count(read.output.begin(), read.output.end(), '\n'));
  };
  int postings = 1;
  int kills = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("killed at file step " + std::to_string(n));
    bool saved = false;
    {
      StationProcess other;
      ASSERT_EQ(other.Ask("open " + claimFile_), "ok");
      ASSERT_EQ(other.Ask("killat " + std::to_string(n)), "ok");
      const std::string answer = other.Ask("post Zahlung_Schuldner 01.06.2024 16,00");
      saved = answer == "ok";
      if (!saved) {
        ASSERT_EQ(answer.rfind("no answer", 0), 0u) << answer;
      }
    }
    const int dbfCount = count("dbf");
    const int dbfreadCount = count("dbfread");
    EXPECT_EQ(dbfCount, dbfreadCount);
    EXPECT_TRUE(dbfCount == postings || dbfCount == postings + 1) << dbfCount;
    postings = dbfCount;
    const std::string statement = Calculate();
    EXPECT_EQ(statement.rfind("ok ", 0), 0u) << statement;
    EXPECT_EQ(BoxesShown().find("zugeordnet"), std::string::npos) << BoxesShown();
    EXPECT_EQ(Calculate(), statement) << "computed again";
    if (saved) break;
    ++kills;
    ASSERT_LT(n, 200) << "the save never completed";
  }
  EXPECT_GT(kills, 0);
  std::printf("a save killed at each of its %d file steps\n", kills);
}

// A station that went away leaves answers that say how it ended and name
// the command, also for a command sent after its end: the write to it
// fails, and the test program goes on.
TEST_F(TwoStationsTest, AStationThatWentAwayIsNamedInTheAnswers) {
  StationProcess other;
  ASSERT_EQ(other.Ask("open " + claimFile_), "ok");
  ASSERT_EQ(other.Ask("killat 1"), "ok");
  EXPECT_EQ(other.Ask("post Hauptforderung 01.02.2024 10,00"),
            "no answer to 'post Hauptforderung 01.02.2024 10,00' (): the station ended by signal 9 (Killed)");
  EXPECT_EQ(other.Ask("list"), "no station for 'list': the station ended by signal 9 (Killed)");
  EXPECT_EQ(other.Answer(), "no station for 'list': the station ended by signal 9 (Killed)");
}

// Another station puts another claim file under the name of the one this
// window shows (a save under that name): the calculation computes nothing
// and says why, in German; once the file is opened again, it computes the
// claim of the file now under the name.
TEST_F(TwoStationsTest, ACalculationAfterTheFileUnderItsNameWasReplacedComputesNothing) {
  ASSERT_EQ(OpenFile(claimFile_), "ok");
  ASSERT_EQ(Post("Hauptforderung", "01.02.2024", "1000,00"), "ok");
  ASSERT_EQ(Post("Zahlung Schuldner", "01.06.2024", "16,00"), "ok");
  const std::string before = Calculate();
  ASSERT_EQ(before.rfind("ok ", 0), 0u) << before;
  // The other claim file: these postings as they stand now, written beside
  // and renamed over the name, as a save under that name does.
  std::filesystem::copy_file(NativePath("Akten/KLAGE.DBF"), NativePath("Akten/OTHER.DBF"));
  ASSERT_EQ(Edit("500,00"), "ok");
  const std::string shown = Calculate();
  ASSERT_EQ(shown.rfind("ok ", 0), 0u) << shown;
  ASSERT_NE(shown, before);
  std::filesystem::rename(NativePath("Akten/OTHER.DBF"), NativePath("Akten/KLAGE.DBF"));

  app->gBetrag = -1;
  Calculate();
  EXPECT_NE(BoxesShown().find("Die Datei " + NativePath("Akten/KLAGE.DBF") +
                              " ist nicht mehr die Datei, die dieses Fenster zeigt: sie wurde an einem anderen "
                              "Arbeitsplatz ersetzt oder entfernt.\r\n\r\nDie Forderung wird nicht berechnet."),
            std::string::npos)
      << BoxesShown();
  EXPECT_EQ(app->gBetrag, -1);  // nothing computed
  ASSERT_EQ(CloseWindow(), "ok");
  ASSERT_EQ(OpenFile(claimFile_), "ok");
  EXPECT_EQ(Calculate(), before);
  ASSERT_EQ(CloseWindow(), "ok");
}


// The claim file this station shows is replaced from outside by one of
// fewer postings while the other station keeps the earlier index open,
// renamed over its name or written over in place: "Forderung berechnen"
// says so in its own box before it reads anything else, computes nothing,
// and no run-time error comes. Each activation of the window (as the
// closing of every box brings about) says a file it cannot read once, not
// at every activation.
TEST_F(TwoStationsTest, ACalculationOnAFileReplacedUnderAHeldIndexSaysSoFirstAndOnce) {
  struct Case {
    const char* name;
    bool inPlace;
    std::string told;
  };
  const Case cases[] = {
      {"renamed over", false, "ist nicht mehr die Datei, die dieses Fenster zeigt"},
      {"written over in place", true, "kann nicht gelesen werden.\r\n\r\nDie Forderung wird nicht berechnet."},
  };
  // A run-time error box, were one shown, is dismissed: the program would end.
  gui::InstallDefaultErrorHandler();
  int quits = 0;
  rt::SetQuitHandler([&quits] { ++quits; });
  struct Restore {
    ~Restore() {
      rt::SetErrorHandler(nullptr);
      rt::SetQuitHandler([] { std::exit(1); });
    }
  } restore;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::copy_file(NativePath("FGGEN.QVD"), NativePath("Akten/KLAGE.DBF"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(NativePath("Akten/KLAGE.ntx"));
    ASSERT_EQ(OpenFile(claimFile_), "ok");
    ASSERT_EQ(Post("Hauptforderung", "01.02.2024", "1000,00"), "ok");
    std::filesystem::copy_file(NativePath("Akten/KLAGE.DBF"), NativePath("Akten/OTHER.DBF"),
                               std::filesystem::copy_options::overwrite_existing);
    for (const char* date : {"01.03.2024", "01.04.2024", "01.05.2024", "01.06.2024"})
      ASSERT_EQ(Post("Hauptforderung", date, "100,00"), "ok");
    StationProcess other;
    ASSERT_EQ(other.Ask("open " + claimFile_), "ok");
    if (c.inPlace) {
      std::filesystem::copy_file(NativePath("Akten/OTHER.DBF"), NativePath("Akten/KLAGE.DBF"),
                                 std::filesystem::copy_options::overwrite_existing);
    } else {
      std::filesystem::rename(NativePath("Akten/OTHER.DBF"), NativePath("Akten/KLAGE.DBF"));
    }

    app->gBetrag = -1;
    Calculate();
    const std::string shown = BoxesShown();
    EXPECT_EQ(boxes.Boxes().size(), 1u) << shown;
    EXPECT_EQ(shown.find("Laufzeitfehler"), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.told), std::string::npos) << shown;
    EXPECT_EQ(app->gBetrag, -1);  // nothing computed

    boxes.Clear();
    for (int i = 0; i < 5; ++i) gui::Protect([&] { (void)List(); });
    EXPECT_LE(boxes.Boxes().size(), 1u) << BoxesShown();
    EXPECT_EQ(BoxesShown().find("Laufzeitfehler"), std::string::npos) << BoxesShown();
    boxes.Clear();
    // The other station's window is on the file changed beneath it too:
    // whatever it answers, it ends with the case.
    (void)other.Ask("close");
    gui::Protect([&] { (void)CloseWindow(); });
    shell->CloseChildren();
  }
  EXPECT_EQ(quits, 0);
}

// A test clock whose pauses note when the wait window first shows (in
// milliseconds waited) and, once `releaseAfter` milliseconds were waited,
// have the other station let its lock go.
class WaitWatchingClock : public rt::ManualClock {
 public:
  WaitWatchingClock() : rt::ManualClock(rt::LocalTime{rt::Date::FromYmd(2024, 3, 5), 9, 7, 3, 0}) {}
  void Sleep(std::uint32_t milliseconds) override {
    rt::ManualClock::Sleep(milliseconds);
    if (firstShown == 0 && WaitWindowShown()) {
      firstShown = TotalSlept();
      textsFit = WaitWindowTextsFit();
    }
    if (held != nullptr && releaseAfter != 0 && TotalSlept() >= releaseAfter) {
      EXPECT_TRUE(held->Unlock(offset, 1));
      held = nullptr;
    }
    if (goOn && releaseAfter != 0 && TotalSlept() >= releaseAfter) std::exchange(goOn, nullptr)();
  }
  static bool WaitWindowShown() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible() && dynamic_cast<tessaral::Lock_Progress*>(gui::Window::FromHandle(widget)) != nullptr)
        return true;
    return false;
  }

  // Each line of the shown wait window holds its whole text.
  static bool WaitWindowTextsFit() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (!widget->isVisible() || dynamic_cast<tessaral::Lock_Progress*>(gui::Window::FromHandle(widget)) == nullptr)
        continue;
      for (const QLabel* label : widget->findChildren<QLabel*>()) {
        if (label->isVisible() && label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width()) {
          ADD_FAILURE() << label->text().toStdString();
          return false;
        }
      }
    }
    return true;
  }

  os::File* held = nullptr;
  std::uint64_t offset = 0;
  // Or what has the other station let go, once.
  std::function<void()> goOn;
  std::uint64_t releaseAfter = 0;
  std::uint64_t firstShown = 0;
  bool textsFit = false;
};

// A posting saved while the other station keeps the claim file's index
// locked: the wait window shows within a second and goes with the wait;
// at the wait's end a box asks whether to wait once more. Wiederholen
// saves once the other station lets go; Abbrechen leaves the posting as
// typed, said by that one box, and ends nothing: no run-time error, the
// program goes on.
TEST_F(TwoStationsTest, ASaveThatWaitsForTheOtherStationShowsTheWaitAndAsksAtItsEnd) {
  ASSERT_EQ(OpenFile(claimFile_), "ok");
  constexpr std::uint32_t kLimit = 3000;
  dbf::SetLockWaitLimit(kLimit);
  tessaral::InstallStationWaitWindow();
  gui::InstallDefaultErrorHandler();
  int quits = 0;
  rt::SetQuitHandler([&quits] { ++quits; });
  struct Restore {
    ~Restore() {
      dbf::SetLockWaitLimit(0);
      dbf::SetStationWaitWatcher(nullptr);
      rt::SetErrorHandler(nullptr);
      rt::SetQuitHandler([] { std::exit(1); });
    }
  } restore;

  struct Case {
    const char* name;
    std::vector<gui::BoxReply> replies;
    std::uint64_t releaseAfter;  // 0: never
    bool saved;
  };
  const Case cases[] = {
      {"the other station lets go while the clerk waits once more", {gui::BoxReply::Retry}, kLimit + 1500, true},
      {"the clerk stops the wait", {gui::BoxReply::Cancel}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto index = os::File::Open(Folder() + "\\Akten\\KLAGE.ntx", os::Access::kReadWrite);
    ASSERT_TRUE(index);
    ASSERT_TRUE(index->Lock(dbf::kNtxUpdateLock, 1, os::LockKind::kExclusive));
    WaitWatchingClock clock;
    rt::ScopedClock scoped(clock);
    clock.held = &*index;
    clock.offset = dbf::kNtxUpdateLock;
    clock.releaseAfter = c.releaseAfter;
    for (gui::BoxReply reply : c.replies) boxes.Answer(reply);
    const std::string answer = Post("Hauptforderung", "01.02.2024", "1000,00");
    EXPECT_GT(clock.firstShown, 0u);
    EXPECT_LE(clock.firstShown, 1100u);
    EXPECT_TRUE(clock.textsFit);
    EXPECT_FALSE(WaitWatchingClock::WaitWindowShown());
    EXPECT_EQ(boxes.Pending(), 0u);
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes()[0].caption, "Warten auf einen anderen Arbeitsplatz");
    EXPECT_NE(boxes.Boxes()[0].text.find("wird seit 3 Sekunden an einem anderen Arbeitsplatz geändert."_a),
              std::string::npos)
        << boxes.Boxes()[0].text;
    const std::string shown = BoxesShown();
    EXPECT_EQ(shown.find("Laufzeitfehler"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("beendet das Programm"), std::string::npos) << shown;
    EXPECT_EQ(quits, 0);
    if (c.saved) {
      EXPECT_EQ(answer, "ok");
    } else {
      EXPECT_NE(shown.find("das Programm läuft weiter"_a), std::string::npos) << shown;
      EXPECT_EQ(boxes.Boxes().size(), 1u) << shown;
      ASSERT_NE(Window(), nullptr);
      EXPECT_FALSE(Window()->ReadOnly());  // the posting stays as typed
      if (clock.held != nullptr) {
        EXPECT_TRUE(index->Unlock(dbf::kNtxUpdateLock, 1));
      }
      // Saved once the other station let go and the clerk saves again.
      ClerkActs();
      Window()->oCCPSHEDIT->Click();
      EXPECT_TRUE(Window()->ReadOnly());
    }
  }
  EXPECT_EQ(List(), "ok 01.02.2024=1000,00 01.02.2024=1000,00");
}

// The other station stopped inside a posting save, step by step: the
// program's wait for it, with the wait window and the box at its limit,
// and the boxes the program shows, each of whose closing gives the shell
// its activation back, as the window manager does.
class StoppedStationTest : public TwoStationsTest {
 protected:
  static constexpr std::uint32_t kLimit = 3000;

  void SetUp() override {
    TwoStationsTest::SetUp();
    dbf::SetLockWaitLimit(kLimit);
    tessaral::InstallStationWaitWindow();
    gui::InstallDefaultErrorHandler();
    rt::SetQuitHandler([this] { ++quits; });
  }
  void TearDown() override {
    dbf::SetLockWaitLimit(0);
    dbf::SetStationWaitWatcher(nullptr);
    rt::SetErrorHandler(nullptr);
    rt::SetQuitHandler([] { std::exit(1); });
    TwoStationsTest::TearDown();
  }

  // Whether another station holds the claim file's index locked for a
  // change.
  bool IndexHeldElsewhere() const {
    auto index = os::File::Open(Folder() + "\\Akten\\KLAGE.ntx", os::Access::kRead);
    if (!index) return false;
    return !index->TestLock(dbf::kNtxUpdateLock, 1, os::LockKind::kExclusive);
  }
  // Whether another station holds the claim file's append lock (for an
  // append or a unit's store).
  bool AppendLockHeldElsewhere() const {
    auto table = os::File::Open(claimFile_, os::Access::kRead);
    return table && !table->TestLock(dbf::kAppendLock, 1, os::LockKind::kShared);
  }
  // What the other station holds at the steps of its save counted below.
  enum class Held { kIndex, kAppendLock };
  // The other station saves a posting and stops inside the save at its
  // `nth` step that holds what `held` names (by default: the index
  // locked): true; false (the posting saved) when the save has fewer.
  bool StopInsideSave(StationProcess& other, int nth, Held held = Held::kIndex) {
    EXPECT_EQ(other.Ask("stopat 1"), "ok");
    other.Send("post Hauptforderung 01.03.2024 50,00");
    int steps = 0;
    while (other.WaitStopped()) {
      const bool holds = held == Held::kIndex ? IndexHeldElsewhere() : AppendLockHeldElsewhere();
      if (holds && ++steps == nth) return true;
      other.Continue();
    }
    EXPECT_EQ(other.Answer(), "ok");
    EXPECT_EQ(other.Ask("stopat 0"), "ok");
    return false;
  }
  // Lets the stopped station end its save; its answer.
  static std::string GoOn(StationProcess& other) {
    do other.Continue();
    while (other.WaitStopped());
    const std::string answer = other.Answer();
    EXPECT_EQ(other.Ask("stopat 0"), "ok");
    return answer;
  }
  // The list's rows as List() gives them, without activating the window.
  std::string RowsShown() {
    std::string rows = "ok";
    DTATABAUTOR* window = Window();
    if (window == nullptr) return "no window";
    for (int row = 1; row <= Browser(*window).RowCount(); ++row)
      rows += " " + Browser(*window).CellText(row, 1) + "=" + rt::AllTrim(Browser(*window).CellText(row, 5));
    return rows;
  }

  // After the clerk left a step out: activated again before the clerk
  // acts, the list starts no wait and shows what it showed; once the clerk
  // acts, it reads again and waits with its window, and "Wiederholen" waits
  // once more, until the other station went on and its posting shows.
  void ExpectNoWaitUntilTheClerkActs(StationProcess& other) {
    boxes.Clear();
    for (int activation = 0; activation < 3; ++activation) {
      WaitWatchingClock clock;
      rt::ScopedClock scopedClock(clock);
      std::string rows;
      gui::Protect([&] { rows = List(); });
      Pump();
      EXPECT_EQ(rows, "ok 01.02.2024=1000,00");
      EXPECT_EQ(clock.TotalSlept(), 0u);
      EXPECT_EQ(clock.firstShown, 0u);
    }
    EXPECT_EQ(BoxesShown(), "");

    ClerkActs();
    boxes.Answer(gui::BoxReply::Retry);
    std::string saved;
    std::string rows;
    {
      WaitWatchingClock clock;
      rt::ScopedClock scopedClock(clock);
      clock.releaseAfter = kLimit + 1500;
      clock.goOn = [&] { saved = GoOn(other); };
      gui::Protect([&] { rows = List(); });
      Pump();
      EXPECT_GT(clock.firstShown, 0u);
    }
    EXPECT_EQ(saved, "ok");
    EXPECT_EQ(rows, "ok 01.02.2024=1000,00 01.03.2024=50,00");
    ASSERT_EQ(boxes.Boxes().size(), 1u) << BoxesShown();
    EXPECT_EQ(boxes.Boxes()[0].caption, "Warten auf einen anderen Arbeitsplatz");
    EXPECT_EQ(boxes.Pending(), 0u);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(other.Ask("close"), "ok");
  }

  // Answers from the test's script, as the clerk answers by a key: its
  // press goes to the box, its release to the program's window. Each box's
  // closing activates the shell (a few times at most, so that a wait
  // started again at each activation ends).
  class ActivatingBoxes : public gui::BoxPresenter {
   public:
    ActivatingBoxes(gui::ScriptedBoxPresenter& script, gui::Window& shell) : script_(script), shell_(shell) {}
    gui::BoxReply Show(const gui::BoxRequest& request) override {
      const gui::BoxReply reply = script_.Show(request);
      QMessageBox box;
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&box, &press);
      if (shell_.Handle() != nullptr) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(shell_.Handle(), &release);
      }
      if (activations_ > 0 && shell_.Handle() != nullptr) {
        --activations_;
        QCoreApplication::postEvent(shell_.Handle(), new QEvent(QEvent::WindowActivate));
      }
      return reply;
    }
    bool Beep(unsigned sound) override { return script_.Beep(sound); }

   private:
    gui::ScriptedBoxPresenter& script_;
    gui::Window& shell_;
    int activations_ = 6;
  };

  int quits = 0;
};

// The other station stays stopped inside its save while the clerk's list
// waits for it: "Abbrechen" at the wait's limit ends that wait with that
// one box, and the list shows what it showed; activated again, the window
// does not start the same wait at once. Once the clerk acts, the list reads
// again and waits, and "Wiederholen" waits once more, until the other
// station went on and its posting shows.
TEST_F(StoppedStationTest, AWaitTheClerkStopsEndsWithItsOneBoxAndStartsAgainOnlyOnceTheClerkActs) {
  ASSERT_EQ(OpenFile(claimFile_), "ok");
  ASSERT_EQ(Post("Hauptforderung", "01.02.2024", "1000,00"), "ok");
  StationProcess other;
  ASSERT_EQ(other.Ask("open " + claimFile_), "ok");
  // Stopped once it has begun to change the index, which the list then
  // waits for.
  ASSERT_TRUE(StopInsideSave(other, 2));
  ActivatingBoxes activating(boxes, *shell);
  gui::ScopedBoxPresenter scoped(activating);

  boxes.Clear();
  boxes.Answer(gui::BoxReply::Cancel);
  {
    WaitWatchingClock clock;
    rt::ScopedClock scopedClock(clock);
    gui::Protect([&] { (void)List(); });
    Pump();
    EXPECT_GT(clock.firstShown, 0u);
  }
  ASSERT_EQ(boxes.Boxes().size(), 1u) << BoxesShown();
  EXPECT_EQ(boxes.Boxes()[0].caption, "Warten auf einen anderen Arbeitsplatz");
  EXPECT_NE(boxes.Boxes()[0].text.find("wird seit 3 Sekunden an einem anderen Arbeitsplatz geändert."_a),
            std::string::npos)
      << BoxesShown();
  EXPECT_FALSE(WaitWatchingClock::WaitWindowShown());
  EXPECT_EQ(RowsShown(), "ok 01.02.2024=1000,00");

  ExpectNoWaitUntilTheClerkActs(other);
}

// A clock that, once the wait window shows, has the clerk press Esc on it
// (once).
class EscapingClock : public WaitWatchingClock {
 public:
  void Sleep(std::uint32_t milliseconds) override {
    WaitWatchingClock::Sleep(milliseconds);
    if (escapes > 0 || !WaitWindowShown()) return;
    ++escapes;
    // The key comes as the window handles its events.
    QTimer::singleShot(0, [] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || dynamic_cast<tessaral::Lock_Progress*>(gui::Window::FromHandle(widget)) == nullptr)
          continue;
        QWidget* focus = widget->focusWidget() != nullptr ? widget->focusWidget() : widget;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(focus, &press);
        return;
      }
    });
  }
  int escapes = 0;
};

// The other station stays stopped inside its save while the clerk's list
// waits for it, and the clerk presses Esc on the wait window: the wait
// stops and its one box asks as at the limit; "Abbrechen" there (its key
// going to the box) ends the step, and the list shows what it showed.
// Activated again, the window starts no wait, until the clerk acts.
TEST_F(StoppedStationTest, EscOnTheWaitWindowEndsTheWaitWithItsOneBoxUntilTheClerkActs) {
  ASSERT_EQ(OpenFile(claimFile_), "ok");
  ASSERT_EQ(Post("Hauptforderung", "01.02.2024", "1000,00"), "ok");
  StationProcess other;
  ASSERT_EQ(other.Ask("open " + claimFile_), "ok");
  ASSERT_TRUE(StopInsideSave(other, 2));
  ActivatingBoxes activating(boxes, *shell);
  gui::ScopedBoxPresenter scoped(activating);

  boxes.Clear();
  boxes.Answer(gui::BoxReply::Cancel);
  {
    EscapingClock clock;
    rt::ScopedClock scopedClock(clock);
    gui::Protect([&] { (void)List(); });
    Pump();
    EXPECT_EQ(clock.escapes, 1);
    EXPECT_GT(clock.firstShown, 0u);
    // Stopped at once, not at the limit.
    EXPECT_LT(clock.TotalSlept(), kLimit);
  }
  ASSERT_EQ(boxes.Boxes().size(), 1u) << BoxesShown();
  EXPECT_EQ(boxes.Boxes()[0].caption, "Warten auf einen anderen Arbeitsplatz");
  EXPECT_EQ(boxes.Boxes()[0].text, "Die Datei " + NativePath("Akten/KLAGE.ntx") +
                                       " wird gerade an einem anderen Arbeitsplatz geändert.\r\n\r\n"_a +
                                       "Wiederholen wartet weiter; Abbrechen führt den Schritt nicht aus, das "_a +
                                       "Programm läuft weiter."_a);
  EXPECT_FALSE(WaitWatchingClock::WaitWindowShown());
  EXPECT_EQ(RowsShown(), "ok 01.02.2024=1000,00");

  ExpectNoWaitUntilTheClerkActs(other);
}

// "Speichern unter" onto a closed claim file while the other station is
// stopped inside a posting save on the claim file saved from, at each step
// of that save that holds its index: a copy that was placed is never
// reported as not done. The window shows the saved claim file, and where
// the clerk stopped a wait on the way a box says that it was saved; a copy
// that could not be made says so, and the window stays.
TEST_F(StoppedStationTest, SpeichernUnterWhileTheOtherStationIsStoppedInsideASaveSaysWhatHappened) {
  const std::string target = Folder() + "\\Akten\\ZIEL.DBF";
  ASSERT_EQ(OpenFile(claimFile_), "ok");
  ASSERT_EQ(Post("Hauptforderung", "01.02.2024", "1000,00"), "ok");
  StationProcess other;
  ASSERT_EQ(other.Ask("open " + claimFile_), "ok");
  int savedAfterAStoppedWait = 0;
  for (int nth = 1; nth < 40; ++nth) {
    SCOPED_TRACE(nth);
    std::filesystem::copy_file(NativePath("FGGEN.QVD"), NativePath("Akten/ZIEL.DBF"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(NativePath("Akten/ZIEL.ini"));
    if (!StopInsideSave(other, nth)) break;
    boxes.Clear();
    boxes.Answer(gui::BoxReply::Yes);  // "Die Datei ZIEL.DBF existiert bereits. Soll sie überschrieben werden?"
    boxes.Answer(gui::BoxReply::Cancel);  // the box at a wait's limit, where one comes
    files.Answer({target, false});
    {
      WaitWatchingClock clock;
      rt::ScopedClock scopedClock(clock);
      gui::Protect([&] { Command(quorvell::IDM_MENDATA_WD_DATEI_SPEICHERN_UNTER_ID); });
      Pump();
    }
    const std::string shown = BoxesShown();
    EXPECT_EQ(shown.find("nicht ausgeführt"_a), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Laufzeitfehler"), std::string::npos) << shown;
    const bool stoppedAWait = shown.find("Warten auf einen anderen Arbeitsplatz") != std::string::npos;
    const std::string told = "Information|Die Forderungsdatei " + NativePath("Akten/ZIEL.DBF") + " wurde gespeichert.";
    if (shown.find("Aktuelle Datei konnte nicht gespeichert werden!") != std::string::npos) {
      EXPECT_EQ(rt::AppText("FILE"), "KLAGE.DBF");
      EXPECT_EQ(shown.find(told), std::string::npos) << shown;
    } else {
      EXPECT_EQ(rt::AppText("FILE"), "ZIEL.DBF") << shown;
      ASSERT_NE(Window(), nullptr);
      EXPECT_EQ(Window()->Caption(), "Forderungsdatei: " + NativePath("Akten/ZIEL.DBF"));
      EXPECT_EQ(RowsShown().rfind("ok 01.02.2024=1000,00", 0), 0u) << RowsShown();
      if (stoppedAWait) {
        ++savedAfterAStoppedWait;
        EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), told.size())), told) << shown;
      } else {
        EXPECT_EQ(shown.find(told), std::string::npos) << shown;
      }
    }
    EXPECT_EQ(GoOn(other), "ok");
    ClerkActs();
    ASSERT_EQ(CloseWindow(), "ok");
    ASSERT_EQ(OpenFile(claimFile_), "ok");
  }
  EXPECT_GT(savedAfterAStoppedWait, 0);
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(other.Ask("close"), "ok");
}

// "Speichern unter" while the other station is stopped inside a posting
// save at each of its steps that hold the claim file's append lock (its
// append of the posting): the copy's wait for it shows the wait window
// within a second and its box at the limit. "Abbrechen" there ends the
// save, which says that the claim file could not be saved, and the window
// stays; with "Wiederholen" the save ends once the other station went on,
// the window showing the saved claim file with that posting.
TEST_F(StoppedStationTest, SpeichernUnterBesideASaveStoppedAtItsAppendWaitsWithItsWindow) {
  const std::string target = Folder() + "\\Akten\\ZIEL.DBF";
  ASSERT_EQ(OpenFile(claimFile_), "ok");
  ASSERT_EQ(Post("Hauptforderung", "01.02.2024", "1000,00"), "ok");
  StationProcess other;
  ASSERT_EQ(other.Ask("open " + claimFile_), "ok");
  struct Case {
    const char* name;
    gui::BoxReply atLimit;
  };
  const Case cases[] = {{"Abbrechen", gui::BoxReply::Cancel}, {"Wiederholen", gui::BoxReply::Retry}};
  int stops = 0;
  std::string rows = "ok 01.02.2024=1000,00";  // the claim file's, each saved posting added
  for (int nth = 1; nth < 40; ++nth) {
    SCOPED_TRACE(nth);
    bool saveEnded = false;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::filesystem::copy_file(NativePath("FGGEN.QVD"), NativePath("Akten/ZIEL.DBF"),
                                 std::filesystem::copy_options::overwrite_existing);
      std::filesystem::remove(NativePath("Akten/ZIEL.ini"));
      if (!StopInsideSave(other, nth, Held::kAppendLock)) {
        rows += " 01.03.2024=50,00";
        saveEnded = true;
        break;
      }
      ++stops;
      boxes.Clear();
      boxes.Answer(gui::BoxReply::Yes);  // "Die Datei ZIEL.DBF existiert bereits. Soll sie überschrieben werden?"
      boxes.Answer(c.atLimit);
      files.Answer({target, false});
      std::string saved;
      {
        WaitWatchingClock clock;
        rt::ScopedClock scopedClock(clock);
        if (c.atLimit == gui::BoxReply::Retry) {
          clock.releaseAfter = kLimit + 1500;
          clock.goOn = [&] { saved = GoOn(other); };
        }
        gui::Protect([&] { Command(quorvell::IDM_MENDATA_WD_DATEI_SPEICHERN_UNTER_ID); });
        Pump();
        EXPECT_GT(clock.firstShown, 0u);
        EXPECT_LE(clock.firstShown, 1100u);
        if (c.atLimit == gui::BoxReply::Cancel) {
          EXPECT_LE(clock.TotalSlept(), kLimit + 100);
        }
      }
      const std::string shown = BoxesShown();
      EXPECT_EQ(boxes.Pending(), 0u) << shown;
      EXPECT_NE(shown.find("Warten auf einen anderen Arbeitsplatz|Die Datei " + NativePath("Akten/KLAGE.DBF")), std::string::npos)
          << shown;
      if (c.atLimit == gui::BoxReply::Cancel) {
        EXPECT_NE(shown.find("Aktuelle Datei konnte nicht gespeichert werden!"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Tabelle bleibt gesperrt: " + NativePath("Akten/KLAGE.DBF")), std::string::npos) << shown;
        EXPECT_EQ(rt::AppText("FILE"), "KLAGE.DBF");
        EXPECT_EQ(GoOn(other), "ok");
        rows += " 01.03.2024=50,00";
      } else {
        EXPECT_EQ(saved, "ok");
        rows += " 01.03.2024=50,00";
        EXPECT_EQ(rt::AppText("FILE"), "ZIEL.DBF") << shown;
        EXPECT_EQ(RowsShown(), rows) << shown;
      }
      ClerkActs();
      ASSERT_EQ(CloseWindow(), "ok");
      ASSERT_EQ(OpenFile(claimFile_), "ok");
    }
    if (saveEnded) break;
  }
  EXPECT_GT(stops, 0);
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(other.Ask("close"), "ok");
}

// "Öffnen" of the claim file while the other station is stopped inside a
// posting save, at each step of that save that holds its index: where the
// open waits for it up to the limit and the clerk answers "Abbrechen", that
// box is the only one, as at the program's other commands; the open is left
// out, and once the other station went on the claim file opens.
TEST_F(StoppedStationTest, OeffnenBesideAStoppedSaveEndsWithTheOneBoxOfTheClerksAbbrechen) {
  ASSERT_EQ(OpenFile(claimFile_), "ok");
  ASSERT_EQ(Post("Hauptforderung", "01.02.2024", "1000,00"), "ok");
  StationProcess other;
  ASSERT_EQ(other.Ask("open " + claimFile_), "ok");
  int stoppedWaits = 0;
  for (int nth = 1; nth < 40; ++nth) {
    SCOPED_TRACE(nth);
    ASSERT_EQ(CloseWindow(), "ok");
    if (!StopInsideSave(other, nth)) break;
    boxes.Clear();
    boxes.Answer(gui::BoxReply::Cancel);  // the box at a wait's limit, where one comes
    std::string opened;
    {
      WaitWatchingClock clock;
      rt::ScopedClock scopedClock(clock);
      gui::Protect([&] { opened = OpenFile(claimFile_); });
      Pump();
    }
    const std::string shown = BoxesShown();
    EXPECT_EQ(shown.find("Laufzeitfehler"), std::string::npos) << shown;
    if (shown.find("Warten auf einen anderen Arbeitsplatz") != std::string::npos) {
      ++stoppedWaits;
      EXPECT_EQ(boxes.Boxes().size(), 1u) << shown;
    } else {
      EXPECT_EQ(opened, "ok") << shown;
    }
    EXPECT_EQ(GoOn(other), "ok");
    ClerkActs();
    if (Window() == nullptr) {
      ASSERT_EQ(OpenFile(claimFile_), "ok");
    }
  }
  EXPECT_GT(stoppedWaits, 0);
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(other.Ask("close"), "ok");
}

}  // namespace
}  // namespace qvtest_app
