#include "platform/os/shell.h"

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

// The shell's code for an associated program that could not be started.
constexpr int kShellAssociationIncomplete = 27;  // SE_ERR_ASSOCINCOMPLETE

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
  if (DefaultProgram(mimeType).empty()) return kShellNoAssociation;
  if (!SpawnNative({"xdg-open", argument}, true, Wait::kNo, "xdg-open")) return kShellAssociationIncomplete;
  return kShellSuccess;
}

}  // namespace internal

int ShellOpen(std::string_view verb, std::string_view target, int showMode) {
  return GetLauncher().ShellOpen(verb, target, showMode);
}

}  // namespace platform::os
