// What a posting's or a base rate's edit leaves in the files before its
// save: nothing. Another station, a process of its own on the same claim
// file and base-rate table, computes the statement at each point of an
// edit (a type picked for a new posting, a type changed and not saved, an
// amount the save refuses while its box shows, a base rate typed and the
// page switched) and comes to the figure of the saved postings, without an
// error; the files read back hold what was saved.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "bookings_fixture.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/app_menus.h"
#include "program/app/base_rate_window.h"
#include "program/app/code_pickers.h"
#include "program/calc/buchg.h"
#include "program/calc/calc_progress.h"
#include "program/calc/calc_work_areas.h"
#include "program/calc/statement_run.h"
#include "tests/support/other_station.h"

namespace qvtest_app {
namespace {

namespace dbf = platform::dbf;
using rt::Symbol;
using rt::Value;

// The test's boxes, with a look at the moment each one shows.
class WatchedBoxes : public gui::BoxPresenter {
 public:
  explicit WatchedBoxes(gui::BoxPresenter& boxes) : boxes_(boxes) {}
  gui::BoxReply Show(const gui::BoxRequest& request) override {
    if (onShow) onShow(request);
    return boxes_.Show(request);
  }
  bool Beep(unsigned sound) override { return boxes_.Beep(sound); }
  std::function<void(const gui::BoxRequest&)> onShow;

 private:
  gui::BoxPresenter& boxes_;
};

class UnsavedEditsTest : public BookingsWindowTest {
 protected:
  // "KLAGE.DBF": a main claim of 10.000,00 at 5 points over the base rate
  // from 01.01.2024, opened in the window.
  DTATABAUTOR& OpenClaimFile() {
    MakeClaimOf10000(NativePath(kFile), Folder() + "\\" + kFile);
    DTATABAUTOR* window = Open(kFile);
    EXPECT_NE(window, nullptr) << LastBox();
    Pump();
    return *window;
  }

  // The other station's "Forderung berechnen" of the claim file up to
  // 31.12.2030: the total claim, or the text of the error that ended it.
  std::string OtherStationComputes() const {
    const std::string sys = app->pathSys;
    const std::string folder = Folder() + "\\";
    return qvtest::AnswerOfOtherStation([&]() -> std::string {
      auto station = std::make_shared<rt::MinimalAppObject>();
      std::string error;
      station->messageSink = [&error](const std::string&, const std::string& text) { error = text; };
      station->pathSys = sys;
      station->path = folder;
      station->file = kFile;
      rt::SetMyAppObject(station);
      quorvell::ScopedCalcProgressFactory quiet(quorvell::SilentProgress);
      std::string temp;
      try {
        if (quorvell::FOBE_OPEN(temp)) quorvell::TM_REBGDA(false, 0, 0, rt::Date::FromYmd(2030, 12, 31));
      } catch (const rt::Break&) {
        // The error box's text is the answer.
      }
      quorvell::FOBE_CLOSE();
      if (!error.empty()) return error;
      char total[32];
      std::snprintf(total, sizeof total, "%.2f", station->gBetrag);
      return total;
    });
  }

  // The claim file's postings as the file holds them: "BART BBETRAG" of
  // each live record, in record order.
  std::string StoredPostings() const {
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = true;
    EXPECT_TRUE(areas.Use(Folder() + "\\" + kFile, options));
    dbf::WorkArea& area = areas.CurrentArea();
    std::string rows;
    for (std::uint32_t r = 1; r <= area.LastRec(); ++r) {
      area.GoTo(r);
      if (area.Deleted()) continue;
      char amount[32];
      std::snprintf(amount, sizeof amount, "%.2f", area.FieldGet("BBETRAG").AsNumber());
      rows += rt::AllTrim(area.FieldGet("BART").AsString()) + " " + amount + ";";
    }
    return rows;
  }

  // "&Auswahl" of the posting type, the row of the text chosen, "Übernehmen".
  void PickType(DTATABAUTOR& window, const std::string& text) {
    NextPick(text);
    window.oTABAUTORFORM->oCCPSHBUCHGART->Click();
    modal.part = nullptr;
  }

  static constexpr const char* kFile = "KLAGE.DBF";
};

TEST_F(UnsavedEditsTest, AnotherStationNeverComputesWithAnEditNobodySaved) {
  struct Case {
    const char* name;
    // The clerk's steps; `look` is the other station's look at the files,
    // made at the point the case names.
    std::function<void(DTATABAUTOR&, const std::function<void()>& look)> steps;
  };
  const Case cases[] = {
      {"a type picked for a new posting",
       [this](DTATABAUTOR& window, const std::function<void()>& look) {
         window.PSHADD();
         ASSERT_FALSE(window.ReadOnly());
         PickType(window, "Zahlung Schuldner");
         ASSERT_EQ(rt::AllTrim(window.EditedField(Value(Symbol("BART"))).AsString()), "ZS");
         look();
       }},
      {"a type changed under Bearbeiten and not saved",
       [this](DTATABAUTOR& window, const std::function<void()>& look) {
         window.PSHEDIT();
         ASSERT_FALSE(window.ReadOnly());
         PickType(window, "Inkassokosten");
         ASSERT_EQ(rt::AllTrim(window.EditedField(Value(Symbol("BART"))).AsString()), "IK");
         look();
       }},
      {"an amount the save refuses, while its box shows",
       [this](DTATABAUTOR& window, const std::function<void()>& look) {
         window.PSHEDIT();
         Type(*window.oTABAUTORFORM->oDCBBETRAG, "999.999.999,50");
         WatchedBoxes watched(boxes);
         bool looked = false;
         watched.onShow = [&](const gui::BoxRequest& request) {
           if (request.text.rfind("HINWEIS ZUM BUCHUNGSBETRAG", 0) != 0) return;
           look();
           looked = true;
         };
         gui::ScopedBoxPresenter scoped(watched);
         window.PSHEDIT();
         EXPECT_TRUE(looked) << LastBox();
         EXPECT_FALSE(window.ReadOnly());
       }},
      {"a base rate typed and the page switched",
       [this](DTATABAUTOR&, const std::function<void()>& look) {
         Command(quorvell::IDM_MENDATA_WD_KONFIGURATION_BASISZINSSAETZE_ID);
         auto* rates = dynamic_cast<quorvell::DTATABBZSATZ*>(shell->FirstChild(Symbol("DTATABBZSATZ")));
         ASSERT_NE(rates, nullptr);
         Pump();
         // The rate in force from the last change on.
         rates->Server()->GoBottom();
         rates->PSHEDIT();
         ASSERT_FALSE(rates->ReadOnly());
         Type(*rates->oTABBZSATZFORM->oDCBZSATZ, "9,50");
         rates->oDCTABCONTROL->SelectTab(Symbol("TABBZSATZBROWSE"));
         gui::Event select{gui::WM_NOTIFY};
         rates->TabSelect(select);
         ASSERT_FALSE(rates->ReadOnly());
         look();
         // Closed unsaved ("Nein"), it leaves the table as it was.
         boxes.Answer(gui::BoxReply::No);
         gui::Event close{gui::WM_CLOSE};
         EXPECT_TRUE(rates->QueryClose(close));
         rates->Destroy();
         Pump();
         look();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DTATABAUTOR& window = OpenClaimFile();
    const std::string total = OtherStationComputes();
    // The claim with its interest to the end of 2030.
    ASSERT_GT(std::atof(total.c_str()), 10000.0) << total;
    const std::string stored = StoredPostings();
    ASSERT_EQ(stored, "HF 10000.00;");
    int looks = 0;
    c.steps(window, [&] {
      ++looks;
      EXPECT_EQ(OtherStationComputes(), total);
      EXPECT_EQ(StoredPostings(), stored);
    });
    EXPECT_GT(looks, 0);
    window.Destroy();
    Pump();
    app->file.clear();
    // Nothing of the edit came later either.
    EXPECT_EQ(StoredPostings(), stored);
    EXPECT_EQ(OtherStationComputes(), total);
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path()))
      if (rt::Upper(entry.path().stem().string()) == "KLAGE") std::filesystem::remove(entry.path());
  }
}

}  // namespace
}  // namespace qvtest_app
