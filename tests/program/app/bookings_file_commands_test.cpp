// The bookings window's commands on the claim file as a whole: the
// calculation run (what it gives back on every way out, engine errors
// included), reorganisation, save-as (and other programs reading what it
// saved) and closing with the save question, and what a close in the edit
// state keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QTest>

#include "bookings_fixture.h"
#include "platform/data/db_server.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/kill_point.h"
#include "platform/os/path.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/app_menus.h"
#include "program/app/parameter_dialog.h"
#include "program/calc/claim_layout.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/other_station.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/run_command.h"

namespace qvtest_app {
namespace {

using gui::BoxReply;
using quorvell::DLGFORDGPARAM;
using rt::Date;
using rt::Symbol;
using rt::Value;

class FileCommandsTest : public BookingsWindowTest {
 protected:
  void TearDown() override {
    platform::dbf::Areas().CloseAll();
    BookingsWindowTest::TearDown();
  }

  // A posting written straight into the window's claim file.
  struct Posting {
    Date date;
    const char* type;
    double amount;
    const char* text = "";
  };
  static void Post(DTATABAUTOR& window, const Posting& posting) {
    const auto& server = window.Server();
    ASSERT_TRUE(server->Append());
    server->FieldPut(Value(Symbol("BDATUM")), Value(posting.date));
    server->FieldPut(Value(Symbol("BART")), Value(posting.type));
    server->FieldPut(Value(Symbol("BBETRAG")), Value(posting.amount));
    server->FieldPut(Value(Symbol("BTEXT")), Value(posting.text));
    ASSERT_TRUE(server->Commit());
  }
  // A claim file with a main claim and a payment, the window on its first
  // posting.
  DTATABAUTOR& ClaimFileWithPostings() {
    DTATABAUTOR& window = NewClaimFile();
    Post(window, {Date::FromYmd(2024, 1, 15), "HF", 1000.0, "Rechnung 1"});
    Post(window, {Date::FromYmd(2024, 2, 1), "ZS", 300.0, "Zahlung"});
    window.Server()->GoTop();
    return window;
  }
  // The parameter dialog's part: the date typed, the medium chosen, then
  // "Weiter".
  void AnswerParameters(const char* date, int medium) {
    modal.part = [this, date, medium](gui::DialogWindow& dialog) {
      auto& parameters = dynamic_cast<DLGFORDGPARAM&>(dialog);
      parameters.oDCSLEBERDATUM->SetTextValue(date);
      parameters.oDCCMBAUSGABE->SetCurrentItemNo(medium);
      parameters.oCCPSHWEITER->Click();
      ++answered;
    };
  }
  static bool AreaOpen(const char* alias) { return platform::dbf::Areas().AreaOf(alias) > 0; }
  // What the run gives back on every way out.
  void ExpectWindowBack(DTATABAUTOR& window, std::uint32_t recno) {
    EXPECT_FALSE(window.LBERECHNUNG_);
    for (const char* alias : {"Sy_Bzins", "Sy_Fggen", "Tm_Fggen"}) EXPECT_FALSE(AreaOpen(alias)) << alias;
    EXPECT_FALSE(app->error);
    auto* server = dynamic_cast<platform::data::DBSERVER*>(window.Server().get());
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->OrderInfo(platform::data::kDboiOrderCount).AsNumber(), 1);
    EXPECT_EQ(server->OrderInfo(platform::data::kDboiExpression).AsString(), "BDATUM");
    EXPECT_EQ(server->RecNo(), recno);
    EXPECT_EQ(server->SuspendedNotifications(), 0);
  }
  // The names in the temporary folder, sorted.
  std::vector<std::string> TempFolderNames() const {
    std::vector<std::string> names;
    const std::filesystem::path folder = NativePath("cache") + "/quorvell/tmp";
    if (std::filesystem::exists(folder))
      for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> Documents() const {
    std::vector<std::string> targets;
    for (const auto& opened : launcher.opened) targets.push_back(opened.target);
    return targets;
  }

  int answered = 0;
};

// ------------------------------------------------------------- the run

TEST_F(FileCommandsTest, AnEmptyClaimFileStopsBeforeAnyWorkArea) {
  DTATABAUTOR& window = NewClaimFile();
  window.send("PSHBERECHNEN");
  EXPECT_EQ(LastBox(), "Die Datenbank ist leer! Fügen Sie bitte zunächst einen neuen Datensatz ein."_a);
  EXPECT_EQ(modal.runs, 0);
  EXPECT_FALSE(AreaOpen("Sy_Fggen"));
  EXPECT_FALSE(window.LBERECHNUNG_);
}

// Each medium gives its document; an unknown one says so and gives none.
TEST_F(FileCommandsTest, TheMediumChoosesTheDocument) {
  struct Case {
    int medium;  // the code the dialog leaves (0 and 5 are none of its items)
    const char* extension;
    const char* box;
  };
  const Case cases[] = {{1, ".HTM", ""}, {2, ".PDF", ""}, {3, ".RTF", ""},
                        {0, nullptr, "Unbekanntes Ausgabemedium: 0"}, {5, nullptr, "Unbekanntes Ausgabemedium: 5"}};
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QV_BINARY_DIR) + "/data/system"))
    if (entry.path().extension() == ".ftb") std::filesystem::copy_file(entry.path(), NativePath(entry.path().filename()));
  DTATABAUTOR& window = ClaimFileWithPostings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.medium);
    launcher.opened.clear();
    boxes.Clear();
    modal.part = [&c](gui::DialogWindow& dialog) {
      auto& parameters = dynamic_cast<DLGFORDGPARAM&>(dialog);
      parameters.oDCSLEBERDATUM->SetTextValue("29.02.2024");
      parameters.oCCPSHWEITER->Click();
      // The code as the dialog leaves it: its list offers only 1 to 3.
      parameters.NGAUSGABE_ = static_cast<std::uint8_t>(c.medium);
    };
    window.send("PSHBERECHNEN");
    EXPECT_EQ(app->fDatum, Date::FromYmd(2024, 2, 29));
    if (c.extension != nullptr) {
      ASSERT_EQ(launcher.opened.size(), 1u) << LastBox();
      EXPECT_EQ(rt::Upper(launcher.opened[0].target.substr(launcher.opened[0].target.size() - 4)), c.extension);
      EXPECT_TRUE(boxes.Boxes().empty()) << LastBox();
    } else {
      EXPECT_TRUE(launcher.opened.empty());
      EXPECT_EQ(LastBox(), c.box);
    }
    ExpectWindowBack(window, 1);
  }
}

// Cancelling the dialog: no calculation, no document, the calculation date
// as it was; the work areas were opened and are closed again, and the
// window has index, position and notifications back.
TEST_F(FileCommandsTest, ACancelledDialogChangesNothing) {
  DTATABAUTOR& window = ClaimFileWithPostings();
  window.Server()->GoBottom();
  const Date before = app->fDatum;
  modal.part = [this](gui::DialogWindow& dialog) {
    EXPECT_TRUE(AreaOpen("Tm_Fggen"));
    boxes.Answer(BoxReply::Yes);
    dynamic_cast<DLGFORDGPARAM&>(dialog).oCCPSHABBRUCH->Click();
  };
  window.send("PSHBERECHNEN");
  EXPECT_EQ(modal.runs, 1);
  EXPECT_TRUE(launcher.opened.empty());
  EXPECT_EQ(app->fDatum, before);
  ExpectWindowBack(window, 2);
}

// The progress box lets clicks through: a second press during a run does
// nothing.
TEST_F(FileCommandsTest, ASecondPressDuringARunDoesNothing) {
  DTATABAUTOR& window = ClaimFileWithPostings();
  modal.part = [&window](gui::DialogWindow& dialog) {
    EXPECT_TRUE(window.LBERECHNUNG_);
    window.send("PSHBERECHNEN");
    dynamic_cast<DLGFORDGPARAM&>(dialog).oCCPSHWEITER->Click();
  };
  window.send("PSHBERECHNEN");
  EXPECT_EQ(modal.runs, 1);
  EXPECT_EQ(launcher.opened.size(), 1u);
  ExpectWindowBack(window, 1);
}

// A run that ends in the calculation's own error leaves no document and a
// clear error flag, so the next run writes its document.
TEST_F(FileCommandsTest, AfterACalculationErrorTheNextRunWorks) {
  DTATABAUTOR& window = NewClaimFile();
  Post(window, {Date(), "HF", 1000.0});
  Post(window, {Date::FromYmd(2024, 1, 31), "ZS", 100.0});
  Post(window, {Date::FromYmd(2024, 2, 29), "ZS", 100.0});
  window.Server()->GoTop();
  AnswerParameters("29.02.2024", 1);
  window.send("PSHBERECHNEN");
  EXPECT_EQ(answered, 1);
  EXPECT_TRUE(launcher.opened.empty());
  ASSERT_FALSE(boxes.Boxes().empty());
  EXPECT_NE(boxes.Boxes().back().text.find("Fehler 1011"), std::string::npos) << LastBox();
  ExpectWindowBack(window, 1);

  window.Server()->GoTop();
  window.Server()->FieldPut(Value(Symbol("BDATUM")), Value(Date::FromYmd(2024, 1, 2)));
  window.Server()->Commit();
  window.send("PSHBERECHNEN");
  EXPECT_EQ(answered, 2);
  EXPECT_EQ(launcher.opened.size(), 1u) << LastBox();
}

// The base-rate table held exclusively by another station: the
// calculation's message, then the run's own; the dialog never shows.
TEST_F(FileCommandsTest, ABaseRateTableHeldElsewhereEndsTheRunBeforeTheDialog) {
  qvtest::ExclusiveHolder holder(Folder() + "\\bzins.qvd");
  ASSERT_TRUE(holder.holding());
  DTATABAUTOR& window = ClaimFileWithPostings();
  window.send("PSHBERECHNEN");
  EXPECT_EQ(modal.runs, 0);
  ASSERT_GE(boxes.Boxes().size(), 2u);
  EXPECT_NE(boxes.Boxes()[boxes.Boxes().size() - 2].text.find("Fehler 105"), std::string::npos)
      << boxes.Boxes()[boxes.Boxes().size() - 2].text;
  EXPECT_EQ(LastBox(), "Fehler beim Öffnen der Dateien!"_a);
  ExpectWindowBack(window, 1);
}

// An engine error during the run (the statement table cannot grow: a full
// disk) goes to the default error handler; the run's closing steps have run
// by then, and after "Ignorieren" the next run works.
TEST_F(FileCommandsTest, AnEngineErrorStillGivesTheWindowBack) {
  DTATABAUTOR& window = ClaimFileWithPostings();
  std::unique_ptr<qvtest::FileSizeLimit> fullDisk;
  modal.part = [&fullDisk](gui::DialogWindow& dialog) {
    dynamic_cast<DLGFORDGPARAM&>(dialog).oDCSLEBERDATUM->SetTextValue("29.02.2024");
    dynamic_cast<DLGFORDGPARAM&>(dialog).oCCPSHWEITER->Click();
    // The temporary statement table is as large as it may ever become.
    fullDisk = std::make_unique<qvtest::FileSizeLimit>(1);
  };
  std::vector<std::string> errors;
  const bool completed = RunIgnoringErrors([&window] { window.send("PSHBERECHNEN"); }, errors);
  fullDisk.reset();
  EXPECT_FALSE(completed);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(launcher.opened.empty());
  ExpectWindowBack(window, 1);

  modal.part = nullptr;
  AnswerParameters("29.02.2024", 1);
  window.send("PSHBERECHNEN");
  EXPECT_EQ(launcher.opened.size(), 1u) << LastBox();
}

// A temporary folder the run cannot use (a file stands in its place, or in
// the place of the folder above it): the run's box names the claim file
// whose working copy could not be made and says why, naming the folder;
// no run-time error, and the next run with the folder back works.
TEST_F(FileCommandsTest, ATemporaryFolderTheRunCannotUseIsNamedWithTheReason) {
  MakeClaimOf10000(NativePath("KLAGE.DBF"), Folder() + "\\KLAGE.DBF");
  DTATABAUTOR* window = Open("KLAGE.DBF");
  ASSERT_NE(window, nullptr) << LastBox();
  const std::string quorvellFolder = NativePath("cache") + "/quorvell";
  const std::string tempFolder = quorvellFolder + "/tmp";
  struct Case {
    const char* name;
    std::string spoiled;  // the folder a file stands in place of
  };
  const Case cases[] = {
      {"a file in the temporary folder's place", tempFolder},
      {"a file in the place of the folder above it", quorvellFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(quorvellFolder);
    std::filesystem::create_directories(std::filesystem::path(c.spoiled).parent_path());
    std::ofstream(c.spoiled) << "x";
    boxes.Clear();
    launcher.opened.clear();
    AnswerParameters("29.02.2024", 1);
    std::vector<std::string> errors;
    RunIgnoringErrors([window] { window->send("PSHBERECHNEN"); }, errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(launcher.opened.empty());
    ASSERT_FALSE(boxes.Boxes().empty());
    const std::string& told = boxes.Boxes()[0].text;
    EXPECT_EQ(told.rfind("Fehler 10505: Temporäre Datei für "_a + NativePath("KLAGE.DBF") +
                             " konnte nicht geöffnet werden!\r\n\r\n"_a,
                         0),
              0u)
        << told;
    EXPECT_NE(told.find(tempFolder), std::string::npos) << told;
    EXPECT_EQ(LastBox(), "Fehler beim Öffnen der Dateien!"_a);
    std::filesystem::remove(c.spoiled);
  }
  boxes.Clear();
  AnswerParameters("29.02.2024", 1);
  window->send("PSHBERECHNEN");
  EXPECT_EQ(launcher.opened.size(), 1u) << LastBox();
}

// A full disk at any step of "Forderung berechnen" (the temporary folder,
// where the run's copies, indexes and the statement go): the run ends, and
// what the clerk is told says that the disk is full; the window is given
// back and the next run works.
TEST_F(FileCommandsTest, AFullDiskDuringTheRunSaysSo) {
  DTATABAUTOR& window = ClaimFileWithPostings();
  const std::string diskFull = platform::os::ErrorText(platform::os::ErrorCode::kDiskFull);
  int openingFailures = 0;
  int documentFailures = 0;  // the statement's own write
  int handedOver = 0;        // a statement handed to the viewer
  std::uint64_t n = 1;
  for (; n < 200; ++n) {
    SCOPED_TRACE("file step " + std::to_string(n));
    boxes.Clear();
    launcher.opened.clear();
    AnswerParameters("29.02.2024", 1);
    std::vector<std::string> errors;
    platform::os::FailAtFileStep(n);
    RunIgnoringErrors([&window] { window.send("PSHBERECHNEN"); }, errors);
    const bool reached = platform::os::FileStepsTaken() >= n;
    platform::os::FailAtFileStep(0);
    std::string told;
    for (const std::string& error : errors) told += "Laufzeitfehler|" + error + "\n";
    for (const auto& box : boxes.Boxes()) told += box.caption + "|" + box.text + "\n";
    // Without a statement the clerk learns why; what is said names the full
    // disk.
    if (launcher.opened.empty()) {
      EXPECT_FALSE(told.empty());
    }
    if (!told.empty()) {
      EXPECT_NE(told.find(diskFull), std::string::npos) << told;
    }
    if (told.find("Fehler 310: Schreibfehler in Ausgabedatei!\r\n\r\n" + diskFull) != std::string::npos)
      ++documentFailures;
    // A statement handed to the viewer stands: no run-time error after it
    // (the run's scratch tables closed, its copy removed) casts doubt on it.
    if (!launcher.opened.empty()) {
      ++handedOver;
      EXPECT_TRUE(errors.empty()) << told;
    }
    // The opening of the run's files (its copies and indexes in the
    // temporary folder) says it in the run's own boxes, its numbered text
    // and then "Fehler beim Öffnen der Dateien!", not in a run-time box.
    if (LastBox() == "Fehler beim Öffnen der Dateien!"_a) {
      ++openingFailures;
      EXPECT_TRUE(errors.empty()) << told;
      ASSERT_EQ(boxes.Boxes().size(), 2u) << told;
      EXPECT_EQ(boxes.Boxes()[0].text.rfind("Fehler 105", 0), 0u) << told;
    }
    ExpectWindowBack(window, 1);
    if (!reached) break;
  }
  EXPECT_GT(openingFailures, 5);
  EXPECT_GT(documentFailures, 0);
  EXPECT_GT(handedOver, 0);

  // No room at all: the run's copy of the claim file is not made, and its
  // box says why.
  {
    boxes.Clear();
    launcher.opened.clear();
    AnswerParameters("29.02.2024", 1);
    std::vector<std::string> errors;
    qvtest::FileSizeLimit full(1);
    RunIgnoringErrors([&window] { window.send("PSHBERECHNEN"); }, errors);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(boxes.Boxes().size(), 2u) << LastBox();
    EXPECT_EQ(boxes.Boxes()[0].text.rfind("Fehler 10505: Temporäre Datei "_a, 0), 0u) << boxes.Boxes()[0].text;
    EXPECT_NE(boxes.Boxes()[0].text.find("\r\n\r\n" + diskFull + ": "), std::string::npos) << boxes.Boxes()[0].text;
    EXPECT_EQ(LastBox(), "Fehler beim Öffnen der Dateien!"_a);
    EXPECT_TRUE(launcher.opened.empty());
  }
  ExpectWindowBack(window, 1);
  boxes.Clear();
  launcher.opened.clear();
  AnswerParameters("29.02.2024", 1);
  window.send("PSHBERECHNEN");
  EXPECT_EQ(launcher.opened.size(), 1u) << LastBox();
}

// ------------------------------------------------------ reorganisation

TEST_F(FileCommandsTest, ReorganisationNeedsASavedFileAndReopensIt) {
  DTATABAUTOR& fresh = NewClaimFile();
  fresh.send("PSHREORG");
  EXPECT_EQ(LastBox(), "Bitte speichern Sie die Datei vor dem Reorganisieren zunächst!"_a);
  EXPECT_EQ(Window(), &fresh);
  boxes.Answer(BoxReply::No);  // not saved
  fresh.send("PSHCLOSE");
  Pump();
  ASSERT_EQ(Window(), nullptr);

  MakeClaimFile("AKTE.DBF", {{Date::FromYmd(2024, 1, 15), "HF", "Rechnung"}});
  DTATABAUTOR* window = Open("AKTE.DBF");
  ASSERT_NE(window, nullptr);
  boxes.Answer(BoxReply::No);
  window->send("PSHREORG");
  EXPECT_EQ(boxes.Boxes().back().text, "Möchten Sie die Datenbank \r\nAKTE.DBF\r\nwirklich reorganisieren?"_a);
  EXPECT_EQ(Window(), window);

  boxes.Answer(BoxReply::Yes);
  window->send("PSHREORG");
  Pump();
  DTATABAUTOR* reopened = Window();
  ASSERT_NE(reopened, nullptr);
  EXPECT_NE(reopened, window);
  EXPECT_EQ(reopened->Caption(), "Forderungsdatei: " + NativePath("AKTE.DBF"));
  EXPECT_EQ(reopened->Server()->RecCount(), 1u);
}

// --------------------------------------------------------------- other programs

// A claim file as the program writes it, read by other programs: Datei →
// Neu from a template that has the memo field TFELD, a posting with its
// text and memo, Datei → Speichern unter. python3-dbf and python3-dbfread,
// told no code page, read the text from the field and from the memo.
TEST_F(FileCommandsTest, OtherProgramsReadASavedClaimFileWithoutBeingToldItsCodePage) {
  const std::string python = "/usr/bin/python3";
  const std::string script = std::string(QV_SOURCE_DIR) + "/tests/platform/dbf/dbf_crosscheck.py";
  if (qvtest::RunCommand(python + " -c 'import dbf, dbfread' 2>/dev/null").exitCode != 0)
    GTEST_SKIP() << "python3-dbf or python3-dbfread is not installed";
  platform::dbf::Structure layout = quorvell::ClaimFileStructure();
  layout.push_back({"TFELD", 'M', 10, 0});
  platform::dbf::CreateTable(Folder() + "\\FGGEN.QVD", layout);
  const std::string text = "Müller § 13 Gebühr"_a;

  DTATABAUTOR& window = NewClaimFile();
  const auto& server = window.Server();
  ASSERT_TRUE(server->Append());
  server->FieldPut(Value(Symbol("BDATUM")), Value(Date::FromYmd(2024, 1, 15)));
  server->FieldPut(Value(Symbol("BART")), Value("HF"));
  server->FieldPut(Value(Symbol("BBETRAG")), Value(1000.0));
  server->FieldPut(Value(Symbol("BTEXT")), Value(text));
  server->FieldPut(Value(Symbol("TFELD")), Value(text));
  ASSERT_TRUE(server->Commit());
  files.Answer({Folder() + "\\AKTE.DBF", false});
  shell->FILESAVEAS();
  Pump();
  ASSERT_TRUE(std::filesystem::exists(NativePath("AKTE.dbf"))) << LastBox();
  EXPECT_TRUE(std::filesystem::exists(NativePath("AKTE.dbt")));

  for (const char* reader : {"dbf", "dbfread"}) {
    const qvtest::CommandResult out =
        qvtest::RunCommand(python + " " + script + " values " + reader + " " + NativePath("AKTE.dbf") + " BTEXT TFELD");
    ASSERT_EQ(out.exitCode, 0) << reader;
    EXPECT_EQ(out.output, rt::Cp1252ToUtf8(text + "\t" + text + "\n")) << reader;
  }
}

// --------------------------------------------------------------- close

// A new claim file closed by "Sch&ließen", by the program's end or by
// "Alle schließen": the question "Möchten Sie die Datei speichern?" with
// Ja, Nein and Abbrechen, asked once. The window closes only once the claim
// file is saved under the clerk's name (".DBF" added unless the name ends in
// it in any letter case, a dot inside the name beginning no extension) or
// the answer was Nein. Abbrechen, a cancelled dialog or a copy that cannot
// be written keep it open, and the program with it; a second close then
// saves the posting. Each claim file is read back from its file.
TEST_F(FileCommandsTest, ClosingANewClaimFileClosesOnlyWhenSavedOrNein) {
  struct Case {
    const char* name;
    BoxReply answer;    // to the question
    const char* typed;  // in the save dialog (under "ablage"); empty: cancelled
    const char* saved;  // the file written, upper-cased; empty: none, the window stays
    std::vector<std::string> boxesAfter;
  };
  const std::string question = "Diese Datei ist noch nicht gespeichert worden! Möchten Sie die Datei speichern?"_a;
  // The save's box says why it failed.
  const std::string notSaved = "Aktuelle Datei konnte nicht gespeichert werden!\r\n\r\n" +
                               platform::os::ErrorText(platform::os::ErrorCode::kPathNotFound) + ": " +
                               NativePath("ablage/fehlt/KUNDE.dbf");
  const Case cases[] = {
      {"Nein", BoxReply::No, "", "", {}},
      {"Abbrechen", BoxReply::Cancel, "", "", {}},
      {"Ja, the dialog cancelled", BoxReply::Yes, "", "", {}},
      {"Ja, a folder that does not exist", BoxReply::Yes, "fehlt\\KUNDE", "", {notSaved}},
      {"Ja, KUNDE.DBF", BoxReply::Yes, "KUNDE.DBF", "KUNDE.DBF", {}},
      {"Ja, typed without extension", BoxReply::Yes, "KUNDE", "KUNDE.DBF", {}},
      {"Ja, a name with dots", BoxReply::Yes, "Meier GmbH & Co. KG", "MEIER GMBH & CO. KG.DBF", {}},
      {"Ja, the extension in another case", BoxReply::Yes, "kunde.dBf", "KUNDE.DBF", {}},
      {"Ja, another extension", BoxReply::Yes, "KUNDE.TXT", "KUNDE.TXT.DBF", {}},
  };
  struct Route {
    const char* name;
    bool quits;  // the program's end: its own question comes first
    std::function<void(DTATABAUTOR&)> close;
  };
  const Route routes[] = {
      {"Schliessen", false, [](DTATABAUTOR& w) { w.oCCPSHCLOSE->Click(); }},
      {"Ende", true, [this](DTATABAUTOR&) { Command(quorvell::IDM_MENDATA_WD_DATEI_ENDE_ID); }},
      {"Alle schliessen", false, [this](DTATABAUTOR&) { shell->FENSTERSCHLIESSEN(); }},
  };
  std::filesystem::create_directory(NativePath("ablage"));
  // The postings of a claim file on disk: {count, first amount}.
  const auto postings = [this](const std::string& file) {
    quorvell::DBDATABLANC check{Value(file)};
    check.GoTop();
    const std::pair<std::uint32_t, double> result{check.RecCount(),
                                                  check.FieldGet(Value(Symbol("BBETRAG"))).AsNumber()};
    check.Close();
    return result;
  };
  const auto savedNames = [this] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(NativePath("ablage")))
      names.push_back(rt::Upper(entry.path().filename().string()));
    std::sort(names.begin(), names.end());
    return names;
  };
  for (const Route& route : routes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(route.name) + ": " + c.name);
      if (shell->IsDestroyed()) shell = std::make_shared<WINSHELL>(app.get());
      app->saveDa = false;
      DTATABAUTOR& window = NewClaimFile();
      Post(window, {Date::FromYmd(2024, 1, 15), "HF", 1000.0});
      const std::string copy = rt::AppText("PATH") + rt::AppText("FILE");
      boxes.Clear();
      if (route.quits) boxes.Answer(BoxReply::Yes);  // "Möchten Sie das Programm wirklich beenden?"
      boxes.Answer(c.answer);
      const std::size_t requests = files.Requests().size();
      if (c.answer == BoxReply::Yes) files.Answer({*c.typed ? Folder() + "\\ablage\\" + c.typed : "", false});
      route.close(window);
      Pump();

      std::vector<std::string> texts;
      for (const auto& box : boxes.Boxes()) texts.push_back(box.text);
      ASSERT_EQ(std::count(texts.begin(), texts.end(), question), 1) << (texts.empty() ? "" : texts.back());
      const auto asked = std::find(texts.begin(), texts.end(), question);
      const auto& box = boxes.Boxes()[static_cast<std::size_t>(asked - texts.begin())];
      EXPECT_EQ(box.caption, "BENUTZERHINWEIS:");
      EXPECT_EQ(box.style & gui::kBoxButtonMask, gui::kBoxYesNoCancel);
      EXPECT_EQ(std::vector<std::string>(asked + 1, texts.end()), c.boxesAfter);
      EXPECT_EQ(files.Requests().size(), requests + (c.answer == BoxReply::Yes ? 1 : 0));
      if (files.Requests().size() > requests) {
        EXPECT_EQ(files.Requests().back().caption, "Datei speichern unter ...");
        EXPECT_EQ(files.Requests().back().initialFolder, rt::AppText("PATHDBF"));
      }

      const bool closes = *c.saved != '\0' || c.answer == BoxReply::No;
      EXPECT_EQ(Window() == nullptr, closes);
      EXPECT_EQ(shell->IsDestroyed(), route.quits && closes);
      if (*c.saved != '\0') {
        EXPECT_TRUE(app->saveDa);
        EXPECT_EQ(savedNames(), (std::vector<std::string>{c.saved, rt::Upper(std::string(c.saved, std::strlen(c.saved) - 4)) + ".INI"}));
        EXPECT_EQ(postings(Folder() + "\\ablage\\" + c.saved), (std::pair<std::uint32_t, double>{1, 1000.0}));
        // The temporary copy goes once the claim file lives under its name.
        EXPECT_FALSE(platform::os::FileExists(copy));
      } else if (closes) {
        // Nein: the temporary copy is all there is of the claim file.
        EXPECT_FALSE(app->saveDa);
        EXPECT_TRUE(savedNames().empty());
        EXPECT_EQ(postings(copy), (std::pair<std::uint32_t, double>{1, 1000.0}));
      } else {
        // Kept: the window on its claim file, browsing, nothing written
        // elsewhere; a second close saves it.
        ASSERT_EQ(Window(), &window);
        EXPECT_TRUE(window.ReadOnly());
        EXPECT_FALSE(app->saveDa);
        EXPECT_EQ(rt::AppText("PATH") + rt::AppText("FILE"), copy);
        EXPECT_TRUE(savedNames().empty());
        boxes.Answer(BoxReply::Yes);
        files.Answer({Folder() + "\\ablage\\AKTE", false});
        window.oCCPSHCLOSE->Click();
        Pump();
        EXPECT_EQ(Window(), nullptr);
        EXPECT_EQ(postings(Folder() + "\\ablage\\AKTE.DBF"), (std::pair<std::uint32_t, double>{1, 1000.0}));
      }
      for (const char* name : {"PATH", "FILE", "TEMPFILE", "TEMPPATH"}) {
        if (Window() == nullptr) {
          EXPECT_EQ(rt::AppText(name), "") << name;
        }
      }
      for (const auto& entry : std::filesystem::directory_iterator(NativePath("ablage")))
        std::filesystem::remove(entry.path());
    }
  }

  // A claim file from disk asks nothing.
  if (shell->IsDestroyed()) shell = std::make_shared<WINSHELL>(app.get());
  MakeClaimFile("AKTE.DBF", {{Date::FromYmd(2024, 1, 15), "HF", "Rechnung"}});
  DTATABAUTOR* window = Open("AKTE.DBF");
  ASSERT_NE(window, nullptr);
  boxes.Clear();
  window->send("PSHCLOSE");
  Pump();
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(rt::AppText("FILE"), "");
}

// "Alle schließen" while a posting of a new claim file is edited: "Nein" to
// the edit's question, then "Abbrechen" to the claim file's: the window
// stays, browsing, the posting as it was before the edit (a posting added
// by "&Neu" not in the file), and a later close asks about the claim file
// again.
TEST_F(FileCommandsTest, AnEditDroppedByAKeptCloseEndsAndTheWindowBrowses) {
  for (const bool added : {false, true}) {
    SCOPED_TRACE(added ? "a new posting" : "a changed posting");
    app->saveDa = false;
    DTATABAUTOR& window = NewClaimFile();
    Post(window, {Date::FromYmd(2024, 1, 15), "HF", 1000.0, "Rechnung"});
    window.Server()->GoTop();
    if (added) {
      NewPosting(window, "ZS");
    } else {
      window.PSHEDIT();
      Type(*window.oTABAUTORFORM->oDCBTEXT, "getippt");
    }
    ASSERT_FALSE(window.ReadOnly());
    const std::string copy = rt::AppText("PATH") + rt::AppText("FILE");
    boxes.Clear();
    boxes.Answer(BoxReply::No);      // the edit: not saved
    boxes.Answer(BoxReply::Cancel);  // the claim file: Abbrechen
    shell->FENSTERSCHLIESSEN();
    Pump();
    ASSERT_EQ(boxes.Boxes().size(), 2u) << LastBox();
    EXPECT_EQ(boxes.Boxes()[0].text, quorvell::kUnsavedEditQuestion);
    ASSERT_EQ(Window(), &window);
    EXPECT_TRUE(window.ReadOnly());
    EXPECT_EQ(window.Caption(), "Datei wurde noch NICHT gespeichert!");
    {
      quorvell::DBDATABLANC check{Value(copy)};
      check.GoTop();
      EXPECT_EQ(rt::RTrim(check.FieldGet(Value(Symbol("BTEXT"))).AsString()), "Rechnung");
      // A posting added by "&Neu" and never saved was never appended.
      EXPECT_EQ(check.RecCount(), 1u);
      check.Close();
    }
    boxes.Clear();
    boxes.Answer(BoxReply::No);  // the claim file: not saved
    shell->FENSTERSCHLIESSEN();
    Pump();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "BENUTZERHINWEIS:");
    EXPECT_EQ(Window(), nullptr);
  }
}

// The temporary folder after a day's work: a new claim file's copy while
// it is unsaved, and the documents; no statement table outlives its run,
// and the copy goes once the claim file is saved under the user's name.
TEST_F(FileCommandsTest, TheTemporaryFolderKeepsNoStatementTableOrCopyOfASavedFile) {
  DTATABAUTOR& fresh = ClaimFileWithPostings();
  const std::string file = rt::AppText("FILE");
  const std::string stem = file.substr(0, file.size() - 4);
  const std::vector<std::string> copy = {stem + ".ini", stem + ".ntx", stem + ".qvd"};
  EXPECT_EQ(TempFolderNames(), copy);

  // A run on the unsaved file: its statement table goes, its document stays.
  AnswerParameters("29.02.2024", 1);
  std::vector<std::string> during;
  modal.part = [this, inner = modal.part, &during](gui::DialogWindow& dialog) {
    during = TempFolderNames();
    inner(dialog);
  };
  fresh.send("PSHBERECHNEN");
  ASSERT_EQ(launcher.opened.size(), 1u) << LastBox();
  // While the dialog showed, the statement table lay beside the copy.
  const std::string statementTable = rt::AppText("TEMPFILE");
  const std::string tableName = statementTable.substr(statementTable.rfind('\\') + 1);
  EXPECT_NE(std::find(during.begin(), during.end(), tableName + ".qvd"), during.end()) << tableName;
  EXPECT_NE(std::find(during.begin(), during.end(), tableName + ".ntx"), during.end()) << tableName;
  const std::string document = launcher.opened[0].target.substr(launcher.opened[0].target.rfind('\\') + 1);
  std::vector<std::string> expected = copy;
  expected.insert(expected.begin(), document);
  EXPECT_EQ(TempFolderNames(), expected);

  // Saved under the user's name: the window closes and opens the saved
  // file; the copy is gone.
  files.Answer({Folder() + "\\KUNDE.DBF", false});
  Command(quorvell::IDM_MENDATA_WD_DATEI_SPEICHERN_UNTER_ID);
  Pump();
  DTATABAUTOR* saved = Window();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Server()->RecCount(), 2u);
  EXPECT_EQ(TempFolderNames(), std::vector<std::string>{document});

  // A run on the saved file, and its window closed: only the document.
  AnswerParameters("29.02.2024", 1);
  launcher.opened.clear();
  saved->send("PSHBERECHNEN");
  ASSERT_EQ(launcher.opened.size(), 1u) << LastBox();
  saved->send("PSHCLOSE");
  Pump();
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(TempFolderNames(), std::vector<std::string>{document});
  EXPECT_TRUE(std::filesystem::exists(NativePath("KUNDE.dbf")));
}

// A record in the edit state when the window closes otherwise than by its
// own save: an edited posting gets back what it held when editing began,
// a posting added by "&Neu" and never saved is deleted. "Sch&ließen" drops
// the typed changes the same way.
TEST_F(FileCommandsTest, AnUnsavedEditDoesNotOutliveTheWindow) {
  struct Case {
    const char* how;
    std::function<void(DTATABAUTOR&)> close;
  };
  const Case cases[] = {
      // "Alle schließen", the unsaved edit's question answered "Nein".
      {"Alle schliessen", [this](DTATABAUTOR&) {
         boxes.Answer(BoxReply::No);
         shell->CloseChildren();
       }},
      {"the close button", [](DTATABAUTOR& w) { w.PSHCLOSE(); }},
      // The main window's close box, answered "Ja", the edit's question
      // "Nein".
      {"program end", [this](DTATABAUTOR&) {
         boxes.Answer(BoxReply::Yes);
         boxes.Answer(BoxReply::No);
         gui::Event close{gui::WM_CLOSE};
         EXPECT_TRUE(shell->QueryClose(close));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    MakeClaimFile("AKTE.DBF", {{Date::FromYmd(2024, 1, 15), "HF", "Rechnung"}});
    DTATABAUTOR* window = Open("AKTE.DBF");
    ASSERT_NE(window, nullptr);
    window->PSHEDIT();
    ASSERT_FALSE(window->ReadOnly());
    Type(*window->oTABAUTORFORM->oDCBTEXT, "getippt");
    Pick(*window, "BART", Value("ZS"));
    // A save its checks refuse stores nothing.
    Type(*window->oTABAUTORFORM->oDCBDATUM, "");
    window->PSHEDIT();
    ASSERT_FALSE(window->ReadOnly());
    c.close(*window);
    Pump();
    ASSERT_EQ(Window(), nullptr);

    quorvell::DBDATABLANC check(Value(Folder() + "\\AKTE.DBF"));
    EXPECT_EQ(check.RecCount(), 1u);
    check.GoTop();
    EXPECT_EQ(rt::RTrim(check.FieldGet(Value(Symbol("BTEXT"))).AsString()), "Rechnung");
    EXPECT_EQ(rt::RTrim(check.FieldGet(Value(Symbol("BART"))).AsString()), "HF");
    EXPECT_EQ(check.FieldGet(Value(Symbol("BDATUM"))).AsDate(), Date::FromYmd(2024, 1, 15));
    check.Close();
    std::filesystem::remove(NativePath("AKTE.DBF"));

    // "&Neu" and never saved.
    MakeClaimFile("AKTE.DBF", {{Date::FromYmd(2024, 1, 15), "HF", "Rechnung"}});
    window = Open("AKTE.DBF");
    ASSERT_NE(window, nullptr);
    NewPosting(*window, "ZS");
    c.close(*window);
    Pump();
    ASSERT_EQ(Window(), nullptr);
    // Never saved, it was never appended.
    quorvell::DBDATABLANC added(Value(Folder() + "\\AKTE.DBF"));
    EXPECT_EQ(added.RecCount(), 1u);
    added.Close();
    std::filesystem::remove(NativePath("AKTE.DBF"));
  }
}

// "Speichern unter" with the name typed as a clerk types it, without an
// extension: the claim file is saved as Akte_Müller.DBF, opened in its new
// window, and opens again after it was closed.
TEST_F(FileCommandsTest, ANameWithoutExtensionIsSavedAsClaimFileAndOpensAgain) {
  ClaimFileWithPostings();
  files.Answer({Folder() + "\\" + "Akte_Müller"_a, false});
  Command(27430);  // "Speichern unter ..."
  Pump();
  EXPECT_TRUE(boxes.Boxes().empty()) << LastBox();
  ASSERT_EQ(files.Requests().size(), 1u);
  EXPECT_EQ(files.Requests()[0].defaultExtension, "DBF");
  EXPECT_TRUE(app->saveDa);
  EXPECT_EQ(rt::AppText("FILE"), "Akte_Müller.DBF"_a);
  EXPECT_TRUE(std::filesystem::exists(NativePath("Akte_M\xC3\xBCller.dbf")));
  DTATABAUTOR* saved = Window();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Server()->RecCount(), 2u);

  saved->oCCPSHCLOSE->Click();
  Pump();
  ASSERT_EQ(Window(), nullptr);
  DTATABAUTOR* reopened = Open("Akte_Müller.DBF"_a);
  ASSERT_NE(reopened, nullptr) << LastBox();
  EXPECT_EQ(reopened->Server()->RecCount(), 2u);
  reopened->Server()->GoTop();
  EXPECT_EQ(rt::RTrim(Field(*reopened, "BTEXT").AsString()), "Rechnung 1");

  // A name with another extension, or a dot inside it, is no refusal: it
  // gets ".DBF" too.
  for (const char* typed : {"Akte.txt", "Meier GmbH & Co. KG"}) {
    SCOPED_TRACE(typed);
    boxes.Clear();
    files.Answer({Folder() + "\\" + typed, false});
    Command(27430);
    Pump();
    EXPECT_TRUE(boxes.Boxes().empty()) << LastBox();
    EXPECT_EQ(rt::AppText("FILE"), std::string(typed) + ".DBF");
    EXPECT_TRUE(std::filesystem::exists(NativePath(std::string(typed) + ".dbf")));
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->Server()->RecCount(), 2u);
  }
}

// A new claim file closed with "Nein" stays as its copy in the temporary
// folder; Öffnen of that copy gives it back as the new claim file it was
// (not yet saved), and Speichern unter gives it a name, after which the
// copy goes. A ".qvd" elsewhere is refused with why and where the copies
// lie.
TEST_F(FileCommandsTest, TheKeptCopyOfANewClaimFileOpensAndIsSavedUnderAName) {
  DTATABAUTOR& fresh = ClaimFileWithPostings();
  const std::string copy = rt::AppText("PATH") + rt::AppText("FILE");
  boxes.Answer(BoxReply::No);  // "Möchten Sie die Datei speichern?"
  fresh.oCCPSHCLOSE->Click();
  Pump();
  ASSERT_EQ(Window(), nullptr);
  ASSERT_TRUE(platform::os::FileExists(copy));

  boxes.Clear();
  files.Answer({copy, false});
  Command(quorvell::IDM_MENDATA_WD_DATEI_OEFFNEN_ID);
  Pump();
  DTATABAUTOR* kept = Window();
  ASSERT_NE(kept, nullptr) << LastBox();
  EXPECT_TRUE(boxes.Boxes().empty()) << LastBox();
  EXPECT_EQ(kept->Server()->RecCount(), 2u);
  EXPECT_FALSE(app->saveDa);
  EXPECT_EQ(kept->Caption(), "Datei wurde noch NICHT gespeichert!");

  files.Answer({Folder() + "\\Akte Meier", false});
  Command(quorvell::IDM_MENDATA_WD_DATEI_SPEICHERN_UNTER_ID);
  Pump();
  DTATABAUTOR* saved = Window();
  ASSERT_NE(saved, nullptr) << LastBox();
  EXPECT_TRUE(boxes.Boxes().empty()) << LastBox();
  EXPECT_TRUE(app->saveDa);
  EXPECT_EQ(rt::AppText("FILE"), "Akte Meier.DBF");
  EXPECT_EQ(saved->Server()->RecCount(), 2u);
  saved->Server()->GoTop();
  EXPECT_EQ(rt::RTrim(Field(*saved, "BTEXT").AsString()), "Rechnung 1");
  EXPECT_TRUE(TempFolderNames().empty());
  saved->send("PSHCLOSE");
  Pump();
  ASSERT_EQ(Window(), nullptr);

  // The template beside the claim files is no claim file of the clerk's.
  boxes.Clear();
  files.Answer({Folder() + "\\FGGEN.QVD", false});
  Command(quorvell::IDM_MENDATA_WD_DATEI_OEFFNEN_ID);
  EXPECT_EQ(Window(), nullptr);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Fehler 101011");
  EXPECT_EQ(LastBox(), "Kann die Datei " + NativePath("FGGEN.QVD") + " nicht öffnen.\r\n\r\n"_a +
                           "Eine Forderungsdatei hat die Endung .DBF. Eine neue, noch nicht gespeicherte "
                           "Forderungsdatei liegt mit der Endung .qvd im Ordner " +
                           NativePath("cache") + "/quorvell/tmp/.");
}

// A folder the clerk may not write: Speichern unter into it says so with
// the system's reason and keeps the new claim file open; a claim file in it
// is refused at Öffnen with a plain reason, and stays as it was.
TEST_F(FileCommandsTest, AFolderNotToBeWrittenIsNamedAsTheReason) {
  const std::string denied = platform::os::ErrorText(platform::os::ErrorCode::kAccessDenied);
  std::filesystem::create_directory(NativePath("nurlesen"));
  MakeClaimFile("AKTE.DBF", {{Date::FromYmd(2024, 1, 15), "HF", "Rechnung"}});
  std::filesystem::rename(NativePath("AKTE.DBF"), NativePath("nurlesen/AKTE.DBF"));
  const std::string bytes = ReadFile("nurlesen/AKTE.DBF");
  DTATABAUTOR& fresh = ClaimFileWithPostings();
  const std::string copy = rt::AppText("PATH") + rt::AppText("FILE");
  qvtest::ReadOnlyFolder readOnly(NativePath("nurlesen"));

  boxes.Clear();
  files.Answer({Folder() + "\\nurlesen\\NEU", false});
  Command(quorvell::IDM_MENDATA_WD_DATEI_SPEICHERN_UNTER_ID);
  Pump();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(LastBox().rfind("Aktuelle Datei konnte nicht gespeichert werden!\r\n\r\n" + denied + ": " +
                                NativePath("nurlesen/"),
                            0),
            0u)
      << LastBox();
  EXPECT_EQ(Window(), &fresh);
  EXPECT_FALSE(app->saveDa);
  EXPECT_EQ(rt::AppText("PATH") + rt::AppText("FILE"), copy);
  EXPECT_FALSE(std::filesystem::exists(NativePath("nurlesen/NEU.dbf")));
  boxes.Answer(BoxReply::No);  // "Möchten Sie die Datei speichern?"
  fresh.send("PSHCLOSE");
  Pump();
  ASSERT_EQ(Window(), nullptr);

  boxes.Clear();
  files.Answer({Folder() + "\\nurlesen\\AKTE.DBF", false});
  Command(quorvell::IDM_MENDATA_WD_DATEI_OEFFNEN_ID);
  Pump();
  EXPECT_EQ(Window(), nullptr);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Datei öffnen"_a);
  EXPECT_EQ(LastBox(), "Kann die Datei " + NativePath("nurlesen/AKTE.DBF") + " nicht öffnen.\r\n\r\n"_a + denied +
                           ": In den Ordner " + NativePath("nurlesen/") +
                           " darf nicht geschrieben werden. Eine Forderungsdatei wird nur in einem Ordner bearbeitet, "
                           "in den sie ihre Buchungen und ihren Index schreiben kann; kopieren Sie sie in einen "
                           "solchen Ordner.");
  EXPECT_EQ(ReadFile("nurlesen/AKTE.DBF"), bytes);
  EXPECT_EQ(rt::AppText("FILE"), "");
}

// A user's file under a name Speichern unter writes beside a claim file (a
// copy under the name the new table is staged under, a text under the name
// of the save's record, a file under the name the index going is staged
// under): the save onto that claim file is refused, and the box names that
// file with its folder as the clerk finds it and says to move it away,
// never the claim file. The claim file, the user's file and the window on
// the new claim file stay as they were.
TEST_F(FileCommandsTest, ASaveRefusedForAUsersFileNamesThatFileNeverTheClaimFile) {
  MakeClaimFile("AKTE.DBF", {{Date::FromYmd(2024, 1, 15), "HF", "Rechnung"}});
  const std::string claim = ReadFile("AKTE.DBF");
  DTATABAUTOR& fresh = ClaimFileWithPostings();
  const std::string copy = rt::AppText("PATH") + rt::AppText("FILE");
  for (const char* name : {"AKTE.DBF.qvs", "AKTE.DBF.qvp", "AKTE.DBF~AKTE.ntx.qvg"}) {
    SCOPED_TRACE(name);
    WriteFile(name, "meine Datei");
    boxes.Clear();
    files.Answer({Folder() + "\\AKTE", false});
    boxes.Answer(BoxReply::Yes);  // to the question whether to replace AKTE.DBF
    Command(quorvell::IDM_MENDATA_WD_DATEI_SPEICHERN_UNTER_ID);
    Pump();
    EXPECT_EQ(LastBox(), "Aktuelle Datei konnte nicht gespeichert werden!\r\n\r\nDie Datei " + NativePath(name) +
                             " stammt nicht von diesem Programm und bleibt unberührt; solange sie dort liegt, kann "_a
                             "die Datei daneben nicht geschrieben werden. Verschieben Sie sie bitte in einen "
                             "anderen Ordner."_a);
    EXPECT_EQ(ReadFile(name), "meine Datei");
    EXPECT_EQ(ReadFile("AKTE.DBF"), claim);
    EXPECT_EQ(Window(), &fresh);
    EXPECT_EQ(rt::AppText("PATH") + rt::AppText("FILE"), copy);
    std::filesystem::remove(NativePath(name));
  }
}

// A claim file whose name holds a dot ("Meier GmbH & Co. KG.dbf") keeps its
// index beside it under that name with ".ntx": opened twice, each time the
// calculation finds the index the window keeps, and no file without
// extension appears, beside the claim file or in the temporary folder.
TEST_F(FileCommandsTest, AClaimNameWithADotKeepsItsIndexUnderItsOwnName) {
  const std::string name = "Meier GmbH & Co. KG";
  MakeClaimOf10000(NativePath(name + ".dbf"), Folder() + "\\" + name + ".dbf");
  const auto stray = [](const std::string& folder) {
    std::vector<std::string> found;
    if (std::filesystem::exists(folder))
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file() && rt::Upper(entry.path().filename().string()).ends_with("CO. KG"))
          found.push_back(entry.path());
    return found;
  };
  for (int time = 1; time <= 2; ++time) {
    SCOPED_TRACE(time);
    DTATABAUTOR* window = Open(name + ".dbf");
    ASSERT_NE(window, nullptr) << LastBox();
    EXPECT_TRUE(std::filesystem::exists(NativePath(name + ".ntx")));
    AnswerParameters("29.02.2024", 1);
    launcher.opened.clear();
    window->send("PSHBERECHNEN");
    EXPECT_EQ(launcher.opened.size(), 1u) << LastBox();
    ExpectWindowBack(*window, 1);
    window->send("PSHCLOSE");
    Pump();
    ASSERT_EQ(Window(), nullptr);
    std::vector<std::string> strays = stray(dir_.path());
    for (const std::string& file : stray(NativePath("cache") + "/quorvell/tmp")) strays.push_back(file);
    EXPECT_EQ(strays, std::vector<std::string>{});
  }
}

// Closing the window while a posting is edited (the program's end, "Alle
// schließen", the main window's close box) asks whether to save it: "Ja"
// saves through the window's checks and closes only when they pass, "Nein"
// drops the edit, "Abbrechen" keeps the window in its edit state with what
// was typed.
TEST_F(FileCommandsTest, ClosingWhileAPostingIsEditedAsksToSaveIt) {
  struct Case {
    const char* name;
    const char* amount;      // typed into the posting
    BoxReply answer;         // to the question
    bool closes;
    std::string storedText;  // BTEXT in the file once the window is gone
    std::string message;     // the box after the question; empty: none
  };
  const Case cases[] = {
      {"Ja", "250,00", BoxReply::Yes, true, "getippt", ""},
      {"Ja, the check fails", "999.999.999,50", BoxReply::Yes, false, "Rechnung",
       "HINWEIS ZUM BUCHUNGSBETRAG:\r\n"},
      {"Nein", "250,00", BoxReply::No, true, "Rechnung", ""},
      {"Abbrechen", "250,00", BoxReply::Cancel, false, "Rechnung", ""},
  };
  struct Route {
    const char* name;
    std::function<void()> close;
  };
  const Route routes[] = {
      {"Ende", [this] { Command(quorvell::IDM_MENDATA_WD_DATEI_ENDE_ID); }},
      {"Alle schliessen", [this] { shell->FENSTERSCHLIESSEN(); }},
      {"close box", [this] { shell->Handle()->close(); }},
  };
  for (const Route& route : routes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(route.name) + ": " + c.name);
      if (shell->IsDestroyed()) {
        shell = std::make_shared<WINSHELL>(app.get());
      }
      MakeClaimFile("AKTE.DBF", {{Date::FromYmd(2024, 1, 15), "HF", "Rechnung"}});
      DTATABAUTOR* window = Open("AKTE.DBF");
      ASSERT_NE(window, nullptr);
      window->oCCPSHEDIT->Click();
      ASSERT_FALSE(window->ReadOnly());
      Type(*window->oTABAUTORFORM->oDCBTEXT, "getippt");
      Type(*window->oTABAUTORFORM->oDCBBETRAG, c.amount);
      boxes.Clear();
      // The program's end asks its own question first.
      if (std::string(route.name) != "Alle schliessen") boxes.Answer(BoxReply::Yes);
      boxes.Answer(c.answer);
      route.close();
      Pump();
      std::vector<std::string> texts;
      for (const auto& box : boxes.Boxes()) texts.push_back(box.text);
      const auto asked = std::find(texts.begin(), texts.end(), quorvell::kUnsavedEditQuestion);
      ASSERT_NE(asked, texts.end());
      const auto& question = boxes.Boxes()[static_cast<std::size_t>(asked - texts.begin())];
      EXPECT_EQ(question.style & gui::kBoxButtonMask, gui::kBoxYesNoCancel);
      const std::string after = asked + 1 == texts.end() ? "" : *(asked + 1);
      EXPECT_EQ(after.substr(0, c.message.size()), c.message);
      EXPECT_EQ(after.empty(), c.message.empty()) << after;
      EXPECT_EQ(Window() == nullptr, c.closes);
      if (!c.closes) {
        ASSERT_NE(Window(), nullptr);
        EXPECT_FALSE(shell->IsDestroyed());
        EXPECT_FALSE(window->ReadOnly());
        EXPECT_EQ(window->Caption(), "Datensatz in Bearbeitung...");
        EXPECT_EQ(window->oTABAUTORFORM->oDCBTEXT->TextValue(), "getippt");
        EXPECT_EQ(window->oTABAUTORFORM->oDCBBETRAG->TextValue(), c.amount);
        // Dropped after all ("Sch&ließen" drops an edit), so that the next
        // case starts afresh.
        window->PSHCLOSE();
        Pump();
        ASSERT_EQ(Window(), nullptr);
      }
      quorvell::DBDATABLANC check(Value(Folder() + "\\AKTE.DBF"));
      check.GoTop();
      EXPECT_EQ(rt::RTrim(check.FieldGet(Value(Symbol("BTEXT"))).AsString()), c.storedText);
      check.Close();
      std::filesystem::remove(NativePath("AKTE.DBF"));
    }
  }
}

// A claim file whose window closes without a change, after browsing or
// after an edit begun and dropped, keeps its table's bytes.
TEST_F(FileCommandsTest, ACloseWithoutAChangeWritesNothing) {
  for (const bool editing : {false, true}) {
    SCOPED_TRACE(editing ? "editing" : "browsing");
    MakeClaimFile("AKTE.DBF", {{Date::FromYmd(2024, 1, 15), "HF", "Rechnung"}});
    const std::string before = ReadFile("AKTE.DBF");
    DTATABAUTOR* window = Open("AKTE.DBF");
    ASSERT_NE(window, nullptr);
    if (editing) {
      window->oCCPSHEDIT->Click();
      ASSERT_FALSE(window->ReadOnly());
      boxes.Answer(BoxReply::No);
    }
    shell->FENSTERSCHLIESSEN();
    Pump();
    ASSERT_EQ(Window(), nullptr);
    EXPECT_EQ(ReadFile("AKTE.DBF"), before);
    std::filesystem::remove(NativePath("AKTE.DBF"));
  }
}

// The calculation date shows the latest posting's date; a date typed over
// it as digits replaces it, whether the dialog opened with the focus in the
// edit or a click put it there, and the statement runs to that date. A
// date that names no day is refused when the focus leaves the edit, its
// text kept.
TEST_F(FileCommandsTest, TheCalculationDateTypedAsDigitsGivesTheStatementItsDate) {
  DTATABAUTOR& window = ClaimFileWithPostings();
  for (const bool click : {false, true}) {
    SCOPED_TRACE(click ? "click" : "keyboard");
    launcher.opened.clear();
    boxes.Clear();
    std::string shown, refused, typed;
    bool focusStayed = false;
    modal.part = [&](gui::DialogWindow& dialog) {
      auto& parameters = dynamic_cast<DLGFORDGPARAM&>(dialog);
      parameters.gui::Window::Show(gui::SW_SHOWNORMAL);
      Pump();
      QWidget* date = parameters.oDCSLEBERDATUM->Handle();
      shown = parameters.oDCSLEBERDATUM->TextValue();
      if (click) {
        parameters.oDCSLEINTERNESAZ->SetFocus();
        Pump();
        QTest::mouseClick(date, Qt::LeftButton, Qt::NoModifier, QPoint(date->width() / 2, date->height() / 2));
      } else {
        parameters.oDCSLEBERDATUM->SetFocus();
      }
      Pump();
      QTest::keyClicks(date, "31022024");
      QTest::keyClick(date, Qt::Key_Tab);
      Pump();
      refused = parameters.oDCSLEBERDATUM->TextValue();
      focusStayed = QApplication::focusWidget() == date;
      QTest::keyClick(date, Qt::Key_Home);
      QTest::keyClicks(date, "31122024");
      typed = parameters.oDCSLEBERDATUM->TextValue();
      parameters.oCCPSHWEITER->Click();
    };
    window.oCCPSHBERECHNEN->Click();
    modal.part = nullptr;
    EXPECT_EQ(shown, "01.02.2024");
    EXPECT_EQ(refused, "31.02.2024");
    EXPECT_TRUE(focusStayed);
    ASSERT_GE(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Kein zulässiges Datum: 31.02.2024"_a);
    EXPECT_EQ(typed, "31.12.2024");
    EXPECT_EQ(app->fDatum, Date::FromYmd(2024, 12, 31));
    ASSERT_EQ(launcher.opened.size(), 1u) << LastBox();
    const auto document = os::ResolvePath(launcher.opened[0].target);
    ASSERT_TRUE(document.ok());
    std::ifstream in(document.value().native, std::ios::binary);
    const std::string html((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(html.find("31.12.2024"), std::string::npos);
  }
}

}  // namespace
}  // namespace qvtest_app
