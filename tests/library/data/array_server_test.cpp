// An array of rows as a data server: the record pointer with its markers,
// hidden deleted rows, the row buffer written back into the caller's array,
// appends, and the notifications attached windows hear.
#include "library/data/array_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/data/register.h"
#include "platform/data/notification.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/settings.h"

namespace {

namespace data = platform::data;
namespace rt = platform::runtime;
using tessaral::ArrayServer;

// A client that records each notification code it hears, and also the description of each field
// change. It refuses an intent to move while allowMove is false, which is how the tests make a
// move fail.
class Window : public rt::Object {
 public:
  bool NOTIFY(int code, const rt::Value& description) {
    codes.push_back(code);
    if (code == data::kNotifyFieldChange) fields.push_back(description);
    return code != data::kNotifyIntentToMove || allowMove;
  }
  static rt::ClassInfo& StaticClass() {
    // The class is entered in the class table with NOTIFY defined under that name.
    static rt::ClassInfo info =
        rt::ClassTable("TESTARRAYWINDOW", &Object::StaticClass()).Def<&Window::NOTIFY>("NOTIFY");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }

  std::vector<int> codes;
  std::vector<rt::Value> fields;
  bool allowMove = true;
};

// Four fields, each given as name, type, length and decimals: text of 10, number of 8 with 2
// decimals, date of 8, and logical of 1.
rt::Value Structure() {
  auto row = [](const char* name, const char* type, int length, int decimals) {
    return rt::Value(rt::Array{rt::Value(name), rt::Value(type), rt::Value(length), rt::Value(decimals)});
  };
  return rt::Value(rt::Array{row("NAME", "C", 10, 0), row("BETRAG", "N", 8, 2), row("DATUM", "D", 8, 0),
                             row("AKTIV", "L", 1, 0)});
}

// Row i holds "Ri", 1.5*i, day i of the month, and true for an even i; row 2, for example, holds
// "R2", 3.0 and true.
rt::ArrayRef Rows(int count) {
  auto rows = std::make_shared<rt::Array>();
  for (int i = 1; i <= count; ++i)
    rows->push_back(rt::Value(rt::Array{rt::Value("R" + std::to_string(i)), rt::Value(1.5 * i),
                                        rt::Value(rt::Date::FromYmd(2024, 1, i)), rt::Value(i % 2 == 0)}));
  return rows;
}

class ArrayServerTest : public ::testing::Test {
 protected:
  // The rows are shared with the server, so RowName shows what the server has written back into
  // the caller's array.
  void Make(int count) {
    rows = Rows(count);
    server = std::make_shared<ArrayServer>(Structure(), rt::Value(rows));
    window = std::make_shared<Window>();
    server->RegisterClient(window);
  }
  std::string Name() { return server->FieldGet(rt::Value("NAME")).AsString(); }
  // Record number with "B" and "E" for the markers.
  std::string Where() {
    // For example, "1BE" means record 1 with both the begin and the end marker set.
    return std::to_string(server->RecNo()) + (server->BoF() ? "B" : "") + (server->EoF() ? "E" : "");
  }
  std::string RowName(std::size_t i) { return (*(*rows)[i].AsArray())[0].AsString(); }

  rt::ScopedSettings settings;
  rt::ArrayRef rows;
  std::shared_ptr<ArrayServer> server;
  std::shared_ptr<Window> window;
};

TEST_F(ArrayServerTest, AnEmptyArrayStandsAtTheEndAndReadsDefaults) {
  Make(0);
  EXPECT_EQ(Where(), "1BE");
  EXPECT_EQ(server->FieldGet(rt::Value("NAME")).AsString(), "");
  EXPECT_EQ(server->FieldGet(rt::Value("BETRAG")).AsNumber(), 0);
  EXPECT_TRUE(server->FieldGet(rt::Value("DATUM")).AsDate().IsEmpty());
  EXPECT_TRUE(server->FieldGet(rt::Value("AKTIV")).IsLogical());
  EXPECT_TRUE(server->FieldGet(rt::Value("NOFIELD")).IsNil());
  EXPECT_TRUE(server->GoTop());
  EXPECT_TRUE(window->codes.empty()) << "no rows, no move";
  EXPECT_TRUE(server->Skip(1));
  // Even with no rows, a skip announces a record change.
  EXPECT_EQ(window->codes, (std::vector<int>{data::kNotifyRecordChange}));
  EXPECT_EQ(Where(), "1BE");
  // At the end nothing is stored; the answer is the default.
  EXPECT_EQ(server->FieldPut(rt::Value("NAME"), rt::Value("X")).AsString(), "");
  EXPECT_EQ(server->DBStruct().AsArray()->size(), 4u);
  EXPECT_EQ(server->GetHyperLabel()->Caption(), "ArrayServer");
}

TEST_F(ArrayServerTest, FieldsAreFoundByNumberSymbolOrExactName) {
  Make(1);
  struct Case {
    rt::Value field;
    int pos;
  };
  // A symbol matches regardless of letter case, but a string matches only in exact case. Numbers
  // from 1 to 4 are positions; 0, 5, a logical and nil all give 0.
  const Case cases[] = {{rt::Value("NAME"), 1},       {rt::Value(rt::Symbol("name")), 1}, {rt::Value("name"), 0},
                        {rt::Value("AKTIV"), 4},      {rt::Value(0), 0},                  {rt::Value(4), 4},
                        {rt::Value(5), 0},            {rt::Value(true), 0},               {rt::Value(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(rt::ValType(c.field) + " " + std::to_string(c.pos));
    EXPECT_EQ(server->FieldPos(c.field), c.pos);
  }
  EXPECT_TRUE(server->DefaultValue(rt::Value("name")).IsNil());
  EXPECT_TRUE(server->FieldPut(rt::Value("name"), rt::Value("X")).IsNil());
}

TEST_F(ArrayServerTest, EditsStayInTheBufferUntilCommittedIntoTheCallersRow) {
  Make(2);
  EXPECT_EQ(server->FieldPut(rt::Value("NAME"), rt::Value("Neu")).AsString(), "Neu");
  EXPECT_EQ(window->codes, (std::vector<int>{data::kNotifyFieldChange}));
  EXPECT_EQ(window->fields[0].AsSymbol(), rt::Symbol("NAME"));
  EXPECT_EQ(Name(), "Neu");
  EXPECT_EQ(RowName(0), "R1") << "not yet in the array";
  // A value the field does not take: not stored, the default answered.
  EXPECT_EQ(server->FieldPut(rt::Value("NAME"), rt::Value("viel zu lang")).AsString(), "");
  EXPECT_EQ(server->FieldPut(rt::Value("BETRAG"), rt::Value("zwei")).AsNumber(), 0);
  EXPECT_EQ(Name(), "Neu");
  // The formatted form is right-aligned to the field's length of 8, with a decimal comma.
  EXPECT_EQ(server->FieldGetFormatted(rt::Value("BETRAG")).AsString(), "    1,50");

  EXPECT_TRUE(server->Skip(1));
  EXPECT_EQ(RowName(0), "Neu") << "a move commits";
  EXPECT_EQ(Name(), "R2");
}

TEST_F(ArrayServerTest, HiddenDeletedRowsArePassedOver) {
  Make(5);
  // With deleted rows hidden, rows 1 and 2 are deleted and then skipped over below.
  server->GoTo(1);
  server->Delete();
  server->GoTo(2);
  server->Delete();
  EXPECT_EQ(Where(), "2") << "a delete does not move";
  EXPECT_TRUE(server->Deleted());
  window->codes.clear();

  EXPECT_TRUE(server->GoTop());
  EXPECT_EQ(Where(), "3");
  EXPECT_EQ(window->codes, (std::vector<int>{data::kNotifyIntentToMove, data::kNotifyGoTop}));
  EXPECT_EQ(Name(), "R3");
  EXPECT_TRUE(server->Skip(-1));
  // From the first visible row, a backward skip stays put and sets the begin marker.
  EXPECT_EQ(Where(), "3B") << "the first visible row stays, with the begin marker";

  server->GoTo(5);
  server->Delete();
  EXPECT_TRUE(server->GoBottom());
  // With row 5 also deleted, the bottom is row 4. Skipping two from there passes the hidden row 5
  // and stops at 6, one past the last row, with the end marker.
  EXPECT_EQ(Where(), "4");
  EXPECT_TRUE(server->Skip(2));
  EXPECT_EQ(Where(), "6E");

  // Shown again (SetDeleted), every row is reached; RecallAll clears all.
  window->codes.clear();
  server->SetDeleted(false);
  EXPECT_EQ(Where(), "1");
  // Showing deleted rows again moves to the top and reports the intent to move, the top and a file
  // change, in that order.
  EXPECT_EQ(window->codes, (std::vector<int>{data::kNotifyIntentToMove, data::kNotifyGoTop, data::kNotifyFileChange}));
  server->SetDeleted(true);
  server->RecallAll();
  server->GoTop();
  EXPECT_EQ(Where(), "1");

  // Every row deleted: the top is the end.
  for (std::uint32_t i = 1; i <= 5; ++i) {
    server->GoTo(i);
    server->Delete();
  }
  server->GoTop();
  EXPECT_EQ(Where(), "6E");
  server->GoBottom();
  EXPECT_EQ(Where(), "6E");
}

TEST_F(ArrayServerTest, MovesWithDeletedRowsShown) {
  Make(5);
  server->SetDeleted(false);
  struct Case {
    std::uint32_t from;
    std::int64_t skip;
    const char* to;
  };
  // Traced: from 2, a skip of -5 stops at 1 with the begin marker; from 4, a skip of 2 reaches 6
  // with the end marker; from the end, 6, a skip of -1 reaches 5.
  for (const Case& c : {Case{2, -5, "1B"}, Case{2, 2, "4"}, Case{4, 2, "6E"}, Case{6, -1, "5"}, Case{3, 0, "3"}}) {
    SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.skip));
    server->GoTo(c.from);
    EXPECT_TRUE(server->Skip(c.skip));
    EXPECT_EQ(Where(), c.to);
  }
  server->GoTo(0);
  EXPECT_EQ(Where(), "1B");
  server->GoTo(8);
  // GoTo(8) past the end stands at 6 with the end marker, and the begin marker is still set from
  // the GoTo(0) before it.
  EXPECT_EQ(Where(), "6BE") << "the begin marker keeps its value";
  EXPECT_EQ(Name(), "") << "the end reads defaults";
  server->GoTo(3);
  server->Delete();
  server->GoTo(1);
  server->SetDeleted(true);
  server->GoTo(3);
  // Hidden deleted rows are passed over only by moves such as GoTop and Skip.
  EXPECT_EQ(Where(), "3") << "GoTo reaches a deleted row";
}

TEST_F(ArrayServerTest, ARefusedMoveKeepsThePositionAndTheEdits) {
  Make(3);
  server->FieldPut(rt::Value("NAME"), rt::Value("Neu"));
  window->allowMove = false;
  window->codes.clear();
  EXPECT_FALSE(server->GoBottom());
  EXPECT_FALSE(server->GoTo(3));
  EXPECT_FALSE(server->Skip(1));
  EXPECT_FALSE(server->Append());
  // Each of the four refused moves is announced as an intent to move. The skip alone also reports
  // the record after its refusal.
  EXPECT_EQ(window->codes,
            (std::vector<int>{data::kNotifyIntentToMove, data::kNotifyIntentToMove, data::kNotifyIntentToMove,
                              data::kNotifyRecordChange, data::kNotifyIntentToMove}))
      << "the skip still announces the record";
  EXPECT_EQ(Where(), "1");
  EXPECT_EQ(Name(), "Neu");
  // A refused move sets no status.
  EXPECT_EQ(server->Status(), nullptr);
  window->allowMove = true;
  server->Skip(1);
  // The edit made before the refusals is committed into the array by the first move that is
  // allowed.
  EXPECT_EQ(RowName(0), "Neu");
}

TEST_F(ArrayServerTest, AppendAddsADefaultRowToTheCallersArrayUpToTheLimit) {
  Make(2);
  window->codes.clear();
  EXPECT_TRUE(server->Append());
  // The append is announced as an intent to move and then as an append, and the new row becomes
  // record 3.
  EXPECT_EQ(window->codes, (std::vector<int>{data::kNotifyIntentToMove, data::kNotifyAppend}));
  EXPECT_EQ(Where(), "3");
  ASSERT_EQ(rows->size(), 3u);
  // The new row is the buffer: edits reach it at once.
  server->FieldPut(rt::Value("NAME"), rt::Value("Neu"));
  // The appended row is the buffer itself, so the edit reaches the caller's array without a move.
  EXPECT_EQ(RowName(2), "Neu");
  EXPECT_EQ((*(*rows)[2].AsArray())[1].AsNumber(), 0);

  rows->clear();
  server = std::make_shared<ArrayServer>(Structure(), rt::Value(rows));
  // Appends fill the array up to kArrayServerMaxRows. The next append fails, sets the overflow
  // status, and leaves the count at 65535.
  for (std::uint32_t i = 0; i < tessaral::kArrayServerMaxRows; ++i) ASSERT_TRUE(server->Append());
  EXPECT_FALSE(server->Append());
  ASSERT_NE(server->Status(), nullptr);
  EXPECT_EQ(server->Status()->Name(), "ARRAYSERVER");
  EXPECT_EQ(server->Status()->Caption(), "ArrayServer Overflow");
  EXPECT_EQ(server->Status()->Description(), "Can't append a new record");
  EXPECT_EQ(server->RecCount(), 65535u);
}

TEST_F(ArrayServerTest, AnUnmatchedResetSilencesTheServerUntilTheCountIsBack) {
  Make(3);
  server->ResetNotification();
  // A reset without a matching suspension leaves the count at -1. Notify then answers true for an
  // intent to move and nil for the rest, without reaching the window.
  EXPECT_EQ(server->Suspension(), -1);
  EXPECT_TRUE(server->Notify(data::kNotifyIntentToMove).AsLogical());
  EXPECT_TRUE(server->Notify(data::kNotifyRecordChange).IsNil());
  window->allowMove = false;
  EXPECT_TRUE(server->Skip(1)) << "a silenced server always moves";
  EXPECT_TRUE(window->codes.empty());
  // One SUSPENDNOTIFICATION brings the count back, so the window hears the next skip again and
  // refuses it.
  server->send("SUSPENDNOTIFICATION");
  EXPECT_FALSE(server->Skip(1));
  EXPECT_EQ(window->codes, (std::vector<int>{data::kNotifyIntentToMove, data::kNotifyRecordChange}));
}

TEST_F(ArrayServerTest, RefreshCloseAndCreationByName) {
  Make(2);
  server->FieldPut(rt::Value("NAME"), rt::Value("Neu"));
  window->codes.clear();
  // Refresh drops the buffered edit and announces a record change.
  EXPECT_TRUE(server->Refresh());
  EXPECT_EQ(window->codes, (std::vector<int>{data::kNotifyRecordChange}));
  EXPECT_EQ(Name(), "R1") << "the edit is dropped";
  // The buffer is now the row itself.
  server->FieldPut(rt::Value("NAME"), rt::Value("Direkt"));
  EXPECT_EQ(RowName(0), "Direkt");
  window->codes.clear();
  EXPECT_TRUE(server->Close());
  EXPECT_EQ(window->codes, (std::vector<int>{data::kNotifyClose}));

  // The table server classes are registered so that ClassRegistry can create an ArrayServer by
  // name from a structure and a set of rows.
  tessaral::RegisterTableServerClasses();
  auto byName = std::dynamic_pointer_cast<ArrayServer>(
      rt::ClassRegistry::Create("ArrayServer", std::vector<rt::Value>{Structure(), rt::Value(rows)}));
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->send("FIELDGET", {rt::Value("NAME")}).AsString(), "Direkt");
  byName->set("SETDELETED", rt::Value("nein"));
  // Given the text "nein", the setting reads back as the process default for hidden deleted rows.
  EXPECT_EQ(byName->get("SETDELETED")->AsLogical(), rt::ProcessSettings().deletedHidden);
}

}  // namespace
