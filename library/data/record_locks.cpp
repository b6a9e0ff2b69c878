#include "library/data/record_locks.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "library/data/stopped_wait.h"
#include "library/util/time_of_day.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/dbf/work_areas.h"
#include "platform/gui/box.h"
#include "platform/gui/event.h"
#include "platform/gui/event_pump.h"
#include "platform/os/path.h"
#include "platform/runtime/text.h"
#include "platform/runtime/settings.h"

namespace tessaral {

namespace data = platform::data;
namespace dbf = platform::dbf;
namespace gui = platform::gui;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

constexpr int kWaitsPerAttempt = 3;  // seconds of bar 2 before each attempt

int AttemptsOrDefault(int attempts) { return attempts < 1 ? kDefaultLockAttempts : attempts; }

// A file name shortened to what one line of the wait window shows: its
// beginning and its end around "...".
std::string ShortenedForOneLine(const std::string& name) {
  constexpr std::size_t kShownChars = 48;
  if (name.size() <= kShownChars) return name;
  constexpr std::size_t kEach = (kShownChars - 3) / 2;
  return name.substr(0, kEach) + "..." + name.substr(name.size() - kEach);
}

// The value that clears a field of the type: 0 for a number, the empty date
// or false for a date or a logical, else the empty text.
rt::Value Blank(char type) {
  switch (type) {
    case 'N':
    case 'F': return rt::Value(std::int64_t{0});
    case 'D': return rt::Value(rt::Date());
    case 'L': return rt::Value(false);
    default: return rt::Value(std::string());
  }
}

// Deleted records stay visible while a record to reuse is looked for.
class DeletedShown {
 public:
  DeletedShown() : previous_(rt::ProcessSettings().deletedHidden) { rt::ProcessSettings().deletedHidden = false; }
  ~DeletedShown() { rt::ProcessSettings().deletedHidden = previous_; }
  DeletedShown(const DeletedShown&) = delete;
  DeletedShown& operator=(const DeletedShown&) = delete;

 private:
  bool previous_;
};

// The operations of a record-ready append, on a server or the current area.
struct Appender {
  std::function<void()> goBottom;
  std::function<bool()> deleted;
  std::function<bool(int attempts)> lock;  // the record's lock, waiting
  std::function<bool()> recall;
  std::function<void()> clearFirstField;
  std::function<bool()> append;
};

bool MakeRecordReady(int attempts, const Appender& table) {
  int count = AttemptsOrDefault(attempts);
  bool ready = false;
  {
    DeletedShown shown;
    table.goBottom();
    if (table.deleted()) {
      // Another station may reuse the record as well: it is taken only
      // under its lock, and only while it is still marked deleted.
      if (!table.lock(count)) return false;
      if (!table.deleted()) {
        ready = table.append();
      } else if (table.recall()) {
        table.clearFirstField();
        ready = true;
      }
    } else {
      ready = table.append();
    }
  }
  const int retries = count + 2;
  for (int retry = 0; !ready && retry < retries; ++retry) {
    Sy_Delay(1);
    ready = table.append();
    --count;
  }
  return ready && table.lock(count);
}

}  // namespace

Lock_Progress::Lock_Progress(rt::Object* owner) : ProgressBarWindow(owner) {}

long Lock_Progress::Dispatch(gui::Event& event) {
  // Esc stops the wait as the close box does.
  if (event.message == gui::WM_COMMAND && (event.wParam & 0xFFFF) == gui::IDCANCEL) {
    EndDialog();
    return 1;
  }
  return ProgressBarWindow::Dispatch(event);
}

rt::ClassInfo& Lock_Progress::StaticClass() {
  static rt::ClassInfo info("LOCK_PROGRESS", &ProgressBarWindow::StaticClass());
  return info;
}

bool Lock_Progress::Wait(const std::string& subject, int attempts, bool wholeTable,
                         const std::function<bool()>& attempt) {
  attempts = AttemptsOrDefault(attempts);
  oDCFT_WARNING_FRANCAIS->SetCaption(
      (wholeTable ? "Trying to LOCK the data file: " : "Trying to LOCK a record in the data file: ") + subject);
  oDCFT_NOM_DE_INDEX->SetCaption(wholeTable ? "Presently TRYING to lock the file... PLEASE WAIT..."
                                            : "Presently TRYING to lock the record... PLEASE WAIT...");
  Restart(oDCProgressBar1(), attempts, 1);
  bool locked = false;
  bool stopped = false;
  for (int n = 1; n <= attempts && !locked && !stopped; ++n) {
    oDCProgressBar1().Advance();
    Restart(oDCProgressBar2(), kWaitsPerAttempt, 1);
    for (int wait = 0; wait < kWaitsPerAttempt && !stopped; ++wait) {
      oDCProgressBar2().Advance();
      stopped = !PauseShown(1000);
    }
    if (stopped) break;
    oDCProgressBar2().SetPosition(kWaitsPerAttempt);
    locked = attempt();
  }
  // The clerk closed the window: the wait ends as a refused lock.
  if (stopped) return false;
  oDCProgressBar1().SetPosition(attempts);
  if (locked) oDCFT_NOM_DE_INDEX->SetCaption("Locking is now finished...");
  Finish();
  return locked;
}

bool Lock_Progress::DoDBLock(data::DBSERVER& server, int attempts, bool wholeTable) {
  const auto fileSpec = server.FileSpec();
  return Wait(fileSpec ? fileSpec->FileName() : std::string(), attempts, wholeTable,
              [&] { return wholeTable ? server.FLock() : server.RLock(); });
}

bool Lock_Progress::DoLock(int attempts, bool wholeTable) {
  dbf::WorkArea& area = dbf::Areas().CurrentArea();
  return Wait(area.Alias(), attempts, wholeTable, [&] { return wholeTable ? area.FLock() : area.RLock(); });
}

bool Lock_Progress::ShowStationWait(const std::string& subject, std::uint32_t waitedMs) {
  if (IsDestroyed()) return false;
  const int seconds = static_cast<int>(dbf::LockWaitLimit() / 1000) + 1;
  if (!IsVisible()) {
    // The file by its name on a line of its own: each line of the window
    // holds one line of text. The line holds no folder, which the box at
    // the wait's end names; a name too long for it keeps its beginning and
    // its end.
    const std::string shown = os::DisplayPath(subject);
    oDCFT_WARNING_FRANCAIS->SetCaption("Die Datei " + ShortenedForOneLine(shown.substr(shown.find_last_of('/') + 1)));
    oDCFT_WARNING_ENGLISH->SetCaption("wird gerade an einem anderen Arbeitsplatz geändert."_a);
    oDCFT_NOM_DE_INDEX->SetCaption("Schließen Sie dieses Fenster, um nicht länger zu warten."_a);
    oDCFT_INSTANT->SetCaption("Das Programm wartet, bis sie wieder frei ist.");
    SetCaption("Bitte warten");
    Restart(oDCProgressBar1(), seconds, 1);
    Restart(oDCProgressBar2(), 1, 1);
    ShowForWait();
  }
  oDCProgressBar1().SetPosition(std::min(seconds, static_cast<int>(waitedMs / 1000) + 1));
  gui::ProcessPendingEvents();
  return !IsDestroyed();
}

void Lock_Progress::EndStationWait() {
  if (!IsDestroyed()) Finish();
}

namespace {

// Asks the clerk at the end of a wait for another station (at its limit, or
// when the clerk closed the window that showed it) whether to wait once
// more. "Abbrechen" leaves the step out: that box is the step's one word
// on it (the refusal that follows carries the answer), and a further wait
// of the step is not asked about until the clerk acts (stopped_wait.h).
dbf::StationWaitAnswer AskWhetherToWaitOnceMore(QWidget* owner, const dbf::StationWait& wait) {
  const std::string lasting = wait.stage == dbf::StationWait::Stage::kAtLimit
                                  ? " wird seit " + std::to_string(wait.waitedMs / 1000) + " Sekunden"
                                  : std::string(" wird gerade");
  gui::TEXTBOX box(owner, "Warten auf einen anderen Arbeitsplatz",
                   "Die Datei " + os::DisplayPath(wait.subject) + lasting +
                       " an einem anderen Arbeitsplatz geändert.\r\n\r\n"_a +
                       "Wiederholen wartet weiter; Abbrechen führt den Schritt nicht aus, das Programm läuft weiter."_a,
                   gui::kBoxRetryCancel | gui::kBoxIconExclamation);
  if (box.Show() == gui::BoxReply::Retry) return dbf::StationWaitAnswer::kWaitOn;
  NoteWaitStoppedByClerk();
  return dbf::StationWaitAnswer::kLeaveStepOut;
}

}  // namespace

void InstallStationWaitWindow() {
  ForgetWaitStoppedByClerk();
  dbf::SetStationWaitWatcher([](const dbf::StationWait& wait) {
    // One window for the wait under way; a wait that starts while its
    // events are handled is shown in it too.
    static std::shared_ptr<Lock_Progress> window;
    switch (wait.stage) {
      case dbf::StationWait::Stage::kLasting:
        // The clerk left a step out: until the clerk acts, no wait of it
        // stands, neither shown nor asked about.
        if (WaitStoppedByClerk()) return dbf::StationWaitAnswer::kLeaveStepOut;
        // A window the clerk closed, where the clerk then chose to wait
        // once more, gives way to a new one.
        if (!window || window->IsDestroyed()) window = std::make_shared<Lock_Progress>(nullptr);
        if (window->ShowStationWait(wait.subject, wait.waitedMs)) return dbf::StationWaitAnswer::kWaitOn;
        // The clerk closed the window: the wait stops, and the box asks as
        // at the wait's limit, so that the step ends with that one box.
        return AskWhetherToWaitOnceMore(nullptr, wait);
      case dbf::StationWait::Stage::kAtLimit: {
        if (WaitStoppedByClerk()) return dbf::StationWaitAnswer::kLeaveStepOut;
        QWidget* owner = window && !window->IsDestroyed() ? window->Handle() : nullptr;
        return AskWhetherToWaitOnceMore(owner, wait);
      }
      case dbf::StationWait::Stage::kEnded:
        if (window) {
          const std::shared_ptr<Lock_Progress> ended = std::move(window);
          ended->EndStationWait();
        }
        return dbf::StationWaitAnswer::kWaitOn;
    }
    return dbf::StationWaitAnswer::kWaitOn;
  });
}

namespace {

template <class Attempt, class Wait>
bool LockOrWait(const Attempt& attempt, const Wait& wait) {
  if (attempt()) return true;
  auto window = std::make_shared<Lock_Progress>(nullptr);
  window->ShowForWait();
  return wait(*window);
}

}  // namespace

bool Sy_DBRlock(data::DBSERVER& server, int attempts) {
  return LockOrWait([&] { return server.RLock(); },
                    [&](Lock_Progress& w) { return w.DoDBLock(server, attempts, false); });
}

bool Sy_DBFlock(data::DBSERVER& server, int attempts) {
  return LockOrWait([&] { return server.FLock(); }, [&](Lock_Progress& w) { return w.DoDBLock(server, attempts, true); });
}

bool Sy_Rlock(int attempts) {
  return LockOrWait([] { return dbf::Areas().CurrentArea().RLock(); },
                    [&](Lock_Progress& w) { return w.DoLock(attempts, false); });
}

bool Sy_Flock(int attempts) {
  return LockOrWait([] { return dbf::Areas().CurrentArea().FLock(); },
                    [&](Lock_Progress& w) { return w.DoLock(attempts, true); });
}

bool Sy_Apbl(int attempts) {
  dbf::WorkArea& area = dbf::Areas().CurrentArea();
  return MakeRecordReady(attempts, {
                                       [&] { area.GoBottom(); },
                                       [&] { return area.Deleted(); },
                                       [](int count) { return Sy_Rlock(count); },
                                       [&] { return area.Recall(); },
                                       [&] { area.FieldPut(1, Blank(area.Field(1).type)); },
                                       [&] { return area.Append(); },
                                   });
}

bool Sy_DBApbl(data::DBSERVER& server, int attempts) {
  // The table's own operations: a subclass may give Append, FieldPut and
  // the moves a meaning of its own (a server that edits a record buffer),
  // while the record is to be made ready in the table.
  return MakeRecordReady(attempts, {
                                       [&] { server.DBSERVER::GoBottom(); },
                                       [&] { return server.DBSERVER::Deleted(); },
                                       [&](int count) { return Sy_DBRlock(server, count); },
                                       [&] { return server.DBSERVER::Recall(); },
                                       [&] {
                                         const auto field = server.FieldSpec(rt::Value(std::int64_t{1}));
                                         const char type = field ? field->ValType().front() : 'C';
                                         server.DBSERVER::FieldPut(rt::Value(std::int64_t{1}), Blank(type));
                                       },
                                       [&] { return server.DBSERVER::Append(); },
                                   });
}

}  // namespace tessaral
