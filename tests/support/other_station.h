#pragma once
// Another station on the shared tables: a forked process that opens tables
// with the work-area engine of its own and keeps what it took (an exclusive
// open, a record lock) until the object ends or releases it. One that goes
// away on the way leaves a failure that says how it ended. Header-only,
// for the test programs that link the table engine. Create it while the
// test's own process has no table open: a forked process shares the open
// files (and their locks) of its parent.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "platform/dbf/work_areas.h"

namespace qvtest {

// How a process ended, from its wait status: its exit code or its signal.
inline std::string HowAProcessEnded(int status) {
  if (WIFSIGNALED(status))
    return "ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  return "ended with exit code " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

class OtherStation {
 public:
  // Runs `take` in the other process; its answer tells whether it holds
  // what it was to take.
  using Take = std::function<bool(platform::dbf::WorkAreas& areas)>;

  explicit OtherStation(const Take& take) {
    int ready[2];
    int gate[2];
    if (pipe(ready) != 0) return;
    if (pipe(gate) != 0) {
      close(ready[0]);
      close(ready[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(gate[1]);
      char answer = '0';
      try {
        platform::dbf::WorkAreas areas;
        if (take(areas)) answer = '1';
        (void)!write(ready[1], &answer, 1);
        char byte;
        while (read(gate[0], &byte, 1) > 0) {
        }
      } catch (...) {
        (void)!write(ready[1], &answer, 1);
      }
      _exit(0);
    }
    close(ready[1]);
    close(gate[0]);
    gate_ = gate[1];
    if (pid_ > 0) {
      char answer = '0';
      ssize_t n;
      while ((n = read(ready[0], &answer, 1)) < 0 && errno == EINTR) {
      }
      if (n == 1) {
        holding_ = answer == '1';
      } else {
        // It answers even where it failed: it went away.
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        ADD_FAILURE() << "the other station ended without an answer: " << HowAProcessEnded(status);
      }
    }
    close(ready[0]);
  }

  ~OtherStation() { Release(); }
  OtherStation(const OtherStation&) = delete;
  OtherStation& operator=(const OtherStation&) = delete;

  // Whether the other process holds what it took.
  bool holding() const { return holding_; }

  // Lets the other process close its tables and end; waits for its end.
  void Release() {
    if (gate_ >= 0) close(gate_);
    gate_ = -1;
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    holding_ = false;
  }

 private:
  pid_t pid_ = -1;
  int gate_ = -1;
  bool holding_ = false;
};

// The other station changes record `recno` of the table at `path` as a
// save does: the record locked, written, committed, released. False when it
// could not open the table or lock the record.
inline bool OtherStationChanges(const std::string& path, std::uint32_t recno,
                                const std::function<void(platform::dbf::WorkArea&)>& change) {
  OtherStation station([&](platform::dbf::WorkAreas& areas) {
    platform::dbf::UseOptions options;
    options.shared = true;
    if (!areas.Use(path, options)) return false;
    platform::dbf::WorkArea& area = areas.CurrentArea();
    area.GoTo(recno);
    if (!area.RLock()) return false;
    change(area);
    area.Commit();
    area.Unlock();
    return true;
  });
  return station.holding();
}

// Runs `work` in a forked process of its own, as another station would at
// this moment, and returns its answer ("exception: ..." when it threw;
// empty when it went away before it answered, as a station killed on the
// way, KillAtFileStep, does). The
// process opens tables with descriptors of its own, so its locks and reads
// are another station's; it must not use the window system.
inline std::string AnswerOfOtherStation(const std::function<std::string()>& work) {
  int out[2];
  if (pipe(out) != 0) return "exception: no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    std::string answer;
    try {
      answer = work();
    } catch (const std::exception& e) {
      answer = std::string("exception: ") + e.what();
    } catch (...) {
      answer = "exception";
    }
    std::size_t written = 0;
    while (written < answer.size()) {
      const ssize_t n = write(out[1], answer.data() + written, answer.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(out[1]);
  std::string answer;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  if (pid > 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
  return answer;
}

// Holds a table exclusively, with an index file of its own when one is
// given (the index is then held exclusively too).
class ExclusiveHolder : public OtherStation {
 public:
  explicit ExclusiveHolder(const std::string& windowsPath, const std::string& indexPath = {})
      : OtherStation([windowsPath, indexPath](platform::dbf::WorkAreas& areas) {
          platform::dbf::UseOptions options;
          options.shared = false;
          return areas.Use(windowsPath, options) && (indexPath.empty() || areas.CurrentArea().OrderListAdd(indexPath));
        }) {}
};

// Holds the lock of one record of a table it opened shared.
class RecordHolder : public OtherStation {
 public:
  RecordHolder(const std::string& windowsPath, std::uint32_t recno)
      : OtherStation([windowsPath, recno](platform::dbf::WorkAreas& areas) {
          platform::dbf::UseOptions options;
          options.shared = true;
          return areas.Use(windowsPath, options) && areas.CurrentArea().RLock(recno);
        }) {}
};

}  // namespace qvtest
