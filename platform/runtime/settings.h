#pragma once
// Process-wide settings of the run time, read by the formatters and the
// table engine. The defaults are the ones the program sets at start-up.

#include <string>

namespace platform::runtime {

struct Settings {
  char decimalSeparator = ',';
  char thousandsSeparator = '.';
  int decimals = 2;                       // numbers turned into text without a picture
  std::string dateFormat = "DD.MM.YYYY";  // German, with century
  int epoch = 1950;                       // two-digit years read as epoch .. epoch + 99
  char timeSeparator = ':';               // between hours, minutes and seconds
  bool deletedHidden = true;              // SET DELETED ON
  bool exclusive = false;                 // tables are opened shared
  std::string defaultDriver = "DBFNTX";
  bool ansi = false;                      // off: table text is in the OEM code page
  bool softSeek = false;
  std::string collation = "CLIPPER";      // the classic byte collation
};

// The one settings object of the process.
Settings& ProcessSettings();

// Restores the previous settings when it goes out of scope (tests, and code
// that changes a setting for one operation).
class ScopedSettings {
 public:
  ScopedSettings() : saved_(ProcessSettings()) {}
  ~ScopedSettings() { ProcessSettings() = saved_; }
  ScopedSettings(const ScopedSettings&) = delete;
  ScopedSettings& operator=(const ScopedSettings&) = delete;

 private:
  Settings saved_;
};

}  // namespace platform::runtime
