#include "library/shell/dw_buff.h"

#include <cctype>

#include "platform/data/notification.h"
#include "platform/gui/box.h"
#include "platform/gui/controls.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"

namespace tessaral {

namespace data = platform::data;
namespace gui = platform::gui;
namespace rt = platform::runtime;
using rt::Args;
using rt::Value;

namespace {

constexpr unsigned kYesNoCancelQuestion = 35;
constexpr unsigned kYesNoQuestion = 36;
constexpr unsigned kOkExclamation = 48;

// Runs the control's validation: an edit with a field description checks
// its value against it; other controls pass. The failure, or null.
data::HyperLabelRef FailedValidation(gui::Control& control) {
  auto* edit = dynamic_cast<gui::Edit*>(&control);
  if (edit == nullptr || !edit->FieldSpec()) return nullptr;
  const std::shared_ptr<data::FIELDSPEC>& description = edit->FieldSpec();
  if (description->PerformValidations(edit->GetValue())) return nullptr;
  return description->Status();
}

}  // namespace

DWBuff_::DWBuff_(rt::Object* owner, const gui::ResourceId& form, Value extra)
    : DATAWINDOW(owner, form, std::move(extra)), userRights_(std::make_shared<UserRights>()) {
  if (rt::Object* o = Owner(); o != nullptr && o->hasMethod("ADDDATAWINDOW")) {
    // A window still in its constructor has no value to hand over yet.
    if (const Value self = Self(); !self.IsNil()) o->send("ADDDATAWINDOW", {self});
  }
}

namespace {

// The push buttons by name: each answers the window, DESTROY and PBCANCEL nil.
void SaveByButton(DWBuff_& w) { w.Save(); }

// GETUNIQUECODE takes a table's server.
std::string UniqueCodeByName(DWBuff_&, data::DBSERVER* server) {
  if (server == nullptr) throw rt::RuntimeError("GetUniqueCode erwartet einen Datenserver");
  return DWBuff_::GetUniqueCode(*server);
}

}  // namespace

rt::ClassInfo& DWBuff_::StaticClass() {
  using W = DWBuff_;
  using rt::AnswersNil;
  using rt::AnswersSelf;
  static rt::ClassInfo info = rt::ClassTable("_DWBUFF", &DATAWINDOW::StaticClass())
                                  .Def<AnswersNil<&W::DestroyWindow>>("DESTROY")
                                  .Def<AnswersSelf<&W::OK>>("PBOK")
                                  .Def<&SaveByButton>("PBSAVE")
                                  .Def<AnswersSelf<&W::UndoAll>>("PBUNDOALL")
                                  .Def<AnswersSelf<&W::EndWindow>>("PBCLOSE")
                                  .Def<&W::Save>("SAVE")
                                  .Def<&W::Cancel>("CANCEL")
                                  .Def<&W::UndoAll>("UNDOALL")
                                  .Def<&W::WindowTile>("WINDOWTILE")
                                  .Def<&W::WindowCascade>("WINDOWCASCADE")
                                  .Def<&W::ValidateControls>("VALIDATECONTROLS")
                                  .Def<AnswersNil<&W::Cancel>>("PBCANCEL")
                                  .Def<&W::PBDelete>("PBDELETE")
                                  .Def<&W::Undo>("UNDO")
                                  .Prop<&W::RecordChanged, &W::SetlUpdated>("LUPDATED")
                                  .Def<&W::Delete>("DELETE")
                                  .Def<&W::OK>("OK")
                                  .Def<&W::WindowIconize>("WINDOWICONIZE")
                                  .Def<&W::Forward>("FORWARD")
                                  .Def<&W::Last>("LAST")
                                  .Def<&W::Back>("BACK")
                                  .Def<&W::Update>("UPDATE")
                                  .Def<AnswersSelf<&W::EndWindow>>("FILECLOSE")
                                  .Def<&UniqueCodeByName>("GETUNIQUECODE")
                                  .Def<&W::First>("FIRST")
                                  .Prop<&W::oUserRights, &W::SetoUserRights>("OUSERRIGHTS")
                                  .Prop<&W::oActiveUserRights, &W::oActiveUserRights>("OACTIVEUSERRIGHTS");
  return info;
}

DbBufServer* DWBuff_::BufServer() const { return dynamic_cast<DbBufServer*>(Server().get()); }

DbBufServer* DWBuff_::SaveServer() const {
  if (auto* owner = dynamic_cast<gui::DATAWINDOW*>(Owner()))
    if (auto* server = dynamic_cast<DbBufServer*>(owner->Server().get())) return server;
  return BufServer();
}

gui::BoxReply DWBuff_::Ask(const std::string& caption, const std::string& text, unsigned style) {
  gui::WARNINGBOX box(Handle(), caption, text);
  box.SetType(style);
  return box.Show();
}

// ------------------------------------------------------------ saving

bool DWBuff_::Save(const Value& ask) {
  DbBufServer* server = SaveServer();
  if (server == nullptr || !server->OkToReplace()) return false;
  if (!ValidateControls()) return false;
  // What was typed goes into the buffer before it is written.
  if (server == BufServer() && !Gather__()) return false;
  const bool saved = server->Save(ask.IsLogical() ? ask.AsLogical() : true);
  if (saved) recordChanged_ = false;
  return saved;
}

bool DWBuff_::ValidateControls() {
  const std::vector<gui::Control*> controls = Controls();
  for (gui::Control* control : controls) {
    const data::HyperLabelRef failure = FailedValidation(*control);
    if (!failure) continue;
    Ask(failure->Caption(), failure->Description(), kOkExclamation);
    control->SetFocus();
    return false;
  }
  return true;
}

bool DWBuff_::OK() {
  if (!Save()) return false;
  return Commit();
}

// ------------------------------------------------------------ undoing

bool DWBuff_::Cancel() {
  Scatter__();
  return UndoAll();
}

bool DWBuff_::UndoAll() {
  if (!DATAWINDOW::UndoAll()) Scatter__();
  DbBufServer* server = BufServer();
  if (server == nullptr) return true;
  if (server->lAppend()) {
    bool answer = false;
    if (Ask("Please Confirm...", "Do you really want to cancel this record creation?", kYesNoQuestion) ==
        gui::BoxReply::Yes) {
      GoBottom();
      answer = true;
    }
    server->SetlAppend(false);
    return answer;
  }
  server->Unlock();
  return true;
}

bool DWBuff_::Undo() {
  gui::Control* control = CurrentControl();
  if (control == nullptr) return false;
  control->Scatter__();
  return true;
}

// ------------------------------------------------------------ editing

void DWBuff_::EditChange(gui::Event& event) {
  gui::Control* control = event.control;
  DbBufServer* server = BufServer();
  if (control != nullptr && server != nullptr) {
    auto* edit = dynamic_cast<gui::Edit*>(control);
    const bool changed = control->ValueChanged() || (edit != nullptr && edit->Modified());
    if (changed && server->OkToReplace() && !server->lAppend()) {
      recordChanged_ = true;
      // The typed value goes into the buffer at once, so that the server's
      // own question before a move knows of it and nothing typed is lost.
      control->Gather__();
    }
  }
  DATAWINDOW::EditChange(event);
}

bool DWBuff_::SetlUpdated(const Value& updated) {
  if (!updated.IsLogical()) return recordChanged_;
  DbBufServer* server = BufServer();
  recordChanged_ = server != nullptr && server->OkToReplace() && updated.AsLogical();
  if (recordChanged_) server->SetlUpdated(true);
  return recordChanged_;
}

// ------------------------------------------------------------ notifications

Value DWBuff_::Notify(int code, const Value& description) {
  DbBufServer* server = BufServer();
  if (CurrentView() == gui::BrowseViewSymbol()) {
    if (server != nullptr && server->lUpdated()) {
      server->Refresh();
      server->SetlUpdated(false);
      server->SetOkToReplace(false);
    }
  } else if (recordChanged_ && code >= data::kNotifyIntentToMove) {
    // The buffered server asks on its own moves before its windows hear of
    // them and then no longer allows editing; the window asks only where a
    // save can still be made.
    if (server != nullptr && server->OkToReplace()) {
      const gui::BoxReply reply =
          Ask("Warning", "This record has been changed... Do you want to SAVE your data ?", kYesNoCancelQuestion);
      if (reply == gui::BoxReply::Yes) {
        Save();
      } else if (reply == gui::BoxReply::No) {
        server->Refresh();
        // The controls drop what was typed, too.
        Scatter__();
      } else {
        return Value(false);
      }
    }
    recordChanged_ = false;
  }
  return DATAWINDOW::Notify(code, description);
}

// ------------------------------------------------------------ records

bool DWBuff_::Delete() {
  std::shared_ptr<data::DATASERVER> server = Server();
  if (!server || !server->Delete()) return false;
  recordChanged_ = false;
  return true;
}

void DWBuff_::PBDelete() {
  if (Ask("Warning", "Are you sure you want to DELETE this record ?", kYesNoCancelQuestion) != gui::BoxReply::Yes)
    return;
  // Asked already: the buffered server deletes without asking again.
  if (DbBufServer* server = BufServer()) {
    server->Delete(false);
  } else {
    Delete();
  }
  recordChanged_ = false;
  if (std::shared_ptr<data::DATASERVER> server = Server()) server->Refresh();
}

bool DWBuff_::First() { return GoTop(); }
bool DWBuff_::Last() { return GoBottom(); }

bool DWBuff_::Forward() {
  const bool moved = Skip(1);
  if (Server() && Server()->EoF()) return GoBottom();
  return moved;
}

bool DWBuff_::Back() {
  const bool moved = Skip(-1);
  if (Server() && Server()->BoF()) return GoTop();
  return moved;
}

bool DWBuff_::Update() {
  DbBufServer* server = BufServer();
  bool go = true;
  if (server != nullptr && server->lAppend()) {
    go = Ask("Refreshing this Window's data...",
             "The current record is under creation. Do you really want to BLANK all the fields ?",
             kYesNoQuestion) == gui::BoxReply::Yes;
  } else if (recordChanged_) {
    go = Ask("Refreshing this Window's data...",
             "This record has been modified. Do you want to REFRESH all the Data fields ?",
             kYesNoCancelQuestion) == gui::BoxReply::Yes;
  }
  if (!go || !Server()) return false;
  Server()->Refresh();
  // The controls show the record as it is stored.
  Scatter__();
  return true;
}

// ------------------------------------------------------------ closing

bool DWBuff_::QueryClose(gui::Event& event) {
  if (!DATAWINDOW::QueryClose(event)) return false;
  DbBufServer* server = BufServer();
  if (server != nullptr && server->lAppend()) {
    if (Ask("Closing this Window...",
            "The current record is under creation. Do you really want to close and abandon the new record "
            "creation ?",
            kYesNoQuestion) != gui::BoxReply::Yes)
      return false;
    recordChanged_ = false;
    server->SetlUpdated(false);
    server->SetlAppend(false);
    return true;
  }
  if (recordChanged_) {
    const gui::BoxReply reply =
        Ask("Closing this Window...", "This record has been modified. Do you want to SAVE your changes first ?",
            kYesNoCancelQuestion);
    if (reply == gui::BoxReply::Yes) {
      // A save that fails keeps the window open with the changes.
      return Save();
    }
    if (reply == gui::BoxReply::No) {
      if (server != nullptr) server->Refresh();
      recordChanged_ = false;
      return true;
    }
    return false;
  }
  return true;
}

void DWBuff_::DestroyWindow() {
  if (rt::Object* owner = Owner(); owner != nullptr && owner->hasMethod("REMOVECHILD")) {
    if (const Value self = Self(); !self.IsNil()) owner->send("REMOVECHILD", {self});
  }
  Destroy();
}

// ------------------------------------------------------------ arranging

void DWBuff_::Arrange(int how) {
  if (rt::Object* owner = Owner(); owner != nullptr && owner->hasMethod("ARRANGE")) owner->send("ARRANGE", {Value(how)});
}

void DWBuff_::WindowTile() { Arrange(2); }
void DWBuff_::WindowCascade() { Arrange(1); }
void DWBuff_::WindowIconize() { Arrange(0); }

// ------------------------------------------------------------ codes and rights

std::string DWBuff_::GetUniqueCode(data::DBSERVER& server) {
  const Value order = server.OrderInfo(data::kDboiName);
  const std::uint32_t recno = server.RecNo();
  server.SuspendNotification();
  server.SetOrder(Value("C_CODE"));
  if (rt::Upper(server.OrderInfo(data::kDboiName).AsString()) != "C_CODE") server.SetOrder(Value(1));
  server.GoBottom();
  const Value first = server.FieldGet(Value(1));
  const std::string text = first.IsString() ? first.AsString() : std::string();
  std::string code;
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text.front())) != 0) {
    const long long next = rt::Val(text).AsInteger() + 1;
    code = std::to_string(next);
    // A code that no longer fits the field would be cut when stored and
    // repeat an earlier one: there is no next code then.
    if (code.size() > text.size()) {
      code.clear();
    } else {
      code.insert(0, text.size() - code.size(), '0');
    }
  }
  server.SetOrder(order.IsString() ? order : Value(0));
  server.GoTo(recno);
  server.ResetNotification();
  return code;
}

const std::shared_ptr<UserRights>& DWBuff_::SetoUserRights(const Value& rights) {
  if (auto object = std::dynamic_pointer_cast<UserRights>(rights.AsObject())) userRights_ = std::move(object);
  return userRights_;
}

}  // namespace tessaral
