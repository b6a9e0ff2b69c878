// The log window: its switches from the application object, lines in the
// two views with their levels, the place kept in the ini file, closing, and
// the application object's LOG feeding it.

#include <QApplication>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTreeWidget>

#include "library/dialogs/library_resources.h"
#include "library/dialogs/log_icons.h"
#include "library/dialogs/log_window.h"
#include "library/dialogs/window_functions.h"
#include "library/util/ini_file.h"
#include "platform/gui/image_list.h"
#include "platform/os/process.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/text.h"
#include "tests/library/dialogs/dialogs_fixture.h"
#include "tests/support/native_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/user_input.h"

using namespace qvtest_dialogs;
using tessaral::dlgLog;

namespace {

constexpr const char* kTime = "12:34:56";

// Each test gets a fresh MinimalAppObject as the application object, with its ini file in the
// test's own temporary directory. Windows opened through Open are collected so TearDown destroys
// them, and then the application object that was there before is put back.
class LogWindow : public LibraryStarted {
 protected:
  void SetUp() override {
    LibraryStarted::SetUp();
    // The object replaced here is restored in TearDown, so later tests see the application object
    // they had before.
    previous = rt::GetMyAppObject();
    app = std::make_shared<rt::MinimalAppObject>();
    // The ini file lies in the test's temporary directory, so the switches and place written at
    // closing never carry over into another test.
    app->iniFileName = qvtest::Win(dir.path() + "/App.ini");
    rt::SetMyAppObject(app);
  }
  void TearDown() override {
    // The windows go first, while their application object is still installed, and only then is
    // the previous one restored.
    for (const auto& log : opened) log->Destroy();
    opened.clear();
    rt::SetMyAppObject(previous);
    LibraryStarted::TearDown();
  }

  // The switches are set on the application object before the window is built, because the window
  // takes its check boxes, its top-most state and its view from there when constructed.
  std::shared_ptr<dlgLog> Open(bool logShow, bool onTop = false, bool listView = false) {
    app->logShow = logShow;
    app->logTop = onTop;
    app->listView = listView;
    // The window gets a raw pointer to the application object, so `app` must outlive it; the
    // fixture member and TearDown's order keep it so.
    auto log = std::make_shared<dlgLog>(app.get());
    opened.push_back(log);
    return log;
  }
  // Reads a key from the section System, which is where closing writes the switches and the
  // window's place.
  std::string Ini(const char* key) const { return tessaral::IniFile(app->iniFileName).GetString("System", key); }
  void WriteIni(const char* key, const char* value) {
    tessaral::IniFile(app->iniFileName).WriteString("System", key, value);
  }
  // This is the line a window records when it is built with logging on, for example "Quorvell
  // <command line> gestartet."
  static std::string FirstLine() { return "Quorvell " + platform::os::CommandLine() + " gestartet."; }
  // Collects the MESSAGE column of the list view, whose items are numbered from 1 to ItemCount.
  static std::vector<std::string> Messages(const dlgLog& log) {
    std::vector<std::string> texts;
    for (int i = 1; i <= log.oDClivLog->ItemCount(); ++i)
      texts.push_back(log.oDClivLog->GetItemAttributes(i)->GetText("MESSAGE"));
    return texts;
  }
  static void Click(gui::Control& control) {
    // The click is posted, not sent, so the pump that follows is what runs the window's handler
    // before the next check.
    qvtest::PostClick(control.Handle());
    Pump();
  }

  qvtest::TempDir dir;
  // The clock stands at 12:34:56, which matches kTime. scopedClock is declared after it, so it is
  // built after the clock and destroyed before it.
  rt::ManualClock clock{rt::LocalTime{rt::Date(), 12, 34, 56}};
  rt::ScopedClock scopedClock{clock};
  std::shared_ptr<rt::Object> previous;
  std::shared_ptr<rt::MinimalAppObject> app;
  std::vector<std::shared_ptr<dlgLog>> opened;
};

TEST_F(LogWindow, OpensWithTheSwitchesOfTheApplicationObject) {
  // The icon given to the application object must come back as the window's icon in every case.
  app->icoApp = rt::Value(std::make_shared<tessaral::ICOQV1>());
  struct Case {
    bool logShow, onTop, listView;
  };
  // Five combinations cover both views with logging on and off, and on-top with either view.
  const Case cases[] = {
      {false, false, false}, {true, false, false}, {true, true, true}, {false, true, true}, {true, false, true},
  };
  for (const Case& c : cases) {
    // The trace reads like "011" (logShow, onTop, listView), so a failure names its case.
    SCOPED_TRACE(std::to_string(c.logShow) + std::to_string(c.onTop) + std::to_string(c.listView));
    auto log = Open(c.logShow, c.onTop, c.listView);
    EXPECT_EQ(log->Caption(), "Logfenster von Quorvell");
    EXPECT_EQ(log->Icon(), std::dynamic_pointer_cast<gui::ICON>(app->icoApp.AsObject()));
    EXPECT_EQ(log->oDCchkLog->Checked(), c.logShow);
    EXPECT_EQ(log->oDCchkOnTop->Checked(), c.onTop);
    EXPECT_EQ(log->oDCchkListView->Checked(), c.listView);
    EXPECT_EQ(log->IsTopMost(), c.onTop);
    // Only one view is visible: the list when listView is set, the text edit otherwise.
    EXPECT_EQ(log->oDClivLog->Handle()->isHidden(), !c.listView);
    EXPECT_EQ(log->oDCmleLog->Handle()->isHidden(), c.listView);
    EXPECT_FALSE(log->HasMinimumSize());
    // The first line, recorded only while logging is on.
    if (c.listView) {
      EXPECT_EQ(Messages(*log), c.logShow ? std::vector<std::string>{FirstLine()} : std::vector<std::string>{});
      EXPECT_EQ(log->oDCmleLog->TextValue(), "");
    } else {
      // A text line is built from a three-character level mark, the time, two spaces, the message
      // and CRLF. With the default level the mark is three spaces.
      EXPECT_EQ(log->oDCmleLog->TextValue(), c.logShow ? "   " + std::string(kTime) + "  " + FirstLine() + "\r\n" : "");
      EXPECT_EQ(log->oDClivLog->ItemCount(), 0);
    }
    // The list's columns and lamps.
    ASSERT_EQ(log->oDClivLog->ColumnCount(), 2);
    // Columns are numbered from 1. Column 2 carries the symbol MESSAGE, which Messages and GetText
    // use to read the text.
    EXPECT_EQ(log->oDClivLog->GetColumn(1)->Caption(), "Uhrzeit");
    EXPECT_EQ(log->oDClivLog->GetColumn(2)->NameSym(), rt::Symbol("MESSAGE"));
    EXPECT_EQ(log->oDClivLog->GetColumn(2)->Caption(), "Beschreibung");
    ASSERT_NE(log->oDClivLog->SmallImageList(), nullptr);
    // There are three images, one lamp for each level from 1 to 3.
    EXPECT_EQ(log->oDClivLog->SmallImageList()->ImageCount(), 3);
    EXPECT_EQ(log->oDClivLog->ExtendedStyle(),
              gui::LVS_EX_HEADERDRAGDROP | gui::LVS_EX_FULLROWSELECT | gui::LVS_EX_GRIDLINES);
  }
}

TEST_F(LogWindow, TextLinesBeginWithTheirLevelsMark) {
  auto log = Open(true);
  // Only the numbers 1 and 2 pick a mark ("#  " and "-  "), and 2.0 counts as 2. The values 0, 4,
  // nil, the text "2" and 1.5 all fall back to three spaces.
  const std::pair<rt::Value, const char*> cases[] = {
      {rt::Value(1), "#  "},   {rt::Value(2), "-  "},     {rt::Value(3), "   "},
      {rt::Value(2.0), "-  "}, {rt::Value(0), "   "},     {rt::Value(4), "   "},
      {rt::Value(), "   "},    {rt::Value("2"), "   "},   {rt::Value(1.5), "   "},
  };
  for (const auto& [level, mark] : cases) {
    // The text is cleared before each case, so the comparison sees only that case's line.
    log->pshClear();
    log->Log(rt::Value("Satz gefunden"), level);
    EXPECT_EQ(log->oDCmleLog->TextValue(), std::string(mark) + kTime + "  Satz gefunden\r\n") << rt::AsText(level);
  }
  // Lines follow each other; the time is the clock's.
  clock.Set(rt::LocalTime{rt::Date(), 8, 5, 9});
  // With the clock moved to 08:05:09, the new line is appended under the old one. The old line
  // keeps 12:34:56, so a line's time is taken when it is logged.
  log->Log(rt::Value("Tabelle geöffnet"_a), rt::Value(3));
  EXPECT_EQ(log->oDCmleLog->TextValue(),
            "   12:34:56  Satz gefunden\r\n   08:05:09  Tabelle geöffnet\r\n"_a);
  EXPECT_EQ(log->oDClivLog->ItemCount(), 0);
}

TEST_F(LogWindow, TextModeScrollsToTheEnd) {
  auto log = Open(true);
  log->Show();
  Pump();
  // The window was shown and pumped first, so the edit has real geometry. Sixty lines are meant to
  // push the text past the viewport.
  for (int i = 0; i < 60; ++i) log->Log(rt::Value("Zeile " + std::to_string(i)), rt::Value(3));
  auto* edit = qobject_cast<QPlainTextEdit*>(log->oDCmleLog->Handle());
  ASSERT_NE(edit, nullptr);
  // A QTextDocument's characterCount includes the final paragraph separator, so the last caret
  // position is the count minus 1.
  EXPECT_EQ(edit->textCursor().position(), edit->document()->characterCount() - 1);
  // The end of the text shows: the scroll bar is down and the caret inside
  // the visible part.
  EXPECT_GT(edit->verticalScrollBar()->value(), 0);
  EXPECT_TRUE(edit->viewport()->rect().contains(edit->cursorRect()));
  // After logging, the text edit is expected to hold the window's focus.
  EXPECT_EQ(log->Handle()->focusWidget(), edit);
}

TEST_F(LogWindow, ListLinesCarryTheTimeTheTextAndTheLevelsLamp) {
  auto log = Open(true, false, true);
  // Clearing removes the opening line, so item n is the nth Log of the loop below.
  log->pshClear();
  // Levels 1, 2 and 3 choose lamps 1, 2 and 3. Any other value, including 0, 4, nil and the text
  // "1", shows lamp 3.
  const std::pair<rt::Value, int> cases[] = {
      {rt::Value(1), 1}, {rt::Value(2), 2}, {rt::Value(3), 3}, {rt::Value(0), 3},
      {rt::Value(4), 3}, {rt::Value(), 3},  {rt::Value("1"), 3},
  };
  int n = 0;
  for (const auto& [level, lamp] : cases) {
    log->Log(rt::Value("Meldung " + std::to_string(++n)), level);
    const auto item = log->oDClivLog->GetItemAttributes(n);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ImageIndex(), lamp) << n;
    EXPECT_EQ(item->GetText(dlgLog::kTimeColumn), kTime);
    EXPECT_EQ(item->GetText("MESSAGE"), "Meldung " + std::to_string(n));
  }
  // The lamps are the library's red, yellow and green icons.
  const auto images = log->oDClivLog->SmallImageList();
  // The lamp images are compared pixel by pixel with the library icons rendered at 16×16.
  EXPECT_EQ(images->Image(1).pixmap(16, 16).toImage(),
            tessaral::icoRed().ToPixmap({16, 16}).toImage());
  EXPECT_EQ(images->Image(3).pixmap(16, 16).toImage(),
            tessaral::icoGreen().ToPixmap({16, 16}).toImage());
  // The columns are widened to their contents.
  const std::string longText(80, 'x');
  // This Log passes no level. The test needs only the line's width, to check how wide the column
  // grows.
  log->Log(rt::Value(longText));
  auto* view = qobject_cast<QTreeWidget*>(log->oDClivLog->Handle());
  // Column 2 must be at least as wide as 80 'x' characters in the view's font.
  EXPECT_GE(log->oDClivLog->GetColumn(2)->Width(), QFontMetrics(view->font()).horizontalAdvance(QString(80, 'x')));
  EXPECT_EQ(log->oDCmleLog->TextValue(), "");
}

TEST_F(LogWindow, LevelLampsAre16By16IconsOfTheLibrary) {
  const std::vector<std::shared_ptr<gui::ICON>> lamps = {
      std::make_shared<tessaral::icoRed>(), std::make_shared<tessaral::icoYellow>(),
      std::make_shared<tessaral::icoGreen>()};
  // Each lamp has its colour at pixel (9, 9), and its corner (0, 0) is fully transparent.
  const QColor centres[] = {QColor(255, 0, 0), QColor(255, 255, 0), QColor(0, 255, 0)};
  for (std::size_t i = 0; i < lamps.size(); ++i) {
    ASSERT_TRUE(lamps[i]->Loaded()) << i;
    EXPECT_EQ(lamps[i]->Size(), (gui::Dimension{16, 16}));
    const QImage image = lamps[i]->ToPixmap({16, 16}).toImage();
    EXPECT_EQ(image.pixelColor(9, 9), centres[i]) << i;
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << i;
  }
  EXPECT_EQ(lamps[1]->ClassName(), rt::Symbol("icoYellow"));
}

TEST_F(LogWindow, EachViewKeepsItsOwnLinesAndClearingEmptiesBoth) {
  auto log = Open(true, false, true);
  log->Show();
  Pump();
  log->Log(rt::Value("in der Liste"), rt::Value(2));
  // The list holds two items: the line written at opening and this one.
  ASSERT_EQ(log->oDClivLog->ItemCount(), 2);

  Click(*log->oDCchkListView);
  ASSERT_FALSE(log->oDCchkListView->Checked());
  EXPECT_FALSE(log->oDClivLog->IsVisible());
  EXPECT_TRUE(log->oDCmleLog->IsVisible());
  // The text view starts empty after the switch, because list lines are not carried over.
  EXPECT_EQ(log->oDCmleLog->TextValue(), "");
  log->Log(rt::Value("im Text"), rt::Value(1));
  EXPECT_EQ(log->oDCmleLog->TextValue(), std::string("#  ") + kTime + "  im Text\r\n");
  // The line logged in text mode leaves the list's two items as they were.
  EXPECT_EQ(log->oDClivLog->ItemCount(), 2);

  Click(*log->oDCchkListView);
  EXPECT_TRUE(log->oDClivLog->IsVisible());
  EXPECT_FALSE(log->oDCmleLog->IsVisible());
  // Switching back shows the list with its earlier lines kept.
  EXPECT_EQ(Messages(*log).back(), "in der Liste");

  Click(*log->oCCpshClear);
  EXPECT_EQ(log->oDClivLog->ItemCount(), 0);
  EXPECT_EQ(log->oDCmleLog->TextValue(), "");
  // Clear empties both views and puts the focus on the view being shown, here the list.
  EXPECT_EQ(log->Handle()->focusWidget(), log->oDClivLog->Handle());

  // Logging switched off by the user: nothing is recorded in either view.
  Click(*log->oDCchkLog);
  ASSERT_FALSE(log->oDCchkLog->Checked());
  // One line is logged in each view while logging is off, and neither may record it.
  log->Log(rt::Value("verloren"), rt::Value(1));
  Click(*log->oDCchkListView);
  log->Log(rt::Value("verloren"), rt::Value(1));
  EXPECT_EQ(log->oDClivLog->ItemCount(), 0);
  EXPECT_EQ(log->oDCmleLog->TextValue(), "");
}

TEST_F(LogWindow, TheOnTopSwitchKeepsTheWindowAboveOthers) {
  auto log = Open(true);
  log->Show();
  Pump();
  // Not top-most at first, because the window was opened with onTop false.
  EXPECT_FALSE(log->IsTopMost());
  Click(*log->oDCchkOnTop);
  EXPECT_TRUE(log->IsTopMost());
  // Toggling top-most must not leave the window hidden.
  EXPECT_TRUE(log->IsVisible());
  Click(*log->oDCchkOnTop);
  EXPECT_FALSE(log->IsTopMost());
}

TEST_F(LogWindow, ShowPutsTheWindowBackOnTheScreen) {
  const int screenWidth = tessaral::GetScreenX(), screenHeight = tessaral::GetScreenY();
  // Without a place written, at the template's size where the platform
  // puts it.
  auto first = Open(false);
  // The size before showing is kept as long as no place is stored.
  const gui::Dimension made = first->CanvasArea();
  first->Show();
  Pump();
  EXPECT_TRUE(first->IsVisible());
  EXPECT_EQ(first->CanvasArea(), made);
  first->Destroy();

  struct Case {
    const char* stored;
    gui::Point origin;
    gui::Dimension size;
  };
  // A stored place reads "x, y, w, h". Sizes below 50 are raised to 50 and larger ones are cut to
  // the screen, and the origin is then moved so the window fits. For "10, 20, 30, 40000" the width
  // 30 becomes 50 and the height becomes the screen height, which forces y to 0. For "99999,-7,60"
  // the missing height reads as 0 and becomes 50, x becomes screenWidth − 60, and y becomes 0.
  const Case cases[] = {
      {"10, 20, 30, 40000", {10, 0}, {50, screenHeight}},
      {"40, 60, 500, 300", {40, 60}, {500, 300}},
      {"-5, 99999, 400, 300", {0, screenHeight - 300}, {400, 300}},
      {"99999,-7,60", {screenWidth - 60, 0}, {60, 50}},  // a missing part reads as 0
  };
  for (const Case& c : cases) {
    WriteIni("LogWindow", c.stored);
    auto log = Open(false);
    log->Show(gui::SW_SHOWMINIMIZED);  // the show state is not used
    Pump();
    EXPECT_TRUE(log->IsVisible()) << c.stored;
    // Although SW_SHOWMINIMIZED was passed, the window is not minimized.
    EXPECT_FALSE(log->IsIconic()) << c.stored;
    EXPECT_EQ(log->Size(), c.size) << c.stored;
    EXPECT_EQ(log->Origin(), c.origin) << c.stored;
    log->Destroy();
  }
}

TEST_F(LogWindow, ClosingWritesTheSwitchesAndThePlaceAndStopsLogging) {
  auto log = Open(true, true, true);
  log->Show();
  Pump();
  // The place is set and pumped, so it reaches the window before closing reads it back.
  log->SetSize({420, 260});
  log->SetOrigin({30, 70});
  Pump();
  ASSERT_TRUE(app->logShow);
  EXPECT_TRUE(log->EndWindow());
  EXPECT_TRUE(log->IsDestroyed());
  // Switches are written as "1" or "0", and the place as "x, y, w, h" from the size and origin set
  // above.
  EXPECT_EQ(Ini("LogShow"), "1");
  EXPECT_EQ(Ini("LogOnTop"), "1");
  EXPECT_EQ(Ini("Listview"), "1");
  EXPECT_EQ(Ini("LogWindow"), "30, 70, 420, 260");
  // Closing also switches the application object's logShow off.
  EXPECT_FALSE(app->logShow);

  // The switches come from the application object again, the place from
  // the ini file.
  auto again = Open(false);
  // The ini file still holds "1" for each switch, yet all three are off. They come from the
  // application object, which Open set to false.
  EXPECT_FALSE(again->oDCchkLog->Checked());
  EXPECT_FALSE(again->oDCchkOnTop->Checked());
  EXPECT_FALSE(again->oDCchkListView->Checked());
  again->Show();
  Pump();
  EXPECT_EQ(again->Origin(), (gui::Point{30, 70}));
  EXPECT_EQ(again->Size(), (gui::Dimension{420, 260}));

  // Esc ends it the same way.
  again->oDCchkListView->SetChecked(false);
  app->logShow = true;
  // A WM_COMMAND carrying IDCANCEL is sent straight to the window.
  gui::Event esc{gui::WM_COMMAND, gui::IDCANCEL, 0};
  again->Dispatch(esc);
  EXPECT_TRUE(again->IsDestroyed());
  // LogShow is written as "0" even though app->logShow was true, so the value written follows the
  // window's check box, which was opened unchecked.
  EXPECT_EQ(Ini("LogShow"), "0");
  EXPECT_EQ(Ini("Listview"), "0");
  EXPECT_FALSE(app->logShow);
}

TEST_F(LogWindow, TheApplicationObjectsLogFeedsTheWindow) {
  auto log = Open(true, false, true);
  // The window is stored in the application object's dlgLog, which is how AppLog and LOG reach it.
  app->dlgLog = rt::Value(std::static_pointer_cast<rt::Object>(log));
  rt::AppLog("Satz nicht gefunden", 2);
  rt::GetMyAppObject()->send("LOG", {rt::Value("Satz gefunden")});
  // Three items: the opening line, AppLog's line at level 2, and LOG's line, which has no level
  // and so takes lamp 3.
  ASSERT_EQ(log->oDClivLog->ItemCount(), 3);
  EXPECT_EQ(log->oDClivLog->GetItemAttributes(2)->ImageIndex(), 2);
  EXPECT_EQ(log->oDClivLog->GetItemAttributes(3)->ImageIndex(), 3);
  EXPECT_EQ(log->oDClivLog->GetItemAttributes(3)->GetText("MESSAGE"), "Satz gefunden");

  // Closed, the window is fed no more; a line that still reaches it is
  // dropped.
  log->EndWindow();
  // AppLog is called after closing, both with logShow cleared by closing and with it set again,
  // and a direct Log follows. The test only expects these calls to return while the window stays
  // destroyed.
  rt::AppLog("danach", 1);
  app->logShow = true;
  rt::AppLog("danach", 1);
  log->Log(rt::Value("danach"), rt::Value(1));
  EXPECT_TRUE(log->IsDestroyed());
}

}  // namespace
