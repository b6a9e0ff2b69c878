/*
 * Reads the [Drives] section of an INI file and maps each key that is a drive letter, with or
 * without ":", to the folder given as its value, through MapDrive. Each entry not used yields a
 * status naming its key and the reason; an empty result means every entry was mapped.
 */
#include "platform/os/ini_drives.h"

#include <cstring>
#include <string>

#include "platform/os/path.h"
#include "platform/os/private_profile.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::os {

namespace {

constexpr std::string_view kSection = "Drives";

Status BadEntry(std::string_view key, std::string_view reason) {
  return Status(ErrorCode::kInvalidParameter,
                "Der Eintrag " + std::string(key) + " in [Drives] wird nicht verwendet: " + std::string(reason));
}

}  // namespace

std::vector<Status> MapDrivesFromIni(std::string_view iniFile) {
  std::vector<Status> refused;
  // 26 letters with their ":" and zero bytes fit many times over; longer
  // names are no drive letters anyway.
  std::vector<char> names(4096);
  const std::size_t length = GetPrivateProfileString(kSection, std::nullopt, std::nullopt, names, iniFile);
  std::vector<char> value(4096);
  // The key names come as zero-terminated strings one after another: for "C\0D:\0" with length 5,
  // keys "C" and "D:" are read and the loop ends at 5.
  for (std::size_t at = 0; at < length;) {
    const std::string key(names.data() + at);
    at += key.size() + 1;
    if (key.empty()) break;
    const std::size_t n = GetPrivateProfileString(kSection, key, std::nullopt, value, iniFile);
    const std::string folder(value.data(), n);
    const bool letterForm = key.size() == 1 || (key.size() == 2 && key[1] == ':');
    const char letter = platform::runtime::UpperChar(key[0]);
    if (!letterForm || letter < 'A' || letter > 'Z') {
      refused.push_back(BadEntry(key, "kein Laufwerksbuchstabe"));
      continue;
    }
    if (letter == 'Z') {
      refused.push_back(BadEntry(key, "Laufwerk Z: ist immer der Linux-Wurzelordner \"/\""));
      continue;
    }
    if (Status mapped = MapDrive(letter, folder); !mapped) {
      refused.push_back(BadEntry(key, mapped.message()));
    }
  }
  return refused;
}

}  // namespace platform::os
