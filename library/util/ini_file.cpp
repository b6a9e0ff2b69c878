#include "library/util/ini_file.h"

#include <cstring>
#include <memory>
#include <vector>

#include "library/util/ini_scramble.h"
#include "platform/os/path.h"
#include "platform/os/private_profile.h"
#include "platform/os/system_folders.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"

namespace tessaral {

namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

constexpr std::size_t kValueBuffer = 4096;
constexpr std::size_t kSectionBuffer = 8192;
constexpr std::string_view kDefaultSection = "system";

std::string_view OrSystem(std::string_view section) { return section.empty() ? kDefaultSection : section; }

// Each word's first letter in upper case, the rest in lower case; a word
// begins after any character that is neither a letter nor a digit.
std::string ProperCase(std::string_view text) {
  std::string out(text);
  bool wordStart = true;
  for (char& c : out) {
    const bool letter = rt::IsAlphaChar(c);
    if (letter) c = wordStart ? rt::UpperChar(c) : rt::LowerChar(c);
    wordStart = !letter && !(c >= '0' && c <= '9');
  }
  return out;
}

// The Windows folder with trailing blanks removed, and "\win.ini".
std::string WinIniName() {
  std::string folder;
  if (auto windows = os::WindowsFolder()) folder = rt::RTrim(*windows);
  return folder + "\\win.ini";
}

}  // namespace

rt::ClassInfo& IniFile::StaticClass() {
  static rt::ClassInfo info("INIFILE", &FileSpec::StaticClass());
  return info;
}

IniFile::IniFile(std::string_view fileName) {
  std::string name(fileName);
  if (name.find('.') == std::string::npos) name += ".INI";
  SetFullPath(name);
  if (Drive().empty() && Path().empty()) {
    // "Z:\home\anna" gives "Z:\home\anna\App.INI"; the root "Z:\" gives
    // "Z:\\App.INI", which the profile functions read as "Z:\App.INI".
    if (auto current = os::CurrentFolder()) SetFullPath(*current + "\\" + FullPath());
  }
}

void IniFile::Written(const os::Status& status) const {
  // A text the file cannot hold is refused without effect; a file that
  // could not be written (a full disk, no right, a lock held too long)
  // stays as it was, and the caller hears of it.
  if (status || status.code() == os::ErrorCode::kInvalidParameter) return;
  throw rt::RuntimeError("Ini-Datei kann nicht geschrieben werden: " + os::DisplayPath(FullPath()) + ": " +
                         status.message());
}

IniFile& IniFile::DeleteEntry(std::string_view section, std::string_view key) {
  Written(os::WritePrivateProfileString(section, key, std::nullopt, FullPath()));
  return *this;
}

IniFile& IniFile::DeleteSection(std::string_view section) {
  Written(os::WritePrivateProfileString(section, std::nullopt, std::nullopt, FullPath()));
  return *this;
}

std::uint32_t IniFile::GetInt(std::string_view section, std::string_view key) const {
  return os::GetPrivateProfileInt(section, key, 0, FullPath());
}

bool IniFile::GetLogic(std::string_view section, std::string_view key) const {
  return Usual2Logic(GetString(section, key));
}

ArrayRef IniFile::GetSection(std::string_view section) const {
  std::vector<char> buffer(kSectionBuffer);
  if (os::GetPrivateProfileString(section, std::nullopt, std::nullopt, buffer, FullPath()) == 0) {
    return std::make_shared<platform::runtime::Array>();
  }
  return Psz2Array(buffer.data());
}

std::string IniFile::GetString(std::string_view section, std::string_view key) const {
  std::vector<char> buffer(kValueBuffer);
  const std::size_t n = os::GetPrivateProfileString(section, key, " ", buffer, FullPath());
  return std::string(buffer.data(), strnlen(buffer.data(), n));
}

std::string IniFile::GetStringCrypt(std::string_view section, std::string_view key) const {
  return DeCryptIni(GetString(section, key));
}

std::string IniFile::GetStringOem(std::string_view section, std::string_view key) const {
  return rt::Cp850ToCp1252(GetString(section, key));
}

std::string IniFile::GetStringProper(std::string_view section, std::string_view key) const {
  return ProperCase(GetString(section, key));
}

std::string IniFile::GetStringUpper(std::string_view section, std::string_view key) const {
  return rt::Upper(GetString(section, key));
}

IniFile& IniFile::WriteInt(std::string_view section, std::string_view key, std::int64_t number) {
  return WriteString(section, key, std::to_string(number));
}

IniFile& IniFile::WriteLogic(std::string_view section, std::string_view key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

IniFile& IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Written(os::WritePrivateProfileString(section, key, value, FullPath()));
  return *this;
}

IniFile& IniFile::WriteStringCrypt(std::string_view section, std::string_view key, std::string_view value) {
  return WriteString(section, key, EnCryptIni(value));
}

IniFile& IniFile::WriteStringOem(std::string_view section, std::string_view key, std::string_view value) {
  return WriteString(section, key, rt::Cp1252ToCp850(value));
}

IniFile& IniFile::WriteStringProper(std::string_view section, std::string_view key, std::string_view value) {
  return WriteString(section, key, ProperCase(value));
}

IniFile& IniFile::WriteStringUpper(std::string_view section, std::string_view key, std::string_view value) {
  return WriteString(section, key, rt::Upper(value));
}

std::string IniFile::GetPath(std::string_view section, std::string_view key) const {
  std::string path = rt::Upper(GetString(section, key));
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

bool IniFile::GPPT(std::string_view section, std::string_view key) const {
  return key.empty() ? TRUEOK("") : TRUEOK(GetString(OrSystem(section), key));
}

std::string IniFile::GPPSUpper(std::string_view section, std::string_view key) const {
  return key.empty() ? std::string() : GetStringUpper(OrSystem(section), key);
}

std::string IniFile::GPPSProper(std::string_view section, std::string_view key) const {
  return key.empty() ? std::string() : GetStringProper(OrSystem(section), key);
}

std::uint32_t IniFile::GPPI(std::string_view section, std::string_view key) const {
  return key.empty() ? 0 : GetInt(OrSystem(section), key);
}

std::string IniFile::GPPSOem(std::string_view section, std::string_view key) const {
  return key.empty() ? std::string() : GetStringOem(OrSystem(section), key);
}

bool IniFile::GPPSLogic(std::string_view section, std::string_view key) const {
  return key.empty() ? Usual2Logic(std::string()) : GetLogic(OrSystem(section), key);
}

std::string IniFile::GPPSCrypt(std::string_view section, std::string_view key) const {
  return key.empty() ? std::string() : GetStringCrypt(OrSystem(section), key);
}

ArrayRef IniFile::GPPSection(std::string_view section) const { return GetSection(OrSystem(section)); }

std::string IniFile::GPPS(std::string_view section, std::string_view key) const {
  return key.empty() ? std::string() : GetString(OrSystem(section), key);
}

IniFile& IniFile::WPPSUpper(std::string_view section, std::string_view key, std::string_view value) {
  return WriteStringUpper(section, key, value);
}

IniFile& IniFile::WPPSProper(std::string_view section, std::string_view key, std::string_view value) {
  return WriteStringProper(section, key, value);
}

IniFile& IniFile::WPPSOem(std::string_view section, std::string_view key, std::string_view value) {
  return WriteStringOem(section, key, value);
}

IniFile& IniFile::WPPSLogic(std::string_view section, std::string_view key, bool value) {
  return WriteLogic(section, key, value);
}

IniFile& IniFile::WPPSCrypt(std::string_view section, std::string_view key, std::string_view value) {
  return WriteStringCrypt(section, key, value);
}

IniFile& IniFile::WPPS(std::string_view section, std::string_view key, std::string_view value) {
  return WriteString(OrSystem(section), key, value);
}

IniFile& IniFile::WPPI(std::string_view section, std::string_view key, std::int64_t number) {
  return WriteString(section, key, std::to_string(number));
}

rt::ClassInfo& WinIniFile::StaticClass() {
  static rt::ClassInfo info("WININIFILE", &IniFile::StaticClass());
  return info;
}

WinIniFile::WinIniFile() : IniFile(WinIniName()) {}

bool Usual2Logic(const rt::Value& value) {
  if (value.IsLogical()) return value.AsLogical();
  if (value.IsNumeric()) return value.AsNumber() == 1;
  if (value.IsString()) {
    const std::string framed = "_" + rt::Lower(value.AsString()) + "_";
    return rt::At(framed, "_ein_/_on_/_ja_/_yes_/_true_/_j_/_y_/_1_") != 0;
  }
  return false;
}

bool TRUEOK(std::string_view text) {
  // The empty text would occur in any text; a missing switch is off.
  if (text.empty()) return false;
  return rt::At(rt::Upper(text), "ONTRUEYESJA1.T.") != 0;
}

ArrayRef Psz2Array(const char* block) {
  auto texts = std::make_shared<rt::Array>();
  if (block == nullptr) return texts;
  for (const char* at = block; *at != '\0'; at += std::strlen(at) + 1) texts->emplace_back(std::string(at));
  return texts;
}

}  // namespace tessaral
