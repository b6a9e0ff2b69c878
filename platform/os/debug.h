#pragma once
// Debug output: text for a developer watching the program. It goes through
// the installed DebugSink; the system's writes it, converted to UTF-8, to
// the standard error unchanged (no line end is added). Tests install a
// RecordingDebugSink.

#include <string>
#include <string_view>

namespace platform::os {

class DebugSink {
 public:
  virtual ~DebugSink() = default;
  // Windows-1252 text.
  virtual void Output(std::string_view text) = 0;
};

void DebugOutput(std::string_view text);

DebugSink& GetDebugSink();

// Installs a sink for the lifetime of this object.
class ScopedDebugSink {
 public:
  explicit ScopedDebugSink(DebugSink& sink);
  ~ScopedDebugSink();
  ScopedDebugSink(const ScopedDebugSink&) = delete;
  ScopedDebugSink& operator=(const ScopedDebugSink&) = delete;

 private:
  DebugSink* previous_;
};

class RecordingDebugSink : public DebugSink {
 public:
  void Output(std::string_view output) override { text += output; }
  std::string text;
};

}  // namespace platform::os
