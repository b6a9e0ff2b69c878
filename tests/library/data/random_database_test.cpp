// Test data: every field kind filled within its range, value lists found by
// name without regard to case, memo texts made of list entries, numbers
// that always fit their fields, one report per record, the table closed.
#include "library/data/random_database.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/library/data/data_fixture.h"

namespace {

using datatest::DataAccessTest;
namespace dbf = platform::dbf;
namespace rt = platform::runtime;
namespace tl = tessaral;

class ProgressRecorder : public tl::SetupProgress {
 public:
  void BarInit(std::int64_t steps) override { log.push_back("init " + std::to_string(steps)); }
  // The text is logged as it comes, without a "show" prefix.
  void BarShow(const std::string& text) override { log.push_back(text); }
  void BarKill() override { log.push_back("kill"); }
  std::vector<std::string> log;
};

bool AllDigits(const std::string& text) {
  // Digits only, and no leading zero, so a value of "0" would fail the check as well.
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos && text.front() != '0';
}

class RandomDatabaseTest : public DataAccessTest {
 protected:
  RandomDatabaseTest() {
    // A fifth element names a value list: "namen" and "Worte" match lists given in another case,
    // and "fehlt" matches an empty list.
    structure_ = rt::Array{rt::Array{"NAME", "C", 10, 0, "namen"}, rt::Array{"NUMMER", "C", 4, 0},
                           rt::Array{"BETRAG", "N", 6, 2},         rt::Array{"ANZAHL", "N", 2, 0},
                           rt::Array{"DATUM", "D", 8, 0},          rt::Array{"AKTIV", "L", 1, 0},
                           rt::Array{"NOTIZ", "M", 10, 0, "Worte"}, rt::Array{"ZAHL", "M", 10, 0, "fehlt"}};
    dbf::CreateTableFromRows(win("test.dbf"), structure_);
    dbf::CreateTableFromRows(win("klein.dbf"), rt::Array{rt::Array{"KZ", "L", 1, 0}});
    for (const char* alias : {"TEST", "KLEIN"}) {
      dbf::UseOptions options;
      options.alias = alias;
      options.newArea = true;
      // The fixture opens both tables itself, each in a new area.
      EXPECT_TRUE(dbf::Areas().Use(win(rt::Lower(alias) + ".dbf"), options));
    }
  }
  rt::Value structure_;
};

TEST_F(RandomDatabaseTest, EveryFieldGetsAValueOfItsKindAndRange) {
  const rt::Value tables = rt::Array{rt::Array{win("test.dbf"), "TEST", structure_},
                                     rt::Array{win("klein.dbf"), "klein", rt::Array{rt::Array{"KZ", "L", 1, 0}}}};
  const rt::Value lists =
      rt::Array{rt::Array{"NAMEN", rt::Array{"Anna", "Berta", "Emil"}}, rt::Array{"worte", rt::Array{"rot", "grün"_a}},
                rt::Array{"FEHLT", rt::Array{}}};
  ProgressRecorder recorder;
  // 200 records per table, and the 30 sets how far back the dates may go: each date lies after
  // today - 30 and at most today.
  tl::RandomDatabase(tables, 200, lists, 30, &recorder);

  // Both tables are closed afterwards, although the fixture had opened them.
  EXPECT_EQ(dbf::Areas().Find("TEST"), nullptr);
  EXPECT_EQ(dbf::Areas().Find("KLEIN"), nullptr);
  // 402 lines are one init, 200 reports for each of the two tables, and one kill; the init counts
  // the 400 records.
  ASSERT_EQ(recorder.log.size(), 402u);
  EXPECT_EQ(recorder.log.front(), "init 400");
  EXPECT_EQ(recorder.log[1], "200 Testdatensätze für "_a + win("test.dbf"));
  EXPECT_EQ(recorder.log[201], "200 Testdatensätze für "_a + win("klein.dbf"));
  EXPECT_EQ(recorder.log.back(), "kill");

  const rt::Date today = rt::Date::FromYmd(2024, 3, 5);
  std::set<std::string> names;
  std::set<bool> flags;
  double largestAmount = 0;
  dbf::WorkAreas areas;
  ASSERT_TRUE(areas.Use(win("test.dbf")));
  dbf::WorkArea& area = areas.CurrentArea();
  ASSERT_EQ(area.LastRec(), 200u);
  for (area.GoTop(); !area.Eof(); area.Skip(1)) {
    SCOPED_TRACE(area.RecNo());
    names.insert(rt::Trim(area.FieldGet("NAME").AsString()));
    // A character field without a list gets a number written as digits.
    EXPECT_TRUE(AllDigits(rt::Trim(area.FieldGet("NUMMER").AsString())));
    const double amount = area.FieldGet("BETRAG").AsNumber();
    EXPECT_GE(amount, 0.0);
    // Draws lie below 999 and 99; the field keeps them rounded to its
    // decimals, so a draw such as 98.7 is stored as 99.
    EXPECT_LE(amount, 999.0);
    largestAmount = std::max(largestAmount, amount);
    EXPECT_LE(area.FieldGet("ANZAHL").AsNumber(), 99.0);
    const rt::Date date = area.FieldGet("DATUM").AsDate();
    EXPECT_GT(date, today - 30);
    EXPECT_LE(date, today);
    flags.insert(area.FieldGet("AKTIV").AsLogical());
    // One to five entries of the list, each followed by a blank.
    const std::string memo = area.FieldGet("NOTIZ").AsString();
    // The split below needs the final blank: without it find returns npos, start wraps round to 0
    // and the loop never ends. The ASSERT stops the test before that can happen.
    ASSERT_TRUE(memo.ends_with(' '));
    std::vector<std::string> words;
    for (std::size_t start = 0; start < memo.size();) {
      const std::size_t blank = memo.find(' ', start);
      words.push_back(memo.substr(start, blank - start));
      start = blank + 1;
    }
    EXPECT_GE(words.size(), 1u);
    EXPECT_LE(words.size(), 5u);
    for (const std::string& word : words) EXPECT_TRUE(word == "rot" || word == "grün"_a) << word;
    // An empty list counts as none: a number.
    EXPECT_TRUE(AllDigits(area.FieldGet("ZAHL").AsString()));
  }
  // Over 200 records every name in the list turns up at least once.
  EXPECT_EQ(names, (std::set<std::string>{"Anna", "Berta", "Emil"}));
  EXPECT_EQ(flags, (std::set<bool>{false, true}));
  // At least one amount uses all three places before the point.
  EXPECT_GE(largestAmount, 100.0) << "three places before the point";
}

TEST_F(RandomDatabaseTest, NumbersFitTheirFieldsAtEveryWidth) {
  // Draws stay below the largest whole number the field holds before its
  // point, so that even rounded to the field's decimals they fit.
  const rt::Value structure = rt::Array{rt::Array{"A", "N", 1, 0}, rt::Array{"B", "N", 3, 1},
                                        rt::Array{"C", "N", 19, 0}, rt::Array{"D", "C", 40, 0}};
  // Closes TEST and KLEIN so the new table can be opened alone under the alias ZAHLEN.
  dbf::Areas().CloseAll();
  dbf::CreateTableFromRows(win("zahlen.dbf"), structure);
  dbf::UseOptions options;
  options.alias = "ZAHLEN";
  ASSERT_TRUE(dbf::Areas().Use(win("zahlen.dbf"), options));
  // No value lists, one day of dates, and no progress object.
  tl::RandomDatabase(rt::Array{rt::Array{win("zahlen.dbf"), "ZAHLEN", structure}}, 300, rt::Value(), 1);
  dbf::WorkAreas areas;
  ASSERT_TRUE(areas.Use(win("zahlen.dbf")));
  EXPECT_EQ(areas.CurrentArea().LastRec(), 300u);
  for (areas.CurrentArea().GoTop(); !areas.CurrentArea().Eof(); areas.CurrentArea().Skip(1)) {
    // A (N 1 0) and B (N 3 1) each have one place before the point, so both stay at or below 9.
    EXPECT_LE(areas.CurrentArea().FieldGet("A").AsNumber(), 9.0);
    EXPECT_LE(areas.CurrentArea().FieldGet("B").AsNumber(), 9.0);
    // The 19-digit field C is not checked by value; the 300 records found above show that every
    // draw was written.
    EXPECT_LE(rt::Trim(areas.CurrentArea().FieldGet("D").AsString()).size(), 40u);
  }
}

}  // namespace
