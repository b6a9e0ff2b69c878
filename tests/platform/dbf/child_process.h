#pragma once
// Helper processes for the tests of shared use: this test program started
// again with "--dbf-child <name> <args...>" runs a registered routine
// instead of the tests and ends with its result. Nothing of the parent is
// inherited but the standard input, output and error.

#include <sys/types.h>

#include <string>
#include <vector>

namespace dbftest {

using ChildMain = int (*)(const std::vector<std::string>& args);

// Registers a routine under a name (at static initialization).
struct ChildRoutine {
  ChildRoutine(const char* name, ChildMain main);
};

// Whether the program was started as a helper; then RunChild runs it.
bool IsChildCall(int argc, char** argv);
int RunChild(int argc, char** argv);

// Blocks until the standard input reaches its end: a gated helper waits
// there until the parent opens the gate.
void WaitForGate();
// A reporting helper tells its parent that it reached a point of its work
// (one byte on its standard output, which the parent reads).
void ReportToParent();

// A helper process.
class ChildProcess {
 public:
  // Starts the routine; a gated one finds its standard input open until
  // OpenGate() (or the end of this object); a reporting one writes its
  // reports (ReportToParent) to the parent.
  ChildProcess(const std::string& name, const std::vector<std::string>& args, bool gated = false,
               bool reports = false);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Ends a helper that still runs.
  ~ChildProcess();

  bool started() const { return pid_ > 0; }
  void OpenGate();
  // Waits for the helper's next report; false when it ended without one.
  bool WaitForReport();
  // Waits for the end; the exit code, or -1 when a signal ended it.
  int Wait();
  // Stops the helper where it is (SIGSTOP), as a frozen machine stands
  // still with its locks held; true once it stands.
  bool Freeze();
  // Waits until the helper stopped itself (raise(SIGSTOP)), as a machine
  // frozen at a chosen point; false when it ended instead (Wait gives its
  // exit code then).
  bool WaitStopped();
  // Lets a stopped helper go on (SIGCONT).
  void Continue();
  // Ends the helper at once (SIGKILL), also a frozen one, and waits for it.
  void Kill();

 private:
  pid_t pid_ = -1;
  int gate_ = -1;
  int reports_ = -1;
  int endedWith_ = -1;  // the exit code of a helper seen ending by WaitStopped
};

// Runs a helper to its end and gives its exit code.
int RunChildProcess(const std::string& name, const std::vector<std::string>& args);

}  // namespace dbftest
