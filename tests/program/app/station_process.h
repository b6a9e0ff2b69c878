#pragma once
// A second station of the office: this test program started once more as a
// process of its own, running the program's shell in a data folder of its
// own, driven line by line by the test (StationProcess) while the test's
// own process is the first station. The commands it understands:
//   open <Windows path>          Datei -> Öffnen; "ok", or "refused" and the boxes shown
//   post <type> <date> <amount>  "Neu", the fields typed, "Speichern"; "ok" or "refused" and the box
//   calc                          "Forderung berechnen" up to 31.12.2024; "ok" and the total claim
//   list                          the window activated; "ok" and the dates of the list's rows
//   close                         "Schließen"; "ok"
//   stopat <n>                    the station stops itself (SIGSTOP) before its n-th
//                                 change to a file from now on; "ok"
// Each answer is one line.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace qvtest_app {

// The environment variable that makes the test program serve as a station.
inline constexpr const char* kStationVariable = "QV_TEST_STATION";
// The file descriptors of a station's commands and answers.
inline constexpr int kStationIn = 3;
inline constexpr int kStationOut = 4;

class StationProcess {
 public:
  StationProcess() {
    int commands[2];
    int answers[2];
    if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) return;
    // Everything the child needs is made before the fork: between fork and
    // exec only async-signal-safe calls.
    char exe[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=StationServes.DISABLED_Commands";
    char disabled[] = "--gtest_also_run_disabled_tests";
    char* argv[] = {exe, filter, disabled, nullptr};
    setenv(kStationVariable, "1", 1);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(commands[0], kStationIn);
      dup2(answers[1], kStationOut);
      // What gtest prints stays out of the test's output.
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      execv(exe, argv);
      _exit(127);
    }
    unsetenv(kStationVariable);
    close(commands[0]);
    close(answers[1]);
    in_ = commands[1];
    out_ = answers[0];
  }

  ~StationProcess() {
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    if (pid_ > 0) {
      // The station ends once its commands end; one that hangs is stopped.
      for (int i = 0; i < 200; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        usleep(50000);
      }
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  StationProcess(const StationProcess&) = delete;
  StationProcess& operator=(const StationProcess&) = delete;

  // Sends one command and returns the station's answer; "no answer" when
  // it gave none within a minute.
  std::string Ask(const std::string& command) {
    if (!Send(command)) return "no station";
    return Answer();
  }
  // Sends one command without waiting: the station works on it while the
  // test goes on; Answer() then reads what it answered.
  bool Send(const std::string& command) {
    const std::string line = command + "\n";
    return in_ >= 0 && write(in_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  }
  // Waits until the station stopped itself (SIGSTOP: true) or answered
  // the command it works on (false; Answer() reads the answer).
  bool WaitStopped() {
    for (;;) {
      int status = 0;
      const pid_t changed = pid_ > 0 ? waitpid(pid_, &status, WUNTRACED | WNOHANG) : -1;
      if (changed == pid_ && WIFSTOPPED(status)) return true;
      if (changed != 0) return false;
      pollfd ready{out_, POLLIN, 0};
      if (poll(&ready, 1, 10) == 1) return false;
    }
  }
  // Lets a stopped station go on.
  void Continue() {
    if (pid_ > 0) kill(pid_, SIGCONT);
  }
  std::string Answer() {
    std::string answer;
    for (;;) {
      pollfd ready{out_, POLLIN, 0};
      if (poll(&ready, 1, 60000) != 1) return "no answer";
      char c;
      if (read(out_, &c, 1) != 1) return "no answer: " + answer;
      if (c == '\n') return answer;
      answer += c;
    }
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
};

}  // namespace qvtest_app
