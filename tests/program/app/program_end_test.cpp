// The ends of the program: the quit question asks every window's own
// question before any window closes, and "Abbrechen" at any of them leaves
// them all open; "Abbrechen" in the run-time error box drops every edit the
// clerk did not save, as "Nein" to the close question does, before the
// tables close.

#include <gtest/gtest.h>

#include "bookings_fixture.h"
#include "platform/data/db_server.h"
#include "platform/dbf/work_areas.h"
#include "platform/gui/error_handler.h"
#include "platform/gui/protect.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/app_menus.h"
#include "program/app/base_rate_window.h"
#include "program/app/error_quit.h"

namespace qvtest_app {
namespace {

using gui::BoxReply;
using rt::Date;
using rt::Symbol;
using rt::Value;

class ProgramEndTest : public BookingsWindowTest {
 protected:
  void TearDown() override {
    // Errors after the test are the test's failure, never a box or an end.
    rt::SetErrorHandler([](const rt::RuntimeError& error) {
      ADD_FAILURE() << error.what();
      return rt::ErrorAction::Ignore;
    });
    rt::SetQuitHandler([] { ADD_FAILURE() << "the program was asked to end"; });
    platform::dbf::Areas().CloseAll();
    BookingsWindowTest::TearDown();
  }
};

// A claim file open, the base-rate window editing a rate: Alt+F4, "Ja",
// then "Abbrechen" at the base-rate window's question leaves both windows
// open and the edit as it was; the claim file's window closes only once
// every window has agreed.
TEST_F(ProgramEndTest, AbbrechenAtTheSecondWindowLeavesEveryWindowOpen) {
  MakeClaimFile("AKTE.DBF", {{Date::FromYmd(2024, 1, 15), "HF", "Rechnung"}});
  ASSERT_NE(Open("AKTE.DBF"), nullptr);
  Command(quorvell::IDM_MENDATA_WD_KONFIGURATION_BASISZINSSAETZE_ID);
  auto* rates = dynamic_cast<quorvell::DTATABBZSATZ*>(shell->FirstChild(Symbol("DTATABBZSATZ")));
  ASSERT_NE(rates, nullptr);
  rates->PSHEDIT();
  ASSERT_FALSE(rates->ReadOnly());
  Type(*rates->oTABBZSATZFORM->oDCBZSATZ, "7,25");

  boxes.Clear();
  boxes.Answer(BoxReply::Yes);     // "Möchten Sie das Programm wirklich beenden?"
  boxes.Answer(BoxReply::Cancel);  // the base-rate window's "Speichern?"
  Command(quorvell::IDM_MENDATA_WD_DATEI_ENDE_ID);
  Pump();
  ASSERT_EQ(boxes.Boxes().size(), 2u) << LastBox();
  EXPECT_EQ(boxes.Boxes()[1].text, quorvell::kUnsavedEditQuestion);
  EXPECT_FALSE(shell->IsDestroyed());
  EXPECT_NE(Window(), nullptr);
  EXPECT_EQ(shell->FirstChild(Symbol("DTATABBZSATZ")), rates);
  EXPECT_FALSE(rates->ReadOnly());
  EXPECT_EQ(rates->oTABBZSATZFORM->oDCBZSATZ->TextValue(), "7,25");
  EXPECT_EQ(rt::AppText("FILE"), "AKTE.DBF");

  // "Nein" at the same place: every window closes.
  boxes.Clear();
  boxes.Answer(BoxReply::Yes);
  boxes.Answer(BoxReply::No);
  Command(quorvell::IDM_MENDATA_WD_DATEI_ENDE_ID);
  Pump();
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(shell->FirstChild(Symbol("DTATABBZSATZ")), nullptr);
}

// "Abbrechen" in the run-time error box while a posting is edited: the
// claim file holds what it held before the edit (neither what a picker put
// into it or a failed save refused, nor a new posting); then the tables are
// closed and the program ends.
TEST_F(ProgramEndTest, EndingFromTheErrorBoxDropsTheUnsavedEdit) {
  gui::InstallDefaultErrorHandler();
  gui::SetErrorLogPath("");
  std::vector<int> exits;
  quorvell::InstallErrorQuit([&](int code) { exits.push_back(code); });
  for (const bool added : {false, true}) {
    SCOPED_TRACE(added ? "a new posting" : "a changed posting");
    MakeClaimFile("AKTE.DBF", {{Date::FromYmd(2024, 1, 15), "HF", "Rechnung"}});
    DTATABAUTOR* window = Open("AKTE.DBF");
    ASSERT_NE(window, nullptr);
    if (added) {
      NewPosting(*window, "ZS");
    } else {
      EditRefusedBySave(*window);
    }
    boxes.Clear();
    boxes.Answer(BoxReply::Abort);
    exits.clear();
    EXPECT_FALSE(gui::Protect([] { throw rt::RuntimeError("Zahl zu groß für Feld BBETRAG"_a); }));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(exits, std::vector<int>{1});
    auto* server = dynamic_cast<platform::data::DBSERVER*>(window->Server().get());
    ASSERT_NE(server, nullptr);
    EXPECT_FALSE(server->Used());

    quorvell::DBDATABLANC check(Value(Folder() + "\\AKTE.DBF"));
    // A new posting was never appended.
    ASSERT_EQ(check.RecCount(), 1u);
    check.GoTop();
    EXPECT_EQ(rt::RTrim(check.FieldGet(Value(Symbol("BTEXT"))).AsString()), "Rechnung");
    EXPECT_EQ(rt::RTrim(check.FieldGet(Value(Symbol("BART"))).AsString()), "HF");
    EXPECT_EQ(check.FieldGet(Value(Symbol("BDATUM"))).AsDate(), Date::FromYmd(2024, 1, 15));
    check.Close();
    // The program would have ended here: its windows go without a word.
    window->Destroy();
    Pump();
    std::filesystem::remove(NativePath("AKTE.DBF"));
  }
}

}  // namespace
}  // namespace qvtest_app
