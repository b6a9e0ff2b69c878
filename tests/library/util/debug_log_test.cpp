// The developer's aids: DUMP.TXT, QV.LOG, tagged debug lines, the wait for
// a key and the pause that keeps the windows alive.
#include "library/util/debug_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/gui/box.h"
#include "platform/os/debug.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "tests/library/util/date_fixture.h"
#include "tests/support/native_files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace dbf = platform::dbf;
namespace gui = platform::gui;
namespace os = platform::os;
namespace rt = platform::runtime;
namespace tl = tessaral;
using rt::Value;

using datetest::D;

// Runs in a folder of its own (DUMP.TXT and QV.LOG lie in the current
// folder), with the debug lines recorded and a clock that never waits.
class DebugLogTest : public testing::Test {
 protected:
  // DUMP.TXT and QV.LOG are written relative to the current folder, so the fixture switches into
  // its temporary folder before each test. The destructor closes every work area and then switches
  // back.
  DebugLogTest() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  ~DebugLogTest() override {
    dbf::Areas().CloseAll();
    std::filesystem::current_path(previous_);
  }

  std::string DumpFile() const { return qvtest::ReadNative(dir_.path() + "/DUMP.TXT"); }
  std::string LogFile() const { return qvtest::ReadNative(dir_.path() + "/QV.LOG"); }
  std::string Win(const std::string& name) const { return qvtest::Win(dir_.path() + "/" + name); }

  qvtest::TempDir dir_;
  std::filesystem::path previous_;
  rt::ScopedSettings settings_;
  os::RecordingDebugSink debug_;
  os::ScopedDebugSink useDebug_{debug_};
  // The clock starts at tick 5000, so two seconds of sleep must end at tick 7000.
  rt::ManualClock clock_{{D(2024, 3, 5), 10, 0, 0, 0}, 5000};
  rt::ScopedClock useClock_{clock_};
  // Boxes and sounds are recorded by the scripted presenter instead of being shown, so tests can
  // check that nothing appeared.
  gui::ScriptedBoxPresenter boxes_;
  gui::ScopedBoxPresenter useBoxes_{boxes_};
};

TEST_F(DebugLogTest, DumpWritesOneLineEndedByACarriageReturnPerValue) {
  struct Case {
    Value value, picture, prefix, suffix;
    std::string line;
  };
  // Floats use a decimal comma and keep their own number of decimals, so −1234.5 with 2 decimals
  // gives "-1234,50". A date without a picture is written as German weekday, month, day and year.
  // Arrays, NIL, blocks and objects give a marker naming their kind.
  const Case cases[] = {
      {12, {}, "Area=", {}, "Area=12"},
      {Value(rt::Array{1, 2, 3}), {}, {}, {}, "** DUMP(array[3]) **"},
      {Value(), {}, {}, {}, "** DUMP(nul) **"},
      {true, {}, {}, {}, "True"},
      {false, {}, "L=", "!", "L=False!"},
      {"  Text  ", {}, "<", ">", "<  Text  >"},
      {Value::Float(-1234.5, 2), {}, {}, {}, "-1234,50"},
      {Value::Float(7.25, 3), {}, {}, {}, "7,250"},
      {D(2024, 3, 5), {}, {}, {}, "Dienstag März 05, 2024"_a},
      // A picture formats the value instead: the date as its date text.
      {D(2024, 3, 5), "@D", {}, {}, "05.03.2024"},
      {1234.5, "@E 9,999.99", {}, {}, "1.234,50"},
      {Value(rt::CodeBlock([](rt::Args) { return Value(); })), {}, {}, {}, "** DUMP(block) **"},
      {Value(std::make_shared<rt::MinimalAppObject>()), {}, {}, {}, "** DUMP(object) **"},
      // A prefix or suffix that is no text is left out.
      {5, {}, 1, Value(rt::Array{}), "5"},
  };
  std::string expected;
  for (const Case& c : cases) {
    tl::Dump(c.value, c.picture, c.prefix, c.suffix);
    // Each Dump call appends one line ended by a lone carriage return, so the expected text grows
    // with every row.
    expected += c.line + "\r";
  }
  EXPECT_EQ(DumpFile(), expected);
}

TEST_F(DebugLogTest, DumpAndTheLogAddToWhatIsThereAndFailQuietly) {
  qvtest::WriteNative(dir_.path() + "/DUMP.TXT", "alt\r");
  tl::Dump("neu");
  EXPECT_EQ(DumpFile(), "alt\rneu\r");

  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/QV.LOG"));
  tl::OutToFile("eins");
  tl::OutToFile("");
  tl::OutToFile("zwei");
  // OutToFile creates QV.LOG on first use and ends every line with CR LF. An empty text still
  // gives an empty line.
  EXPECT_EQ(LogFile(), "eins\r\n\r\nzwei\r\n");

  // A folder where the file should be: nothing happens, nothing is shown.
  std::filesystem::remove(dir_.path() + "/DUMP.TXT");
  std::filesystem::remove(dir_.path() + "/QV.LOG");
  // Folders with the files' names make every write fail. The calls must return without showing a
  // box.
  std::filesystem::create_directory(dir_.path() + "/DUMP.TXT");
  std::filesystem::create_directory(dir_.path() + "/QV.LOG");
  tl::Dump("x");
  tl::dbdump();
  tl::OutToFile("x");
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path() + "/DUMP.TXT"));
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(DebugLogTest, DbdumpOfAnAreaWithoutTableIsOneLine) {
  // Area 7 holds no table, so dbdump writes the single empty marker.
  dbf::Areas().Select(7);
  tl::dbdump();
  EXPECT_EQ(DumpFile(), "dbDump(*empty*)\r");
}

TEST_F(DebugLogTest, DbdumpWritesTheStateOfTheCurrentWorkArea) {
  dbf::CreateTable(Win("kunden.dbf"), {{"ID", 'N', 6, 0}, {"NAME", 'C', 10, 0}, {"BETRAG", 'N', 10, 2}});
  dbf::UseOptions options;
  options.alias = "Kunden";
  options.newArea = true;
  ASSERT_TRUE(dbf::Areas().Use(Win("kunden.dbf"), options));
  dbf::WorkArea& area = dbf::Areas().CurrentArea();
  // The IDs are appended in the order 3, 1, 2. Once the ID index is active, GoTop lands on record
  // 2.
  for (const int id : {3, 1, 2}) {
    ASSERT_TRUE(area.Append());
    area.FieldPut("ID", id);
  }
  area.Unlock();
  dbf::OrderCreation index;
  index.bag = Win("kundid");
  index.keyExpression = "ID";
  ASSERT_TRUE(area.OrderCreate(index));
  area.GoTop();  // ID 1: the second record

  tl::dbdump();
  // The dump starts with an empty line, then the alias in upper case, followed by one "name=value"
  // line per property.
  const std::string expected = "\r[KUNDEN]\rArea=" + std::to_string(area.Number()) +
                               "\rRecNo=2\rLastRec=3\rFilter=\rIndex Ord=1\rIndex Key=ID\r"
                               "index Ext=.ntx\rfields=3\rEOF=False\rBOF=False\r";
  EXPECT_EQ(DumpFile(), expected);

  // Past the end, without an index.
  area.OrderListClear();
  area.GoBottom();
  // Skipping past the last record sets RecNo to LastRec + 1 = 4 and EOF to True.
  area.Skip(1);
  std::filesystem::remove(dir_.path() + "/DUMP.TXT");
  tl::dbdump();
  EXPECT_NE(DumpFile().find("\rRecNo=4\rLastRec=3\rFilter=\rIndex Ord=0\rIndex Key=\r"), std::string::npos);
  EXPECT_NE(DumpFile().find("\rEOF=True\rBOF=False\r"), std::string::npos);
}

TEST_F(DebugLogTest, DebugLinesCarryTheTypeTagOfEachValue) {
  tl::dOut_({5, "Test", Value()});
  EXPECT_EQ(debug_.text, "N     5\r\nC      4 Test\r\nNIL\r\n");

  struct Case {
    Value value;
    std::string line;
  };
  // Each line is a one-letter type tag. Numbers, dates, logicals and symbols follow the tag after
  // five spaces. Text gets its length, right-aligned in six places, and then the text itself, so
  // 1234 characters give "C    1234 ". A symbol is written in upper case.
  const Case cases[] = {
      {Value::Float(2.5, 2), "F     2,50"},
      {-17, "N     -17"},
      {D(2024, 12, 31), "D     31.12.2024"},
      {true, "L     TRUE"},
      {false, "L     FALSE"},
      {"", "C      0 "},
      {std::string(1234, 'x'), "C    1234 " + std::string(1234, 'x')},
      {"Größe"_a, "C      5 Größe"_a},
      {Value(rt::Symbol("Kunden")), "S     KUNDEN"},
      {Value(std::make_shared<rt::MinimalAppObject>()), "O     MYAPP"},
      {Value(rt::CodeBlock([](rt::Args) { return Value(); })), "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 20));
    debug_.text.clear();
    tl::dOut_({c.value});
    EXPECT_EQ(debug_.text, c.line + "\r\n");
  }

  // An array after the first value has no line of its own.
  debug_.text.clear();
  tl::dOut_({1, Value(rt::Array{2})});
  EXPECT_EQ(debug_.text, "N     1\r\n???\r\n");
}

TEST_F(DebugLogTest, AnArrayGivesItsCountThenItsElementsNestedArraysLikewise) {
  tl::dOut_({Value(rt::Array{1, 2})});
  EXPECT_EQ(debug_.text, "A 2\r\nN     1\r\nN     2\r\n");

  debug_.text.clear();
  // Further arguments after an array are ignored.
  tl::dOut_({Value(rt::Array{"a", Value(rt::Array{Value(), true}), Value(rt::Array{})}), "ignoriert"});
  // An array writes "A" and its count, then one line per element, and nested arrays are handled
  // the same way. Any arguments after the array are dropped.
  EXPECT_EQ(debug_.text, "A 3\r\nC      1 a\r\nA 2\r\nNIL\r\nL     TRUE\r\nA 0\r\n");

  debug_.text.clear();
  tl::dOut_(rt::Args{});
  EXPECT_EQ(debug_.text, "");
}

TEST_F(DebugLogTest, OutputDebugString32EndsTheTextAtItsFirstZero) {
  // The text is cut at its first zero byte, and no line end is added, so the two calls join into
  // "vorneganz".
  tl::OutputDebugString32(std::string_view("vorne\0hinten", 12));
  tl::OutputDebugString32("ganz\r\n");
  EXPECT_EQ(debug_.text, "vorneganz\r\n");
  EXPECT_TRUE(boxes_.Boxes().empty());
}

// Counts the keys that reach it.
class KeyCounter : public QWidget {
 public:
  // Both presses and releases are counted, so a single key that got through would show as at least
  // 1.
  int keys = 0;

 protected:
  void keyPressEvent(QKeyEvent*) override { ++keys; }
  void keyReleaseEvent(QKeyEvent*) override { ++keys; }
};

TEST_F(DebugLogTest, WaitBeepsAndSwallowsTheKeysUpToTheRelease) {
  KeyCounter widget;
  QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier));
  QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier));
  // Wait__ sounds the information icon and consumes the queued press and release, so the widget
  // receives neither. The clock shows no sleep.
  tl::Wait__();
  EXPECT_EQ(boxes_.Sounds(), std::vector<unsigned>{gui::kBoxIconInformation});
  EXPECT_EQ(widget.keys, 0);
  EXPECT_EQ(clock_.TotalSlept(), 0u);
}

TEST_F(DebugLogTest, SleepWaitsTheSecondsOnTheClockAndHandlesEventsMeanwhile) {
  int handled = 0;
  QObject receiver;
  QMetaObject::invokeMethod(&receiver, [&handled] { ++handled; }, Qt::QueuedConnection);
  // A zero-second sleep returns at once, without handling the queued call.
  tl::Sleep__(0);
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(clock_.TotalSlept(), 0u);

  // The two-second sleep handles the queued call and moves the tick count from 5000 to 7000.
  tl::Sleep__(2);
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(clock_.TickCount(), 7000u);
}

TEST_F(DebugLogTest, SleepCountsRightAcrossTheWrapOfTheTickCount) {
  // The tick count starts 500 below the 32-bit maximum, so one second of sleep wraps past zero. A
  // slept time of exactly 1000 shows that the elapsed time is taken modulo 2^32.
  rt::ManualClock nearWrap({D(2024, 3, 5), 23, 59, 59, 0}, 0xFFFFFFFFu - 500);
  rt::ScopedClock use(nearWrap);
  tl::Sleep__(1);
  EXPECT_EQ(nearWrap.TotalSlept(), 1000u);
}

}  // namespace
