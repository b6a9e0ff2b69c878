/*
 * Starts this same program again as a helper process that runs a routine registered by name, and
 * lets the parent gate, watch, stop and end it. ChildRoutine objects fill a process-wide map from
 * name to function during static initialization. IsChildCall and RunChild find argv[2] in that map
 * and run it with the arguments that follow. ChildProcess starts the helper with posix_spawn and
 * can wire a pipe to its standard input (the gate) and another from its standard output (the
 * reports). pid_ stays positive only until waitpid reports the helper's end.
 */
#include "tests/platform/dbf/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

extern char** environ;

namespace dbftest {
namespace {

constexpr const char* kChildFlag = "--dbf-child";

// A function-local static is built on first use, so a ChildRoutine in another translation unit can
// register during static initialization whatever the order.
std::map<std::string, ChildMain>& Routines() {
  static std::map<std::string, ChildMain> routines;
  return routines;
}

std::string ThisProgram() {
  char buffer[4096];
  // readlink writes no terminating NUL, so the string is built from the returned length. On
  // failure the path is empty and posix_spawn fails, leaving pid_ at -1.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace

ChildRoutine::ChildRoutine(const char* name, ChildMain main) { Routines()[name] = main; }

bool IsChildCall(int argc, char** argv) { return argc >= 3 && std::strcmp(argv[1], kChildFlag) == 0; }

int RunChild(int argc, char** argv) {
  auto it = Routines().find(argv[2]);
  // 125 means no routine has that name, and 126 means the routine threw; a routine's own exit
  // codes should avoid both.
  if (it == Routines().end()) return 125;
  std::vector<std::string> args(argv + 3, argv + argc);
  try {
    return it->second(args);
  } catch (const std::exception& e) {
    fprintf(stderr, "helper %s: %s\n", argv[2], e.what());
    return 126;
  }
}

void WaitForGate() {
  char c;
  while (read(0, &c, 1) != 0) {
    if (errno != EINTR) break;
  }
}

void ReportToParent() {
  const char c = 'R';
  while (write(1, &c, 1) < 0 && errno == EINTR) {
  }
}

ChildProcess::ChildProcess(const std::string& name, const std::vector<std::string>& args, bool gated,
                           bool reports) {
  std::vector<std::string> argv = {ThisProgram(), kChildFlag, name};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (auto& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipeEnds[2] = {-1, -1};
  // O_CLOEXEC keeps the parent's pipe ends out of other spawned processes. The dup2 action gives
  // the child the read end as its descriptor 0. If pipe2 fails, the child keeps the parent's
  // standard input.
  if (gated && pipe2(pipeEnds, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
  }
  int reportEnds[2] = {-1, -1};
  if (reports && pipe2(reportEnds, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_adddup2(&actions, reportEnds[1], 1);
  }
  // Every descriptor from 3 upward is closed in the child, so only 0, 1 and 2 reach it.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's pipe ends. Closing gate_ then leaves the gate pipe with no
  // writer, so the child's read sees end of file. Once the child ends, the report pipe has no
  // writer either and WaitForReport reads 0.
  if (pipeEnds[0] >= 0) close(pipeEnds[0]);
  gate_ = pipeEnds[1];
  if (reportEnds[1] >= 0) close(reportEnds[1]);
  reports_ = reportEnds[0];
}

ChildProcess::~ChildProcess() {
  OpenGate();
  if (reports_ >= 0) close(reports_);
  Kill();
}

bool ChildProcess::Freeze() {
  if (pid_ <= 0 || kill(pid_, SIGSTOP) != 0) return false;
  int status = 0;
  while (waitpid(pid_, &status, WUNTRACED) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFSTOPPED(status);
}

bool ChildProcess::WaitStopped() {
  if (pid_ <= 0) return false;
  int status = 0;
  while (waitpid(pid_, &status, WUNTRACED) < 0) {
    if (errno != EINTR) return false;
  }
  if (WIFSTOPPED(status)) return true;
  // The helper is reaped here, so its exit code is kept in endedWith_ for a later Wait.
  pid_ = -1;
  endedWith_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return false;
}

void ChildProcess::Continue() {
  if (pid_ > 0) kill(pid_, SIGCONT);
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  Wait();
}

void ChildProcess::OpenGate() {
  if (gate_ >= 0) close(gate_);
  gate_ = -1;
}

bool ChildProcess::WaitForReport() {
  char c;
  for (;;) {
    const ssize_t n = reports_ >= 0 ? read(reports_, &c, 1) : 0;
    if (n == 1) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

int ChildProcess::Wait() {
  if (pid_ <= 0) return endedWith_;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) {
      pid_ = -1;
      return -1;
    }
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunChildProcess(const std::string& name, const std::vector<std::string>& args) {
  ChildProcess child(name, args);
  return child.Wait();
}

}  // namespace dbftest
