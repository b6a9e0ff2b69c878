/*
 * Wraps platform folder and drive queries into texts and numbers, mostly closing folders with a
 * backslash and answering an empty text or a code where the query fails. CreateDirectoryP builds a
 * path one level at a time. IsDirectory tests a folder by entering it. ApiGetDriveType brings a
 * drive text to the "X:\" form before asking its type, and IsDrive and GetDriveList build on that
 * answer.
 */
#include "library/util/folders.h"

#include <algorithm>

#include "library/util/tokens.h"
#include "platform/os/folder.h"
#include "platform/os/path.h"
#include "platform/os/system_folders.h"
#include "platform/os/temp.h"
#include "platform/runtime/strings.h"

namespace tessaral {
namespace {

namespace os = platform::os;
namespace rt = platform::runtime;

std::string WithBackslash(std::string folder) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string TempDirectory() {
  auto folder = os::TempFolder();
  return folder ? *folder : std::string();
}

// Unlike GetTempDirectory, this leaves the folder without a closing backslash.
std::string GetTempFilePath() { return TempDirectory(); }

std::string GetTempDirectory() {
  std::string folder = TempDirectory();
  return folder.empty() ? folder : WithBackslash(std::move(folder));
}

std::string SystemDirectory() {
  auto folder = os::SystemFolder();
  return folder ? WithBackslash(*folder) : std::string();
}

std::string WindowsDirectory() {
  auto folder = os::WindowsFolder();
  return folder ? WithBackslash(*folder) : std::string();
}

void CreateDirectoryP(std::string_view path) {
  std::string_view text = path;
  if (!text.empty() && text.back() == '\\') text.remove_suffix(1);

  std::string drive;
  std::string_view rest;
  bool rooted = true;
  if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    drive = std::string(text.substr(0, colon + 1));
    rest = text.substr(colon + 1);
    if (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
  } else if (!text.empty() && text.front() == '\\') {
    rest = text.substr(1);
  } else {
    // A relative path grows from the current folder, not from the root.
    rest = text;
    rooted = false;
  }
  if (rest.empty()) return;

  // For "C:\a\b\" the trailing backslash goes, the drive is "C:" and rest is "a\b", so levels is 2
  // and each pass adds one more level below the drive.
  const long levels = static_cast<long>(std::count(rest.begin(), rest.end(), '\\')) + 1;
  std::string growing;
  for (long i = 1; i <= levels; ++i) {
    // A rooted path's parts each get a leading backslash; a relative path's first part gets none,
    // so it grows from the current folder.
    if (rooted || i > 1) growing += '\\';
    growing += Token(rest, i, "\\");
    (void)os::CreateFolder(drive + growing);
  }
}

bool IsDirectory(std::string_view path) {
  auto current = os::CurrentFolder();
  if (!current) return false;
  // The process's current folder briefly becomes the tested path and is then set back, so the
  // answer is whatever SetCurrentFolder accepts.
  const bool entered = static_cast<bool>(os::SetCurrentFolder(path));
  if (entered) (void)os::SetCurrentFolder(*current);
  return entered;
}

int ApiGetDriveType(std::string_view drive) {
  std::string root(drive);
  if (root.empty()) {
    auto current = os::CurrentFolder();
    if (!current) return static_cast<int>(os::DriveType::kUnknown);
    // An empty drive takes the first three characters of the current folder, e.g. "D:\" from
    // "D:\work".
    root = current->substr(0, 3);
  } else if (root.size() == 1) {
    root += ":\\";
  } else if (root.size() == 2) {
    root += "\\";
  } else if (root.size() > 3) {
    root.resize(3);
  }
  // "C" and "C:" become "C:\", and "C:\temp" is cut to "C:\"; anything other than a letter, a
  // colon and a slash or backslash answers kNoRootDir.
  if (root.size() != 3 || !IsAsciiLetter(root[0]) || root[1] != ':' || (root[2] != '\\' && root[2] != '/')) {
    return static_cast<int>(os::DriveType::kNoRootDir);
  }
  return static_cast<int>(os::GetDriveType(root[0]));
}

bool IsDrive(std::string_view drive) { return ApiGetDriveType(drive) > 1; }

rt::ArrayRef GetDriveList() {
  auto list = std::make_shared<rt::Array>();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const int type = ApiGetDriveType(std::string(1, letter));
    if (type >= 2 && type <= 6) {
      // Each entry pairs the drive with its colon and the bare letter, e.g. "C:" and "C".
      list->push_back(rt::Value(rt::Array{rt::Value(std::string(1, letter) + ":"), rt::Value(std::string(1, letter))}));
    }
  }
  return list;
}

}  // namespace tessaral
