// A private table: a shared area whose table no other holder changes keeps
// its records in memory as it reads and appends them; what it reads is
// always what it wrote, through every kind of change.
#include <gtest/gtest.h>

#include <string>

#include "platform/dbf/work_areas.h"
#include "platform/os/file.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "tests/platform/dbf/work_area_test_util.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

class PrivateTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    path = folder.win("KOPIE.DBF");
    dbftest::MakeAreaTable(path, 5);
  }
  void TearDown() override { areas.CloseAll(); }

  dbf::WorkArea& Open(const std::string& alias) {
    dbf::UseOptions options;
    options.alias = alias;
    options.newArea = true;
    options.shared = true;
    EXPECT_TRUE(areas.Use(path, options));
    return areas.CurrentArea();
  }

  std::string Names(dbf::WorkArea& area) {
    std::string names;
    for (area.GoTop(); !area.Eof(); area.Skip(1)) names += rt::AllTrim(area.FieldGet("NAME").AsString()) + ",";
    return names;
  }

  rt::ScopedSettings settings;
  rt::ManualClock clock{rt::LocalTime{rt::Date::FromYmd(2024, 5, 17), 10, 30, 0, 0}};
  rt::ScopedClock useClock{clock};
  dbftest::Folder folder;
  std::string path;
  dbf::WorkAreas areas;
};

TEST_F(PrivateTableTest, ReadsWhatItWroteThroughAppendsAndRewrites) {
  dbf::WorkArea& area = Open("KOPIE");
  area.SetPrivate(true);
  EXPECT_EQ(Names(area), "R1,R2,R3,R4,R5,");
  // Appends after the records kept, rewrites inside them, in any order.
  for (int i = 6; i <= 8; ++i) {
    ASSERT_TRUE(area.Append());
    area.FieldPut("NAME", "R" + std::to_string(i));
    area.Unlock();
  }
  area.GoTo(2);
  ASSERT_TRUE(area.RLock());
  area.FieldPut("NAME", "Zwei");
  area.Commit();
  area.Unlock();
  area.GoTo(7);
  ASSERT_TRUE(area.RLock());
  area.FieldPut("NAME", "Sieben");
  area.Unlock();
  EXPECT_EQ(Names(area), "R1,Zwei,R3,R4,R5,R6,Sieben,R8,");
  EXPECT_EQ(area.LastRec(), 8u);

  // Another holder that only reads finds every change on disk.
  dbf::WorkArea& reader = Open("LESER");
  EXPECT_EQ(Names(reader), "R1,Zwei,R3,R4,R5,R6,Sieben,R8,");
  reader.Close();

  // No longer private, the area reads each record from the file again and
  // sees another holder's change.
  area.SetPrivate(false);
  dbf::WorkArea& writer = Open("SCHREIBER");
  writer.GoTo(1);
  ASSERT_TRUE(writer.RLock());
  writer.FieldPut("NAME", "Eins");
  writer.Unlock();
  EXPECT_EQ(Names(area), "Eins,Zwei,R3,R4,R5,R6,Sieben,R8,");
}

// Opened exclusively, a private table's commits leave the appended records in
// memory: reads, rewrites of older records and the file after the close
// still agree record by record, across several flushes of the tail.
TEST_F(PrivateTableTest, OpenedExclusivelyItsCommitsKeepAppendsInMemoryAndTheCloseWritesThemAll) {
  dbf::UseOptions options;
  options.alias = "KOPIE";
  options.shared = false;
  ASSERT_TRUE(areas.Use(path, options));
  dbf::WorkArea& area = areas.CurrentArea();
  area.SetPrivate(true);
  const std::uint32_t records = 30000;
  auto expected = [](std::uint32_t recno) {
    if (recno <= 5) return "R" + std::to_string(recno);
    return recno % 7 == 0 ? "Neu" + std::to_string(recno) : "A" + std::to_string(recno);
  };
  for (std::uint32_t recno = 6; recno <= records; ++recno) {
    ASSERT_TRUE(area.Append());
    area.FieldPut("NAME", "A" + std::to_string(recno));
    area.Commit();
    if (recno % 7 == 0) {
      // A record written before, changed after later appends.
      const std::uint32_t back = recno - 3;
      area.GoTo(back);
      ASSERT_EQ(rt::AllTrim(area.FieldGet("NAME").AsString()), expected(back));
      area.GoTo(recno);
      area.FieldPut("NAME", "Neu" + std::to_string(recno));
      area.Commit();
    }
  }
  std::uint32_t mismatches = 0;
  for (area.GoTop(); !area.Eof(); area.Skip(1))
    mismatches += rt::AllTrim(area.FieldGet("NAME").AsString()) != expected(area.RecNo());
  EXPECT_EQ(mismatches, 0u);
  area.Close();

  dbf::WorkArea& again = Open("WIEDER");
  ASSERT_EQ(again.LastRec(), records);
  for (again.GoTop(); !again.Eof(); again.Skip(1))
    mismatches += rt::AllTrim(again.FieldGet("NAME").AsString()) != expected(again.RecNo());
  EXPECT_EQ(mismatches, 0u);
}

// Grown beyond the records it may keep in memory, a private table opened
// exclusively still reads the records it keeps from memory (what it wrote; a
// change made to the file behind its back does not reach it there) and the
// later ones from its file, its own rewrites of both kinds included.
TEST_F(PrivateTableTest, GrownBeyondItsMemoryItKeepsWhatItHoldsAndReadsTheRestFromItsFile) {
  dbf::UseOptions options;
  options.alias = "KOPIE";
  options.shared = false;
  ASSERT_TRUE(areas.Use(path, options));
  dbf::WorkArea& area = areas.CurrentArea();
  dbf::TableFile& table = area.Table();
  const std::size_t length = table.Header().recordLength;
  table.SetPrivate(true, 6 * length);
  EXPECT_EQ(Names(area), "R1,R2,R3,R4,R5,");  // all five kept
  for (int i = 6; i <= 9; ++i) {
    ASSERT_TRUE(area.Append());
    area.FieldPut("NAME", "R" + std::to_string(i));
    area.Commit();
  }
  area.GoTo(2);
  area.FieldPut("NAME", "Zwei");
  area.GoTo(8);
  area.FieldPut("NAME", "Acht");
  table.WritePending();  // the appended records reach the file

  // Behind the table's back, records 1 and 7 change in the file.
  auto file = platform::os::File::Open(path, platform::os::Access::kReadWrite);
  ASSERT_TRUE(file);
  const std::uint64_t name = table.Layout(table.FieldPos("NAME")).offset;
  for (const std::uint64_t recno : {1u, 7u})
    ASSERT_TRUE(file->WriteAt(table.Header().headerLength + (recno - 1) * length + name, "Fremd"));
  file->Close();

  EXPECT_EQ(Names(area), "R1,Zwei,R3,R4,R5,R6,Fremd,Acht,R9,");
}

TEST_F(PrivateTableTest, EachOpenStartsNotPrivate) {
  dbf::WorkArea& area = Open("KOPIE");
  area.SetPrivate(true);
  area.Close();
  dbf::UseOptions options;
  options.alias = "KOPIE";
  options.shared = true;
  ASSERT_TRUE(areas.Use(path, options));
  dbf::WorkArea& again = areas.CurrentArea();
  EXPECT_FALSE(again.Table().IsPrivate());
  dbf::WorkArea& writer = Open("SCHREIBER");
  Names(again);
  writer.GoTo(3);
  ASSERT_TRUE(writer.RLock());
  writer.FieldPut("NAME", "Drei");
  writer.Unlock();
  EXPECT_EQ(Names(again), "R1,R2,Drei,R4,R5,");
}

}  // namespace
