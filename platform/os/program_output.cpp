// Running a program for its output, with a time limit.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <type_traits>

#include "platform/os/internal.h"
#include "platform/os/path.h"
#include "platform/os/process.h"
#include "platform/runtime/codepage.h"

extern char** environ;

namespace platform::os {

namespace rt = platform::runtime;

namespace {

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// The setting that timerfd_settime takes, by its place among the
// function's parameters.
template <class F>
struct TimerSettingOf;
template <class R, class A, class B, class C, class D>
struct TimerSettingOf<R (*)(A, B, C, D) noexcept> {
  using type = std::remove_cv_t<std::remove_pointer_t<C>>;
};
using TimerSetting = TimerSettingOf<decltype(&::timerfd_settime)>::type;

// Our environment with the locale forced to C.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (std::strncmp(*e, "LC_ALL=", 7) == 0) continue;
    out.emplace_back(*e);
  }
  out.emplace_back("LC_ALL=C");
  return out;
}

Status ProgramFailure(std::string_view program, const std::string& why) {
  return Status(ErrorCode::kGeneralFailure, "Das Programm " + std::string(program) + " " + why);
}

// Waits for the child to end, for at most as long as the timer allows; kills
// it when the timer runs out first. The exit status, or nullopt when the
// child was killed for the time.
std::optional<int> WaitOrKill(pid_t pid, int timer) {
  Descriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (pidfd.get() >= 0) {
    pollfd fds[2] = {{pidfd.get(), POLLIN, 0}, {timer, POLLIN, 0}};
    for (;;) {
      const int n = ::poll(fds, 2, -1);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || (fds[1].revents & POLLIN) != 0) {
        ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return std::nullopt;
      }
      if (fds[0].revents != 0) break;
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

Result<std::string> ProgramOutput(const std::vector<std::string>& argv, int timeLimitMs) {
  if (argv.empty() || argv[0].empty()) return Status(ErrorCode::kInvalidParameter, "Kein Programm angegeben");
  std::vector<std::string> args;
  for (const auto& arg : argv) args.push_back(rt::Cp1252ToUtf8(arg));
  bool searchPath = true;
  if (internal::IsWindowsPath(argv[0])) {
    auto program = ResolvePath(argv[0]);
    if (!program) return program.status();
    if (!program->exists) return internal::Failure(ENOENT, program->windows);
    args[0] = program->native;
    searchPath = false;
  }

  // The time limit runs from the start: a kernel timer, so that nothing
  // here reads a clock.
  Descriptor timer(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
  if (timer.get() < 0) return internal::Failure(errno, argv[0]);
  TimerSetting limit{};
  const int ms = timeLimitMs > 0 ? timeLimitMs : 1;
  limit.it_value.tv_sec = ms / 1000;
  limit.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000L;
  if (::timerfd_settime(timer.get(), 0, &limit, nullptr) != 0) return internal::Failure(errno, argv[0]);

  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return internal::Failure(errno, argv[0]);
  Descriptor readEnd(ends[0]);
  Descriptor writeEnd(ends[1]);

  std::vector<std::string> environment = ChildEnvironment();
  auto argPointers = internal::Pointers(args);
  auto envPointers = internal::Pointers(environment);
  pid_t pid = 0;
  int error = 0;
  {
    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
    error = searchPath ? posix_spawnp(&pid, args[0].c_str(), actions.get(), nullptr, argPointers.data(), envPointers.data())
                       : posix_spawn(&pid, args[0].c_str(), actions.get(), nullptr, argPointers.data(), envPointers.data());
  }
  writeEnd.Reset();
  if (error != 0) return internal::Failure(error, argv[0]);

  std::string output;
  bool timedOut = false;
  bool tooMuch = false;
  pollfd fds[2] = {{readEnd.get(), POLLIN, 0}, {timer.get(), POLLIN, 0}};
  char buffer[4096];
  for (;;) {
    const int n = ::poll(fds, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      timedOut = true;  // cannot wait any more: end the child as if its time were up
      break;
    }
    if ((fds[1].revents & POLLIN) != 0) {
      timedOut = true;
      break;
    }
    if (fds[0].revents == 0) continue;
    const ssize_t got = ::read(readEnd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
    if (output.size() > kOutputLimit) {
      tooMuch = true;
      break;
    }
  }
  readEnd.Reset();
  if (timedOut || tooMuch) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return ProgramFailure(argv[0], timedOut ? "hat nicht rechtzeitig geantwortet"
                                            : "hat mehr ausgegeben, als gelesen wird");
  }
  const std::optional<int> status = WaitOrKill(pid, timer.get());
  if (!status) return ProgramFailure(argv[0], "hat nicht rechtzeitig geantwortet");
  if (*status < 0 || !WIFEXITED(*status)) return ProgramFailure(argv[0], "wurde abgebrochen");
  if (WEXITSTATUS(*status) != 0)
    return ProgramFailure(argv[0], "endete mit dem Status " + std::to_string(WEXITSTATUS(*status)));
  return output;
}

}  // namespace platform::os
