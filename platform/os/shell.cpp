#include "platform/os/shell.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/internal.h"
#include "platform/os/launcher.h"
#include "platform/os/path.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/strings.h"

namespace platform::os {

namespace rt = platform::runtime;

namespace {

bool IsSchemeChar(char c, bool first) {
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The scheme of an address such as "mailto:..." or "https://..."; a drive
// letter ("C:") is no scheme.
std::optional<std::string> SchemeOf(std::string_view target) {
  const auto colon = target.find(':');
  if (colon == std::string_view::npos || colon < 2) return std::nullopt;
  for (std::size_t i = 0; i < colon; ++i) {
    if (!IsSchemeChar(target[i], i == 0)) return std::nullopt;
  }
  return rt::Lower(target.substr(0, colon));
}

std::string FirstLine(const std::string& text) {
  return rt::AllTrim(text.substr(0, text.find_first_of("\r\n")));
}

// The desktop's program for a type, empty when there is none.
std::string DefaultProgram(const std::string& mimeType) {
  auto answer = internal::OutputOf({"xdg-mime", "query", "default", mimeType});
  return answer ? FirstLine(*answer) : std::string();
}

std::vector<std::string> SplitFolders(const char* list, const char* fallback) {
  std::vector<std::string> folders;
  std::string_view rest = list != nullptr && *list != '\0' ? list : fallback;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    if (!folder.empty()) folders.emplace_back(folder);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return folders;
}

// The desktop entry of a program id ("org.example.Viewer.desktop") in the
// data folders of the desktop, where xdg-open looks for it: the user's
// first, then the system's; a vendor prefix ("kde4-okular.desktop") may
// stand for a subfolder. Empty when there is none.
std::string DesktopEntryFile(const std::string& id) {
  std::vector<std::string> folders;
  if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr && *dataHome != '\0') {
    folders.emplace_back(dataHome);
  } else if (const std::string home = internal::HomeFolder(); !home.empty()) {
    folders.push_back(home + "/.local/share");
  }
  for (std::string& folder : SplitFolders(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share"))
    folders.push_back(std::move(folder));
  for (const std::string& folder : folders) {
    std::string name = id;
    for (;;) {
      const std::string file = folder + "/applications/" + name;
      if (::access(file.c_str(), R_OK) == 0) return file;
      const std::size_t dash = name.find('-');
      if (dash == std::string::npos) break;
      name[dash] = '/';
    }
  }
  return {};
}

// The program the Exec line of a desktop entry starts: its first word,
// without quotes. Empty when the entry has none.
std::string ExecProgram(const std::string& entryFile) {
  std::ifstream in(entryFile);
  bool inEntry = false;
  for (std::string line; std::getline(in, line);) {
    line = rt::AllTrim(line);
    if (line.starts_with("[")) {
      inEntry = line == "[Desktop Entry]";
    } else if (inEntry && line.starts_with("Exec=")) {
      std::string_view command = line;
      command.remove_prefix(5);
      while (!command.empty() && command.front() == ' ') command.remove_prefix(1);
      if (command.starts_with("\"")) {
        command.remove_prefix(1);
        return std::string(command.substr(0, command.find('"')));
      }
      return std::string(command.substr(0, command.find(' ')));
    }
  }
  return {};
}

// Whether the program can be started: a path to an executable file, or a
// name found along PATH.
bool ProgramFound(const std::string& program) {
  if (program.empty()) return false;
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  for (const std::string& folder : SplitFolders(std::getenv("PATH"), "/usr/local/bin:/usr/bin:/bin")) {
    const std::string file = folder + "/" + program;
    if (::access(file.c_str(), X_OK) == 0) return true;
  }
  return false;
}

// How long xdg-open is watched after it was started: a program it cannot
// start ends it within this time with a status other than 0.
constexpr std::chrono::milliseconds kStartWindow{500};

}  // namespace

namespace internal {

int SystemShellOpen(std::string_view verb, std::string_view target, int /*showMode*/) {
  if (!verb.empty() && rt::Upper(verb) != "OPEN") return kShellNoAssociation;
  if (target.empty()) return kShellFileNotFound;

  std::string mimeType;
  std::string argument;
  if (auto scheme = SchemeOf(target)) {
    mimeType = "x-scheme-handler/" + *scheme;
    argument = rt::Cp1252ToUtf8(target);
  } else {
    auto resolved = ResolvePath(target);
    if (!resolved) {
      const ErrorCode code = resolved.status().code();
      return code == ErrorCode::kPathNotFound || code == ErrorCode::kBadNetPath ? kShellPathNotFound
                                                                                 : kShellFileNotFound;
    }
    if (!resolved->exists) return kShellFileNotFound;
    argument = resolved->native;
    auto type = OutputOf({"xdg-mime", "query", "filetype", argument});
    if (!type) return kShellNoAssociation;
    mimeType = FirstLine(*type);
    if (mimeType.empty()) return kShellNoAssociation;
  }
  // A program that the desktop names but that is not installed (its entry
  // or the command it starts gone) is no program for the type.
  const std::string program = DefaultProgram(mimeType);
  if (program.empty()) return kShellNoAssociation;
  const std::string entry = DesktopEntryFile(program);
  if (entry.empty() || !ProgramFound(ExecProgram(entry))) return kShellNoAssociation;
  if (!internal::SpawnWatched({"xdg-open", argument}, kStartWindow, "xdg-open")) return kShellAssociationIncomplete;
  return kShellSuccess;
}

}  // namespace internal

int ShellOpen(std::string_view verb, std::string_view target, int showMode) {
  return GetLauncher().ShellOpen(verb, target, showMode);
}

}  // namespace platform::os
