#pragma once
// Settings files. An IniFile names one ini file and reads or writes single
// values in it through the private-profile functions (see
// platform/os/private_profile.h): every call goes to the file, nothing is
// cached, so two objects on one file, or two programs, see each other's
// writes at once. No method reports an error: a missing file or key reads
// as the empty text (or 0), and a write that the system refuses has no
// effect.
//
// Two families of accessors share the file:
// - the plain methods (GetString, WriteString and their kin) take section
//   and key as they are given;
// - the GPP readers use the section "system" when none is given and answer
//   an empty key with the empty value without reading the file; of the WPP
//   writers only WPPS supplies "system", the others pass the section on.
//
// Values come back with at most 4095 characters; logical values are
// written as "1" and "0", whole numbers as their decimal digits.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/error.h"
#include "platform/os/file_spec.h"
#include "platform/runtime/value.h"

namespace tessaral {

using platform::runtime::ArrayRef;

class IniFile : public platform::os::FileSpec {
 public:
  static platform::runtime::ClassInfo& StaticClass();
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The file name gets ".INI" when it holds no "." anywhere; a name without
  // drive and folder is taken in the current folder of the current drive
  // ("App" names Z:\home\anna\App.INI there); any other stays as it is.
  explicit IniFile(std::string_view fileName);

  IniFile& DeleteEntry(std::string_view section, std::string_view key);
  IniFile& DeleteSection(std::string_view section);
  // Never negative: the file's number read as unsigned 32 bits.
  std::uint32_t GetInt(std::string_view section, std::string_view key) const;
  bool GetLogic(std::string_view section, std::string_view key) const;
  // The section's key names in file order; empty when there are none.
  ArrayRef GetSection(std::string_view section) const;
  std::string GetString(std::string_view section, std::string_view key) const;
  std::string GetStringCrypt(std::string_view section, std::string_view key) const;
  // Converted from the OEM code page (CP850).
  std::string GetStringOem(std::string_view section, std::string_view key) const;
  std::string GetStringProper(std::string_view section, std::string_view key) const;
  std::string GetStringUpper(std::string_view section, std::string_view key) const;
  IniFile& WriteInt(std::string_view section, std::string_view key, std::int64_t number);
  IniFile& WriteLogic(std::string_view section, std::string_view key, bool value);
  IniFile& WriteString(std::string_view section, std::string_view key, std::string_view value);
  IniFile& WriteStringCrypt(std::string_view section, std::string_view key, std::string_view value);
  // Converted to the OEM code page (CP850).
  IniFile& WriteStringOem(std::string_view section, std::string_view key, std::string_view value);
  IniFile& WriteStringProper(std::string_view section, std::string_view key, std::string_view value);
  IniFile& WriteStringUpper(std::string_view section, std::string_view key, std::string_view value);
  // The value in upper case, ending in "\" ("\" alone for a missing key).
  std::string GetPath(std::string_view section, std::string_view key) const;

  bool GPPT(std::string_view section = {}, std::string_view key = {}) const;
  std::string GPPSUpper(std::string_view section = {}, std::string_view key = {}) const;
  std::string GPPSProper(std::string_view section = {}, std::string_view key = {}) const;
  std::uint32_t GPPI(std::string_view section = {}, std::string_view key = {}) const;
  std::string GPPSOem(std::string_view section = {}, std::string_view key = {}) const;
  bool GPPSLogic(std::string_view section = {}, std::string_view key = {}) const;
  std::string GPPSCrypt(std::string_view section = {}, std::string_view key = {}) const;
  ArrayRef GPPSection(std::string_view section = {}) const;
  std::string GPPS(std::string_view section = {}, std::string_view key = {}) const;
  IniFile& WPPSUpper(std::string_view section, std::string_view key, std::string_view value);
  IniFile& WPPSProper(std::string_view section, std::string_view key, std::string_view value);
  IniFile& WPPSOem(std::string_view section, std::string_view key, std::string_view value);
  IniFile& WPPSLogic(std::string_view section, std::string_view key, bool value);
  IniFile& WPPSCrypt(std::string_view section, std::string_view key, std::string_view value);
  IniFile& WPPS(std::string_view section, std::string_view key, std::string_view value);
  IniFile& WPPI(std::string_view section, std::string_view key, std::int64_t number);

 private:
  // Raises the error of a write that failed.
  void Written(const platform::os::Status& status) const;
};

// win.ini in the Windows folder. On Linux that folder is the user's own
// stand-in (platform/os/system_folders.h), so the file is
// ~/.config/quorvell/windows/win.ini: each user has a win.ini of his own.
class WinIniFile : public IniFile {
 public:
  static platform::runtime::ClassInfo& StaticClass();
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  WinIniFile();
};

// A logical as it is; a number: true when it equals 1; a text: true when
// "_" + its lower-case form + "_" occurs in
// "_ein_/_on_/_ja_/_yes_/_true_/_j_/_y_/_1_" (whole words, not trimmed);
// anything else false.
bool Usual2Logic(const platform::runtime::Value& value);

// True when the upper-case text occurs anywhere in "ONTRUEYESJA1.T." (so
// also "N" or "ES"); the empty text is false.
bool TRUEOK(std::string_view text);

// The zero-terminated texts of a block, in order, up to the first empty one.
ArrayRef Psz2Array(const char* block);

}  // namespace tessaral
