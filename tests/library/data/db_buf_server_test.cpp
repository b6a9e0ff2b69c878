// The buffered record server: edits stay in the buffer until saved, a move
// with unsaved changes asks, deleted records are marked and reused by the
// next new record, and nothing is written without the record's lock.
#include "library/data/db_buf_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/data/register.h"
#include "platform/data/notification.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"
#include "tests/library/data/data_fixture.h"
#include "tests/support/other_station.h"

namespace {

using datatest::DataAccessTest;
using tessaral::DbBufServer;
namespace dbf = platform::dbf;
namespace gui = platform::gui;
namespace data = platform::data;
namespace rt = platform::runtime;

// The record-buffer window as far as the server needs one: it records what
// it is told, allows editing of a record being appended, and answers an
// intent to move with `allowMove`.
class BufferWindow : public rt::Object {
 public:
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info =
        rt::ClassTable("TESTBUFFERWINDOW", &Object::StaticClass()).Def<&BufferWindow::Notify>("NOTIFY");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }

  rt::Value Notify(int code, const rt::Value& description) {
    codes.push_back(code);
    if (code == data::kNotifyFieldChange) changedFields.push_back(rt::AsText(description));
    if (code == data::kNotifyAppend && server) server->SetOkToReplace(true);
    return rt::Value(code == data::kNotifyIntentToMove ? allowMove : true);
  }

  DbBufServer* server = nullptr;
  bool allowMove = true;
  std::vector<int> codes;
  std::vector<std::string> changedFields;
};

// Text first, so that deleted records can be marked.
const dbf::Structure kCustomers = {{"NAME", 'C', 12, 0}, {"BETRAG", 'N', 10, 2}, {"ID", 'N', 6, 0}};

class DbBufServerTest : public DataAccessTest {
 protected:
  DbBufServerTest() { BuildTable(); }
  ~DbBufServerTest() override { CloseServer(); }

  // Three customers, Bert, Anna and Carl (IDs 1 to 3, BETRAG 10 x ID), and
  // an index on NAME.
  void BuildTable() {
    CloseServer();
    dbf::CreateTable(win("kunden.dbf"), kCustomers);
    dbf::WorkAreas areas;
    EXPECT_TRUE(areas.Use(win("kunden.dbf")));
    dbf::WorkArea& area = areas.CurrentArea();
    int id = 1;
    for (const char* name : {"Bert", "Anna", "Carl"}) {
      EXPECT_TRUE(area.Append());
      area.FieldPut("NAME", name);
      area.FieldPut("BETRAG", 10.0 * id);
      area.FieldPut("ID", id++);
    }
    dbf::OrderCreation creation;
    creation.bag = win("kundname");
    creation.keyExpression = "NAME";
    EXPECT_TRUE(area.OrderCreate(creation));
  }
  void CloseServer() {
    if (server) server->Close();
    server.reset();
  }

  // Opens the server shared over the name order, with a window attached.
  void Open() {
    server = std::make_shared<DbBufServer>(rt::Value(win("kunden.dbf")), rt::Value(true));
    ASSERT_TRUE(server->Used());
    ASSERT_TRUE(server->SetIndex(rt::Value(win("kundname"))));
    window = std::make_shared<BufferWindow>();
    window->server = server.get();
    server->RegisterClient(window);
    window->codes.clear();
  }

  // A record as another station reads it: "NAME|BETRAG|ID", "*" when it is
  // marked deleted.
  std::string Stored(std::uint32_t recno) {
    dbf::WorkAreas areas;
    EXPECT_TRUE(areas.Use(win("kunden.dbf")));
    dbf::WorkArea& area = areas.CurrentArea();
    area.GoTo(recno);
    return rt::Trim(area.FieldGet("NAME").AsString()) + "|" + rt::AsText(area.FieldGet("BETRAG")) + "|" +
           rt::AsText(area.FieldGet("ID")) + (area.Deleted() ? "*" : "");
  }
  std::uint32_t StoredCount() {
    dbf::WorkAreas areas;
    EXPECT_TRUE(areas.Use(win("kunden.dbf")));
    return areas.CurrentArea().LastRec();
  }
  // Another station changes a field of a record.
  void ChangeElsewhere(std::uint32_t recno, const char* field, const rt::Value& value) {
    dbf::WorkAreas areas;
    ASSERT_TRUE(areas.Use(win("kunden.dbf")));
    dbf::WorkArea& area = areas.CurrentArea();
    ASSERT_TRUE(area.RLock(recno));
    area.FieldPut(field, value);
    area.Unlock();
  }
  std::string Name() { return rt::Trim(server->FieldGet(rt::Value("NAME")).AsString()); }

  std::shared_ptr<DbBufServer> server;
  std::shared_ptr<BufferWindow> window;
};

TEST_F(DbBufServerTest, WritesGoToTheBufferOnlyWhileEditingAndOnlyWhenTheyChangeAValue) {
  Open();
  EXPECT_EQ(server->ConcurrencyControl(), platform::data::kCcNone);
  EXPECT_EQ(server->RecNo(), 2u) << "the first record of the order";
  EXPECT_EQ(Name(), "Anna");

  // Browsing: ignored, the value is answered all the same.
  EXPECT_EQ(server->FieldPut(rt::Value("NAME"), rt::Value("Xaver")).AsString(), "Xaver");
  EXPECT_EQ(Name(), "Anna");
  EXPECT_FALSE(server->lUpdated());

  server->SetOkToReplace(true);
  // The value the buffer holds already changes nothing.
  server->FieldPut(rt::Value("NAME"), server->FieldGet(rt::Value("NAME")));
  server->FieldPut(rt::Value("BETRAG"), rt::Value(20));
  EXPECT_FALSE(server->lUpdated());

  // Fields as properties of the server read and write the buffer.
  EXPECT_TRUE(server->set("BETRAG", rt::Value(25)));
  EXPECT_TRUE(server->lUpdated());
  EXPECT_EQ(server->get("BETRAG")->AsInteger(), 25);
  EXPECT_FALSE(server->get("NOFIELD").has_value());
  EXPECT_EQ(server->FieldGet(rt::Value("NOFIELD")).AsString(), "");
  EXPECT_EQ(server->send("NOIVARGET", {rt::Value("NOFIELD")}).AsString(), "");
  EXPECT_EQ(Stored(2), "Anna|20,00|2") << "the table is untouched until the record is saved";
}

TEST_F(DbBufServerTest, TheStateFlagsTakeOnlyLogicalsAndFollowEditing) {
  Open();
  struct Step {
    const char* property;
    rt::Value value;
    bool okToReplace, updated, append;
  };
  const Step steps[] = {
      {"LAPPEND", rt::Value(true), false, false, false},  // not while editing is off
      {"LUPDATED", rt::Value(true), false, false, false},
      {"OKTOREPLACE", rt::Value("ja"), false, false, false},  // no logical: unchanged
      {"OKTOREPLACE", rt::Value(true), true, false, false},
      {"LUPDATED", rt::Value(true), true, true, false},
      {"LAPPEND", rt::Value(true), true, true, true},
      {"LAPPEND", rt::Value(1), true, true, true},
      {"LAPPEND", rt::Value(false), false, false, false},  // ends editing too
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.property) + " := " + rt::AsText(step.value));
    server->set(step.property, step.value);
    EXPECT_EQ(server->get("OKTOREPLACE")->AsLogical(), step.okToReplace);
    EXPECT_EQ(server->get("LUPDATED")->AsLogical(), step.updated);
    EXPECT_EQ(server->get("LAPPEND")->AsLogical(), step.append);
  }
}

TEST_F(DbBufServerTest, AMoveWithUnsavedChangesAsksFirst) {
  struct Case {
    gui::BoxReply reply;
    bool moved;
    const char* stored;     // record 2 afterwards
    const char* buffered;   // NAME read afterwards on the record then current
    std::vector<int> heard;
  };
  const Case cases[] = {
      {gui::BoxReply::Yes, true, "Anke|20,00|2", "Bert", {1, -1, 2, 3}},
      // The changed field is read again and redisplayed before the move.
      {gui::BoxReply::No, true, "Anna|20,00|2", "Bert", {-1, 2, 3}},
      // The user stays on the record with the changes.
      {gui::BoxReply::Cancel, false, "Anna|20,00|2", "Anke", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.reply));
    BuildTable();
    Open();
    server->SetOkToReplace(true);
    server->FieldPut(rt::Value("NAME"), rt::Value("Anke"));
    boxes_.Clear();
    boxes_.Answer(c.reply);

    EXPECT_EQ(server->Skip(1), c.moved);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].caption, "Warning");
    EXPECT_EQ(boxes_.Boxes()[0].text, "You changed this record. Do you want to SAVE it?");
    EXPECT_EQ(boxes_.Boxes()[0].style, 35u);
    EXPECT_EQ(window->codes, c.heard);
    EXPECT_EQ(Stored(2), c.stored);
    EXPECT_EQ(server->RecNo(), c.moved ? 1u : 2u);
    EXPECT_EQ(server->lUpdated(), !c.moved);
    EXPECT_EQ(server->OkToReplace(), !c.moved);
    EXPECT_EQ(Name(), c.buffered);
    if (c.reply == gui::BoxReply::No) {
      EXPECT_EQ(window->changedFields, (std::vector<std::string>{"NAME"}));
    }
  }
}

TEST_F(DbBufServerTest, CommitWritesTheChangedFieldsOrWithChangeAllEveryField) {
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "ChangeALL" : "changed fields");
    BuildTable();
    Open();
    server->GoTo(1);
    EXPECT_EQ(Name(), "Bert");
    // Meanwhile another station raises the amount; this station renames.
    ChangeElsewhere(1, "BETRAG", rt::Value(99));
    server->SetOkToReplace(true);
    server->FieldPut(rt::Value("NAME"), rt::Value("Berta"));
    if (all) server->ChangeALL();
    window->codes.clear();
    EXPECT_TRUE(server->Commit());
    // Only what this station changed is written over the other's change.
    EXPECT_EQ(Stored(1), all ? "Berta|10,00|1" : "Berta|99,00|1");
    EXPECT_EQ(window->codes, (std::vector<int>{data::kNotifyCompletion, data::kNotifyFieldChange}));
    EXPECT_FALSE(server->lUpdated());
    EXPECT_FALSE(server->OkToReplace());
    // The commit released its lock: another station may have the record.
    dbf::WorkAreas other;
    ASSERT_TRUE(other.Use(win("kunden.dbf")));
    EXPECT_TRUE(other.CurrentArea().RLock(1));
  }
}

TEST_F(DbBufServerTest, SaveAsksWhenToldAndReleasesTheLock) {
  struct Case {
    bool ask;
    gui::BoxReply reply;
    bool saved;
  };
  for (const Case& c : {Case{true, gui::BoxReply::Yes, true}, Case{true, gui::BoxReply::No, false},
                        Case{false, gui::BoxReply::NotShown, true}}) {
    SCOPED_TRACE(std::to_string(c.ask) + " " + std::to_string(static_cast<int>(c.reply)));
    BuildTable();
    Open();
    server->SetOkToReplace(true);
    server->FieldPut(rt::Value("BETRAG"), rt::Value(21.5));
    boxes_.Clear();
    if (c.ask) boxes_.Answer(c.reply);
    EXPECT_EQ(server->Save(c.ask), c.saved);
    EXPECT_EQ(Stored(2), c.saved ? "Anna|21,50|2" : "Anna|20,00|2");
    ASSERT_EQ(boxes_.Boxes().size(), c.ask ? 1u : 0u);
    if (c.ask) {
      EXPECT_EQ(boxes_.Boxes()[0].caption, "Please Confirm...");
      EXPECT_EQ(boxes_.Boxes()[0].text, "Do you want to SAVE this record?");
      EXPECT_EQ(boxes_.Boxes()[0].style, 36u);
    }
    // Declined, the changes are still there to be saved.
    EXPECT_EQ(server->lUpdated(), !c.saved);
    dbf::WorkAreas other;
    ASSERT_TRUE(other.Use(win("kunden.dbf")));
    EXPECT_TRUE(other.CurrentArea().RLock(2));
  }
}

TEST_F(DbBufServerTest, ARecordHeldElsewhereIsNotWrittenAndTheChangesStay) {
  CloseServer();
  qvtest::RecordHolder holder(win("kunden.dbf"), 2);
  ASSERT_TRUE(holder.holding());
  Open();
  server->SetOkToReplace(true);
  server->FieldPut(rt::Value("NAME"), rt::Value("Anke"));

  // Save waits 25 attempts of the lock window, then says so.
  EXPECT_FALSE(server->Save(false));
  EXPECT_EQ(clock_.TotalSlept(), 25u * 3000u);
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].caption, "Record Lock Failed...");
  EXPECT_EQ(boxes_.Boxes()[0].text, "This record is in use, it cannot be saved !");

  // A commit of its own waits the lock window's default, then writes
  // nothing: the engine would refuse a write to a record not locked.
  EXPECT_FALSE(server->Commit());
  EXPECT_EQ(clock_.TotalSlept(), 25u * 3000u + 600u * 3000u);
  ASSERT_EQ(boxes_.Boxes().size(), 2u);
  EXPECT_EQ(boxes_.Boxes()[1].text, "This record is in use, it cannot be saved !");
  ASSERT_NE(server->Status(), nullptr);
  EXPECT_EQ(server->Status()->Name(), "LOCKFAILED");

  EXPECT_TRUE(server->lUpdated());
  EXPECT_EQ(Name(), "Anke");
  holder.Release();
  EXPECT_EQ(Stored(2), "Anna|20,00|2");
  // Once the other station has let go, the same changes are saved.
  EXPECT_TRUE(server->Save(false));
  EXPECT_EQ(Stored(2), "Anke|20,00|2");
}

TEST_F(DbBufServerTest, DeleteMarksATextFirstFieldAndTellsTheClients) {
  // The first field a number: deleted without a mark.
  MakeTable(win("zahlen.dbf"), 2);
  {
    DbBufServer numbers(rt::Value(win("zahlen.dbf")), rt::Value(true));
    EXPECT_TRUE(numbers.Delete(false));
    EXPECT_TRUE(numbers.Deleted());
    EXPECT_EQ(numbers.DBSERVER::FieldGet(rt::Value("ID")).AsInteger(), 1);
    numbers.Close();
  }
  Open();
  boxes_.Answer(gui::BoxReply::No);
  EXPECT_FALSE(server->Delete(true));
  EXPECT_EQ(boxes_.Boxes()[0].text, "Do you really want to DELETE this record?");
  EXPECT_EQ(Stored(2), "Anna|20,00|2");

  boxes_.Answer(gui::BoxReply::Yes);
  window->codes.clear();
  EXPECT_TRUE(server->Delete(true));
  EXPECT_EQ(Stored(2), "ZZZZZZZZZZZZ|20,00|2*");
  EXPECT_EQ(window->codes, (std::vector<int>{data::kNotifyDelete})) << "one delete notification";
}

TEST_F(DbBufServerTest, ARecordHeldElsewhereIsNotDeleted) {
  CloseServer();
  qvtest::RecordHolder holder(win("kunden.dbf"), 2);
  ASSERT_TRUE(holder.holding());
  Open();
  EXPECT_FALSE(server->Delete(false));
  EXPECT_EQ(clock_.TotalSlept(), 0u) << "one attempt, no waiting";
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].caption, "Record Lock Failed...");
  EXPECT_EQ(boxes_.Boxes()[0].text, "This record is in use, it cannot be deleted !");
  EXPECT_EQ(window->codes, (std::vector<int>{data::kNotifyDelete}));
  holder.Release();
  EXPECT_EQ(Stored(2), "Anna|20,00|2");
}

TEST_F(DbBufServerTest, ANewRecordReusesADeletedLastRecordOfTheOrderOrIsAppended) {
  for (const bool lastDeleted : {true, false}) {
    SCOPED_TRACE(lastDeleted ? "last deleted" : "last live");
    BuildTable();
    Open();
    if (lastDeleted) {  // Anna, record 2, sorts last now
      ASSERT_TRUE(server->Delete(false));
    }
    window->codes.clear();

    EXPECT_TRUE(server->Append());
    EXPECT_EQ(window->codes, (std::vector<int>{data::kNotifyIntentToMove, data::kNotifyAppend}));
    EXPECT_TRUE(server->lAppend());
    EXPECT_FALSE(server->EoF()) << "standing past the last record, but appending";
    EXPECT_TRUE(server->DBSERVER::EoF());
    EXPECT_EQ(Name(), "") << "a new record starts blank";
    server->FieldPut(rt::Value("NAME"), rt::Value("Dora"));
    server->FieldPut(rt::Value("BETRAG"), rt::Value(5));

    EXPECT_TRUE(server->Save(false));
    EXPECT_FALSE(server->lAppend());
    EXPECT_TRUE(rt::ProcessSettings().deletedHidden);
    if (lastDeleted) {
      EXPECT_EQ(StoredCount(), 3u);
      // Nothing of the deleted record stays in the new one.
      EXPECT_EQ(Stored(2), "Dora|5,00|0");
      EXPECT_EQ(server->RecNo(), 2u);
    } else {
      EXPECT_EQ(StoredCount(), 4u);
      EXPECT_EQ(Stored(4), "Dora|5,00|0");
      EXPECT_EQ(server->RecNo(), 4u);
    }
    EXPECT_EQ(Name(), "Dora");
  }
}

TEST_F(DbBufServerTest, AnAppendIsRefusedOrCancelledWithoutAQuestionAboutItsValues) {
  Open();
  // The window refuses to leave the record: no append.
  window->allowMove = false;
  EXPECT_FALSE(server->Append());
  EXPECT_FALSE(server->lAppend());
  EXPECT_EQ(server->RecNo(), 2u);
  window->allowMove = true;

  // Without a window that allows editing the server is not appending.
  server->UnregisterClient(window, false);
  EXPECT_FALSE(server->Append());
  EXPECT_FALSE(server->lAppend());
  EXPECT_TRUE(server->EoF());
  server->RegisterClient(window);

  ASSERT_TRUE(server->Append());
  server->FieldPut(rt::Value("NAME"), rt::Value("Dora"));
  boxes_.Answer(gui::BoxReply::Yes);
  EXPECT_TRUE(server->Delete(true));
  ASSERT_EQ(boxes_.Boxes().size(), 1u) << "no question whether to save the record given up";
  EXPECT_EQ(boxes_.Boxes()[0].text, "Do you really want to cancel this record creation?");
  EXPECT_FALSE(server->lAppend());
  EXPECT_FALSE(server->lUpdated());
  EXPECT_EQ(server->RecNo(), 3u) << "back on the last record of the order";
  EXPECT_EQ(Name(), "Carl");
  EXPECT_EQ(StoredCount(), 3u);
}

TEST_F(DbBufServerTest, SuspendedNotificationsAreNeitherHandledNorPassedOn) {
  Open();
  server->SetOkToReplace(true);
  server->FieldPut(rt::Value("NAME"), rt::Value("Anke"));
  server->send("SUSPENDNOTIFICATION");
  EXPECT_TRUE(server->GoTop());
  EXPECT_TRUE(boxes_.Boxes().empty());
  EXPECT_TRUE(window->codes.empty());
  EXPECT_TRUE(server->lUpdated()) << "nothing handled";
  server->send("RESETNOTIFICATION");
  server->ResetNotification();
  EXPECT_EQ(server->OwnSuspension(), 0) << "the count stays at 0";
  for (int i = 0; i < 65536; ++i) server->SuspendNotification();
  EXPECT_EQ(server->OwnSuspension(), 65535) << "and at 65535";
}

TEST_F(DbBufServerTest, TheLookupTableCoversEveryRecordAndTheClassIsCreatableByName) {
  tessaral::RegisterTableServerClasses();
  auto byName = std::dynamic_pointer_cast<DbBufServer>(
      rt::ClassRegistry::Create("DbBufServer", std::vector<rt::Value>{rt::Value(win("kunden.dbf")), rt::Value(true)}));
  ASSERT_NE(byName, nullptr);
  ASSERT_TRUE(byName->Used());
  const rt::Value table = byName->send("GETLOOKUPTABLE", {rt::Value(1)});
  ASSERT_EQ(table.AsArray()->size(), 3u);
  EXPECT_EQ(rt::Trim((*(*table.AsArray())[2].AsArray())[0].AsString()), "Carl");
  byName->Close();
}

TEST_F(DbBufServerTest, ABufferFromAnotherRecordIsNeitherShownNorWrittenAsTheCurrentOne) {
  Open();
  EXPECT_EQ(Name(), "Anna");
  server->Skip(1);  // to Bert, record 1, without reading him
  server->Refresh();
  EXPECT_EQ(Name(), "Bert");

  server->Skip(1);  // to Carl, record 3, again unread
  server->SetOkToReplace(true);
  server->ChangeALL();
  EXPECT_TRUE(server->Commit());
  EXPECT_EQ(Stored(3), "Carl|30,00|3");
  EXPECT_EQ(Stored(1), "Bert|10,00|1");
}

}  // namespace
