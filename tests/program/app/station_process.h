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
// Each answer is one line. Where a station gives none (it went away, or
// stands), the answer says what became of it and names the command.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    if (pid_ <= 0) return;
    // The station ends once its commands end; one that stands stopped (a
    // frozen machine) or hangs is ended.
    if (!stopped_) {
      for (int i = 0; i < 200; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        usleep(50000);
      }
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  StationProcess(const StationProcess&) = delete;
  StationProcess& operator=(const StationProcess&) = delete;

  // Sends one command and returns the station's answer; where it gives
  // none (it went away, or gave none within two minutes), what became of
  // it, naming the command.
  std::string Ask(const std::string& command) {
    if (!Send(command)) return gone_;
    return Answer();
  }
  // Sends one command without waiting: the station works on it while the
  // test goes on; Answer() then reads what it answered. False when the
  // station is gone (a write to it fails, the test program's SIGPIPE
  // being ignored, main.cpp); Answer() then says how it ended.
  bool Send(const std::string& command) {
    command_ = command;
    const std::string line = command + "\n";
    std::size_t written = 0;
    while (in_ >= 0 && written < line.size()) {
      const ssize_t n = write(in_, line.data() + written, line.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    if (written == line.size()) return true;
    gone_ = "no station for '" + command + "': " + (in_ < 0 ? std::string("it did not start") : HowItEnded());
    return false;
  }
  // Waits until the station stopped itself (SIGSTOP: true) or answered
  // the command it works on, or ended, or did neither within two minutes
  // (false; Answer() reads the answer, or says what became of it).
  bool WaitStopped() {
    for (int waited = 0; pid_ > 0 && waited < kAnswerMs; waited += 10) {
      int status = 0;
      const pid_t changed = waitpid(pid_, &status, WUNTRACED | WNOHANG);
      if (changed == pid_ && WIFSTOPPED(status)) return stopped_ = true;
      if (changed == pid_) {
        NoteEnd(status);
        return false;
      }
      if (changed != 0) return false;
      pollfd ready{out_, POLLIN, 0};
      if (poll(&ready, 1, 10) == 1) return false;
    }
    return false;
  }
  // Lets a stopped station go on.
  void Continue() {
    if (pid_ <= 0) return;
    stopped_ = false;
    kill(pid_, SIGCONT);
  }
  // The answer to the command sent last; where none comes, what became of
  // the station, naming the command.
  std::string Answer() {
    if (!gone_.empty()) return gone_;
    std::string answer;
    for (;;) {
      pollfd ready{out_, POLLIN, 0};
      const int polled = poll(&ready, 1, kAnswerMs);
      if (polled < 0 && errno == EINTR) continue;
      if (polled != 1) return "no answer to '" + command_ + "' within " + std::to_string(kAnswerMs / 1000) + " s";
      char c;
      const ssize_t n = read(out_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n != 1) return "no answer to '" + command_ + "' (" + answer + "): " + HowItEnded();
      if (c == '\n') return answer;
      answer += c;
    }
  }

 private:
  // How long an answer may take on a busy machine.
  static constexpr int kAnswerMs = 120000;

  // How the station ended, once it closed its answers: its exit code or
  // the signal that ended it.
  std::string HowItEnded() {
    for (int i = 0; pid_ > 0 && i < 500; ++i) {
      int status = 0;
      const pid_t changed = waitpid(pid_, &status, WNOHANG);
      if (changed == pid_) NoteEnd(status);
      else if (changed != 0) break;
      else usleep(10000);
    }
    return ended_.empty() ? "the station runs on without answering" : ended_;
  }
  void NoteEnd(int status) {
    pid_ = -1;
    stopped_ = false;
    if (WIFSIGNALED(status)) {
      ended_ = "the station ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    } else {
      ended_ = "the station ended with exit code " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  bool stopped_ = false;  // it stands stopped (WaitStopped), not let go on since
  std::string command_;   // the command sent last
  std::string gone_;      // why the command sent last found no station
  std::string ended_;     // how the station ended, once seen
};

}  // namespace qvtest_app
