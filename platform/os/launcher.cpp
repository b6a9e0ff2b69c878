/*
 * Routes ShellOpen and StartProcess through whichever Launcher is installed. A function-local
 * pointer starts at RealLauncher, which forwards to the internal system functions, and
 * ScopedLauncher swaps the pointer in and puts the previous one back when it is destroyed, so
 * nested scopes must end in reverse order.
 */
#include "platform/os/launcher.h"

#include "platform/os/internal.h"

namespace platform::os {

namespace {

class RealLauncher : public Launcher {
 public:
  int ShellOpen(std::string_view verb, std::string_view target, int showMode) override {
    return internal::SystemShellOpen(verb, target, showMode);
  }
  Status StartProcess(const std::vector<std::string>& argv, Wait wait) override {
    return internal::SpawnProcess(argv, wait);
  }
};

// Returned by reference so that ScopedLauncher can assign the pointer in place.
Launcher*& InstalledLauncher() {
  static Launcher* launcher = &SystemLauncher();
  return launcher;
}

}  // namespace

Launcher& SystemLauncher() {
  static RealLauncher launcher;
  return launcher;
}

Launcher& GetLauncher() { return *InstalledLauncher(); }

ScopedLauncher::ScopedLauncher(Launcher& launcher) : previous_(InstalledLauncher()) { InstalledLauncher() = &launcher; }
ScopedLauncher::~ScopedLauncher() { InstalledLauncher() = previous_; }

}  // namespace platform::os
