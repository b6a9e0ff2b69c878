#pragma once
// Record and file locks that wait while another station holds them, and
// appending a record that reuses a deleted last record. Each comes for a
// table server and for the current work area.
//
// A lock is tried once at once; when refused, the Lock_Progress window
// shows the wait over the program's window and tries again every three
// seconds. Meanwhile the window stays painted and the program's other
// windows take no input; closing the window (its close box, Esc) stops the
// wait, which then ends as a refused lock.

#include <cstdint>
#include <functional>
#include <string>

#include "library/data/progress_bar_window.h"
#include "platform/data/db_server.h"

namespace tessaral {

// The attempts a wait makes when the caller names none.
inline constexpr int kDefaultLockAttempts = 600;

class Lock_Progress : public ProgressBarWindow {
 public:
  explicit Lock_Progress(platform::runtime::Object* owner = nullptr);

  static platform::runtime::ClassInfo& StaticClass();  // "LOCK_PROGRESS"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Waits for the lock of the server's current record (or its whole table):
  // up to `attempts` attempts (below 1: the default), each after three
  // seconds, until the window is closed. Ends the window; true when the
  // lock was obtained.
  bool DoDBLock(platform::data::DBSERVER& server, int attempts, bool wholeTable);
  // The same for the current work area.
  bool DoLock(int attempts, bool wholeTable);

  long Dispatch(platform::gui::Event& event) override;

  // Shows a wait of the table engine for another station (`subject`: the
  // file waited for) and lets the window events be handled; the first call
  // shows the window. False when the clerk closed the window.
  bool ShowStationWait(const std::string& subject, std::uint32_t waitedMs);
  // Ends the window of a wait for another station.
  void EndStationWait();

 private:
  bool Wait(const std::string& subject, int attempts, bool wholeTable, const std::function<bool()>& attempt);
};

// Makes the table engine's waits for another station (an index file it is
// changing, a table it is replacing) the clerk's to see: once a wait has
// lasted a second, the Lock_Progress window shows it over the program's
// window until it ends; at the wait's limit, or at once when the clerk
// closes the window (its close box, Esc), a box asks whether to wait once
// more ("Wiederholen") or to stop ("Abbrechen"), which refuses the step,
// and the program goes on. That Abbrechen is the step's one box: neither
// a further wait of the step nor its refusal asks again or shows a window,
// and the windows do not read their files anew on their own until the
// clerk acts (stopped_wait.h). The program installs it at its start
// (platform::dbf::SetStationWaitWatcher).
void InstallStationWaitWindow();

// The lock of the server's current record or table: one attempt, then the
// lock window. True when held.
bool Sy_DBRlock(platform::data::DBSERVER& server, int attempts);
bool Sy_DBFlock(platform::data::DBSERVER& server, int attempts);
// The same for the current record and table of the current work area.
bool Sy_Rlock(int attempts);
bool Sy_Flock(int attempts);

// Makes a record ready for new data and locks it: the last record of the
// table when it is marked deleted (its mark removed under its lock, its
// first field cleared: 0 for a number, else empty), otherwise a new blank
// record. A refused append is tried again every second, up to attempts + 2
// times (attempts below 1: the default). True when a record is ready and
// locked; false when none could be made ready, or when the deleted record
// could not be locked.
bool Sy_Apbl(int attempts);
bool Sy_DBApbl(platform::data::DBSERVER& server, int attempts);

}  // namespace tessaral
