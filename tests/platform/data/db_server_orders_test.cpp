// DBSERVER's orders: building index files under an order condition, adding
// and choosing orders, order facts, seeks through a filter and lookup
// tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/db_server.h"
#include "platform/data/notification.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "tests/platform/data/data_test_util.h"

namespace data = platform::data;
namespace rt = platform::runtime;
using datatest::RecordingClient;

namespace {

// Records ID 1..12 named R1..R12: in the order of NAME they run
// R1, R10, R11, R12, R2, R3 ... R9.
class DbServerOrderTest : public datatest::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    dbftest::MakeAreaTable(path, 12);
    server = std::make_shared<data::DBSERVER>(rt::Value(path));
    client = std::make_shared<RecordingClient>();
    server->RegisterClient(client);
    index = folder.win("KNAME");
  }

  // Builds the index on NAME, counting the evaluations.
  bool BuildNameIndex(int stopAfter = 1000) {
    data::OrderCondition condition;
    condition.evalBlock = rt::Value(rt::CodeBlock([this, stopAfter](rt::Args) {
      return rt::Value(++evaluations <= stopAfter);
    }));
    server->SetOrderCondition(condition);
    return server->CreateIndex(rt::Value(index), rt::Value("NAME"), {}, rt::Value(false));
  }

  std::int64_t Id() { return server->FieldGet("ID").AsInteger(); }

  std::shared_ptr<data::DBSERVER> server;
  std::shared_ptr<RecordingClient> client;
  std::string index;
  int evaluations = 0;
};

}  // namespace

TEST_F(DbServerOrderTest, ANewIndexControlsAndTellsItsFacts) {
  ASSERT_TRUE(server->GoTo(5));
  ASSERT_TRUE(BuildNameIndex());
  client->received.clear();
  EXPECT_EQ(evaluations, 12);
  // It stands on the first record of the new order.
  EXPECT_EQ(Id(), 1);
  EXPECT_EQ(server->OrderInfo(data::kDboiName).AsString(), "KNAME");
  EXPECT_EQ(server->OrderInfo(data::kDboiExpression).AsString(), "NAME");
  EXPECT_EQ(server->OrderInfo(data::kDboiBagExt).AsString(), ".ntx");
  EXPECT_EQ(server->OrderInfo(data::kDboiOrderCount).AsInteger(), 1);
  EXPECT_EQ(server->OrderInfo(data::kDboiNumber).AsInteger(), 1);
  EXPECT_EQ(rt::Upper(server->OrderInfo(data::kDboiBagName).AsString()), "KNAME.NTX");
  EXPECT_EQ(rt::Upper(server->OrderInfo(data::kDboiFullPath).AsString()), rt::Upper(index + ".ntx"));
  EXPECT_EQ(server->OrderInfo(data::kDboiCondition).AsString(), "");
  EXPECT_TRUE(server->OrderInfo(data::kDboiName, {}, rt::Value("FEHLT")).IsNil());
  EXPECT_TRUE(server->OrderInfo(99).IsNil());
  // The order leads every move.
  ASSERT_TRUE(server->Skip(1));
  EXPECT_EQ(Id(), 10);
  ASSERT_TRUE(server->GoBottom());
  EXPECT_EQ(Id(), 9);
  // By name, as the data windows ask for the current order's name.
  EXPECT_EQ(server->send("ORDERINFO", {rt::Value(5)}).AsString(), "KNAME");
}

TEST_F(DbServerOrderTest, SeeksFindKeysAndPartialKeysAndAreMoves) {
  ASSERT_TRUE(BuildNameIndex());
  client->received.clear();
  EXPECT_TRUE(server->Seek(rt::Value("R2")));
  EXPECT_TRUE(server->Found());
  EXPECT_EQ(Id(), 2);
  EXPECT_EQ(client->Codes(), (std::vector<int>{data::kNotifyIntentToMove, data::kNotifyRecordChange}));
  EXPECT_TRUE(server->Seek(rt::Value("R1")));
  EXPECT_EQ(Id(), 1);
  // A hard seek of a missing key stands at the end, a soft one on the next
  // greater key.
  EXPECT_FALSE(server->Seek(rt::Value("R25")));
  EXPECT_TRUE(server->EoF());
  EXPECT_FALSE(server->Seek(rt::Value("R25"), rt::Value(true)));
  EXPECT_FALSE(server->Found());
  EXPECT_EQ(Id(), 3);
  // Another move forgets the seek.
  ASSERT_TRUE(server->Seek(rt::Value("R4")));
  ASSERT_TRUE(server->Skip(0));
  EXPECT_FALSE(server->Found());
  // A refused move is no seek.
  client->allowMove = false;
  EXPECT_FALSE(server->Seek(rt::Value("R7")));
  EXPECT_EQ(Id(), 4);
}

TEST_F(DbServerOrderTest, ASeekPassesOverRecordsTheFilterHides) {
  ASSERT_TRUE(BuildNameIndex());
  ASSERT_TRUE(server->SetFilter(rt::Value("ID <> 1 .AND. ID <> 2")));
  // R1 is hidden, but R10 still begins with the partial key.
  EXPECT_TRUE(server->Seek(rt::Value("R1")));
  EXPECT_EQ(Id(), 10);
  // R2 is hidden and R3 holds another key.
  EXPECT_FALSE(server->Seek(rt::Value("R2")));
  EXPECT_TRUE(server->EoF());
  EXPECT_FALSE(server->Seek(rt::Value("R2"), rt::Value(true)));
  EXPECT_FALSE(server->EoF());
  EXPECT_EQ(Id(), 3);
}

TEST_F(DbServerOrderTest, AStoppedBuildLeavesNoIndex) {
  EXPECT_FALSE(BuildNameIndex(5));
  ASSERT_NE(server->Status(), nullptr);
  EXPECT_EQ(server->Status()->NameSym(), rt::Symbol("CREATESTOPPED"));
  EXPECT_FALSE(std::filesystem::exists(folder.native("KNAME.ntx")));
  EXPECT_EQ(server->OrderInfo(data::kDboiOrderCount).AsInteger(), 0);
  ASSERT_TRUE(server->GoBottom());
  EXPECT_EQ(Id(), 12);
  // The condition was used up: the next build runs without it.
  evaluations = 0;
  ASSERT_TRUE(server->CreateIndex(rt::Value(index), rt::Value("NAME")));
  EXPECT_EQ(evaluations, 0);
}

TEST_F(DbServerOrderTest, TheConditionByNameTakesTheEvaluationBlockAndItsStep) {
  int calls = 0;
  const rt::Value block(rt::CodeBlock([&calls](rt::Args) { return rt::Value(++calls > 0); }));
  ASSERT_TRUE(server->send("SETORDERCONDITION", {{}, {}, {}, {}, block, rt::Value(3)}).AsLogical());
  ASSERT_TRUE(server->send("CREATEINDEX", {rt::Value(index), rt::Value("UPPER(NAME)"), {}, rt::Value(false)})
                  .AsLogical());
  EXPECT_EQ(calls, 4);
  EXPECT_THROW(server->send("SETORDERCONDITION", {rt::Value("ID > 3")}), rt::RuntimeError);
  EXPECT_THROW(server->CreateIndex(rt::Value(index), rt::Value("")), rt::RuntimeError);
}

TEST_F(DbServerOrderTest, OrdersAreAddedChosenAndClosed) {
  ASSERT_TRUE(BuildNameIndex());
  ASSERT_TRUE(server->CreateOrder(rt::Value("KID"), {}, rt::Value("ID"), {}, rt::Value(false)));
  ASSERT_TRUE(server->ClearIndex());
  EXPECT_EQ(server->OrderInfo(data::kDboiOrderCount).AsInteger(), 0);

  auto other = std::make_shared<data::DBSERVER>(rt::Value(path));
  auto watcher = std::make_shared<RecordingClient>();
  other->RegisterClient(watcher);
  ASSERT_TRUE(other->GoTo(7));
  ASSERT_TRUE(other->SetIndex(rt::Value(index)));
  EXPECT_EQ(other->FieldGet("ID").AsInteger(), 1);  // the first order added goes to its top
  ASSERT_TRUE(other->SetIndex(rt::Value(folder.win("KID.ntx"))));
  EXPECT_EQ(other->OrderInfo(data::kDboiOrderCount).AsInteger(), 2);
  EXPECT_EQ(other->OrderInfo(data::kDboiName).AsString(), "KNAME");
  EXPECT_EQ(other->OrderInfo(data::kDboiName, {}, rt::Value(2)).AsString(), "KID");

  ASSERT_TRUE(other->GoTo(11));
  ASSERT_TRUE(other->SetOrder(rt::Value("kid")));
  EXPECT_EQ(other->OrderInfo(data::kDboiNumber).AsInteger(), 2);
  EXPECT_EQ(other->FieldGet("ID").AsInteger(), 11);  // choosing an order does not move
  ASSERT_TRUE(other->Skip(1));
  EXPECT_EQ(other->FieldGet("ID").AsInteger(), 12);
  ASSERT_TRUE(other->SetOrder(rt::Value(1)));
  EXPECT_EQ(other->OrderInfo(data::kDboiName).AsString(), "KNAME");
  EXPECT_FALSE(other->SetOrder(rt::Value("FEHLT")));
  EXPECT_EQ(other->Status()->NameSym(), rt::Symbol("NOORDER"));
  EXPECT_FALSE(other->SetOrder(rt::Value(3)));
  EXPECT_EQ(other->OrderInfo(data::kDboiName).AsString(), "KNAME");
  ASSERT_TRUE(other->SetOrder(rt::Value(0)));
  EXPECT_EQ(other->OrderInfo(data::kDboiName).AsString(), "");
  ASSERT_TRUE(other->ClearIndex());
  EXPECT_EQ(other->OrderInfo(data::kDboiOrderCount).AsInteger(), 0);
  // Each change of the orders was a file change, and nothing else.
  EXPECT_EQ(watcher->Codes(), (std::vector<int>{data::kNotifyIntentToMove, data::kNotifyRecordChange,
                                                data::kNotifyFileChange, data::kNotifyFileChange,
                                                data::kNotifyIntentToMove, data::kNotifyRecordChange,
                                                data::kNotifyFileChange, data::kNotifyIntentToMove,
                                                data::kNotifyRecordChange, data::kNotifyFileChange,
                                                data::kNotifyFileChange, data::kNotifyFileChange}));
  // A missing index file is an engine error.
  EXPECT_THROW(other->SetIndex(rt::Value(folder.win("FEHLT"))), rt::RuntimeError);
}

TEST_F(DbServerOrderTest, ALookupTableReadsRowsInOrderAndLeavesThePointer) {
  ASSERT_TRUE(BuildNameIndex());
  ASSERT_TRUE(server->GoTo(6));
  client->received.clear();
  auto rows = server->GetLookupTable(rt::Value(3)).AsArray();
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ((*(*rows)[1].AsArray())[0].AsInteger(), 10);
  EXPECT_EQ((*(*rows)[1].AsArray())[1].AsString(), "R10       ");
  rows = server->GetLookupTable(rt::Value(2), rt::Value("NAME"), rt::Value("BETRAG"), rt::Value("R3")).AsArray();
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*(*rows)[0].AsArray())[0].AsString(), "R3        ");
  EXPECT_DOUBLE_EQ((*(*rows)[1].AsArray())[1].AsNumber(), 6.0);
  EXPECT_EQ(server->GetLookupTable().AsArray()->size(), 12u);
  ASSERT_TRUE(server->SetFilter(rt::Value("ID > 6")));
  client->received.clear();
  EXPECT_EQ(server->send("GETLOOKUPTABLE", {rt::Value(100)}).AsArray()->size(), 6u);
  EXPECT_EQ(server->RecNo(), 6u);
  EXPECT_TRUE(client->received.empty());
}
