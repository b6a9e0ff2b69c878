// The system's debug sink and the seam that replaces it.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/os/debug.h"
#include "platform/runtime/codepage.h"

namespace platform::os {

namespace {

// Writes until every byte is out, resuming after short writes and retrying EINTR; other errors
// give false.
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

class StderrSink : public DebugSink {
 public:
  void Output(std::string_view text) override { WriteAll(STDERR_FILENO, runtime::Cp1252ToUtf8(text)); }
};

// Returns a reference to the pointer itself, so ScopedDebugSink can swap it; the stderr sink is
// built on first use.
DebugSink*& InstalledSink() {
  static StderrSink system;
  static DebugSink* sink = &system;
  return sink;
}

}  // namespace

void DebugOutput(std::string_view text) { GetDebugSink().Output(text); }
DebugSink& GetDebugSink() { return *InstalledSink(); }
// Each scope restores the sink it found, so nested scopes must end in reverse order.
ScopedDebugSink::ScopedDebugSink(DebugSink& sink) : previous_(InstalledSink()) { InstalledSink() = &sink; }
ScopedDebugSink::~ScopedDebugSink() { InstalledSink() = previous_; }

}  // namespace platform::os
