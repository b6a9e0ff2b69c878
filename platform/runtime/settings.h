#pragma once
// Process-wide settings of the run time, read by the formatters and the
// table engine. The defaults are the ones the program sets at start-up.

#include <string>

namespace platform::runtime {

// How texts are ordered: by their bytes (the classic order, "Ä" after
// "Z"), or by the locale's rules.
enum class Collation { ClassicBytes, Locale };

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
  Collation collation = Collation::ClassicBytes;
  bool windowsFormats = false;            // national formats from the locale, not the classic ones
  bool exact = false;                     // SET EXACT: text comparisons without prefix matching
  bool fixed = false;                     // every number shown with `decimals` places
  int digits = 10;                        // places of the whole part of a number shown
  std::string searchPath;                 // folders searched for files not found by name
  std::string defaultFolder;              // folder of files named without one
  bool unique = false;                    // new indexes keep only the first record of a key
  bool hpLocking = false;                 // high-performance locking of the table drivers
  int lockRetries = 0;                    // further attempts of a refused lock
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
