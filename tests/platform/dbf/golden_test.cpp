// A small table with a memo file, compared byte for byte with a fixture
// written out by hand from the dBASE III layout: header, field descriptors,
// records with their deletion flags and the memo file's blocks.

#include <gtest/gtest.h>

#include "platform/dbf/table_file.h"
#include "platform/dbf/table_ops.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

std::string Zeros(std::size_t n) { return std::string(n, '\0'); }

// Name padded with NUL to 11 bytes, type, 4 reserved bytes, length,
// decimals, 14 reserved bytes.
std::string Descriptor(const std::string& name, char type, int length, int decimals) {
  return name + Zeros(11 - name.size()) + type + Zeros(4) + Bytes({length, decimals}) + Zeros(14);
}

const std::string kLongMemo = "Gelöscht "_a + std::string(600, '.');

std::string ExpectedDbf() {
  std::string header = Bytes({0x83,             // dBASE III with memo file
                              124, 5, 17,       // last update 2024-05-17
                              3, 0, 0, 0,       // 3 records
                              193, 0,           // header: 32 + 5 * 32 + 1
                              40, 0})           // record: 1 + 10 + 10 + 8 + 1 + 10
                       + Zeros(17) + Bytes({0x02})  // byte 29: text in code page 850
                       + Zeros(2);
  header += Descriptor("NAME", 'C', 10, 0);
  header += Descriptor("BETRAG", 'N', 10, 2);
  header += Descriptor("DATUM", 'D', 8, 0);
  header += Descriptor("OK", 'L', 1, 0);
  header += Descriptor("NOTIZ", 'M', 10, 0);
  header += '\x0D';

  std::string records;
  // Ä is 0x8E and ü 0x81 in code page 850.
  records += std::string(" ") + "\x8E         " + "   1234.50" + "20240517" + "T" + "         1";
  records += std::string(" ") + "M\x81ller    " + "     -0.50" + "        " + "F" + "          ";
  records += std::string("*") + "Weg       " + "      0.00" + "19991231" + "T" + "         2";
  return header + records + "\x1A";
}

std::string ExpectedDbt() {
  std::string header = Bytes({4, 0, 0, 0}) + Zeros(12) + Bytes({0x03}) + Zeros(512 - 17);
  std::string first = "Erste Notiz\x1A\x1A";
  first += Zeros(512 - first.size());
  // ö is 0x94 in code page 850; 609 bytes and the end mark need two blocks.
  std::string second = "Gel\x94scht " + std::string(600, '.') + "\x1A\x1A";
  second += Zeros(1024 - second.size());
  return header + first + second;
}

class GoldenTable : public ::testing::Test {
 protected:
  void SetUp() override { rt::ProcessSettings().ansi = false; }

  rt::ScopedSettings settings;
  rt::ManualClock clock{rt::LocalTime{rt::Date::FromYmd(2024, 5, 17), 10, 30, 0, 0}};
  rt::ScopedClock useClock{clock};
  dbftest::Folder folder;
};

}  // namespace

TEST_F(GoldenTable, WrittenTableMatchesTheHandWrittenBytes) {
  const std::string path = folder.win("GOLDEN.DBF");
  dbf::CreateTable(path, {{"NAME", 'C', 10, 0}, {"BETRAG", 'N', 10, 2}, {"DATUM", 'D', 8, 0},
                          {"OK", 'L', 1, 0}, {"NOTIZ", 'M', 10, 0}});
  {
    dbf::TableFile t = dbftest::OpenTable(path, dbftest::Exclusive());
    t.AppendBlank();
    t.PutField("NAME", "Ä"_a);
    t.PutField("BETRAG", 1234.5);
    t.PutField("DATUM", rt::Date::FromYmd(2024, 5, 17));
    t.PutField("OK", true);
    t.PutField("NOTIZ", "Erste Notiz");
    t.AppendBlank();
    t.PutField(1, "Müller"_a);
    t.PutField(2, -0.5);
    t.PutField(4, false);
    t.AppendBlank();
    t.PutField("name", "Weg");
    t.PutField("betrag", 0);
    t.PutField("datum", rt::Date::FromYmd(1999, 12, 31));
    t.PutField("ok", true);
    t.PutField("notiz", kLongMemo);
    t.SetDeleted(true);
    t.Close();
  }
  EXPECT_EQ(dbftest::ReadNative(folder.native("GOLDEN.DBF")), ExpectedDbf());
  EXPECT_EQ(dbftest::ReadNative(folder.native("GOLDEN.DBT")), ExpectedDbt());
}

TEST_F(GoldenTable, HandWrittenBytesReadBackFully) {
  dbftest::WriteNative(folder.native("FIXTURE.DBF"), ExpectedDbf());
  dbftest::WriteNative(folder.native("FIXTURE.DBT"), ExpectedDbt());
  dbf::TableFile t = dbftest::OpenTable(folder.win("fixture.dbf"), {true, false});

  EXPECT_EQ(t.RecordCount(), 3u);
  EXPECT_EQ(t.GetStructure(), (dbf::Structure{{"NAME", 'C', 10, 0}, {"BETRAG", 'N', 10, 2}, {"DATUM", 'D', 8, 0},
                                              {"OK", 'L', 1, 0}, {"NOTIZ", 'M', 10, 0}}));
  EXPECT_EQ(t.Header().updateYear, 2024);

  ASSERT_EQ(t.RecNo(), 1u);
  EXPECT_EQ(t.GetField("NAME").AsString(), "Ä         "_a);
  EXPECT_EQ(t.GetField("BETRAG").AsNumber(), 1234.5);
  EXPECT_EQ(t.GetField("BETRAG").Decimals(), 2);
  EXPECT_EQ(t.GetField("DATUM").AsDate(), rt::Date::FromYmd(2024, 5, 17));
  EXPECT_TRUE(t.GetField("OK").AsLogical());
  EXPECT_EQ(t.GetField("NOTIZ").AsString(), "Erste Notiz");
  EXPECT_FALSE(t.IsDeleted());

  t.GoTo(2);
  EXPECT_EQ(t.GetField(1).AsString(), "Müller    "_a);
  EXPECT_EQ(t.GetField(2).AsNumber(), -0.5);
  EXPECT_TRUE(t.GetField(3).IsDate());
  EXPECT_TRUE(t.GetField(3).AsDate().IsEmpty());
  EXPECT_FALSE(t.GetField(4).AsLogical());
  EXPECT_EQ(t.GetField(5).AsString(), "");

  t.GoTo(3);
  EXPECT_TRUE(t.IsDeleted());
  EXPECT_EQ(t.GetField("name").AsString(), "Weg       ");
  EXPECT_EQ(t.GetField("betrag").AsNumber(), 0.0);
  EXPECT_EQ(t.GetField("datum").AsDate(), rt::Date::FromYmd(1999, 12, 31));
  EXPECT_EQ(t.GetField("notiz").AsString(), kLongMemo);

  // With the ANSI setting on, the same bytes are Windows-1252 text.
  rt::ProcessSettings().ansi = true;
  t.GoTo(1);
  EXPECT_EQ(t.GetField("NAME").AsString(), "\x8E         ");
}
