#pragma once
// The system's sounds. Beep goes through the installed Beeper: the GUI layer
// installs one that plays the desktop's bell; without it a beep rings the
// terminal bell when the standard error is a terminal. Tests install a
// RecordingBeeper.

#include <vector>

namespace platform::os {

// The sounds of Windows' MessageBeep, by its numbers.
enum class Sound : int {
  kSimple = -1,      // the plain beep
  kDefault = 0,      // MB_OK
  kError = 16,       // MB_ICONHAND
  kQuestion = 32,    // MB_ICONQUESTION
  kWarning = 48,     // MB_ICONEXCLAMATION
  kInformation = 64  // MB_ICONASTERISK
};

class Beeper {
 public:
  virtual ~Beeper() = default;
  // True when the sound was started.
  virtual bool Beep(Sound sound) = 0;
};

bool Beep(Sound sound);

Beeper& GetBeeper();

// Installs a beeper for the lifetime of this object.
class ScopedBeeper {
 public:
  explicit ScopedBeeper(Beeper& beeper);
  ~ScopedBeeper();
  ScopedBeeper(const ScopedBeeper&) = delete;
  ScopedBeeper& operator=(const ScopedBeeper&) = delete;

 private:
  Beeper* previous_;
};

class RecordingBeeper : public Beeper {
 public:
  bool Beep(Sound sound) override {
    sounds.push_back(sound);
    return true;
  }
  std::vector<Sound> sounds;
};

}  // namespace platform::os
