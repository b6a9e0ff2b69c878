#pragma once
// Another station that holds a table exclusively: a forked process opens
// the table with the work-area engine, exclusively, and keeps it open until
// the holder object ends, with an index file of its own when one is given
// (the index is then held exclusively too). Header-only, for the test programs that link the
// table engine. Create it while the test's own process has no table open:
// a forked process shares the open files (and their locks) of its parent.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/dbf/work_areas.h"

namespace qvtest {

class ExclusiveHolder {
 public:
  explicit ExclusiveHolder(const std::string& windowsPath, const std::string& indexPath = {}) {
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
        platform::dbf::UseOptions options;
        options.shared = false;
        if (areas.Use(windowsPath, options) &&
            (indexPath.empty() || areas.CurrentArea().OrderListAdd(indexPath)))
          answer = '1';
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
      if (read(ready[0], &answer, 1) == 1) holding_ = answer == '1';
    }
    close(ready[0]);
  }

  ~ExclusiveHolder() { Release(); }
  ExclusiveHolder(const ExclusiveHolder&) = delete;
  ExclusiveHolder& operator=(const ExclusiveHolder&) = delete;

  // Whether the other process holds the table.
  bool holding() const { return holding_; }

  // Lets the other process close the table and end; waits for its end.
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

}  // namespace qvtest
