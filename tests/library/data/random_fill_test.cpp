// Test data for ini-defined tables: each field filled by its value class
// (a list of values, a day or minute range) or, without one, by its type
// and size; quietly, and never into a record that is not new.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>

#include "library/data/db_dynamic.h"
#include "platform/dbf/table_locks.h"
#include "platform/dbf/table_ops.h"
#include "platform/os/file.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/strings.h"
#include "tests/library/data/server_test_util.h"
#include "tests/support/other_station.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
using tessaral::dbDynamic;

namespace {

// A client that counts what it hears.
class Listener : public rt::Object {
 public:
  bool NOTIFY() {
    ++heard;
    return true;
  }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info =
        rt::ClassTable("TESTFILLLISTENER", &Object::StaticClass()).Def<&Listener::NOTIFY>("NOTIFY");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  int heard = 0;
};

// FEHLT has a field line but no field; LEER and SPAET name a class without
// a section; TAG takes the class DATE on a text field.
const dbf::Structure kLayout = {{"NAME", 'C', 20, 0},   {"NOTIZ", 'M', 10, 0},  {"DATUM", 'D', 8, 0},
                                {"ZEIT", 'C', 8, 0},    {"BETRAG", 'N', 6, 2},  {"KUERZEL", 'C', 5, 0},
                                {"AKTIV", 'L', 1, 0},   {"LEER", 'D', 8, 0},    {"SPAET", 'C', 8, 0},
                                {"TAG", 'C', 8, 0},     {"ANZAHL", 'N', 4, 0}};

std::string Ini(int minutes) {
  return "[Kunden]\r\n"
         "Fields=12\r\n"
         "Field1=NAME, C, 20, 0, Namen\r\n"
         "Field2=NOTIZ, M, 10, 0, namen \r\n"
         "Field3=DATUM, D, 8, 0, Date\r\n"
         "Field4=ZEIT, C, 8, 0, TIME\r\n"
         "Field5=BETRAG, N, 6, 2\r\n"
         "Field6=KUERZEL, C, 5, 0\r\n"
         "Field7=AKTIV, L, 1, 0\r\n"
         "Field8=FEHLT, C, 5, 0\r\n"
         "Field9=LEER, D, 8, 0, Unbekannt\r\n"
         "Field10=SPAET, C, 8, 0, Unbekannt\r\n"
         "Field11=TAG, C, 8, 0, DATE\r\n"
         "Field12=ANZAHL, N, 4, 0\r\n"
         "[Namen]\r\nValue=Anna,Bert,Carl\r\n"
         "[DATE]\r\nValue=30\r\n"
         "[TIME]\r\nValue=" +
         std::to_string(minutes) + "\r\n";
}

// Minutes of a time text "hh:mm:ss" from midnight; -1 when it is none.
int Minutes(const std::string& text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':' || text.substr(6) != "00") return -1;
  const int hours = std::stoi(text.substr(0, 2));
  const int minutes = std::stoi(text.substr(3, 2));
  return hours < 24 && minutes < 60 ? hours * 60 + minutes : -1;
}

class RandomFillTest : public servertest::ServerTest {
 protected:
  std::shared_ptr<dbDynamic> Open(int minutes = 90) {
    WriteIni(Ini(minutes));
    dbf::CreateTable(folder.win("Kunden.dbf"), kLayout);
    auto server = std::make_shared<dbDynamic>();
    EXPECT_TRUE(server->Init(rt::Value(folder.win("Kunden.dbf")), rt::Value(true)));
    return server;
  }
};

}  // namespace

TEST_F(RandomFillTest, EveryFieldIsFilledByItsClassOrByItsTypeAndSize) {
  auto server = Open();
  auto listener = std::make_shared<Listener>();
  server->RegisterClient(listener);
  app->logShow = true;
  const int records = 300;
  server->send("FILLRANDOM", {rt::Value(records)});

  EXPECT_EQ(listener->heard, 0) << "the appends are not announced";
  EXPECT_EQ(server->SuspendedNotifications(), 0);
  EXPECT_TRUE(app->logShow) << "the log switch is back";
  ASSERT_EQ(server->LastRec(), static_cast<std::uint32_t>(records));

  const rt::Date today = rt::Date::FromYmd(2024, 5, 17);
  const std::set<std::string> names = {"Anna", "Bert", "Carl"};
  std::map<std::string, int> chosen;
  std::set<bool> logicals;
  int longestNote = 0;
  for (server->GoTop(); !server->EoF(); server->Skip()) {
    SCOPED_TRACE(server->RecNo());
    const std::string name = rt::Trim(server->FieldGet("NAME").AsString());
    ASSERT_EQ(names.count(name), 1u) << name;
    ++chosen[name];

    // A memo: words of the class, each followed by one blank.
    const std::string note = server->FieldGet("NOTIZ").AsString();
    int words = 0;
    for (std::size_t at = 0; at < note.size(); ++words) {
      const std::size_t blank = note.find(' ', at);
      ASSERT_NE(blank, std::string::npos) << note;
      EXPECT_EQ(names.count(note.substr(at, blank - at)), 1u) << note;
      at = blank + 1;
    }
    EXPECT_LE(words, 99);
    longestNote = std::max(longestNote, words);

    EXPECT_LE(std::abs(server->FieldGet("DATUM").AsDate() - today), 29);
    const int minutes = Minutes(server->FieldGet("ZEIT").AsString());
    ASSERT_GE(minutes, 0) << server->FieldGet("ZEIT").AsString();
    EXPECT_LE(std::abs(minutes - 12 * 60), 89);

    // N6.2: whole numbers below 999; N4: below 9999.
    const double amount = server->FieldGet("BETRAG").AsNumber();
    EXPECT_EQ(amount, std::trunc(amount));
    EXPECT_GE(amount, 0);
    EXPECT_LT(amount, 999);
    EXPECT_LT(server->FieldGet("ANZAHL").AsNumber(), 9999);

    // One capital letter, one to four times in a field of five.
    const std::string code = rt::Trim(server->FieldGet("KUERZEL").AsString());
    ASSERT_GE(code.size(), 1u);
    EXPECT_LE(code.size(), 4u);
    EXPECT_TRUE(code[0] >= 'A' && code[0] <= 'Z');
    EXPECT_EQ(code, std::string(code.size(), code[0]));

    logicals.insert(server->FieldGet("AKTIV").AsLogical());
    EXPECT_TRUE(server->FieldGet("LEER").AsDate().IsEmpty());
    EXPECT_EQ(rt::Trim(server->FieldGet("SPAET").AsString()), "");
    EXPECT_EQ(rt::Trim(server->FieldGet("TAG").AsString()), "");
  }
  // Every value of a class is chosen, the last one too.
  EXPECT_EQ(chosen.size(), 3u);
  EXPECT_GT(longestNote, 50);
  EXPECT_EQ(logicals.size(), 2u);
  server->Close();
}

TEST_F(RandomFillTest, NothingToMakeChangesNothingAndATimeRangeBeyondHalfADayGoesRoundTheClock) {
  auto server = Open(1000);
  app->logShow = true;
  server->FillRandom(0);
  server->FillRandom(-4);
  EXPECT_EQ(server->LastRec(), 0u);
  EXPECT_TRUE(app->logShow);
  EXPECT_EQ(server->SuspendedNotifications(), 0);

  // Up to 999 minutes either side of noon: every time a time of the day,
  // spread round the whole clock.
  server->FillRandom(200);
  std::set<int> hours;
  for (server->GoTop(); !server->EoF(); server->Skip()) {
    const int minutes = Minutes(server->FieldGet("ZEIT").AsString());
    ASSERT_GE(minutes, 0) << server->FieldGet("ZEIT").AsString();
    hours.insert(minutes / 60);
  }
  EXPECT_GE(hours.size(), 20u);
  server->Close();
}

TEST_F(RandomFillTest, AnAppendThatIsRefusedEndsTheFillWithoutTouchingAnyRecord) {
  auto server = Open();
  server->FillRandom(1);
  const std::string before = server->FieldGet("NAME").AsString();
  const std::string note = server->FieldGet("NOTIZ").AsString();
  server->Close();
  {
    // Another station in the middle of its own append: no record can be
    // added meanwhile, while record 1 could still be locked and written.
    const std::string table = folder.win("Kunden.dbf");
    qvtest::OtherStation appender([table](dbf::WorkAreas&) {
      static std::optional<os::File> file;  // held until the station ends
      auto opened = os::File::Open(table, os::Access::kReadWrite);
      if (!opened) return false;
      file.emplace(std::move(opened).value());
      return static_cast<bool>(dbf::TableLocks(*file, true).LockAppend());
    });
    ASSERT_TRUE(appender.holding());
    ASSERT_TRUE(server->Init(rt::Value(table), rt::Value(true)));
    server->GoTop();
    server->FillRandom(3);
    EXPECT_EQ(server->LastRec(), 1u);
    server->Close();
  }
  ASSERT_TRUE(server->Init(rt::Value(folder.win("Kunden.dbf")), rt::Value(true)));
  EXPECT_EQ(server->FieldGet("NAME").AsString(), before);
  EXPECT_EQ(server->FieldGet("NOTIZ").AsString(), note);
  EXPECT_EQ(server->SuspendedNotifications(), 0);
  server->Close();
}
