// Locks that wait behind the lock window while another station holds the
// record, and appends that reuse a deleted last record: for the current work
// area and for a table server alike.
#include "library/data/record_locks.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <QApplication>
#include <QFontMetrics>
#include <QTimer>
#include <QWidget>

#include "platform/data/db_server.h"
#include "platform/gui/event.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/window.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "tests/library/data/data_fixture.h"
#include "tests/support/other_station.h"

namespace {

using datatest::DataAccessTest;
namespace data = platform::data;
namespace dbf = platform::dbf;
namespace rt = platform::runtime;
namespace tl = tessaral;
namespace gui = platform::gui;

// A clock that lets the other station go once the waits reached a time.
class ReleasingClock : public rt::ManualClock {
 public:
  ReleasingClock() : rt::ManualClock({rt::Date::FromYmd(2024, 3, 5), 10, 0, 0, 0}) {}
  void Sleep(std::uint32_t milliseconds) override {
    rt::ManualClock::Sleep(milliseconds);
    if (station_ != nullptr && TotalSlept() >= releaseAfter_) {
      station_->Release();
      station_ = nullptr;
    }
    if (action_ && TotalSlept() >= actAfter_) std::exchange(action_, nullptr)();
  }
  // Runs `action` once the waits reached the time.
  void At(std::uint64_t milliseconds, std::function<void()> action) {
    actAfter_ = milliseconds;
    action_ = std::move(action);
  }
  void ReleaseAfter(qvtest::OtherStation& station, std::uint64_t milliseconds) {
    station_ = &station;
    releaseAfter_ = milliseconds;
  }

 private:
  qvtest::OtherStation* station_ = nullptr;
  std::uint64_t releaseAfter_ = 0;
  std::function<void()> action_;
  std::uint64_t actAfter_ = 0;
};

// The lock window shown now; null when none is.
tessaral::Lock_Progress* ShownLockWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* window = dynamic_cast<tessaral::Lock_Progress*>(platform::gui::Window::FromHandle(widget));
    if (window != nullptr && !window->IsDestroyed() && window->IsVisible()) return window;
  }
  return nullptr;
}

class RecordLocksTest : public DataAccessTest {
 protected:
  RecordLocksTest() : useReleasingClock_(clock) { MakeTable(win("kunden.dbf"), 3); }

  dbf::WorkArea& OpenShared() {
    dbf::UseOptions options;
    options.alias = "KUNDEN";
    options.shared = true;
    EXPECT_TRUE(dbf::Areas().Use(win("kunden.dbf"), options));
    return dbf::Areas().CurrentArea();
  }

  void DeleteLast() {
    dbf::WorkAreas areas;
    EXPECT_TRUE(areas.Use(win("kunden.dbf")));
    areas.CurrentArea().GoTo(3);
    EXPECT_TRUE(areas.CurrentArea().RLock());
    EXPECT_TRUE(areas.CurrentArea().Delete());
  }

  // Record 3 as "ID|NAME" with "*" when it is marked deleted, and the count.
  std::string LastRecord() {
    dbf::WorkAreas areas;
    EXPECT_TRUE(areas.Use(win("kunden.dbf")));
    dbf::WorkArea& area = areas.CurrentArea();
    area.GoTo(3);
    return std::to_string(area.FieldGet("ID").AsInteger()) + "|" + rt::Trim(area.FieldGet("NAME").AsString()) +
           (area.Deleted() ? "*" : "") + " of " + std::to_string(area.LastRec());
  }

  ReleasingClock clock;
  rt::ScopedClock useReleasingClock_;
};

// The two forms of each operation: on the current work area and on a
// server over the same table.
struct Form {
  const char* name;
  std::function<bool(data::DBSERVER&, int)> lock;
  std::function<bool(data::DBSERVER&, int)> apbl;
};
const Form kForms[] = {
    {"work area", [](data::DBSERVER&, int n) { return tl::Sy_Rlock(n); },
     [](data::DBSERVER&, int n) { return tl::Sy_Apbl(n); }},
    {"server", [](data::DBSERVER& s, int n) { return tl::Sy_DBRlock(s, n); },
     [](data::DBSERVER& s, int n) { return tl::Sy_DBApbl(s, n); }},
};

TEST_F(RecordLocksTest, AFreeRecordLocksAtOnce) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    dbf::WorkArea& area = OpenShared();
    data::DBSERVER server(rt::Value(win("kunden.dbf")), rt::Value(true));
    area.GoTo(2);
    server.GoTo(2);
    EXPECT_TRUE(form.lock(server, 5));
    EXPECT_EQ(clock.TotalSlept(), 0u) << "no wait, no lock window";
    server.Close();
    dbf::Areas().CloseAll();
  }
}

TEST_F(RecordLocksTest, ARecordHeldElsewhereIsObtainedOnTheFourthAttempt) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    const std::uint64_t before = clock.TotalSlept();
    qvtest::RecordHolder holder(win("kunden.dbf"), 2);
    ASSERT_TRUE(holder.holding());
    // The other station lets go ten seconds into the wait: attempts come
    // every three seconds after the first, refused one.
    clock.ReleaseAfter(holder, before + 10000);
    dbf::WorkArea& area = OpenShared();
    data::DBSERVER server(rt::Value(win("kunden.dbf")), rt::Value(true));
    area.GoTo(2);
    server.GoTo(2);
    EXPECT_TRUE(form.lock(server, 0));
    EXPECT_EQ(clock.TotalSlept() - before, 12000u);
    server.Close();
    dbf::Areas().CloseAll();
  }
}

TEST_F(RecordLocksTest, TheLockWindowShowsTheWaitAndItsOutcome) {
  qvtest::RecordHolder holder(win("kunden.dbf"), 2);
  ASSERT_TRUE(holder.holding());
  dbf::WorkArea& area = OpenShared();
  area.GoTo(2);
  {
    // A file lock that is never granted: all attempts, no success text.
    tl::Lock_Progress window;
    window.Show();
    EXPECT_FALSE(window.DoLock(2, true));
    EXPECT_EQ(window.oDCFT_WARNING_FRANCAIS->Caption(), "Trying to LOCK the data file: KUNDEN");
    EXPECT_EQ(window.oDCFT_NOM_DE_INDEX->Caption(), "Presently TRYING to lock the file... PLEASE WAIT...");
    EXPECT_EQ(window.oDCProgressBar1().Position(), 2);
    EXPECT_EQ(window.oDCProgressBar2().Position(), 3);
    EXPECT_EQ(window.Caption(), "Index Database");
    EXPECT_TRUE(window.IsDestroyed());
    EXPECT_EQ(clock.TotalSlept(), 6000u);
  }
  {
    // A count of 0 or below waits for 600 attempts.
    tl::Lock_Progress window;
    window.Show();
    EXPECT_FALSE(window.DoLock(-3, false));
    EXPECT_EQ(window.oDCProgressBar1().GetRange().max, 600);
    EXPECT_EQ(clock.TotalSlept(), 6000u + 600u * 3000u);
  }
  {
    clock.ReleaseAfter(holder, clock.TotalSlept() + 4000);
    tl::Lock_Progress window;
    window.Show();
    EXPECT_TRUE(window.DoLock(0, false));
    EXPECT_EQ(window.oDCFT_WARNING_FRANCAIS->Caption(), "Trying to LOCK a record in the data file: KUNDEN");
    EXPECT_EQ(window.oDCFT_NOM_DE_INDEX->Caption(), "Locking is now finished...");
    EXPECT_EQ(window.oDCProgressBar1().Position(), 600);
  }
  // The server form names the table file.
  dbf::Areas().CloseAll();
  data::DBSERVER server(rt::Value(win("kunden.dbf")), rt::Value(true));
  tl::Lock_Progress window;
  window.Show();
  EXPECT_TRUE(window.DoDBLock(server, 1, true));
  EXPECT_EQ(window.oDCFT_WARNING_FRANCAIS->Caption(), "Trying to LOCK the data file: kunden");
}

// The window of a wait for another station shows each of its lines whole,
// the file's name too, however long that name is.
TEST_F(RecordLocksTest, TheWindowOfAStationWaitShowsEachLineWhole) {
  const char* const names[] = {"AKTE.NTX", "2153611_FGGEN.ntx",
                               "Meier GmbH & Co. KG gegen Schulze und Partner Forderung 2024.ntx"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    tl::Lock_Progress window;
    ASSERT_TRUE(window.ShowStationWait(win(name), 1500));
    for (const auto& line : {window.oDCFT_WARNING_FRANCAIS, window.oDCFT_WARNING_ENGLISH, window.oDCFT_NOM_DE_INDEX,
                             window.oDCFT_INSTANT}) {
      QWidget* label = line->Handle();
      const QString text = gui::ToQString(line->Caption());
      EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(text), label->contentsRect().width())
          << text.toStdString();
    }
    const std::string shown = window.oDCFT_WARNING_FRANCAIS->Caption();
    EXPECT_EQ(shown.substr(0, 14), std::string("Die Datei ") + std::string(name).substr(0, 4));
    EXPECT_EQ(shown.substr(shown.size() - 4), std::string(name).substr(std::string(name).size() - 4));
    window.EndStationWait();
  }
}

// While the lock window waits it stands over the program's window and
// handles the window events, so it stays painted; closing it (the close
// box, Esc) stops the wait at once, which ends as a refused lock. The
// program's window is the active one, or its main window while none is
// active (a delete's question box has just closed).
TEST_F(RecordLocksTest, TheLockWindowStandsOverTheProgramAndClosingItStopsTheWait) {
  qvtest::RecordHolder holder(win("kunden.dbf"), 2);
  ASSERT_TRUE(holder.holding());
  auto shell = std::make_shared<gui::ShellWindow>();
  shell->Show();
  QWidget& program = *shell->Handle();
  program.setGeometry(300, 200, 800, 600);
  struct Case {
    const char* name;
    gui::Event close;
    bool programActive;
  };
  const Case cases[] = {{"close box", {gui::WM_SYSCOMMAND, gui::SC_CLOSE}, true},
                        {"Esc", {gui::WM_COMMAND, gui::IDCANCEL}, true},
                        {"no window active", {gui::WM_COMMAND, gui::IDCANCEL}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QApplication::setActiveWindow(c.programActive ? &program : nullptr);
    QApplication::processEvents();
    dbf::WorkArea& area = OpenShared();
    area.GoTo(2);
    const std::uint64_t before = clock.TotalSlept();
    QPoint centre;
    bool handledWhileWaiting = false;
    // The clerk's close, four seconds into the wait, comes as a window event.
    clock.At(before + 4000, [&] {
      tl::Lock_Progress* window = ShownLockWindow();
      ASSERT_NE(window, nullptr);
      centre = window->Handle()->frameGeometry().center();
      gui::Event close = c.close;
      QTimer::singleShot(0, [window, close, &handledWhileWaiting]() mutable {
        handledWhileWaiting = true;
        gui::Window::Deliver(window, close);
      });
    });
    EXPECT_FALSE(tl::Sy_Rlock(0));
    EXPECT_TRUE(handledWhileWaiting);
    EXPECT_LE(clock.TotalSlept() - before, 4100u);
    EXPECT_EQ(ShownLockWindow(), nullptr);
    EXPECT_LE((centre - program.frameGeometry().center()).manhattanLength(), 8);
    dbf::Areas().CloseAll();
  }
  shell->Destroy();
}

TEST_F(RecordLocksTest, AppendReusesADeletedLastRecordOrAddsABlankOne) {
  for (const Form& form : kForms) {
    for (const bool lastDeleted : {true, false}) {
      SCOPED_TRACE(std::string(form.name) + (lastDeleted ? ", last deleted" : ", last live"));
      MakeTable(win("kunden.dbf"), 3);
      if (lastDeleted) DeleteLast();
      dbf::WorkArea& area = OpenShared();
      data::DBSERVER server(rt::Value(win("kunden.dbf")), rt::Value(true));
      ASSERT_TRUE(form.apbl(server, 0));
      EXPECT_TRUE(rt::ProcessSettings().deletedHidden) << "the setting is back";
      const bool onServer = std::string(form.name) == "server";
      const std::uint32_t recno = onServer ? server.RecNo() : area.RecNo();
      if (lastDeleted) {
        EXPECT_EQ(recno, 3u);
        // The first field is cleared, the rest keeps its old values.
        EXPECT_EQ(LastRecord(), "0|R3 of 3");
      } else {
        EXPECT_EQ(recno, 4u);
        EXPECT_EQ(LastRecord(), "3|R3 of 4");
      }
      // The record is locked for this station: another one cannot have it.
      {
        dbf::WorkAreas other;
        ASSERT_TRUE(other.Use(win("kunden.dbf")));
        EXPECT_FALSE(other.CurrentArea().RLock(recno));
      }
      server.Close();
      dbf::Areas().CloseAll();
    }
  }
}

TEST_F(RecordLocksTest, ADeletedLastRecordHeldElsewhereIsNeitherRecalledNorReportedReady) {
  DeleteLast();
  qvtest::RecordHolder holder(win("kunden.dbf"), 3);
  ASSERT_TRUE(holder.holding());
  OpenShared();
  EXPECT_FALSE(tl::Sy_Apbl(2));
  EXPECT_EQ(clock.TotalSlept(), 6000u) << "two attempts of the lock window";
  EXPECT_EQ(LastRecord(), "3|R3* of 3");
  // A negative count means the default.
  EXPECT_FALSE(tl::Sy_Apbl(-1));
  EXPECT_EQ(clock.TotalSlept(), 6000u + 600u * 3000u);
  EXPECT_EQ(LastRecord(), "3|R3* of 3");
}

// A server whose Append, FieldPut and moves mean something of its own (it
// edits a buffer): the record is still made ready in the table.
class BufferingServer : public data::DBSERVER {
 public:
  using DBSERVER::DBSERVER;
  bool Append(bool) override { return false; }
  rt::Value FieldPut(const rt::Value&, const rt::Value& value) override { return value; }
  bool GoBottom() override { return false; }
};

TEST_F(RecordLocksTest, AServerThatBuffersItsRecordsGetsTheRecordInTheTable) {
  for (const bool lastDeleted : {true, false}) {
    SCOPED_TRACE(lastDeleted ? "last deleted" : "last live");
    MakeTable(win("kunden.dbf"), 3);
    if (lastDeleted) DeleteLast();
    BufferingServer server(rt::Value(win("kunden.dbf")), rt::Value(true));
    ASSERT_TRUE(tl::Sy_DBApbl(server, 0));
    EXPECT_EQ(server.RecNo(), lastDeleted ? 3u : 4u);
    EXPECT_EQ(LastRecord(), lastDeleted ? "0|R3 of 3" : "3|R3 of 4");
    server.Close();
  }
}

}  // namespace
