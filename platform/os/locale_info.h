#pragma once
// Texts of the user's locale by Windows' locale information codes. The
// program runs with German national formats, so the built-in table answers
// as a German Windows does; tests install a lookup of their own.

#include <functional>
#include <string>

namespace platform::os {

inline constexpr unsigned LOCALE_SSHORTDATE = 31;          // short-date picture
inline constexpr unsigned LOCALE_SABBREVMONTHNAME1 = 68;   // "Jan" .. (codes 68-79)

using LocaleLookup = std::function<std::string(unsigned code)>;

// The text of a code for the calling thread's locale; the empty text for a
// code the locale does not answer.
std::string GetLocaleInfo(unsigned code);

// The German answers: short date "dd.MM.yyyy", abbreviated months "Jan" ..
// "Dez".
std::string GermanLocaleInfo(unsigned code);

// Installs a lookup for the lifetime of this object.
class ScopedLocaleLookup {
 public:
  explicit ScopedLocaleLookup(LocaleLookup lookup);
  ~ScopedLocaleLookup();
  ScopedLocaleLookup(const ScopedLocaleLookup&) = delete;
  ScopedLocaleLookup& operator=(const ScopedLocaleLookup&) = delete;

 private:
  LocaleLookup previous_;
};

}  // namespace platform::os
