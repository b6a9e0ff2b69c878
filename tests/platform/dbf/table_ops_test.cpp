#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dbf/dbt_format.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/staged_file.h"
#include "platform/dbf/table_file.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/error.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
using dbftest::OpenTable;

namespace {

const dbf::Structure kOpsLayout = {{"NAME", 'C', 8, 0}, {"BETRAG", 'N', 8, 2}, {"DATUM", 'D', 8, 0},
                                   {"NOTIZ", 'M', 10, 0}};

struct OpsRow {
  std::string name;
  double betrag;
  std::string notiz;
  bool deleted = false;
};

class TableOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    rt::ProcessSettings().deletedHidden = true;
    path = folder.win("T.DBF");
  }

  void Make(const std::string& p, const std::vector<OpsRow>& rows) {
    dbf::CreateTable(p, kOpsLayout);
    dbf::TableFile t = OpenTable(p, dbftest::Exclusive());
    for (const OpsRow& r : rows) {
      t.AppendBlank();
      t.PutField("NAME", r.name);
      t.PutField("BETRAG", r.betrag);
      t.PutField("DATUM", rt::Date::FromYmd(2024, 1, 1) + static_cast<int>(r.betrag));
      t.PutField("NOTIZ", r.notiz);
      t.SetDeleted(r.deleted);
    }
    t.Close();
  }

  // name|notiz|deleted of every record, in record order.
  std::vector<std::string> Rows(const std::string& p) {
    dbf::TableFile t = OpenTable(p, {true, false});
    std::vector<std::string> out;
    for (std::uint32_t r = 1; r <= t.RecordCount(); ++r) {
      t.GoTo(r);
      out.push_back(rt::Trim(t.GetField("NAME").AsString()) + "|" + t.GetField("NOTIZ").AsString() +
                    (t.IsDeleted() ? "|*" : ""));
    }
    return out;
  }

  rt::ScopedSettings settings;
  dbftest::Folder folder;
  std::string path;
};

const std::vector<OpsRow> kOpsRows = {
    {"Anna", 3.0, "erste", false},         {"Bernd", 1.0, "", true},
    {"Clara", 2.0, std::string(900, 'c'), false}, {"Dora", 1.0, "vierte", true},
    {"Emil", 1.0, "fuenfte", false},
};

}  // namespace

TEST_F(TableOpsTest, PackKeepsLiveRecordsAndTheirMemoTexts) {
  Make(path, kOpsRows);
  dbf::TableFile t = OpenTable(path, dbftest::Exclusive());
  dbf::Pack(t);
  EXPECT_EQ(t.RecordCount(), 3u);
  EXPECT_EQ(t.RecNo(), 1u);
  t.Close();
  EXPECT_EQ(Rows(path), (std::vector<std::string>{"Anna|erste", "Clara|" + std::string(900, 'c'), "Emil|fuenfte"}));
  const std::string bytes = dbftest::ReadNative(folder.native("T.DBF"));
  EXPECT_EQ(bytes.size(), 32u + 4 * 32 + 1 + 3 * 35 + 1);
  EXPECT_EQ(bytes.back(), '\x1A');

  // A packed table takes new records after its last live one.
  dbf::TableFile again = OpenTable(path, dbftest::Exclusive());
  again.AppendBlank();
  again.PutField("NAME", "Neu");
  again.PutField("NOTIZ", "neu");
  again.Close();
  EXPECT_EQ(Rows(path).back(), "Neu|neu");
  EXPECT_EQ(Rows(path)[1], "Clara|" + std::string(900, 'c'));
}

TEST_F(TableOpsTest, ZapEmptiesTableAndMemoFile) {
  Make(path, kOpsRows);
  dbf::TableFile t = OpenTable(path, dbftest::Exclusive());
  t.GoTo(3);
  t.PutField("NAME", "pending");
  dbf::Zap(t);
  EXPECT_EQ(t.RecordCount(), 0u);
  EXPECT_TRUE(t.IsPhantom());
  t.Close();
  EXPECT_EQ(dbftest::ReadNative(folder.native("T.DBF")).size(), 32u + 4 * 32 + 1 + 1);
  EXPECT_EQ(dbftest::ReadNative(folder.native("T.DBT")), dbf::EncodeDbtHeader(1));
}

TEST_F(TableOpsTest, ZapAndPackNeedAnExclusiveOpen) {
  Make(path, kOpsRows);
  dbf::TableFile shared = OpenTable(path);
  EXPECT_THROW(dbf::Zap(shared), rt::RuntimeError);
  EXPECT_THROW(dbf::Pack(shared), rt::RuntimeError);
  EXPECT_EQ(shared.RecordCount(), 5u);
}

TEST_F(TableOpsTest, CopyLeavesUnusedMemoBlocksBehind) {
  Make(path, kOpsRows);
  {
    // Replace a memo by a longer one: its old blocks are no longer used.
    dbf::TableFile t = OpenTable(path, dbftest::Exclusive());
    t.GoTo(1);
    t.PutField("NOTIZ", std::string(600, 'a'));
    t.Close();
  }
  const std::string target = folder.win("KOPIE.DBF");
  dbf::TableFile t = OpenTable(path);
  t.GoTo(3);
  dbf::CopyResult result = dbf::CopyTable(t, target);
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(result.records, 3u);
  EXPECT_EQ(t.RecNo(), 3u);
  EXPECT_EQ(Rows(target), (std::vector<std::string>{"Anna|" + std::string(600, 'a'),
                                                    "Clara|" + std::string(900, 'c'), "Emil|fuenfte"}));
  // Header block, 2 + 2 + 1 blocks of texts.
  EXPECT_EQ(dbftest::ReadNative(folder.native("KOPIE.DBT")).size(), 6u * 512);

  // With deleted records shown, they are copied with their mark.
  rt::ProcessSettings().deletedHidden = false;
  result = dbf::CopyTable(t, folder.win("ALLE.QVD"));
  EXPECT_EQ(result.records, 5u);
  EXPECT_EQ(Rows(folder.win("ALLE.QVD"))[3], "Dora|vierte|*");
}

TEST_F(TableOpsTest, CopyCutShortByItsWhileCondition) {
  Make(path, kOpsRows);
  dbf::TableFile t = OpenTable(path);
  int asked = 0;
  dbf::CopyResult result = dbf::CopyTable(t, folder.win("KOPIE.DBF"), [&] { return ++asked <= 2; });
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.records, 2u);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(Rows(folder.win("KOPIE.DBF")).size(), 2u);

  // A condition that holds to the end gives a complete copy.
  result = dbf::CopyTable(t, folder.win("KOPIE.DBF"), [] { return true; });
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(result.records, 3u);
}

TEST_F(TableOpsTest, CopyNeverOverwritesItsSource) {
  Make(path, kOpsRows);
  const std::string before = dbftest::ReadNative(folder.native("T.DBF"));
  const std::string memo = dbftest::ReadNative(folder.native("T.DBT"));
  dbf::TableFile t = OpenTable(path);
  EXPECT_THROW(dbf::CopyTable(t, folder.win("t.dbf")), rt::RuntimeError);
  // Another table name whose memo file would be the source's own.
  EXPECT_THROW(dbf::CopyTable(t, folder.win("T.QVD")), rt::RuntimeError);
  EXPECT_THROW(dbf::SortTable(t, folder.win("T.DBF"), {"NAME"}), rt::RuntimeError);
  t.Close();
  EXPECT_EQ(dbftest::ReadNative(folder.native("T.DBF")), before);
  EXPECT_EQ(dbftest::ReadNative(folder.native("T.DBT")), memo);
}

TEST_F(TableOpsTest, SortByAFieldListIntoANewFile) {
  Make(path, {{"bert", 2.0, "b2"}, {"Anna", 1.0, "a1"}, {"Carl", 2.0, "c2"}, {"anna", 3.0, "a3", true},
              {"Berta", 1.0, "b1"}});
  dbf::TableFile t = OpenTable(path);
  const std::string target = folder.win("SORT.DBF");

  dbf::SortTable(t, target, {"BETRAG/D", "NAME"});
  EXPECT_EQ(Rows(target), (std::vector<std::string>{"Carl|c2", "bert|b2", "Anna|a1", "Berta|b1"}));

  // Equal keys keep their record order; /C ignores case.
  dbf::SortTable(t, target, {"name /C"});
  EXPECT_EQ(Rows(target), (std::vector<std::string>{"Anna|a1", "bert|b2", "Berta|b1", "Carl|c2"}));
  dbf::SortTable(t, target, {"NAME"});
  EXPECT_EQ(Rows(target), (std::vector<std::string>{"Anna|a1", "Berta|b1", "Carl|c2", "bert|b2"}));
  dbf::SortTable(t, target, {"DATUM"});
  EXPECT_EQ(Rows(target), (std::vector<std::string>{"Anna|a1", "Berta|b1", "bert|b2", "Carl|c2"}));

  rt::ProcessSettings().deletedHidden = false;
  dbf::SortTable(t, target, {"BETRAG/D"});
  EXPECT_EQ(Rows(target).front(), "anna|a3|*");

  EXPECT_THROW(dbf::SortTable(t, target, {"FEHLT"}), rt::RuntimeError);
  EXPECT_THROW(dbf::SortTable(t, target, {"NOTIZ"}), rt::RuntimeError);
  EXPECT_THROW(dbf::SortTable(t, target, {"NAME/X"}), rt::RuntimeError);
  EXPECT_THROW(dbf::SortTable(t, target, {}), rt::RuntimeError);
}

TEST_F(TableOpsTest, SortRecordsPutsTheRecordsInTheKeysOrderInOneStep) {
  const std::vector<OpsRow> rows = {{"bert", 2.0, "b2"}, {"Anna", 1.0, "a1"}, {"Carl", -2.0, "c2"},
                                    {"anna", 3.0, "a3", true}, {"Berta", 1.0, "b1"}};
  struct Case {
    const char* key;
    std::vector<std::string> rows;
  };
  // Keys compare as an index holds them: text by its bytes, numbers with
  // the negative ones first, equal keys in record order. The deleted record
  // stays with its mark.
  const Case cases[] = {
      {"NAME", {"Anna|a1", "Berta|b1", "Carl|c2", "anna|a3|*", "bert|b2"}},
      {"UPPER(NAME)", {"Anna|a1", "anna|a3|*", "bert|b2", "Berta|b1", "Carl|c2"}},
      {"BETRAG", {"Carl|c2", "Anna|a1", "Berta|b1", "bert|b2", "anna|a3|*"}},
      {"DTOS(DATUM)", {"Carl|c2", "Anna|a1", "Berta|b1", "bert|b2", "anna|a3|*"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Make(path, rows);
    const std::string memo = dbftest::ReadNative(folder.native("T.dbt"));
    dbf::TableFile t = OpenTable(path, dbftest::Exclusive());
    dbf::SortRecords(t, c.key);
    EXPECT_EQ(t.RecordCount(), 5u);
    t.Close();
    EXPECT_EQ(Rows(path), c.rows);
    EXPECT_EQ(dbftest::ReadNative(folder.native("T.dbt")), memo) << "the memo texts keep their blocks";
  }

  // A key the table cannot satisfy, or a table not held exclusively: nothing
  // changes and nothing is left beside the table.
  Make(path, rows);
  const std::string table = dbftest::ReadNative(folder.native("T.DBF"));
  {
    dbf::TableFile t = OpenTable(path, dbftest::Exclusive());
    EXPECT_THROW(dbf::SortRecords(t, "FEHLT"), rt::RuntimeError);
  }
  {
    dbf::TableFile shared = OpenTable(path);
    EXPECT_THROW(dbf::SortRecords(shared, "NAME"), rt::RuntimeError);
  }
  EXPECT_EQ(dbftest::ReadNative(folder.native("T.DBF")), table);
  for (const auto& entry : std::filesystem::directory_iterator(folder.native("")))
    EXPECT_FALSE(dbf::IsStagedName(entry.path().filename().string())) << entry.path();
}

TEST_F(TableOpsTest, MoveTableReplacesATableWithItsMemoFileOrLeavesItAsItWas) {
  Make(path, kOpsRows);
  const std::string sorted = folder.win("S.DBF");
  Make(sorted, {{"Zoe", 1.0, std::string(700, 'z')}, {"Yann", 2.0, "y"}});

  // A folder standing where the memo file is staged: nothing moves.
  std::filesystem::create_directory(folder.native("T.DBT.qvs"));
  const std::string before = dbftest::ReadNative(folder.native("T.DBF"));
  EXPECT_FALSE(dbf::MoveTable(sorted, path).ok());
  EXPECT_EQ(dbftest::ReadNative(folder.native("T.DBF")), before);
  EXPECT_EQ(Rows(path).size(), kOpsRows.size());
  EXPECT_EQ(Rows(sorted).size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(folder.native("T.DBF.qvs")));
  std::filesystem::remove(folder.native("T.DBT.qvs"));

  // The records read their own memo texts from the memo file that came
  // along, and the source's files are gone.
  ASSERT_TRUE(dbf::MoveTable(sorted, path).ok());
  EXPECT_EQ(Rows(path), (std::vector<std::string>{"Zoe|" + std::string(700, 'z'), "Yann|y"}));
  EXPECT_FALSE(std::filesystem::exists(folder.native("S.DBF")));
  EXPECT_FALSE(std::filesystem::exists(folder.native("S.DBT")));
  EXPECT_FALSE(std::filesystem::exists(folder.native("T.DBT.qvs")));
}

// A move that fails answers with the failure's own code: a full disk, a
// failing device and another station's hold on the target or the source
// each keep theirs, and the target stays as it was.
TEST_F(TableOpsTest, MoveTableAnswersEachFailureWithItsOwnCode) {
  struct Case {
    const char* what;
    std::function<void()> arm;
    const char* held;  // the table another station has open (none: nullptr)
    os::ErrorCode code;
  };
  const std::vector<Case> cases = {
      {"full disk", [] { os::FailAtFileStep(3); }, nullptr, os::ErrorCode::kDiskFull},
      {"failing device", [] { os::FailAtSync(1); }, nullptr, os::ErrorCode::kGeneralFailure},
      {"target held", [] {}, "T.DBF", os::ErrorCode::kSharingViolation},
      {"source held", [] {}, "S.DBF", os::ErrorCode::kSharingViolation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(path, kOpsRows);
    const std::string source = folder.win("S.DBF");
    Make(source, {{"Zoe", 1.0, "z"}});
    const std::string before = dbftest::ReadNative(folder.native("T.DBF"));
    dbf::WorkAreas station;
    if (c.held) ASSERT_TRUE(station.Use(folder.win(c.held)));
    c.arm();
    const os::Status status = dbf::MoveTable(source, path);
    os::FailAtFileStep(0);
    os::FailAtSync(0);
    station.CloseAll();
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.code(), c.code) << status.message();
    EXPECT_EQ(dbftest::ReadNative(folder.native("T.DBF")), before);
    std::filesystem::remove(folder.native("S.DBF"));
    std::filesystem::remove(folder.native("S.DBT"));
  }
}

// The copy that takes a table's place is held while it is read: one
// another station holds exclusively (and may zap or pack meanwhile) is
// refused, the table as it was; one that others share is copied.
TEST_F(TableOpsTest, ReplaceTableWithHoldsItsCopyAgainstAnExclusiveOpen) {
  for (const bool exclusive : {true, false}) {
    SCOPED_TRACE(exclusive ? "copy held exclusively" : "copy shared");
    Make(path, kOpsRows);
    const std::string copy = folder.win("S.DBF");
    Make(copy, {{"Zoe", 1.0, "z"}});
    const std::string before = dbftest::ReadNative(folder.native("T.DBF"));
    dbf::WorkAreas station;
    dbf::UseOptions options;
    options.shared = !exclusive;
    ASSERT_TRUE(station.Use(copy, options));
    const os::Status status = dbf::ReplaceTableWith(copy, path);
    station.CloseAll();
    if (exclusive) {
      EXPECT_EQ(status.code(), os::ErrorCode::kSharingViolation) << status.message();
      EXPECT_EQ(dbftest::ReadNative(folder.native("T.DBF")), before);
    } else {
      EXPECT_TRUE(status.ok()) << status.message();
      EXPECT_EQ(Rows(path), (std::vector<std::string>{"Zoe|z"}));
    }
    std::filesystem::remove(folder.native("S.DBF"));
    std::filesystem::remove(folder.native("S.DBT"));
  }
}

TEST_F(TableOpsTest, CreateFromAStructureArray) {
  rt::Value rows(rt::Array{rt::Value(rt::Array{"hnr", "n", 10, 0}), rt::Value(rt::Array{"BTEXT", "C", 40})});
  dbf::CreateTableFromRows(path, rows);
  dbf::TableFile t = OpenTable(path);
  EXPECT_EQ(t.GetStructure(), (dbf::Structure{{"HNR", 'N', 10, 0}, {"BTEXT", 'C', 40, 0}}));
  EXPECT_FALSE(t.HasMemoFile());
  EXPECT_EQ(t.RecordCount(), 0u);
  t.Close();
  EXPECT_FALSE(std::ifstream(folder.native("T.DBT")).good());
  EXPECT_THROW(dbf::CreateTableFromRows(folder.win("X.DBF"), rt::Value(rt::Array{rt::Value(rt::Array{"A", "X", 1})})),
               rt::RuntimeError);
  EXPECT_THROW(dbf::CreateTable(folder.win("FEHLT\\X.DBF"), dbf::Structure{{"A", 'C', 1, 0}}), rt::RuntimeError);
}

// The memo file's name takes the letter case of the table's extension,
// letter by letter, as other programs look for it there.
TEST(MemoPath, FollowsTheLetterCaseOfTheTablesExtension) {
  struct Case {
    const char* table;
    const char* memo;
  };
  const Case cases[] = {{"Z:\\AKTEN\\T.DBF", "Z:\\AKTEN\\T.DBT"}, {"Z:\\akten\\t.dbf", "Z:\\akten\\t.dbt"},
                        {"FGGEN.QVD", "FGGEN.DBT"},               {"5073921_FGGEN.qvd", "5073921_FGGEN.dbt"},
                        {"Akte.Dbf", "Akte.Dbt"},                 {"Z:\\A.B\\T", "Z:\\A.B\\T.dbt"}};
  for (const Case& c : cases) EXPECT_EQ(dbf::MemoPathFor(c.table), c.memo) << c.table;
}

// Created, copied and sorted, a table's memo file is written under the name
// its extension gives; a table written anew or moved onto a table whose memo
// file has the other case gives it that name. Opening finds it in any case;
// found under both spellings it is refused, naming both.
TEST_F(TableOpsTest, TheMemoFileIsNamedInTheCaseOfTheTablesExtension) {
  auto names = [this] {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder.native("")))
      out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  };
  Make(path, kOpsRows);
  Make(folder.win("klein.dbf"), {{"Anna", 1.0, "a"}});
  {
    dbf::TableFile t = OpenTable(path);
    dbf::CopyTable(t, folder.win("KOPIE.QVD"));
    dbf::SortTable(t, folder.win("sortiert.dbf"), {"NAME"});
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"KOPIE.DBT", "KOPIE.QVD", "T.DBF", "T.DBT", "klein.dbf", "klein.dbt",
                                               "sortiert.dbf", "sortiert.dbt"}));
  const std::vector<std::string> rows = Rows(path);

  std::filesystem::rename(folder.native("T.DBT"), folder.native("T.dbt"));
  EXPECT_EQ(Rows(folder.win("t.dbf")), rows);
  Make(path, {{"Neu", 1.0, "neu"}});
  EXPECT_TRUE(std::filesystem::exists(folder.native("T.DBT")));
  EXPECT_FALSE(std::filesystem::exists(folder.native("T.dbt")));
  EXPECT_EQ(Rows(path), (std::vector<std::string>{"Neu|neu"}));

  std::filesystem::rename(folder.native("T.DBT"), folder.native("T.dbt"));
  const std::vector<std::string> copied = Rows(folder.win("KOPIE.QVD"));
  ASSERT_TRUE(dbf::MoveTable(folder.win("KOPIE.QVD"), path).ok());
  EXPECT_TRUE(std::filesystem::exists(folder.native("T.DBT")));
  EXPECT_FALSE(std::filesystem::exists(folder.native("T.dbt")));
  EXPECT_EQ(Rows(path), copied);

  std::filesystem::copy_file(folder.native("T.DBT"), folder.native("T.dbt"));
  const std::string error = dbftest::ErrorOf([&] { OpenTable(path); });
  EXPECT_NE(error.find("T.DBT"), std::string::npos) << error;
  EXPECT_NE(error.find("T.dbt"), std::string::npos) << error;
}

// Two tables of one name in one folder share the structural bag and the
// memo file their name gives: writing one of them whole (a copy, a sort, a
// move, a create) is refused while the other owns such a file, with a text
// naming the file and its table, and nothing changes.
TEST_F(TableOpsTest, WritingATableNeverTakesTheFilesOfAnotherTableOfTheSameName) {
  const dbf::Structure plain = {{"NAME", 'C', 8, 0}};
  struct Case {
    const char* what;
    bool ownerHasMemo;  // S.DBF with a memo file S.DBT, else with the bag S.cdx
    std::function<void(const std::string& target)> write;
  };
  const std::string other = folder.win("O.DBF");
  const std::vector<Case> cases = {
      {"copy", false, [&](const std::string& target) {
         dbf::TableFile t = OpenTable(folder.win("S.DBF"));
         dbf::CopyTable(t, target);
       }},
      {"sort", false, [&](const std::string& target) {
         dbf::TableFile t = OpenTable(folder.win("S.DBF"));
         dbf::SortTable(t, target, {"NAME"});
       }},
      {"create", false, [&](const std::string& target) { dbf::CreateTable(target, plain); }},
      {"move", false, [&](const std::string& target) {
         dbf::CreateTable(other, plain);
         const platform::os::Status moved = dbf::MoveTable(other, target);
         if (!moved) throw rt::RuntimeError(moved.message());
       }},
      {"create with memo", true, [&](const std::string& target) { dbf::CreateTable(target, kOpsLayout); }},
      {"move with memo", true, [&](const std::string& target) {
         Make(other, kOpsRows);
         const platform::os::Status moved = dbf::MoveTable(other, target);
         if (!moved) throw rt::RuntimeError(moved.message());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder.native(""));
    std::filesystem::create_directories(folder.native(""));
    const std::string owned = c.ownerHasMemo ? "S.DBT" : "S.cdx";
    if (c.ownerHasMemo) {
      Make(folder.win("S.DBF"), kOpsRows);
    } else {
      dbf::CreateTable(folder.win("S.DBF"), plain);
      dbftest::WriteNative(folder.native(owned), std::string(1024, 'x'));
    }
    const std::string kept = dbftest::ReadNative(folder.native(owned));
    const std::string error = dbftest::ErrorOf([&] { c.write(folder.win("S.QVD")); });
    EXPECT_NE(error.find(folder.win(owned)), std::string::npos) << error;
    EXPECT_NE(error.find(folder.win("S.DBF")), std::string::npos) << error;
    EXPECT_EQ(dbftest::ReadNative(folder.native(owned)), kept);
    EXPECT_FALSE(std::filesystem::exists(folder.native("S.QVD")));
  }
  // A table of another name gives no trouble, and a table written onto its
  // own name still loses its earlier bag.
  dbftest::WriteNative(folder.native("S.cdx"), std::string(1024, 'x'));
  dbf::CreateTable(folder.win("S.DBF"), plain);
  EXPECT_FALSE(std::filesystem::exists(folder.native("S.cdx")));
}

// A whole write stopped before its files took their places (a kill, a lost
// machine) leaves them under their staged names: the table with its memo
// file, the table alone, or the memo file alone. They never block a later
// write of the table, which takes them over or erases them, and the next
// write or writable open of the table erases what is left.
TEST_F(TableOpsTest, StagedFilesOfAStoppedWriteNeitherBlockNorOutliveTheNextWriteOrWritableOpen) {
  const dbf::Structure plain = {{"NAME", 'C', 8, 0}};
  const std::string target = folder.win("U.DBF");
  const std::string other = folder.win("O.DBF");
  struct Case {
    const char* what;
    std::function<void()> next;
    std::vector<std::string> rows;  // of U.DBF afterwards
  };
  const std::vector<std::string> sourceRows = {"Anna|erste", "Clara|" + std::string(900, 'c'), "Emil|fuenfte"};
  const std::vector<std::string> targetRows = {"Ulla|u1", "Uwe|u2"};
  const std::vector<Case> cases = {
      {"copy with memo", [&] { dbf::TableFile t = OpenTable(path); dbf::CopyTable(t, target); }, sourceRows},
      {"sort", [&] { dbf::TableFile t = OpenTable(path); dbf::SortTable(t, target, {"NAME/D"}); },
       {"Emil|fuenfte", "Clara|" + std::string(900, 'c'), "Anna|erste"}},
      {"create with memo", [&] { dbf::CreateTable(target, kOpsLayout); }, {}},
      {"create without memo", [&] { dbf::CreateTable(target, plain); }, {}},
      {"move with memo",
       [&] {
         Make(other, kOpsRows);
         if (const platform::os::Status moved = dbf::MoveTable(other, target); !moved)
           throw rt::RuntimeError(moved.message());
       },
       {"Anna|erste", "Bernd||*", "Clara|" + std::string(900, 'c'), "Dora|vierte|*", "Emil|fuenfte"}},
      {"pack",
       [&] {
         dbf::TableFile t = OpenTable(target, dbftest::Exclusive());
         dbf::Pack(t);
       },
       targetRows},
      {"writable open",
       [&] {
         dbf::WorkAreas areas;
         dbf::UseOptions options;
         options.shared = true;
         ASSERT_TRUE(areas.Use(target, options));
         areas.CloseAll();
       },
       targetRows},
  };
  const std::vector<std::vector<std::string>> leftovers = {{"U.DBF.qvs", "U.DBT.qvs"}, {"U.DBF.qvs"}, {"U.DBT.qvs"}};
  Make(path, kOpsRows);
  for (const Case& c : cases) {
    for (const std::vector<std::string>& left : leftovers) {
      SCOPED_TRACE(std::string(c.what) + ", left: " + left.front() + (left.size() > 1 ? " " + left.back() : ""));
      // A table with a memo file of its own, and what the stopped write of
      // another one with a memo file left beside it.
      std::filesystem::remove(folder.native("U.DBF"));
      std::filesystem::remove(folder.native("U.DBT"));
      Make(target, {{"Ulla", 1.0, "u1"}, {"Uwe", 2.0, "u2"}});
      Make(folder.win("X.DBF"), {{"Xaver", 1.0, "x"}});
      {
        // As the stopped writer left them: on the record first.
        dbf::PlacingRecord record = dbf::PlacingRecord::Hold(target);
        for (const std::string& name : left) {
          record.Add({{dbf::RecordedFile::Kind::kStaged, name, {}}});
          std::filesystem::rename(folder.native(name.find(".DBF") != std::string::npos ? "X.DBF" : "X.DBT"),
                                  folder.native(name));
        }
      }
      std::filesystem::remove(folder.native("X.DBF"));
      std::filesystem::remove(folder.native("X.DBT"));

      EXPECT_EQ(dbftest::ErrorOf(c.next), "");
      EXPECT_EQ(Rows(target), c.rows);
      for (const char* staged : {"U.DBF.qvs", "U.DBT.qvs", "U.DBT.qvq", "U.DBF.qvp"})
        EXPECT_FALSE(std::filesystem::exists(folder.native(staged))) << staged;
    }
  }
}

// A staged file whose writer lives (it holds its lock) is neither erased
// by a writable open nor taken over by another write, which is refused
// with a text naming the file.
TEST_F(TableOpsTest, AStagedFileWhoseWriterLivesStaysAsItIs) {
  const std::string target = folder.win("U.DBF");
  Make(path, kOpsRows);
  Make(target, {{"Ulla", 1.0, "u1"}});
  dbf::PlacingRecord record = dbf::PlacingRecord::Hold(target);
  const dbf::StagedFile writer = dbf::StagedFile::Hold(target, record);
  dbf::SetLockWaitLimit(200);
  dbftest::WriteNative(folder.native("U.DBF.qvs"), "halb geschrieben");
  {
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = true;
    ASSERT_TRUE(areas.Use(target, options));
    areas.CloseAll();
  }
  const std::string error = dbftest::ErrorOf([&] {
    dbf::TableFile t = OpenTable(path);
    dbf::CopyTable(t, target);
  });
  EXPECT_NE(error.find(folder.win("U.DBF.qvs")), std::string::npos) << error;
  EXPECT_EQ(dbftest::ReadNative(folder.native("U.DBF.qvs")), "halb geschrieben");
  EXPECT_EQ(Rows(target), (std::vector<std::string>{"Ulla|u1"}));
  dbf::SetLockWaitLimit(0);
}
