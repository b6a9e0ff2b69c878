// The record-buffer window: questions before changes or a new record are
// lost (moves, closing), validation before saving, undoing a new record,
// deleting with confirmation, navigation at the ends, the next numeric
// code of a table and the record-changed flag.

#include "library/shell/dw_buff.h"

#include <gtest/gtest.h>

#include "platform/data/notification.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/gui/box.h"
#include "platform/gui/controls.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "shell_fixture.h"
#include "tests/platform/dbf/work_area_test_util.h"

using namespace qvtest_shell;
namespace data = platform::data;
using gui::BoxReply;
using tessaral::DbBufServer;
using tessaral::DWBuff_;

namespace {

// Buff: a buffer window with three edits bound by their hyper labels to the fields NAME, BETRAG
// and NOTIZ.
class Buff : public DWBuff_ {
 public:
  explicit Buff(rt::Object* owner) : DWBuff_(owner, gui::ResourceId::Library("QVBUFF_WD")) {
    name = std::make_shared<gui::SingleLineEdit>(*this, 100);
    name->SetHyperLabel(data::HyperLabel("NAME", "Name:"));
    betrag = std::make_shared<gui::SingleLineEdit>(*this, 101);
    betrag->SetHyperLabel(data::HyperLabel("BETRAG", "Betrag:"));
    notiz = std::make_shared<gui::SingleLineEdit>(*this, 102);
    notiz->SetHyperLabel(data::HyperLabel("NOTIZ", "Notiz:"));
  }
  std::shared_ptr<gui::SingleLineEdit> name, betrag, notiz;
};

// BrowserStub: an MDI child with no owner; giving the window a browser lets ViewTable switch it to
// the table view.
class BrowserStub : public gui::MdiChildWindow {
 public:
  BrowserStub() : MdiChildWindow(nullptr) {}
};

// Field values come padded to the field's width, so comparisons trim both ends.
std::string Trimmed(const rt::Value& v) { return rt::AllTrim(v.AsString()); }

class DwBuffTest : public testing::Test {
 protected:
  void SetUp() override {
    rt::ProcessSettings().ansi = false;
    dbftest::MakeAreaTable(folder.win("kunden.dbf"), 3);
    app = std::make_shared<CountingApp>();
    shell = std::make_shared<tessaral::winShellAbstract>(app.get());
    shell->Show();
    server = std::make_shared<DbBufServer>(rt::Value(folder.win("kunden.dbf")), rt::Value(true));
    form = std::make_shared<Buff>(shell.get());
    // The form is given the server before it is shown, and every test works through that one
    // server.
    form->Use(server);
    form->Show();
    Pump();
  }
  void TearDown() override {
    // The form is destroyed before its owner shell, and the server is closed before all work areas
    // are closed.
    form->Destroy();
    shell->Destroy();
    Pump();
    server->Close();
    platform::dbf::Areas().CloseAll();
  }
  // The NAME of the record as the table holds it.
  std::string StoredName(std::uint32_t recno) {
    // A second server on the same file reads what the table holds rather than the form's buffer.
    // It is closed at once so its area does not stay open.
    auto check = std::make_shared<platform::data::DBSERVER>(rt::Value(folder.win("kunden.dbf")), rt::Value(true));
    check->GoTo(recno);
    std::string name = Trimmed(check->FieldGet(rt::Value("NAME")));
    check->Close();
    return name;
  }
  // The user types into the name edit while editing is allowed.
  void TypeName(const std::string& text) {
    // Editing is allowed first, because the flag test shows that the record is not marked while
    // OkToReplace is false. The selection 0 to 100 covers the whole text, so Paste replaces it.
    server->SetOkToReplace(true);
    form->name->SetSelection({0, 100});
    form->name->Paste(text);
  }

  rt::ScopedSettings settings;
  dbftest::Folder folder;
  // Replies are queued with Answer and each box shown is recorded in Boxes. The scoped member
  // installs this presenter for the fixture's lifetime.
  gui::ScriptedBoxPresenter boxes;
  gui::ScopedBoxPresenter scoped{boxes};
  std::shared_ptr<CountingApp> app;
  std::shared_ptr<tessaral::winShellAbstract> shell;
  std::shared_ptr<DbBufServer> server;
  std::shared_ptr<Buff> form;
};

TEST_F(DwBuffTest, TypingMarksTheRecordAndAMoveKeepsNothingTypedUnasked) {
  // The cases run one after the other on record 1.
  struct Case {
    BoxReply reply;
    std::string typed, stored;
    std::uint32_t recnoAfter;
    bool changedAfter;
  };
  // The cases build on each other: No drops "Anders" and moves to record 2; Yes stores "Neu" and
  // moves; Cancel stays on 1 with the change still marked, and the table still holds "Neu".
  for (const Case& c : {Case{BoxReply::No, "Anders", "R1", 2, false}, Case{BoxReply::Yes, "Neu", "Neu", 2, false},
                        Case{BoxReply::Cancel, "Drei", "Neu", 1, true}}) {
    SCOPED_TRACE(static_cast<int>(c.reply));
    form->GoTop();
    boxes.Clear();
    TypeName(c.typed);
    EXPECT_TRUE(form->RecordChanged());
    boxes.Answer(c.reply);
    form->SkipNext();
    // One question, the server's: the window adds none of its own.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(server->RecNo(), c.recnoAfter);
    EXPECT_EQ(form->RecordChanged(), c.changedAfter);
    EXPECT_EQ(StoredName(1), c.stored);
    if (c.changedAfter) {
      // Cancelled: the typed text stays for the user; drop it for the next case.
      EXPECT_EQ(Trimmed(rt::Value(form->name->TextValue())), c.typed);
      // Reset for the next case: clear the changed flag, end appending, then Scatter__ reloads the
      // edits from the buffer.
      form->SetlUpdated(rt::Value(false));
      server->SetlAppend(false);
      form->Scatter__();
    }
  }
}

TEST_F(DwBuffTest, TheWindowsOwnQuestionSavesDropsOrRefuses) {
  // The cases run one after the other on record 1.
  struct Case {
    std::vector<BoxReply> replies;
    std::string typed;
    bool answer;
    std::string stored, shown;
    bool changedAfter;
  };
  // Yes needs two replies, the window's question and the server's confirmation. Cancel makes
  // Notify return false and leaves "Drei" in the edit.
  const Case cases[] = {{{BoxReply::No}, "Anders", true, "R1", "R1", false},
                        {{BoxReply::Yes, BoxReply::Yes}, "Neu", true, "Neu", "Neu", false},
                        {{BoxReply::Cancel}, "Drei", false, "Neu", "Drei", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    form->GoTop();
    boxes.Clear();
    TypeName(c.typed);
    for (BoxReply r : c.replies) boxes.Answer(r);
    // The intent-to-move notification answers with a logical: true lets the move go ahead.
    EXPECT_EQ(form->Notify(data::kNotifyIntentToMove).AsLogical(), c.answer);
    ASSERT_GE(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Warning");
    EXPECT_EQ(boxes.Boxes()[0].text, "This record has been changed... Do you want to SAVE your data ?");
    EXPECT_EQ(boxes.Boxes()[0].style, 35u);
    EXPECT_EQ(StoredName(1), c.stored);
    EXPECT_EQ(Trimmed(rt::Value(form->name->TextValue())), c.shown);
    EXPECT_EQ(form->RecordChanged(), c.changedAfter);
    form->SetlUpdated(rt::Value(false));
    server->SetlAppend(false);
    form->Scatter__();
  }
}

TEST_F(DwBuffTest, InTheTableViewAChangedBufferIsReadAgainWithoutAQuestion) {
  // With a browser set, ViewTable switches the window to the table view.
  form->SetBrowser(std::make_shared<BrowserStub>());
  form->ViewTable();
  server->SetOkToReplace(true);
  server->FieldPut(rt::Value("NAME"), rt::Value("Anders"));
  ASSERT_TRUE(server->lUpdated());
  // In table view the record-change notification asks nothing. It clears the updated flag and
  // OkToReplace, and the buffer shows "R1" again.
  EXPECT_TRUE(form->Notify(data::kNotifyRecordChange).AsLogical());
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_FALSE(server->lUpdated());
  EXPECT_FALSE(server->OkToReplace());
  EXPECT_EQ(Trimmed(server->FieldGet(rt::Value("NAME"))), "R1");
}

TEST_F(DwBuffTest, ClosingAsksAboutANewRecordOrChanges) {
  gui::Event close{gui::WM_CLOSE};
  // A new record: No keeps the window, Yes abandons the record.
  server->SetOkToReplace(true);
  server->SetlAppend(true);
  ASSERT_TRUE(server->lAppend());
  boxes.Answer(BoxReply::No);
  // While appending, No refuses the close and Yes allows it, and the appending ends.
  EXPECT_FALSE(form->QueryClose(close));
  EXPECT_EQ(boxes.Boxes().back().caption, "Closing this Window...");
  EXPECT_EQ(boxes.Boxes().back().style, 36u);
  boxes.Answer(BoxReply::Yes);
  EXPECT_TRUE(form->QueryClose(close));
  EXPECT_FALSE(server->lAppend());

  // Changes: Cancel keeps the window, No drops them, Yes saves them.
  TypeName("Neu");
  boxes.Answer(BoxReply::Cancel);
  // With changes, Cancel refuses the close, No drops the changes and allows it, and Yes saves
  // them.
  EXPECT_FALSE(form->QueryClose(close));
  EXPECT_EQ(boxes.Boxes().back().text, "This record has been modified. Do you want to SAVE your changes first ?");
  boxes.Answer(BoxReply::No);
  EXPECT_TRUE(form->QueryClose(close));
  EXPECT_EQ(StoredName(1), "R1");
  EXPECT_FALSE(form->RecordChanged());
  // The edits are reloaded with "R1" before the user types again.
  form->Scatter__();
  TypeName("Neu");
  boxes.Answer(BoxReply::Yes);
  boxes.Answer(BoxReply::Yes);  // the server's own confirmation
  EXPECT_TRUE(form->QueryClose(close));
  EXPECT_EQ(StoredName(1), "Neu");
}

TEST_F(DwBuffTest, SavingStopsAtTheFirstControlThatFailsItsValidation) {
  auto narrow = [](const char* name) {
    // A numeric field three wide, so 12345 and 99999 both fail to fit.
    return std::make_shared<data::FIELDSPEC>(std::make_shared<data::HyperLabel>(rt::Symbol(name)), "N", 3);
  };
  form->betrag->SetFieldSpec(narrow("BETRAG"));
  form->betrag->SetValue(rt::Value(12345));
  form->notiz->SetFieldSpec(narrow("NOTIZ"));
  form->notiz->SetValue(rt::Value(99999));
  server->SetOkToReplace(true);
  // Save fails at BETRAG. The one box takes its caption and text from the status label that
  // validation left on BETRAG's field spec.
  EXPECT_FALSE(form->Save());
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  const data::HyperLabelRef& status = form->betrag->FieldSpec()->Status();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(boxes.Boxes()[0].caption, status->Caption());
  EXPECT_EQ(boxes.Boxes()[0].text, status->Description());
  EXPECT_EQ(boxes.Boxes()[0].style, 48u);
  // The third control was not validated.
  EXPECT_EQ(form->notiz->FieldSpec()->Status(), nullptr);
  // Without editing allowed nothing is asked or saved.
  server->SetOkToReplace(false);
  EXPECT_FALSE(form->Save());
  EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(DwBuffTest, UndoingANewRecordAskedNoStillEndsAppending) {
  server->SetOkToReplace(true);
  server->SetlAppend(true);
  boxes.Answer(BoxReply::No);
  // Answering No returns false, yet the appending still ends.
  EXPECT_FALSE(form->UndoAll());
  EXPECT_EQ(boxes.Boxes().back().text, "Do you really want to cancel this record creation?");
  EXPECT_FALSE(server->lAppend());
}

TEST_F(DwBuffTest, DeletingOnlyOnYes) {
  for (BoxReply reply : {BoxReply::No, BoxReply::Cancel}) {
    boxes.Answer(reply);
    form->PBDelete();
    EXPECT_FALSE(server->Deleted());
  }
  boxes.Answer(BoxReply::Yes);
  form->PBDelete();
  // Three boxes, one per reply, so deleting on Yes brings no further question from the server.
  EXPECT_EQ(boxes.Boxes().size(), 3u);  // no second question of the server
  EXPECT_EQ(boxes.Boxes().back().text, "Are you sure you want to DELETE this record ?");
  EXPECT_TRUE(server->Deleted());
}

TEST_F(DwBuffTest, BackOnTheFirstRecordStaysOnTheTopRecordAndForwardOnTheLast) {
  form->First();
  form->Back();
  // Back on the first record leaves record 1 without BoF; Forward on the last record leaves record
  // 3 without EoF.
  EXPECT_FALSE(server->BoF());
  EXPECT_EQ(server->RecNo(), 1u);
  form->Last();
  form->Forward();
  EXPECT_FALSE(server->EoF());
  EXPECT_EQ(server->RecNo(), 3u);
}

TEST_F(DwBuffTest, TheRecordChangedFlagFollowsOnlyWhatEditingAllows) {
  // Without OkToReplace, SetlUpdated returns false and leaves the server's flag unset.
  EXPECT_FALSE(form->SetlUpdated(rt::Value(true)));
  EXPECT_FALSE(server->lUpdated());
  server->SetOkToReplace(true);
  EXPECT_TRUE(form->SetlUpdated(rt::Value(true)));
  EXPECT_TRUE(server->lUpdated());
  // A value that is not logical returns true and leaves the flag as it was.
  EXPECT_TRUE(form->SetlUpdated(rt::Value("ja")));  // no logical: unchanged
  // Typing while appending does not mark the record.
  form->SetlUpdated(rt::Value(false));
  server->SetlAppend(true);
  form->name->Paste("x");
  EXPECT_FALSE(form->RecordChanged());
  // Assigning rights takes only a rights object.
  auto rights = form->oUserRights();
  // A string is not a rights object, so the rights stay the same object.
  form->SetoUserRights(rt::Value("keine"));
  EXPECT_EQ(form->oUserRights(), rights);
}

class UniqueCodeTest : public testing::Test {
 protected:
  void TearDown() override { platform::dbf::Areas().CloseAll(); }
  // Creates codes.dbf with CODE of the given width and NAME "N" plus the code. With withOrder it
  // builds two indexes and leaves NAMEIDX active, so GetUniqueCode has to use C_CODE itself and
  // then put the order back.
  std::shared_ptr<data::DBSERVER> Table(const std::vector<std::string>& codes, int width, bool withOrder) {
    const std::string path = folder.win("codes.dbf");
    platform::dbf::CreateTable(path, {{"CODE", 'C', width, 0}, {"NAME", 'C', 10, 0}});
    {
      platform::dbf::TableFile t = dbftest::OpenTable(path, dbftest::Exclusive());
      for (const std::string& code : codes) {
        t.AppendBlank();
        t.PutField("CODE", code);
        t.PutField("NAME", "N" + code);
      }
      t.Close();
    }
    auto server = std::make_shared<data::DBSERVER>(rt::Value(path), rt::Value(true));
    if (withOrder) {
      server->CreateIndex(rt::Value(folder.win("NAMEIDX")), rt::Value("NAME"));
      server->CreateIndex(rt::Value(folder.win("C_CODE")), rt::Value("CODE"));
      server->ClearIndex();
      server->SetIndex(rt::Value(folder.win("NAMEIDX")));
      server->SetIndex(rt::Value(folder.win("C_CODE")));
      server->SetOrder(rt::Value("NAMEIDX"));
    }
    return server;
  }
  rt::ScopedSettings settings;
  dbftest::Folder folder;
};

TEST_F(UniqueCodeTest, TheNextCodeFollowsTheLastInTheCodeOrderAndLeavesTheServerAsItWas) {
  struct Case {
    std::vector<std::string> codes;
    int width;
    bool withOrder;
    std::string expected;
  };
  const Case cases[] = {
      {{"00041", "00007"}, 5, true, "00042"},  // C_CODE: 00041 sorts last
      {{"00041", "00007"}, 5, false, "00008"}, // record order: the last record
      {{"00041", "AB123"}, 5, false, ""},      // not a number
      {{"98", "99"}, 2, false, ""},            // 100 no longer fits the field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    auto server = Table(c.codes, c.width, c.withOrder);
    server->GoTop();
    // With no order the order name is not a string, so "" stands for it. The name and record
    // number are compared after the call to prove both are restored.
    const std::string order = server->OrderInfo(data::kDboiName).IsString() ? server->OrderInfo(data::kDboiName).AsString() : "";
    const std::uint32_t recno = server->RecNo();
    EXPECT_EQ(DWBuff_::GetUniqueCode(*server), c.expected);
    EXPECT_EQ(server->OrderInfo(data::kDboiName).IsString() ? server->OrderInfo(data::kDboiName).AsString() : "", order);
    EXPECT_EQ(server->RecNo(), recno);
    server->Close();
    platform::dbf::Areas().CloseAll();
  }
}

}  // namespace
