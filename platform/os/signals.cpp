// The system's beeper and debug sink, and the seams that replace them.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/os/beep.h"
#include "platform/os/debug.h"
#include "platform/runtime/codepage.h"

namespace platform::os {

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

class TerminalBeeper : public Beeper {
 public:
  bool Beep(Sound) override { return ::isatty(STDERR_FILENO) == 1 && WriteAll(STDERR_FILENO, "\a"); }
};

class StderrSink : public DebugSink {
 public:
  void Output(std::string_view text) override { WriteAll(STDERR_FILENO, runtime::Cp1252ToUtf8(text)); }
};

Beeper*& InstalledBeeper() {
  static TerminalBeeper system;
  static Beeper* beeper = &system;
  return beeper;
}

DebugSink*& InstalledSink() {
  static StderrSink system;
  static DebugSink* sink = &system;
  return sink;
}

}  // namespace

bool Beep(Sound sound) { return GetBeeper().Beep(sound); }
Beeper& GetBeeper() { return *InstalledBeeper(); }
ScopedBeeper::ScopedBeeper(Beeper& beeper) : previous_(InstalledBeeper()) { InstalledBeeper() = &beeper; }
ScopedBeeper::~ScopedBeeper() { InstalledBeeper() = previous_; }

void DebugOutput(std::string_view text) { GetDebugSink().Output(text); }
DebugSink& GetDebugSink() { return *InstalledSink(); }
ScopedDebugSink::ScopedDebugSink(DebugSink& sink) : previous_(InstalledSink()) { InstalledSink() = &sink; }
ScopedDebugSink::~ScopedDebugSink() { InstalledSink() = previous_; }

}  // namespace platform::os
