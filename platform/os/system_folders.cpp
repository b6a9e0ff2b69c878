#include "platform/os/system_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/os/internal.h"
#include "platform/os/path.h"
#include "platform/runtime/codepage.h"

namespace platform::os {

namespace rt = platform::runtime;

namespace {

// The Linux path of the Windows folder, or the failure that there is none.
Result<std::string> NativeWindowsFolder() {
  std::string base;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
    base = config;
  } else {
    const std::string home = internal::HomeFolder();
    if (home.empty()) {
      return Status(ErrorCode::kPathNotFound, "Der Windows-Ordner ist nicht verwendbar (kein Benutzerordner)");
    }
    base = internal::JoinNative(home, ".config");
  }
  return internal::JoinNative(internal::JoinNative(base, "quorvell"), "windows");
}

Result<std::string> PreparedFolder(const std::string& native) {
  if (int error = internal::CreateLevels(native); error != 0) {
    return internal::Failure(error, rt::Utf8ToCp1252(native));
  }
  struct stat st {};
  if (stat(native.c_str(), &st) != 0) return internal::Failure(errno, rt::Utf8ToCp1252(native));
  if (!S_ISDIR(st.st_mode)) return internal::Failure(ENOTDIR, rt::Utf8ToCp1252(native));
  auto windows = WindowsPathOf(native);
  if (!windows) return windows.status();
  if (windows->size() > 3 && windows->back() == '\\') windows->pop_back();
  return windows;
}

}  // namespace

Result<std::string> WindowsFolder() {
  auto native = NativeWindowsFolder();
  if (!native) return native.status();
  return PreparedFolder(*native);
}

Result<std::string> SystemFolder() {
  auto native = NativeWindowsFolder();
  if (!native) return native.status();
  return PreparedFolder(internal::JoinNative(*native, "system32"));
}

}  // namespace platform::os
