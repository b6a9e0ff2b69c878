// The table classes of the base-rate table and the claim template.
#include "program/calc/table_servers.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/data/db_server.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/file.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "program/calc/claim_layout.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/program/calc/calc_fixture.h"

namespace data = platform::data;
namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;
using calctest::D;

namespace {

class TableServerTest : public calctest::CalcTest {
 protected:
  TableServerTest() {
    rt::ProcessSettings().ansi = false;
    app->pathSys = folder.win("");
  }
  // Closes every work area after each test, so a table or index file left open by one test cannot
  // be seen by the next or block the next folder.
  ~TableServerTest() override { dbf::Areas().CloseAll(); }

  // bzins.qvd with three rates, in the order they were entered.
  void MakeBaseRates() {
    const std::string path = folder.win("bzins.qvd");
    dbf::CreateTable(path, quorvell::BaseRateStructure());
    dbf::TableFile t = dbftest::OpenTable(path, dbftest::Exclusive());
    // The rates are appended out of date order, July 2024 before January 2024, so index order and
    // record order differ: GoTop through the BZVON index lands on 1.1.2024, while record 1 holds
    // 1.7.2024.
    const std::pair<rt::Date, double> rates[] = {
        {D(1, 7, 2024), 3.37}, {D(1, 1, 2024), 3.62}, {D(1, 1, 2025), 2.27}};
    for (const auto& [from, rate] : rates) {
      t.AppendBlank();
      t.PutField("BZVON", from);
      t.PutField("BZSATZ", rate);
    }
    t.Close();
  }

  // The index files in the system folder, as named on disk.
  std::vector<std::string> IndexFiles() {
    std::vector<std::string> names;
    // Lists the native folder and matches ".NTX" in the upper-cased name, so BZVON.ntx and
    // bzvon.ntx both count; the names keep their spelling on disk, which the tests compare
    // exactly.
    DIR* dir = ::opendir(folder.native("").c_str());
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (rt::Upper(name).find(".NTX") != std::string::npos) names.push_back(name);
    }
    ::closedir(dir);
    return names;
  }

  dbftest::Folder folder;
};

}  // namespace

TEST_F(TableServerTest, TheBaseRateServerBuildsItsMissingIndexAndKeepsItCurrent) {
  MakeBaseRates();
  // The table has no index yet, so constructing the server must leave exactly one order, BZVON,
  // and one index file on disk spelled BZVON.ntx.
  auto server = std::make_shared<quorvell::DBBASISZINS>();
  ASSERT_TRUE(server->Used());
  EXPECT_TRUE(server->IndexChecked());
  EXPECT_TRUE(server->IndexOpened());
  EXPECT_EQ(server->IndexItems(), 0);
  EXPECT_EQ(server->OrderInfo(data::kDboiOrderCount).AsInteger(), 1);
  EXPECT_EQ(server->CurrentOrder().AsString(), "BZVON");
  EXPECT_EQ(IndexFiles(), std::vector<std::string>{"BZVON.ntx"});
  server->GoTop();
  EXPECT_EQ(server->FieldGet("BZVON").AsDate(), D(1, 1, 2024));

  // A rate entered through the server reaches the index the calculation
  // opens under its own spelling of the name.
  ASSERT_TRUE(server->Append());
  server->FieldPut("BZVON", D(1, 7, 2025));
  server->FieldPut("BZSATZ", 1.27);
  server->Commit();
  // The server is closed before the table is opened a second time, so the appended record and its
  // index entry are written first.
  server->Close();

  // A plain DBSERVER opens the index under the lower-case name "bzvon". Seek finding 1.7.2025 and
  // GoBottom landing on it show that the record appended through the server reached the index file
  // the server built.
  data::DBSERVER calculation(rt::Value(folder.win("bzins.qvd")));
  ASSERT_TRUE(calculation.SetIndex(rt::Value(folder.win("bzvon"))));
  EXPECT_TRUE(calculation.Seek(rt::Value(D(1, 7, 2025))));
  EXPECT_DOUBLE_EQ(calculation.FieldGet("BZSATZ").AsNumber(), 1.27);
  calculation.GoBottom();
  EXPECT_EQ(calculation.FieldGet("BZVON").AsDate(), D(1, 7, 2025));
}

TEST_F(TableServerTest, TheBaseRateServerOpensTheIndexTheCalculationBuilt) {
  MakeBaseRates();
  {
    data::DBSERVER calculation(rt::Value(folder.win("bzins.qvd")));
    // The inner scope ends the DBSERVER, so the index file is complete and released before its
    // bytes are taken as the reference.
    ASSERT_TRUE(calculation.CreateIndex(rt::Value(folder.win("bzvon")), rt::Value("BZVON")));
  }
  const std::string before = dbftest::ReadNative(folder.native("bzvon.ntx"));

  quorvell::DBBASISZINS server;
  EXPECT_TRUE(server.IndexOpened());
  EXPECT_EQ(server.IndexItems(), 0);
  EXPECT_EQ(IndexFiles(), std::vector<std::string>{"bzvon.ntx"});
  // Byte-equal content shows the server opened the existing lower-case file instead of building it
  // again.
  EXPECT_EQ(dbftest::ReadNative(folder.native("bzvon.ntx")), before) << "opened, not built again";
  const rt::Array& row = *server.IndexArray()->front().AsArray();
  EXPECT_EQ(row[0].AsString(), "Vondatum");
  EXPECT_EQ(row[1].AsString(), "BZVON.ntx");
  EXPECT_EQ(row[2].AsString(), "BZVON");
  EXPECT_FALSE(row[4].AsLogical());
}

TEST_F(TableServerTest, AMissingBaseRateTableIsReportedAndNothingIsCreated) {
  // Without bzins.qvd the constructor throws, and the test checks that neither the table nor any
  // index file appears as a side effect.
  EXPECT_THROW(quorvell::DBBASISZINS(), rt::RuntimeError);
  EXPECT_FALSE(os::FileExists(folder.win("bzins.qvd")));
  EXPECT_TRUE(IndexFiles().empty());
}

TEST_F(TableServerTest, TheTemplateServerNeverCreatesTheTemplate) {
  EXPECT_THROW(quorvell::DBFORDERUNG(), rt::RuntimeError);
  EXPECT_FALSE(os::FileExists(folder.win("fggen.qvd")));

  // The shipped template (upper-case name, the full layout) opens as it is.
  dbf::CreateTable(folder.win("FGGEN.QVD"), quorvell::ClaimFileStructure());
  quorvell::DBFORDERUNG server;
  ASSERT_TRUE(server.Used());
  // FCount reports the table's 39 fields, while the server's field array holds 24 rows; its last
  // row is the memo field TFELD.
  EXPECT_EQ(server.FCount(), 39);
  ASSERT_EQ(server.FieldArray()->size(), 24u);
  const rt::Array& last = *server.FieldArray()->back().AsArray();
  EXPECT_EQ(last[0].AsString(), "TFELD");
  EXPECT_EQ(last[1].AsString(), "M");
  const rt::Array& row = *server.IndexArray()->front().AsArray();
  EXPECT_EQ(row[0].AsString(), "Buchungsdatum");
  EXPECT_EQ(row[1].AsString(), "BDATUM.ntx");
  // An empty template: its missing index has nothing to take in.
  EXPECT_FALSE(server.IndexChecked());
  EXPECT_EQ(server.IndexItems(), 0);
}

TEST_F(TableServerTest, TheShellCreatesTheServersByName) {
  MakeBaseRates();
  // Registration has to run before ClassRegistry::Create can find "dbBasisZins". The object is
  // then reached only through get and set with upper-case property names, and LASTREC 3 matches
  // the three rows MakeBaseRates wrote.
  quorvell::RegisterCalcTableServers();
  auto server = rt::ClassRegistry::Create("dbBasisZins");
  ASSERT_NE(server, nullptr);
  EXPECT_TRUE(server->IsInstanceOf("DBSHELLSERVER"));
  EXPECT_TRUE(server->get("INDEXOPENED")->AsLogical());
  EXPECT_TRUE(server->set("AUTOCLOSE", rt::Value(false)));
  EXPECT_EQ(server->get("LASTREC")->AsInteger(), 3);
}
