// DBSERVER over one table: opening and its refusal, movement with the
// notifications to its clients, vetoes, fields, filters and calls by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/data/db_server.h"
#include "platform/data/notification.h"
#include "platform/data/register.h"
#include "platform/runtime/recovery.h"
#include "tests/platform/data/data_test_util.h"

namespace data = platform::data;
namespace dbf = platform::dbf;
namespace rt = platform::runtime;
using datatest::RecordingClient;

namespace {

// Builds on DataTest, which supplies `path` (the KUNDEN table) and `folder`.
class DbServerTest : public datatest::DataTest {
 protected:
  // Opens `path` in shared mode by default. The Used check makes a failed open show up in the test
  // that called this helper.
  std::shared_ptr<data::DBSERVER> OpenServer(bool shared = true) {
    auto server = std::make_shared<data::DBSERVER>(rt::Value(path), rt::Value(shared));
    EXPECT_TRUE(server->Used());
    return server;
  }
  std::shared_ptr<RecordingClient> Attach(const std::shared_ptr<data::DBSERVER>& server) {
    auto client = std::make_shared<RecordingClient>();
    std::weak_ptr<data::DBSERVER> weak = server;
    // The probe records the server's record number each time the client is notified, so a test can
    // tell which record a notification came from. The weak pointer leaves the client without any
    // ownership of the server.
    client->recnoProbe = [weak] { return weak.lock()->RecNo(); };
    server->RegisterClient(client);
    return client;
  }
};

// Reads the ID field of the server's current record.
std::int64_t Id(data::DBSERVER& server) { return server.FieldGet("ID").AsInteger(); }

}  // namespace

TEST_F(DbServerTest, OpensInAnAreaOfItsOwnAndLeavesTheCurrentAreaCurrent) {
  dbftest::MakeAreaTable(path, 3);
  // Area 7 is selected before opening, to show that neither open moves the current area away from
  // it.
  dbf::Areas().Select(7);
  auto first = OpenServer();
  auto second = OpenServer();
  EXPECT_EQ(dbf::Areas().Current(), 7);
  EXPECT_EQ(first->Alias(), "KUNDEN");
  // The alias KUNDEN is already taken by the first server, so the second server gets the suffix
  // "_1".
  EXPECT_EQ(second->Alias(), "KUNDEN_1");
  EXPECT_EQ(first->Name(), "KUNDEN");
  EXPECT_EQ(first->RddName(), "DBFNTX");
  // Both name the file as found on disk, so windows see them on one file.
  EXPECT_EQ(first->FileSpec()->FullPath(), second->FileSpec()->FullPath());
  EXPECT_EQ(first->FileSpec()->FileName(), "KUNDEN");
  // The six fields of the area layout; DBStruct returns the same six rows further down.
  EXPECT_EQ(first->FCount(), 6);
  EXPECT_EQ(first->LastRec(), 3u);
  EXPECT_EQ(first->RecNo(), 1u);
  // Closing one server leaves the other server's area open.
  first->Close();
  EXPECT_FALSE(first->Used());
  EXPECT_TRUE(second->Used());
}

TEST_F(DbServerTest, ANameWithoutExtensionOpensTheDbfFile) {
  dbftest::MakeAreaTable(path, 2);
  // Only the bare name is given, and the server finds KUNDEN.DBF on its own.
  data::DBSERVER server(rt::Value(folder.win("KUNDEN")));
  EXPECT_TRUE(server.Used());
  EXPECT_EQ(server.LastRec(), 2u);
}

TEST_F(DbServerTest, ARefusedOpenLeavesTheServerClosedWithTheNetworkFlagAndAStatus) {
  dbftest::MakeAreaTable(path, 3);
  // The holder opens the table exclusively, so any later open is refused.
  auto holder = OpenServer(/*shared=*/false);
  dbf::Areas().Select(3);
  // This refusal does not throw. It sets the network error flag and a status that names the file,
  // and area 3 stays current.
  data::DBSERVER refused(rt::Value(path), rt::Value(true));
  EXPECT_FALSE(refused.Used());
  EXPECT_TRUE(rt::NetErr());
  ASSERT_NE(refused.Status(), nullptr);
  EXPECT_EQ(refused.Status()->NameSym(), rt::Symbol("OPENREFUSED"));
  EXPECT_NE(refused.Status()->Description().find("KUNDEN.DBF"), std::string::npos);
  EXPECT_EQ(dbf::Areas().Current(), 3);
  // A closed server answers its queries as an empty one and refuses work.
  EXPECT_TRUE(refused.EoF());
  EXPECT_EQ(refused.RecNo(), 0u);
  EXPECT_EQ(refused.FCount(), 0);
  EXPECT_THROW(refused.GoTop(), rt::RuntimeError);

  // Once the holder has gone the same object opens the table.
  holder->Close();
  // Init on the same object retries the open; on success it returns true and clears the earlier
  // status.
  EXPECT_TRUE(refused.Init(rt::Value(path)));
  EXPECT_EQ(refused.Status(), nullptr);
  EXPECT_EQ(refused.LastRec(), 3u);
}

TEST_F(DbServerTest, AMissingFileIsAnEngineErrorWithAStatus) {
  data::DBSERVER server;
  // Unlike a refused open, a missing file throws, and it leaves OPENERROR as the status.
  EXPECT_THROW(server.Init(rt::Value(folder.win("FEHLT.DBF"))), rt::RuntimeError);
  EXPECT_FALSE(server.Used());
  ASSERT_NE(server.Status(), nullptr);
  EXPECT_EQ(server.Status()->NameSym(), rt::Symbol("OPENERROR"));
}

namespace {

// One kind of move, the code the clients should receive after it, and the record the server should
// stand on. Each case starts from record 3.
struct MoveCase {
  const char* name;
  std::function<bool(data::DBSERVER&)> move;
  int after;               // the code sent after the move
  std::uint32_t recno;     // where it stands afterwards
};

}  // namespace

// Five records, starting from record 3. Skip(2) reaches 5, Skip(-1) reaches 2, and Append creates
// record 6.
TEST_F(DbServerTest, EveryMoveAsksTheClientsFirstAndTellsThemAfterwards) {
  dbftest::MakeAreaTable(path, 5);
  const MoveCase cases[] = {
      {"GoTop", [](data::DBSERVER& s) { return s.GoTop(); }, data::kNotifyGoTop, 1},
      {"GoBottom", [](data::DBSERVER& s) { return s.GoBottom(); }, data::kNotifyGoBottom, 5},
      {"Skip", [](data::DBSERVER& s) { return s.Skip(2); }, data::kNotifyRecordChange, 5},
      {"Skip back", [](data::DBSERVER& s) { return s.Skip(-1); }, data::kNotifyRecordChange, 2},
      {"GoTo", [](data::DBSERVER& s) { return s.GoTo(4); }, data::kNotifyRecordChange, 4},
      {"Append", [](data::DBSERVER& s) { return s.Append(); }, data::kNotifyAppend, 6},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto server = OpenServer();
    // The server moves to record 3 before the clients attach, so the clients record only the
    // case's own move.
    ASSERT_TRUE(server->GoTo(3));
    auto first = Attach(server);
    auto second = Attach(server);
    ASSERT_TRUE(c.move(*server));
    EXPECT_EQ(server->RecNo(), c.recno);
    for (const auto& client : {first, second}) {
      // Each client receives exactly two codes: the question first, then the code of the kind of
      // move.
      ASSERT_EQ(client->Codes(), (std::vector<int>{data::kNotifyIntentToMove, c.after}));
      // Asked while still on the old record, told on the new one.
      EXPECT_EQ(client->received[0].recno, 3u);
      EXPECT_EQ(client->received[1].recno, c.recno);
    }

    // A veto of one client keeps the record where it is; every client is
    // asked all the same.
    ASSERT_TRUE(server->GoTo(3));
    first->received.clear();
    second->received.clear();
    // A single client that refuses is enough to veto the move.
    first->allowMove = false;
    const std::uint32_t lastRec = server->LastRec();
    EXPECT_FALSE(c.move(*server));
    EXPECT_EQ(server->RecNo(), 3u);
    // Append under a veto adds no record, so LastRec stays the same.
    EXPECT_EQ(server->LastRec(), lastRec);
    EXPECT_EQ(first->Codes(), std::vector<int>{data::kNotifyIntentToMove});
    // The second client is still asked after the first refused, but no client is told of a move,
    // because none happened.
    EXPECT_EQ(second->Codes(), std::vector<int>{data::kNotifyIntentToMove});
    server->Close();
  }
}

// Each step sends its own code. FieldPut sends a field change named by the field's symbol, each
// Commit a completion, Delete a delete, Refresh a record change, SetFilter a file change, and
// Close a close.
TEST_F(DbServerTest, ChangesAreAnnouncedWithTheirCodes) {
  dbftest::MakeAreaTable(path, 3);
  auto server = OpenServer();
  auto client = Attach(server);
  ASSERT_EQ(server->FieldPut("NAME", rt::Value("Neu")).AsString(), "Neu");
  ASSERT_EQ(client->received.size(), 1u);
  EXPECT_EQ(client->received[0].code, data::kNotifyFieldChange);
  EXPECT_EQ(client->received[0].description.AsSymbol(), rt::Symbol("NAME"));
  EXPECT_TRUE(server->Commit());
  EXPECT_TRUE(server->Delete());
  EXPECT_TRUE(server->Commit());
  EXPECT_TRUE(server->Refresh());
  EXPECT_TRUE(server->SetFilter(rt::Value("ID > 1")));
  EXPECT_TRUE(server->Close());
  EXPECT_EQ(client->Codes(), (std::vector<int>{data::kNotifyFieldChange, data::kNotifyCompletion,
                                                data::kNotifyDelete, data::kNotifyCompletion,
                                                data::kNotifyRecordChange,
                                                data::kNotifyFileChange, data::kNotifyClose}));
  // The change reached the table.
  dbf::TableFile table = dbftest::OpenTable(path);
  table.GoTo(1);
  // NAME is padded to its width of 10 characters.
  EXPECT_EQ(table.GetField("NAME").AsString(), "Neu       ");
  EXPECT_TRUE(table.IsDeleted());
}

TEST_F(DbServerTest, SuspendedNotificationsAreCountedAndAllowEveryMove) {
  dbftest::MakeAreaTable(path, 3);
  auto server = OpenServer();
  auto client = Attach(server);
  client->allowMove = false;
  // Two suspends and one reset leave the count at 1, so notifications stay suspended.
  server->SuspendNotification();
  server->SuspendNotification();
  server->ResetNotification();
  // While notifications are suspended, the client is neither asked nor told, so its veto has no
  // effect.
  EXPECT_TRUE(server->GoBottom());
  EXPECT_EQ(server->RecNo(), 3u);
  EXPECT_TRUE(client->received.empty());
  server->ResetNotification();
  // The second reset brings the count to 0. The client is asked again and its veto keeps the
  // server on record 3.
  EXPECT_FALSE(server->GoTop());
  EXPECT_EQ(server->RecNo(), 3u);
  EXPECT_EQ(client->Codes(), std::vector<int>{data::kNotifyIntentToMove});
  // One reset too many leaves the count at 0: notifications go on.
  server->ResetNotification();
  EXPECT_EQ(server->SuspendedNotifications(), 0);
  // The vetoed skip adds a second question, so the client now holds two codes.
  EXPECT_FALSE(server->Skip(-1));
  EXPECT_EQ(client->Codes().size(), 2u);
}

TEST_F(DbServerTest, UnregisteringTheLastClientClosesOnlyWhenAllowed) {
  dbftest::MakeAreaTable(path, 3);
  auto server = OpenServer();
  auto first = Attach(server);
  auto second = Attach(server);
  // The second client is still attached, so the server stays open.
  EXPECT_TRUE(server->UnregisterClient(first));
  EXPECT_TRUE(server->Used());
  // With allowClose false, the server stays open even though it has no clients left.
  EXPECT_TRUE(server->UnregisterClient(second, /*allowClose=*/false));
  EXPECT_TRUE(server->Used());
  EXPECT_FALSE(server->UnregisterClient(second));  // no longer attached
  EXPECT_TRUE(server->Used());
  // A client that is gone counts as detached.
  {
    auto gone = Attach(server);
    // The server's own reference does not keep a client alive. Once `gone` leaves this scope, it
    // drops out of Clients().
    EXPECT_EQ(server->Clients().size(), 2u - 1u);
  }
  EXPECT_TRUE(server->Clients().empty());
  server->RegisterClient(first);
  // Registering the same client a second time adds no second entry.
  server->RegisterClient(first);
  EXPECT_EQ(server->Clients().size(), 1u);
  // By name, without a permission: the server closes.
  EXPECT_TRUE(server->send("UNREGISTERCLIENT", {rt::Value(first)}).AsLogical());
  EXPECT_FALSE(server->Used());
  // It left before the close, so it was not told of it.
  EXPECT_TRUE(first->received.empty());
}

TEST_F(DbServerTest, FieldsByPositionNameAndSymbolWithTheirSpecifications) {
  dbftest::MakeAreaTable(path, 2);
  auto server = OpenServer();
  // Field lookup by name or by symbol ignores case, and an unknown name gives 0 instead of an
  // error.
  EXPECT_EQ(server->FieldPos("betrag"), 3);
  EXPECT_EQ(server->FieldPos(rt::Value(rt::Symbol("Betrag"))), 3);
  EXPECT_EQ(server->FieldPos("FEHLT"), 0);
  EXPECT_EQ(server->FieldSym(2), rt::Symbol("NAME"));
  EXPECT_EQ(server->FieldGet(rt::Value(1)).AsInteger(), 1);
  EXPECT_EQ(server->FieldGet(rt::Value(rt::Symbol("name"))).AsString(), "R1        ");
  // FieldGet, unlike FieldPos, throws for an unknown field.
  EXPECT_THROW(server->FieldGet("FEHLT"), rt::RuntimeError);
  // FieldInfo codes: 1 gives the name, 2 the type, 3 the length and 4 the decimals. An unknown
  // field gives NIL.
  EXPECT_EQ(server->FieldInfo(1, rt::Value(3)).AsString(), "BETRAG");
  EXPECT_EQ(server->FieldInfo(2, "BETRAG").AsString(), "N");
  EXPECT_EQ(server->FieldInfo(3, "BETRAG").AsInteger(), 10);
  EXPECT_EQ(server->FieldInfo(4, "BETRAG").AsInteger(), 2);
  EXPECT_TRUE(server->FieldInfo(1, "FEHLT").IsNil());
  auto rows = server->DBStruct().AsArray();
  ASSERT_EQ(rows->size(), 6u);
  // Row index 3, the fourth field, has type D.
  EXPECT_EQ((*(*rows)[3].AsArray())[1].AsString(), "D");

  // The spec carries the field's type, length, decimals and a hyperlabel named after the field. An
  // unknown field gives null.
  data::FieldSpecRef fieldSpec = server->FieldSpec("BETRAG");
  ASSERT_NE(fieldSpec, nullptr);
  EXPECT_EQ(fieldSpec->ValType(), "N");
  EXPECT_EQ(fieldSpec->Length(), 10);
  EXPECT_EQ(fieldSpec->Decimals(), 2);
  EXPECT_EQ(fieldSpec->GetHyperLabel()->NameSym(), rt::Symbol("BETRAG"));
  EXPECT_EQ(server->FieldSpec(rt::Value(1))->ValType(), "N");
  EXPECT_EQ(server->FieldSpec("FEHLT"), nullptr);
  // NAME is 10 characters wide. "elf Zeichen" has 11, so it fails with FIELDLENGTH, and the
  // passing 10-character value clears the status again.
  EXPECT_FALSE(server->FieldValidate("NAME", rt::Value("elf Zeichen")));
  EXPECT_EQ(server->Status()->NameSym(), rt::Symbol("FIELDLENGTH"));
  EXPECT_TRUE(server->FieldValidate("NAME", rt::Value("zehn Zeich")));
  EXPECT_EQ(server->Status(), nullptr);
}

TEST_F(DbServerTest, WritingAtTheEndOfTheTableChangesNothing) {
  dbftest::MakeAreaTable(path, 1);
  auto server = OpenServer();
  server->GoBottom();
  // With one record, GoBottom followed by Skip(1) leaves the server past the end.
  server->Skip(1);
  ASSERT_TRUE(server->EoF());
  // At the end, FieldPut returns NIL and sets the EOF status instead of appending a record, as
  // LastRec confirms.
  EXPECT_TRUE(server->FieldPut("NAME", rt::Value("X")).IsNil());
  ASSERT_NE(server->Status(), nullptr);
  EXPECT_EQ(server->Status()->NameSym(), rt::Symbol("EOF"));
  EXPECT_FALSE(server->Delete());
  EXPECT_EQ(server->LastRec(), 1u);
}

namespace {

// The moves of one case and the ID expected afterwards, plus whether BoF is expected.
struct FilterCase {
  const char* name;
  std::function<void(data::DBSERVER&)> moves;
  std::int64_t id;  // 0: at the end
  bool bof;
};

}  // namespace

TEST_F(DbServerTest, AFilterHidesRecordsFromEveryMoveButGoTo) {
  // Eight records, with record 4 deleted and hidden. The filter passes IDs 3 to 6, so the records
  // a move can reach are 3, 5 and 6.
  dbftest::MakeAreaTable(path, 8, {4});
  // GoTo(9) goes past the eighth record. From there Skip(-1) lands on 6. Going back five steps
  // from 6 stops on 3 with BoF set. From record 8, outside the filter, Skip(-2) passes 6 and lands
  // on 5.
  const FilterCase cases[] = {
      {"top", [](data::DBSERVER& s) { s.GoTop(); }, 3, false},
      {"bottom", [](data::DBSERVER& s) { s.GoBottom(); }, 6, false},
      {"skip passes hidden records", [](data::DBSERVER& s) { s.GoTop(); s.Skip(1); }, 5, false},
      {"skip past the last", [](data::DBSERVER& s) { s.GoBottom(); s.Skip(1); }, 0, false},
      {"back past the first", [](data::DBSERVER& s) { s.GoBottom(); s.Skip(-5); }, 3, true},
      {"back from the end", [](data::DBSERVER& s) { s.GoTo(9); s.Skip(-1); }, 6, false},
      {"go to is not filtered", [](data::DBSERVER& s) { s.GoTo(1); }, 1, false},
      {"back from outside the filter", [](data::DBSERVER& s) { s.GoTo(8); s.Skip(-2); }, 5, false},
  };
  const rt::Value blockFilter(rt::CodeBlock([](rt::Args a) {
    // The block receives the server as its first argument and reads ID through it.
    auto server = std::dynamic_pointer_cast<data::DBSERVER>(rt::Arg(a, 0).AsObject());
    const std::int64_t id = server->FieldGet("ID").AsInteger();
    return rt::Value(id >= 3 && id <= 6);
  }));
  // The same cases run under a string expression and under a code block with the same bounds.
  for (const rt::Value& filter : {rt::Value("ID >= 3 .AND. ID <= 6"), blockFilter}) {
    SCOPED_TRACE(filter.IsString() ? "expression" : "code block");
    for (const FilterCase& c : cases) {
      SCOPED_TRACE(c.name);
      auto server = OpenServer();
      ASSERT_TRUE(server->SetFilter(filter, "3 bis 6"));
      c.moves(*server);
      if (c.id == 0) {
        EXPECT_TRUE(server->EoF());
      } else {
        EXPECT_FALSE(server->EoF());
        EXPECT_EQ(Id(*server), c.id);
      }
      EXPECT_EQ(server->BoF(), c.bof);
      server->Close();
    }
  }
}

TEST_F(DbServerTest, AFilterNoRecordPassesLeavesTheServerAtTheEnd) {
  dbftest::MakeAreaTable(path, 3);
  auto server = OpenServer();
  ASSERT_TRUE(server->SetFilter(rt::Value("ID > 10")));
  EXPECT_EQ(server->Filter(), "ID > 10");
  server->GoTop();
  // When no record passes the filter, GoTop sets both EoF and BoF.
  EXPECT_TRUE(server->EoF());
  EXPECT_TRUE(server->BoF());
  server->GoBottom();
  EXPECT_TRUE(server->EoF());
  // A filter that names an unknown field throws when it is set.
  EXPECT_THROW(server->SetFilter(rt::Value("FEHLT > 1")), rt::RuntimeError);
  ASSERT_TRUE(server->ClearFilter());
  EXPECT_EQ(server->Filter(), "");
  server->GoBottom();
  EXPECT_EQ(Id(*server), 3);
}

namespace {

// A subclass that counts its own moves; by name the class table reaches it.
class CountingServer : public data::DBSERVER {
 public:
  using DBSERVER::DBSERVER;
  // Counts each GoTop before the base class moves. The send by name below reaches this override.
  bool GoTop() override {
    ++tops;
    return DBSERVER::GoTop();
  }
  int tops = 0;
};

}  // namespace

TEST_F(DbServerTest, TheClassTableReachesTheServerAndItsSubclasses) {
  dbftest::MakeAreaTable(path, 4);
  data::RegisterDataClasses();
  // The class table builds the server from its constructor arguments, the path and the shared
  // flag.
  auto server = rt::ClassRegistry::Create("DBSERVER", std::vector<rt::Value>{rt::Value(path), rt::Value(true)});
  ASSERT_NE(server, nullptr);
  EXPECT_TRUE(server->IsInstanceOf("DATASERVER"));
  EXPECT_TRUE(server->get("USED")->AsLogical());
  EXPECT_EQ(server->get("LASTREC")->AsInteger(), 4);
  EXPECT_EQ(server->send("LASTREC").AsInteger(), 4);
  EXPECT_TRUE(server->send("GOBOTTOM").AsLogical());
  EXPECT_EQ(server->get("RECNO")->AsInteger(), 4);
  EXPECT_TRUE(server->send("SKIP", {rt::Value(-2)}).AsLogical());
  EXPECT_EQ(server->send("FIELDGET", {rt::Value("ID")}).AsInteger(), 2);
  // Setting RECNO by name moves the server to record 3, which the following FIELDGET confirms.
  EXPECT_TRUE(server->set("RECNO", rt::Value(3)));
  EXPECT_EQ(server->send("FIELDGET", {rt::Value(rt::Symbol("ID"))}).AsInteger(), 3);
  auto fileSpec = server->get("FILESPEC")->AsObject();
  EXPECT_NE(fileSpec->get("FULLPATH")->AsString().find("KUNDEN.DBF"), std::string::npos);
  EXPECT_EQ(server->get("RDDNAME")->AsString(), "DBFNTX");
  // A new server uses optimistic concurrency control.
  EXPECT_EQ(server->get("CONCURRENCYCONTROL")->AsInteger(), data::kCcOptimistic);
  auto fieldSpec = server->send("FIELDSPEC", {rt::Value(1)}).AsObject();
  EXPECT_EQ(fieldSpec->get("VALTYPE")->AsString(), "N");
  EXPECT_TRUE(server->send("CLOSE").AsLogical());
  EXPECT_FALSE(server->get("USED")->AsLogical());

  auto counting = std::make_shared<CountingServer>(rt::Value(path));
  counting->send("GOTOP");
  EXPECT_EQ(counting->tops, 1);
}

TEST_F(DbServerTest, AReadOnlyServerRefusesChangesWithoutTakingLocks) {
  dbftest::MakeAreaTable(path, 2);
  // The third argument makes this server read-only, so its FieldPut throws.
  data::DBSERVER reader{rt::Value(path), rt::Value(true), rt::Value(true)};
  ASSERT_TRUE(reader.Used());
  EXPECT_THROW(reader.FieldPut("NAME", rt::Value("X")), rt::RuntimeError);
  auto writer = OpenServer();
  // The writer's change succeeds beside the open reader, so the reader holds nothing that blocks
  // it. The reader sees the committed value after Refresh.
  EXPECT_FALSE(writer->FieldPut("NAME", rt::Value("Schreiber")).IsNil());
  ASSERT_TRUE(writer->Commit());
  ASSERT_TRUE(reader.Refresh());
  EXPECT_EQ(reader.FieldGet("NAME").AsString(), "Schreiber ");
}

TEST_F(DbServerTest, AServerWhoseAreaWasClosedElsewhereCountsAsClosed) {
  dbftest::MakeAreaTable(path, 2);
  auto server = OpenServer();
  // The areas are closed outside the server. The server then reports itself unused and answers as
  // an empty server would.
  dbf::Areas().CloseAll();
  EXPECT_FALSE(server->Used());
  EXPECT_TRUE(server->EoF());
  // A table opened meanwhile in the same area under another alias is not
  // the server's.
  ASSERT_TRUE(dbf::Areas().Use(path, dbf::UseOptions{"ANDERS", false, true, false, ""}));
  EXPECT_FALSE(server->Used());
  EXPECT_THROW(server->GoTop(), rt::RuntimeError);
  // Close succeeds and leaves the other table open in that area.
  EXPECT_TRUE(server->Close());
  EXPECT_TRUE(dbf::Areas().Used());
}
