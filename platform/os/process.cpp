/*
 * Starts native programs with posix_spawn and no shell, in four ways: waiting for the end, reaping
 * in the background, watching for a time window, or capturing standard output. SpawnProcess
 * converts the Windows-1252 arguments to UTF-8. It resolves a Windows-style program name through
 * ResolvePath, and otherwise leaves the PATH search to posix_spawnp, before handing over to
 * SpawnNative. Every spawn takes its file actions from FileActions::Ready, so the child keeps only
 * descriptors 0 to 2. SplitCommandLine and JoinCommandLine convert between Windows command lines
 * and argument lists, and CommandLine rebuilds this process's line from /proc/self/cmdline.
 */
#include "platform/os/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/os/internal.h"
#include "platform/os/launcher.h"
#include "platform/os/path.h"
#include "platform/runtime/codepage.h"

// The process's environment, passed unchanged to every child.
extern char** environ;

namespace platform::os {

namespace rt = platform::runtime;

namespace {

// posix_spawn's file actions, released when they go out of scope. Every
// descriptor above the standard three is closed in the child, whatever
// flags it carries: ours are close-on-exec anyway, but a library's may not be.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }
  // The actions with the closing of every further descriptor last, after
  // any redirection.
  posix_spawn_file_actions_t* Ready() {
    // File actions run in the order they were added, so a dup2 onto standard output takes effect
    // before descriptors from 3 upward, such as the duplicated pipe end, are closed.
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    return &actions_;
  }

 private:
  posix_spawn_file_actions_t actions_;
};

// Retries when a signal interrupts waitpid and returns the raw wait status, or -1 on any other
// failure, which OutputOf treats as a failed run.
int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// A child we do not wait for is reaped in the background, so that it leaves
// no zombie behind.
void ReapInBackground(pid_t pid) {
  // The detached thread captures only the pid by value, so it shares no state with the caller.
  std::thread([pid] { WaitFor(pid); }).detach();
}

}  // namespace

namespace internal {

// Example: "C:prog" and "bin/tool" count as paths, while "notepad" does not and is searched along
// PATH.
bool IsWindowsPath(std::string_view program) {
  return program.find_first_of("\\/") != std::string_view::npos ||
         (program.size() >= 2 && program[1] == ':');
}

// The pointers point into the buffers of texts, which must stay alive and unchanged until the
// spawn returns; the trailing nullptr ends the argv array.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

Status SpawnProcess(const std::vector<std::string>& argv, Wait wait) {
  if (argv.empty() || argv[0].empty()) {
    return Status(ErrorCode::kInvalidParameter, "Kein Programm angegeben");
  }
  std::vector<std::string> args;
  // Only the copy is converted; the path test and the error name below use the caller's original
  // argv[0].
  for (const auto& arg : argv) args.push_back(rt::Cp1252ToUtf8(arg));
  bool searchPath = true;
  if (IsWindowsPath(argv[0])) {
    auto program = ResolvePath(argv[0]);
    if (!program) return program.status();
    // ENOENT makes a program that resolves but does not exist fail with code 2.
    if (!program->exists) return Failure(ENOENT, program->windows);
    args[0] = program->native;
    searchPath = false;
  }
  return SpawnNative(std::move(args), searchPath, wait, argv[0]);
}

Status SpawnNative(std::vector<std::string> args, bool searchPath, Wait wait, std::string_view name) {
  auto pointers = Pointers(args);
  FileActions actions;
  pid_t pid = 0;
  posix_spawn_file_actions_t* ready = actions.Ready();
  int error = searchPath ? posix_spawnp(&pid, args[0].c_str(), ready, nullptr, pointers.data(), environ)
                         : posix_spawn(&pid, args[0].c_str(), ready, nullptr, pointers.data(), environ);
  if (error != 0) return Failure(error, name);
  if (wait == Wait::kUntilEnd) {
    WaitFor(pid);
  } else {
    ReapInBackground(pid);
  }
  return {};
}

// Fails only when the child ends within the window with a non-zero status or through a signal. A
// child still running when the window closes counts as started and is reaped in the background;
// with a 500 ms window it is polled about 25 times, 20 ms apart.
Status SpawnWatched(std::vector<std::string> args, std::chrono::milliseconds window, std::string_view name) {
  auto pointers = Pointers(args);
  FileActions actions;
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, args[0].c_str(), actions.Ready(), nullptr, pointers.data(), environ);
  if (error != 0) return Failure(error, name);
  const auto end = std::chrono::steady_clock::now() + window;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
      return Status(ErrorCode::kGeneralFailure, std::string(name) + " konnte nicht gestartet werden");
    }
    if (done < 0 && errno != EINTR) return {};
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ReapInBackground(pid);
  return {};
}

std::optional<std::string> OutputOf(const std::vector<std::string>& nativeArgv) {
  if (nativeArgv.empty()) return std::nullopt;
  int pipe[2];
  // O_CLOEXEC on both ends keeps other children from inheriting the pipe; this child gets the
  // write end as its standard output through dup2, which does not carry the flag over.
  if (pipe2(pipe, O_CLOEXEC) != 0) return std::nullopt;
  std::vector<std::string> args = nativeArgv;
  auto pointers = Pointers(args);
  pid_t pid = 0;
  int error = 0;
  {
    FileActions actions;
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    error = posix_spawnp(&pid, args[0].c_str(), actions.Ready(), nullptr, pointers.data(), environ);
  }
  ::close(pipe[1]);
  if (error != 0) {
    ::close(pipe[0]);
    return std::nullopt;
  }
  std::string output;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero means end of file; any other read error also ends the loop, keeping what was collected.
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe[0]);
  const int status = WaitFor(pid);
  // The output is returned only when the program exited normally with status 0.
  if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

}  // namespace internal

Status StartProcess(const std::vector<std::string>& argv, Wait wait) {
  return GetLauncher().StartProcess(argv, wait);
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };

  // The program name: quotes group, backslashes are plain characters.
  while (i < line.size() && isBlank(line[i])) ++i;
  // A line of only blanks gives no arguments at all.
  if (i == line.size()) return out;
  std::string program;
  bool quoted = false;
  // In the program name a quote only toggles grouping and is dropped, so "C:\Program Files\a.exe"
  // x gives C:\Program Files\a.exe.
  for (; i < line.size() && (quoted || !isBlank(line[i])); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else {
      program += line[i];
    }
  }
  out.push_back(std::move(program));

  for (;;) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i == line.size()) break;
    std::string arg;
    quoted = false;
    while (i < line.size() && (quoted || !isBlank(line[i]))) {
      if (line[i] == '\\') {
        std::size_t run = 0;
        while (i < line.size() && line[i] == '\\') {
          ++run;
          ++i;
        }
        // Example: three backslashes and a quote give one backslash and a literal quote; four give
        // two backslashes and leave the quote to toggle grouping on the next pass.
        if (i < line.size() && line[i] == '"') {
          arg.append(run / 2, '\\');
          if (run % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(run, '\\');
        }
      } else if (line[i] == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';  // "" inside quotes is one quote
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += line[i++];
      }
    }
    out.push_back(std::move(arg));
  }
  return out;
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (std::size_t n = 0; n < arguments.size(); ++n) {
    const std::string& arg = arguments[n];
    if (n > 0) line += ' ';
    if (n == 0) {
      std::string program;
      for (char c : arg)
        if (c != '"') program += c;
      // Quotes are dropped because the program name has no escapes; an empty name is quoted so
      // that it still splits back as an argument.
      const bool quote = program.empty() || program.find_first_of(" \t") != std::string::npos;
      line += quote ? '"' + program + '"' : program;
      continue;
    }
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
      line += arg;
      continue;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes before a quote are doubled, and the quote escaped.
      line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    // Backslashes before the closing quote are doubled.
    line.append(backslashes * 2, '\\');
    line += '"';
  }
  return line;
}

std::string CommandLine() {
  // The arguments as the kernel keeps them: each ended by a zero byte.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  // An unreadable file gives an empty text and so an empty command line.
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < raw.size()) {
    std::size_t end = raw.find('\0', start);
    // A last argument without a closing zero byte is still taken.
    if (end == std::string::npos) end = raw.size();
    arguments.push_back(rt::Utf8ToCp1252(std::string_view(raw).substr(start, end - start)));
    start = end + 1;
  }
  return JoinCommandLine(arguments);
}

}  // namespace platform::os
