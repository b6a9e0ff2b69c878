#pragma once
// The seam behind ShellOpen (shell.h) and StartProcess (process.h): the
// installed Launcher does the work; the system's unless a test put another
// in place. RecordingLauncher records every call and starts nothing.

#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"
#include "platform/os/process.h"
#include "platform/os/shell.h"

namespace platform::os {

class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual int ShellOpen(std::string_view verb, std::string_view target, int showMode) = 0;
  virtual Status StartProcess(const std::vector<std::string>& argv, Wait wait) = 0;
};

// The installed launcher.
Launcher& GetLauncher();

// The launcher that really opens and starts, whatever is installed.
Launcher& SystemLauncher();

// Installs a launcher for the lifetime of this object.
class ScopedLauncher {
 public:
  explicit ScopedLauncher(Launcher& launcher);
  ~ScopedLauncher();
  ScopedLauncher(const ScopedLauncher&) = delete;
  ScopedLauncher& operator=(const ScopedLauncher&) = delete;

 private:
  Launcher* previous_;
};

// Records what would have been opened or started and answers with the
// results it was given.
class RecordingLauncher : public Launcher {
 public:
  struct Opened {
    std::string verb;
    std::string target;
    int showMode = 0;
  };
  struct Started {
    std::vector<std::string> argv;
    Wait wait = Wait::kNo;
  };

  int ShellOpen(std::string_view verb, std::string_view target, int showMode) override {
    opened.push_back({std::string(verb), std::string(target), showMode});
    return shellResult;
  }
  Status StartProcess(const std::vector<std::string>& argv, Wait wait) override {
    started.push_back({argv, wait});
    return startResult;
  }

  int shellResult = kShellSuccess;
  Status startResult;
  std::vector<Opened> opened;
  std::vector<Started> started;
};

}  // namespace platform::os
