#include <gtest/gtest.h>

#include <functional>

#include "platform/dbf/dbf_header.h"
#include "platform/dbf/table_file.h"
#include "platform/dbf/table_ops.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;
using dbftest::OpenTable;

namespace {

const dbf::Structure kFileLayout = {{"NAME", 'C', 10, 0}, {"BETRAG", 'N', 10, 2}, {"DATUM", 'D', 8, 0},
                                    {"OK", 'L', 1, 0},    {"NOTIZ", 'M', 10, 0}};
constexpr std::size_t kHeaderLength = 32 + 5 * 32 + 1;
constexpr std::size_t kRecordLength = 40;

class TableFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    path = folder.win("T.DBF");
    dbf::CreateTable(path, kFileLayout);
  }

  // Appends records named by the texts, each with a memo "memo of <name>".
  void Fill(const std::vector<std::string>& names) {
    dbf::TableFile t = OpenTable(path, dbftest::Exclusive());
    for (const std::string& name : names) {
      t.AppendBlank();
      t.PutField("NAME", name);
      t.PutField("BETRAG", 1.25);
      t.PutField("NOTIZ", "memo of " + name);
    }
    t.Close();
  }

  std::string DbfBytes() const { return dbftest::ReadNative(folder.native("T.DBF")); }
  std::string DbtBytes() const { return dbftest::ReadNative(folder.native("T.DBT")); }

  rt::ScopedSettings settings;
  rt::ManualClock clock{rt::LocalTime{rt::Date::FromYmd(2024, 5, 17), 10, 30, 0, 0}};
  rt::ScopedClock useClock{clock};
  dbftest::Folder folder;
  std::string path;
};

}  // namespace

TEST_F(TableFileTest, NumberTooWideForItsFieldLeavesTheRecordUnchanged) {
  Fill({"Anna"});
  const std::string before = DbfBytes();
  dbf::TableFile t = OpenTable(path, dbftest::Exclusive());
  t.PutField("NAME", "Bernd");
  EXPECT_THROW(t.PutField("BETRAG", 12345678.9), rt::RuntimeError);
  EXPECT_EQ(t.GetField("BETRAG").AsNumber(), 1.25);
  EXPECT_EQ(t.GetField("NAME").AsString(), "Bernd     ");  // the earlier change stands
  t.Reload();
  EXPECT_THROW(t.PutField("BETRAG", 12345678.9), rt::RuntimeError);
  EXPECT_FALSE(t.IsModified());
  t.Close();
  EXPECT_EQ(DbfBytes(), before);
}

TEST_F(TableFileTest, FieldsByNameOrPosition) {
  Fill({"Anna"});
  dbf::TableFile t = OpenTable(path);
  EXPECT_EQ(t.FieldPos("betrag"), 2);
  EXPECT_EQ(t.FieldPos(" Notiz "), 5);
  EXPECT_EQ(t.FieldPos("FEHLT"), 0);
  EXPECT_EQ(t.Field(3).name, "DATUM");
  EXPECT_THROW(t.GetField("FEHLT"), rt::RuntimeError);
  EXPECT_THROW(t.GetField(0), rt::RuntimeError);
  EXPECT_THROW(t.GetField(6), rt::RuntimeError);
  EXPECT_THROW(t.PutField("FEHLT", 1), rt::RuntimeError);
  EXPECT_THROW(t.PutField("NOTIZ", 1), rt::RuntimeError);
  EXPECT_THROW(t.PutField("DATUM", "20240101"), rt::RuntimeError);
  EXPECT_FALSE(t.IsModified());

  // A text longer than its field is cut.
  t.PutField("NAME", "Sehr langer Name");
  EXPECT_EQ(t.GetField("NAME").AsString(), "Sehr lange");
  const rt::Value rows = t.StructureRows();
  ASSERT_EQ(rows.AsArray()->size(), 5u);
  EXPECT_EQ((*(*rows.AsArray())[4].AsArray())[1].AsString(), "M");
}

TEST_F(TableFileTest, PhantomRecordAfterTheLast) {
  Fill({"Anna", "Bernd"});
  dbf::TableFile t = OpenTable(path);
  for (std::uint32_t target : {0u, 3u, 99u}) {
    t.GoTo(target);
    EXPECT_EQ(t.RecNo(), 3u) << target;
    EXPECT_TRUE(t.IsPhantom());
    EXPECT_EQ(t.GetField("NAME").AsString(), std::string(10, ' '));
    EXPECT_EQ(t.GetField("BETRAG").AsNumber(), 0.0);
    EXPECT_EQ(t.GetField("BETRAG").Decimals(), 2);
    EXPECT_TRUE(t.GetField("DATUM").AsDate().IsEmpty());
    EXPECT_FALSE(t.GetField("OK").AsLogical());
    EXPECT_EQ(t.GetField("NOTIZ").AsString(), "");
    EXPECT_FALSE(t.IsDeleted());
  }
  EXPECT_THROW(t.PutField("NAME", "x"), rt::RuntimeError);
  EXPECT_THROW(t.SetDeleted(true), rt::RuntimeError);
  t.GoTo(2);
  EXPECT_EQ(t.GetField("NAME").AsString(), "Bernd     ");

  // An empty table stands on its phantom record from the start.
  dbf::CreateTable(folder.win("LEER.DBF"), kFileLayout);
  dbf::TableFile empty = OpenTable(folder.win("LEER.DBF"));
  EXPECT_EQ(empty.RecordCount(), 0u);
  EXPECT_EQ(empty.RecNo(), 1u);
  EXPECT_TRUE(empty.IsPhantom());
}

TEST_F(TableFileTest, ReadOnlyTablesRefuseWrites) {
  Fill({"Anna"});
  dbf::TableFile t = OpenTable(path, {true, false});
  EXPECT_THROW(t.PutField("NAME", "x"), rt::RuntimeError);
  EXPECT_THROW(t.AppendBlank(), rt::RuntimeError);
  EXPECT_THROW(t.SetDeleted(true), rt::RuntimeError);
  EXPECT_THROW(dbf::Zap(t), rt::RuntimeError);
}

TEST_F(TableFileTest, HeaderDateCountAndEndOfFileKeptCurrent) {
  Fill({"Anna"});
  clock.Set(rt::LocalTime{rt::Date::FromYmd(2025, 1, 2), 8, 0, 0, 0});
  {
    // Reading changes nothing, not even the date.
    dbf::TableFile t = OpenTable(path, dbftest::Exclusive());
    t.GetField("NAME");
    t.Close();
    EXPECT_EQ(DbfBytes().substr(1, 7), std::string("\x7C\x05\x11\x01\x00\x00\x00", 7));
  }
  dbf::TableFile t = OpenTable(path, dbftest::Exclusive());
  t.AppendBlank();
  t.AppendBlank();
  t.PutField("OK", true);
  t.Commit();
  std::string bytes = DbfBytes();
  EXPECT_EQ(bytes.substr(1, 7), std::string("\x7D\x01\x02\x03\x00\x00\x00", 7));
  EXPECT_EQ(bytes.size(), kHeaderLength + 3 * kRecordLength + 1);
  EXPECT_EQ(bytes.back(), '\x1A');
  EXPECT_EQ(bytes[kHeaderLength + 2 * kRecordLength + 1 + 10 + 10 + 8], 'T');
}

// A changed memo text never overwrites the blocks of the text it replaces:
// until the record naming the new blocks is written, the record on disk
// still names its old text, which is still there.
TEST_F(TableFileTest, ChangedMemoTextsGoToNewBlocksAndTheOldStayWhole) {
  Fill({"Anna", "Bernd"});
  const std::size_t size = DbtBytes().size();
  const std::string oldRecord = DbfBytes().substr(kHeaderLength, kRecordLength);
  dbf::TableFile t = OpenTable(path, dbftest::Exclusive());
  t.GoTo(1);
  t.PutField("NOTIZ", "kurz");
  t.GoTo(2);
  EXPECT_EQ(DbtBytes().size(), size + 512);  // a block of its own at the end
  EXPECT_EQ(DbtBytes().substr(512, 10), "memo of An");
  t.GoTo(1);
  EXPECT_EQ(t.GetField("NOTIZ").AsString(), "kurz");
  EXPECT_NE(DbfBytes().substr(kHeaderLength, kRecordLength), oldRecord);

  const std::string longText(700, 'x');
  t.PutField("NOTIZ", longText);
  t.PutField("NAME", "Anna2");
  t.Commit();
  EXPECT_EQ(DbtBytes().size(), size + 512 + 1024);  // two new blocks at the end
  EXPECT_EQ(dbf::ReadLe32(DbtBytes().data()), 6u);

  // Changing another field does not write the memo again.
  t.GoTo(2);
  t.PutField("NAME", "Bernd2");
  t.Commit();
  EXPECT_EQ(DbtBytes().size(), size + 512 + 1024);

  t.PutField("NOTIZ", "");
  t.Commit();
  EXPECT_EQ(DbfBytes().substr(kHeaderLength + kRecordLength + 30, 10), std::string(10, ' '));
  t.Close();

  dbf::TableFile again = OpenTable(path);
  EXPECT_EQ(again.GetField("NOTIZ").AsString(), longText);
  again.GoTo(2);
  EXPECT_EQ(again.GetField("NOTIZ").AsString(), "");
}

TEST_F(TableFileTest, SharedUsersSeeEachOthersRecordsAndMemos) {
  dbf::TableFile a = OpenTable(path);
  dbf::TableFile b = OpenTable(path);
  a.AppendBlank();
  a.PutField("NAME", "von A");
  a.PutField("NOTIZ", "Notiz von A");
  a.FlushRecord();
  EXPECT_EQ(b.RecordCount(), 0u);
  // B's append re-reads the count, so it does not overwrite A's record.
  EXPECT_EQ(b.AppendBlank(), 2u);
  b.PutField("NAME", "von B");
  b.PutField("NOTIZ", "Notiz von B");
  b.FlushRecord();
  EXPECT_EQ(a.RefreshRecordCount(), 2u);
  a.GoTo(2);
  EXPECT_EQ(a.GetField("NAME").AsString(), "von B     ");
  EXPECT_EQ(a.GetField("NOTIZ").AsString(), "Notiz von B");
  b.GoTo(1);
  EXPECT_EQ(b.GetField("NOTIZ").AsString(), "Notiz von A");
  // A visit past the known end looks for records appended meanwhile.
  b.AppendBlank();
  a.GoTo(3);
  EXPECT_FALSE(a.IsPhantom());
  a.Close();
  b.Close();
  EXPECT_EQ(DbfBytes().substr(4, 4), std::string("\x03\x00\x00\x00", 4));
}

TEST_F(TableFileTest, ManyAppendsInExclusiveUseReadBackBeforeAndAfterCommit) {
  const std::uint32_t n = 10000;  // more than one batch of new records
  dbf::TableFile t = OpenTable(path, dbftest::Exclusive());
  for (std::uint32_t i = 1; i <= n; ++i) {
    t.AppendBlank();
    t.PutField("BETRAG", static_cast<double>(i));
    if (i % 1000 == 0) t.PutField("NOTIZ", "memo " + std::to_string(i));
  }
  EXPECT_EQ(t.RefreshRecordCount(), n);
  for (std::uint32_t r : {1u, 4999u, 7000u, n}) {
    t.GoTo(r);
    EXPECT_EQ(t.GetField("BETRAG").AsNumber(), r) << r;
  }
  t.GoTo(3000);
  t.PutField("NAME", "geaendert");
  dbf::CopyResult copy = dbf::CopyTable(t, folder.win("KOPIE.DBF"));
  EXPECT_EQ(copy.records, n);
  t.Commit();
  EXPECT_EQ(DbfBytes().size(), kHeaderLength + n * kRecordLength + 1);
  EXPECT_EQ(DbfBytes().substr(4, 4), std::string("\x10\x27\x00\x00", 4));
  t.Close();

  for (const char* name : {"T.DBF", "KOPIE.DBF"}) {
    dbf::TableFile shared = OpenTable(folder.win(name));
    ASSERT_EQ(shared.RecordCount(), n) << name;
    shared.GoTo(3000);
    EXPECT_EQ(shared.GetField("NAME").AsString(), "geaendert ") << name;
    EXPECT_EQ(shared.GetField("NOTIZ").AsString(), "memo 3000") << name;
    shared.GoTo(n);
    EXPECT_EQ(shared.GetField("BETRAG").AsNumber(), n) << name;
  }
}

// A walk reads its records from the read-ahead block without copying them.
// Whatever happens to the block while a record stands current (another
// record read or written, a copy of the table, the block dropped, the count
// read again), the record stays itself, and a change to it is written.
TEST_F(TableFileTest, AWalksCurrentRecordStaysItselfWhateverHappensToTheBlock) {
  const std::uint32_t n = 5000;  // several blocks of read-ahead
  {
    dbf::TableFile t = OpenTable(path, dbftest::Exclusive());
    for (std::uint32_t i = 1; i <= n; ++i) {
      t.AppendBlank();
      t.PutField("NAME", "R" + std::to_string(i));
      t.PutField("BETRAG", static_cast<double>(i));
    }
    t.Close();
  }
  struct Case {
    const char* what;
    bool exclusive;
    std::function<void(dbf::TableFile&, std::uint32_t)> disturb;
  };
  std::string scratch;
  const Case cases[] = {
      {"another record read", true, [&](dbf::TableFile& t, std::uint32_t) { t.ReadRecordBytes(n - 10, scratch); }},
      {"its own bytes read", true,
       [&](dbf::TableFile& t, std::uint32_t r) {
         t.ReadRecordBytes(r, scratch);
         EXPECT_EQ(scratch.substr(1, 10), ("R" + std::to_string(r)).append(10 - 1 - std::to_string(r).size(), ' '));
       }},
      {"the next record written", true,
       [&](dbf::TableFile& t, std::uint32_t r) {
         t.ReadRecordBytes(r + 1, scratch);
         scratch[0] = '*';
         t.WriteRecordBytes(r + 1, scratch);
       }},
      {"the table copied", true,
       [&](dbf::TableFile& t, std::uint32_t) { dbf::CopyTable(t, folder.win("KOPIE.DBF")); }},
      {"the block dropped", false, [&](dbf::TableFile& t, std::uint32_t) { t.DropBlock(); }},
      {"the count read after another append", false,
       [&](dbf::TableFile& t, std::uint32_t) {
         dbf::TableFile other = OpenTable(path);
         other.AppendBlank();
         other.Close();
         EXPECT_EQ(t.RefreshRecordCount(), n + 1);
       }},
  };
  std::uint32_t r = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    r += 300;
    dbf::TableFile t = OpenTable(path, c.exclusive ? dbftest::Exclusive() : dbf::OpenMode{});
    t.GoTo(r - 200);
    for (std::uint32_t k = r - 199; k <= r; ++k) t.Walk(k, true);
    c.disturb(t, r);
    EXPECT_EQ(t.RecNo(), r);
    EXPECT_EQ(t.GetField("NAME").AsString(), ("R" + std::to_string(r)).append(10 - 1 - std::to_string(r).size(), ' '));
    EXPECT_EQ(t.GetField("BETRAG").AsNumber(), r);
    EXPECT_FALSE(t.IsDeleted());
    t.PutField("BETRAG", r + 0.5);
    t.SetDeleted(true);
    t.Walk(r + 1, true);
    EXPECT_EQ(t.GetField("BETRAG").AsNumber(), r + 1);
    t.GoTo(r);
    EXPECT_EQ(t.GetField("BETRAG").AsNumber(), r + 0.5);
    EXPECT_TRUE(t.IsDeleted());
    t.GoTo(r - 1);
    EXPECT_EQ(t.GetField("BETRAG").AsNumber(), r - 1);
    EXPECT_FALSE(t.IsDeleted());
    t.Close();
  }
}

namespace {

// Opens a table and reads every field of every record: what a damaged
// file must survive with an engine error at worst.
void ReadEverything(const std::string& path) {
  dbf::TableFile t = OpenTable(path, {true, false});
  for (std::uint32_t r = 1; r <= t.RecordCount(); ++r) {
    t.GoTo(r);
    for (std::size_t f = 1; f <= t.FieldCount(); ++f) t.GetField(static_cast<int>(f));
  }
}

}  // namespace

TEST_F(TableFileTest, DamagedFilesGiveEngineErrors) {
  Fill({"Anna", "Bernd"});
  const std::string dbf = DbfBytes();
  const std::string dbt = DbtBytes();
  ASSERT_NO_THROW(ReadEverything(path));
  const std::size_t memoField = kHeaderLength + 1 + 29;  // NOTIZ of record 1
  struct Case {
    const char* what;
    std::function<void(std::string& dbf, std::string& dbt)> damage;
  };
  const Case cases[] = {
      {"count beyond the data", [](std::string& d, std::string&) { d[4] = 3; }},
      {"huge count", [](std::string& d, std::string&) { d[7] = '\x7F'; }},
      {"largest count", [](std::string& d, std::string&) { d.replace(4, 4, "\xFF\xFF\xFF\xFF"); }},
      {"record length off", [](std::string& d, std::string&) { d[10] = 41; }},
      {"header length beyond the file", [](std::string& d, std::string&) { d[9] = '\x7F'; }},
      {"header cut", [](std::string& d, std::string&) { d.resize(100); }},
      {"last record cut", [](std::string& d, std::string&) { d.resize(d.size() - 5); }},
      {"unknown field type", [](std::string& d, std::string&) { d[32 + 11] = 'Q'; }},
      {"no descriptor end", [](std::string& d, std::string&) { d[kHeaderLength - 1] = 'X'; }},
      {"memo number not a number", [=](std::string& d, std::string&) { d[memoField + 8] = 'x'; }},
      {"memo block beyond the memo file", [=](std::string& d, std::string&) { d.replace(memoField, 10, "      9999"); }},
      {"memo block 0 header only", [](std::string&, std::string& m) { m.resize(512); }},
      {"memo file without header", [](std::string&, std::string& m) { m.resize(100); }},
      {"memo file empty", [](std::string&, std::string& m) { m.clear(); }},
  };
  for (const Case& c : cases) {
    std::string d = dbf;
    std::string m = dbt;
    c.damage(d, m);
    dbftest::WriteNative(folder.native("T.DBF"), d);
    dbftest::WriteNative(folder.native("T.DBT"), m);
    EXPECT_THROW(ReadEverything(path), rt::RuntimeError) << c.what;
  }
  // A record count the file cannot hold is found when the table opens.
  std::string d = dbf;
  d.replace(4, 4, "\xFF\xFF\xFF\xFF");
  dbftest::WriteNative(folder.native("T.DBF"), d);
  dbftest::WriteNative(folder.native("T.DBT"), dbt);
  EXPECT_THROW(dbf::TableFile::Open(path), rt::RuntimeError);

  // A missing memo file is an engine error too; a missing table is the
  // operating system's "file not found".
  dbftest::WriteNative(folder.native("T.DBF"), dbf);
  std::remove(folder.native("T.DBT").c_str());
  EXPECT_THROW(ReadEverything(path), rt::RuntimeError);
  auto missing = dbf::TableFile::Open(folder.win("NIRGENDS.DBF"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().windowsCode(), 2);
}

// A record count ahead of the file is set back when the table is held
// exclusively only where the bytes after the last whole record are what an
// append stopped before its blank record leaves (the end mark that stood
// there, blanks, bytes never written). A table cut inside a record with
// data, or cut where its end mark stood, is refused naming the file and
// stays byte for byte as it is.
TEST_F(TableFileTest, ACountAheadIsSetBackOnlyWhereAStoppedAppendLeftIt) {
  Fill({"Anna", "Bernd", "Carla"});
  const std::string whole = DbfBytes();
  const std::string dbt = DbtBytes();
  const std::size_t third = kHeaderLength + 2 * kRecordLength;  // where record 3 starts
  struct Case {
    const char* what;
    std::string tail;  // the bytes after record 2
    bool setBack;
  };
  const Case cases[] = {
      {"cut inside record 3", whole.substr(third, 12), false},
      {"cut after the deletion mark and part of a name", whole.substr(third, 3), false},
      {"cut where record 3 begins", "", false},
      {"the append's blank record never written", "\x1A", true},
      {"part of the blank record written", std::string(17, ' '), true},
      {"the blank record's place never written", std::string(kRecordLength - 1, '\0'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string damaged = whole.substr(0, third) + c.tail;
    dbftest::WriteNative(folder.native("T.DBF"), damaged);
    dbftest::WriteNative(folder.native("T.DBT"), dbt);
    if (c.setBack) {
      dbf::TableFile t = OpenTable(path, dbftest::Exclusive());
      EXPECT_EQ(t.RecordCount(), 2u);
      t.Close();
      EXPECT_EQ(static_cast<unsigned char>(DbfBytes()[4]), 2u);
      EXPECT_EQ(DbfBytes().substr(0, third).substr(12), whole.substr(0, third).substr(12));
      continue;
    }
    for (const bool exclusive : {true, false}) {
      try {
        dbf::OpenMode mode = exclusive ? dbftest::Exclusive() : dbf::OpenMode{};
        (void)dbf::TableFile::Open(path, mode, [] { return true; });
        ADD_FAILURE() << "opened";
      } catch (const rt::RuntimeError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Datei beschädigt: "_a + path + " (Datei kürzer als ihre 3 Datensätze)"_a);
      }
      EXPECT_EQ(DbfBytes(), damaged);
    }
  }
}

TEST_F(TableFileTest, TextInTheCodePageOfTheAnsiSetting) {
  Fill({});
  {
    dbf::TableFile t = OpenTable(path, dbftest::Exclusive());
    t.AppendBlank();
    t.PutField("NAME", "Größe"_a);
    t.PutField("NOTIZ", "Übergröße"_a);
    rt::ProcessSettings().ansi = true;
    t.AppendBlank();  // the first record was converted when it was put
    t.PutField("NAME", "Größe"_a);
    t.PutField("NOTIZ", "Übergröße"_a);
    t.Close();
  }
  const std::string bytes = DbfBytes();
  EXPECT_EQ(bytes.substr(kHeaderLength + 1, 5), "Gr\x94\xE1" "e");
  EXPECT_EQ(bytes.substr(kHeaderLength + kRecordLength + 1, 5), "Größe"_a);
  const std::string memo = DbtBytes();
  EXPECT_EQ(memo.substr(512, 9), "\x9A" "bergr\x94\xE1" "e");
  EXPECT_EQ(memo.substr(1024, 9), "Übergröße"_a);
}

// Byte 29 tells other programs the code page of the text: a new table gets
// the mark of the process's ANSI mode, an existing one keeps the byte it
// has through every write, and the engine reads and writes text by the
// process's mode whatever the byte says.
TEST_F(TableFileTest, TheCodePageMarkIsSetAtCreationAndKeptAfterwards) {
  EXPECT_EQ(DbfBytes()[29], '\x02');
  rt::ProcessSettings().ansi = true;
  dbf::CreateTable(folder.win("ANSI.DBF"), kFileLayout);
  EXPECT_EQ(dbftest::ReadNative(folder.native("ANSI.DBF"))[29], '\x03');
  rt::ProcessSettings().ansi = false;

  for (const char mark : {'\x00', '\x03', '\x57'}) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(mark)));
    dbf::CreateTable(path, kFileLayout);
    std::string bytes = DbfBytes();
    bytes[29] = mark;
    dbftest::WriteNative(folder.native("T.DBF"), bytes);
    {
      dbf::TableFile t = OpenTable(path, dbftest::Exclusive());
      t.AppendBlank();
      t.PutField("NAME", "Größe"_a);
      t.PutField("NOTIZ", "Übergröße"_a);
      t.AppendBlank();
      t.SetDeleted(true);
      t.Commit();
      dbf::Pack(t);
      EXPECT_EQ(t.GetField("NAME").AsString(), "Größe     "_a);
      EXPECT_EQ(t.GetField("NOTIZ").AsString(), "Übergröße"_a);
      t.Close();
    }
    bytes = DbfBytes();
    EXPECT_EQ(bytes[29], mark);
    EXPECT_EQ(bytes.substr(kHeaderLength + 1, 5), "Gr\x94\xE1" "e");  // code page 850, as the mode says
    dbf::TableFile t = OpenTable(path, dbftest::Exclusive());
    dbf::Zap(t);
    t.Close();
    EXPECT_EQ(DbfBytes()[29], mark);
  }
}

// Characters code page 850 lacks keep the bytes tables have always held
// for them (stored files rely on them), whatever the mark tells others.
TEST_F(TableFileTest, CharactersCodePage850LacksKeepTheirBytes) {
  {
    dbf::TableFile t = OpenTable(path, dbftest::Exclusive());
    t.AppendBlank();
    t.PutField("NAME", "€„“…"_a);
    t.PutField("NOTIZ", "€„“…"_a);
    t.Close();
  }
  EXPECT_EQ(DbfBytes().substr(kHeaderLength + 1, 4), "\xB0\xB3\xCA\xB4");
  EXPECT_EQ(DbtBytes().substr(512, 4), "\xB0\xB3\xCA\xB4");
  dbf::TableFile t = OpenTable(path);
  EXPECT_EQ(t.GetField("NAME").AsString(), "€„“…      "_a);
  EXPECT_EQ(t.GetField("NOTIZ").AsString(), "€„“…"_a);
}
