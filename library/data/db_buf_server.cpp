#include "library/data/db_buf_server.h"

#include <algorithm>

#include "library/data/record_locks.h"
#include "platform/data/hyper_label.h"
#include "platform/data/notification.h"
#include "platform/gui/box.h"
#include "platform/runtime/binding.h"

namespace tessaral {

namespace data = platform::data;
namespace gui = platform::gui;
namespace rt = platform::runtime;

namespace {

constexpr int kMaxSuspension = 65535;
// Save waits this many attempts of the lock window for its record.
constexpr int kSaveLockAttempts = 25;
// Written into a deleted record's first text field: in an ascending order
// on that field the record sorts last, where the next append reuses it.
const char kDeletedMark[] = "ZZZZZZZZZZZZ";

// The run time's exact equality: numbers by value, other values of one type
// by contents, arrays and objects by identity.
bool SameValue(const rt::Value& a, const rt::Value& b) {
  if (a.IsNumeric() && b.IsNumeric()) return a.AsNumber() == b.AsNumber();
  return a.Identical(b);
}

gui::BoxReply Ask(const std::string& caption, const std::string& text, unsigned buttons) {
  gui::WARNINGBOX box(nullptr, caption, text);
  box.SetType(buttons | gui::kBoxIconQuestion);
  return box.Show();
}

void Tell(const std::string& caption, const std::string& text) { gui::INFOBOX(nullptr, caption, text).Show(); }

// The server's own notification handling stays off while this lives (or
// until Release).
class SuspendedHandling {
 public:
  explicit SuspendedHandling(DbBufServer& server) : server_(&server) { server.SuspendNotification(); }
  ~SuspendedHandling() { Release(); }
  SuspendedHandling(const SuspendedHandling&) = delete;
  SuspendedHandling& operator=(const SuspendedHandling&) = delete;
  void Release() {
    if (server_) server_->ResetNotification();
    server_ = nullptr;
  }

 private:
  DbBufServer* server_;
};

}  // namespace

DbBufServer::DbBufServer(const rt::Value& file, const rt::Value& shared, const rt::Value& readOnly,
                         const rt::Value& driver) {
  DbBufServer::Init(file, shared, readOnly, driver);
}

bool DbBufServer::Init(const rt::Value& file, const rt::Value& shared, const rt::Value& readOnly,
                       const rt::Value& driver) {
  const bool opened = DBSERVER::Init(file, shared, readOnly, driver);
  SetConcurrencyControl(data::kCcNone);
  appending_ = false;
  updated_ = false;
  okToReplace_ = false;
  buffer_.assign(static_cast<std::size_t>(FCount()), rt::Value());
  changed_.assign(static_cast<std::size_t>(FCount()), false);
  bufferedRecno_ = -1;
  if (opened) DBSERVER::GoTop();
  return opened;
}

// --- the buffer ---

bool DbBufServer::IsDirty() const { return bufferedRecno_ != static_cast<std::int64_t>(RecNo()); }

void DbBufServer::Load() {
  const int count = FCount();
  buffer_.assign(static_cast<std::size_t>(count), rt::Value());
  changed_.assign(static_cast<std::size_t>(count), false);
  for (int i = 1; i <= count; ++i) buffer_[static_cast<std::size_t>(i - 1)] = DBSERVER::FieldGet(rt::Value(i));
  bufferedRecno_ = RecNo();
}

void DbBufServer::Unload() {
  bufferedRecno_ = -1;
  std::fill(changed_.begin(), changed_.end(), false);
}

int DbBufServer::LoadFor(const rt::Value& field) {
  const int pos = FieldPos(field);
  if (pos == 0) return 0;
  if (IsDirty()) Load();
  return pos;
}

rt::Value DbBufServer::FieldGet(const rt::Value& field) {
  const int pos = LoadFor(field);
  return pos == 0 ? rt::Value(std::string()) : buffer_[static_cast<std::size_t>(pos - 1)];
}

rt::Value DbBufServer::FieldPut(const rt::Value& field, const rt::Value& value) {
  const int pos = LoadFor(field);
  if (pos == 0 || !okToReplace_) return value;
  rt::Value& slot = buffer_[static_cast<std::size_t>(pos - 1)];
  if (SameValue(slot, value)) return value;
  slot = value;
  changed_[static_cast<std::size_t>(pos - 1)] = true;
  updated_ = true;
  return value;
}

void DbBufServer::ChangeALL() {
  if (!okToReplace_) return;
  // The values written are those of the current record.
  if (IsDirty()) Load();
  std::fill(changed_.begin(), changed_.end(), true);
  updated_ = true;
}

// --- states ---

void DbBufServer::SetlUpdated(bool updated) { updated_ = updated && okToReplace_; }

void DbBufServer::SetlAppend(bool appending) {
  appending_ = appending && okToReplace_;
  if (!appending) {
    updated_ = false;
    okToReplace_ = false;
  }
}

void DbBufServer::EndEditing() {
  appending_ = false;
  updated_ = false;
  okToReplace_ = false;
  Unload();
}

bool DbBufServer::EoF() const { return appending_ ? false : DBSERVER::EoF(); }

// --- records ---

bool DbBufServer::Append(bool) {
  // A client (or the user, asked about unsaved changes) may refuse to leave
  // the record.
  if (!Allows(Notify(data::kNotifyIntentToMove))) return false;
  {
    // The way past the last record is not announced to the clients.
    DATASERVER::SuspendNotification();
    struct Resume {
      DbBufServer& server;
      ~Resume() { server.DATASERVER::ResetNotification(); }
    } resume{*this};
    DBSERVER::GoBottom();
    DBSERVER::Skip(1);
  }
  Notify(data::kNotifyAppend);
  // Holds only when a client allowed editing in answer to the append.
  SetlAppend(true);
  return appending_;
}

bool DbBufServer::LockRecord(int attempts) {
  // Past the last record there is no record to wait for.
  if (DBSERVER::EoF()) return false;
  return Sy_DBRlock(*this, attempts);
}

bool DbBufServer::ProvideRecord() { return Sy_DBApbl(*this, 0); }

bool DbBufServer::WriteBuffer(bool everything) {
  bool committed = false;
  try {
    if (okToReplace_) {
      for (std::size_t i = 0; i < buffer_.size(); ++i)
        if (everything || changed_[i]) DBSERVER::FieldPut(rt::Value(static_cast<int>(i + 1)), buffer_[i]);
    }
    committed = DBSERVER::Commit();
  } catch (...) {
    // A value the table refused: the record is read again, so that no part
    // of this commit is written when the locks are released.
    try {
      DBSERVER::Refresh();
    } catch (...) {
      // The engine error that brought us here is the one to report.
    }
    throw;
  }
  std::fill(changed_.begin(), changed_.end(), false);
  return committed;
}

bool DbBufServer::CommitFailed(const char* kind, const std::string& caption, const std::string& text) {
  if (Used()) DBSERVER::Unlock();
  Tell(caption, text);
  SetStatus(std::make_shared<data::HyperLabel>(rt::Symbol(kind), caption, text));
  return false;
}

bool DbBufServer::Commit() {
  ClearStatus();
  SuspendedHandling suspended(*this);
  const bool newRecord = appending_ && okToReplace_;
  if (newRecord) {
    // The new record's buffer as the client saw it: blank where nothing was
    // typed. A reused record is written from it in full.
    if (IsDirty()) Load();
    if (!ProvideRecord())
      return CommitFailed("APPENDFAILED", "Append Failed...", "A new record cannot be created, it cannot be saved !");
  }
  const bool writes = okToReplace_ && (newRecord || std::find(changed_.begin(), changed_.end(), true) != changed_.end());
  if (writes && !LockRecord(0))
    return CommitFailed("LOCKFAILED", "Record Lock Failed...", "This record is in use, it cannot be saved !");
  bool committed = false;
  try {
    committed = WriteBuffer(newRecord);
  } catch (...) {
    if (Used()) DBSERVER::Unlock();
    throw;
  }
  DBSERVER::Unlock();
  suspended.Release();
  Notify(data::kNotifyCompletion);
  Notify(data::kNotifyFieldChange);
  SetlAppend(false);
  updated_ = false;
  return committed;
}

bool DbBufServer::Save(bool ask) {
  if (!appending_ && !LockRecord(kSaveLockAttempts)) {
    Tell("Record Lock Failed...", "This record is in use, it cannot be saved !");
    return false;
  }
  bool saved = false;
  if (!ask || Ask("Please Confirm...", "Do you want to SAVE this record?", gui::kBoxYesNo) == gui::BoxReply::Yes)
    saved = Commit();
  if (Used()) DBSERVER::Unlock();
  return saved;
}

bool DbBufServer::Delete(bool ask) {
  bool done = false;
  if (appending_) {
    if (!ask || Ask("Please Confirm...", "Do you really want to cancel this record creation?", gui::kBoxYesNo) ==
                    gui::BoxReply::Yes) {
      // The new record is given up: its values are not offered for saving
      // on the way back.
      EndEditing();
      DBSERVER::GoBottom();
      done = true;
    }
  } else {
    if (DBSERVER::RLock()) {
      if (!ask ||
          Ask("Please Confirm...", "Do you really want to DELETE this record?", gui::kBoxYesNo) == gui::BoxReply::Yes) {
        SuspendedHandling suspended(*this);
        const data::FieldSpecRef first = FieldSpec(rt::Value(1));
        if (first && first->ValType() == "C") DBSERVER::FieldPut(rt::Value(1), rt::Value(kDeletedMark));
        done = DBSERVER::Delete();
        // Unsaved changes of a record that is gone are not offered for
        // saving.
        if (done) EndEditing();
      }
    } else {
      Tell("Record Lock Failed...", "This record is in use, it cannot be deleted !");
    }
    DBSERVER::Unlock();
  }
  Notify(data::kNotifyDelete);
  if (done) SetlAppend(false);
  return done;
}

bool DbBufServer::Refresh() {
  if (!appending_ && updated_) {
    for (std::size_t i = 0; i < changed_.size() && i < buffer_.size(); ++i) {
      if (!changed_[i]) continue;
      const int pos = static_cast<int>(i + 1);
      buffer_[i] = DBSERVER::FieldGet(rt::Value(pos));
      changed_[i] = false;
      Notify(data::kNotifyFieldChange, rt::Value(FieldSym(pos)));
    }
    updated_ = false;
  }
  // The buffer belongs to the current record from now on: loaded from
  // another one, it is loaded again.
  if (IsDirty()) Load();
  return true;
}

// --- notifications ---

rt::Value DbBufServer::Notify(int code, const rt::Value& description) {
  if (ownSuspended_ != 0) return rt::Value(true);
  if (code >= data::kNotifyIntentToMove && code <= data::kNotifyFileChange) {
    if (updated_) {
      const gui::BoxReply reply =
          Ask("Warning", "You changed this record. Do you want to SAVE it?", gui::kBoxYesNoCancel);
      bool kept = true;
      if (reply == gui::BoxReply::Yes) {
        kept = !Save(false);
      } else if (reply == gui::BoxReply::No) {
        Refresh();
        kept = false;
      }
      // Cancel (or a save that failed): the user stays with the changes.
      if (kept) return rt::Value(false);
    }
    EndEditing();
  }
  return DATASERVER::Notify(code, description);
}

void DbBufServer::SuspendNotification() {
  if (ownSuspended_ < kMaxSuspension) ++ownSuspended_;
}

void DbBufServer::ResetNotification() {
  if (ownSuspended_ > 0) --ownSuspended_;
}

rt::Value DbBufServer::GetLookupTable(const rt::Value&, const rt::Value& field1, const rt::Value& field2,
                                      const rt::Value& search) {
  return DBSERVER::GetLookupTable(rt::Value(RecCount()), field1, field2, search);
}

std::optional<rt::Value> DbBufServer::UndeclaredGet(rt::Symbol name) {
  if (!Used() || FieldPos(rt::Value(name)) == 0) return std::nullopt;
  return FieldGet(rt::Value(name));
}

bool DbBufServer::UndeclaredSet(rt::Symbol name, const rt::Value& value) {
  if (!Used() || FieldPos(rt::Value(name)) == 0) return false;
  FieldPut(rt::Value(name), value);
  return true;
}

// --- the class table ---

namespace {

// DELETE by name asks unless told otherwise.
bool DeleteAsking(DbBufServer& s, bool ask) { return s.Delete(ask); }

}  // namespace

rt::ClassInfo& DbBufServer::StaticClass() {
  using B = DbBufServer;
  static rt::ClassInfo info = rt::ClassTable("DBBUFSERVER", &DBSERVER::StaticClass())
                                  .Def<rt::AnswersSelf<&B::Init>>("INIT")
                                  .Prop<&B::lAppend, rt::OnlyOfKind<&B::SetlAppend>>("LAPPEND")
                                  .Prop<&B::lUpdated, rt::OnlyOfKind<&B::SetlUpdated>>("LUPDATED")
                                  .Prop<&B::OkToReplace, rt::OnlyOfKind<&B::SetOkToReplace>>("OKTOREPLACE")
                                  .Prop<&B::IsDirty>("ISDIRTY")
                                  .Def<&B::Append>("APPEND", true)
                                  .Def<&B::Save>("SAVE", true)
                                  .Def<&DeleteAsking>("DELETE", true)
                                  .Def<&B::ChangeALL>("CHANGEALL")
                                  .Def<&B::FieldGet>("NOIVARGET")
                                  .Def<&B::FieldPut>("NOIVARPUT");
  return info;
}

}  // namespace tessaral
