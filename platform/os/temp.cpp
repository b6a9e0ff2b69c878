#include "platform/os/temp.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "platform/os/internal.h"
#include "platform/os/kill_point.h"
#include "platform/os/path.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::os {

namespace rt = platform::runtime;

namespace {

Status TempFolderFailure(std::string_view reason, const std::string& native) {
  return Status(ErrorCode::kAccessDenied,
                "Der temporäre Ordner ist nicht verwendbar ("_a + std::string(reason) + "): " +
                    rt::Utf8ToCp1252(native));
}

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// The names in a folder, upper-cased, to try candidates against.
std::unordered_set<std::string> UpperNames(const std::string& native) {
  std::unordered_set<std::string> names;
  int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return names;
  }
  while (dirent* entry = readdir(dir)) {
    if (auto name = rt::Utf8ToCp1252Strict(entry->d_name)) names.insert(rt::Upper(*name));
  }
  closedir(dir);
  return names;
}

}  // namespace

namespace internal {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  if (const passwd* user = getpwuid(geteuid()); user && user->pw_dir) return user->pw_dir;
  return {};
}

int CreateLevels(const std::string& native) {
  std::size_t at = 1;
  while (at <= native.size()) {
    std::size_t next = native.find('/', at);
    if (next == std::string::npos) next = native.size();
    const std::string level = native.substr(0, next);
    if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    at = next + 1;
  }
  return 0;
}

}  // namespace internal

Result<std::string> TempFolder() {
  std::string base;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') {
    base = cache;
  } else {
    const std::string home = internal::HomeFolder();
    if (home.empty()) return TempFolderFailure("kein Benutzerordner", "~/.cache");
    base = internal::JoinNative(home, ".cache");
  }
  const std::string native = internal::JoinNative(internal::JoinNative(base, "quorvell"), "tmp");
  if (int error = internal::CreateLevels(native); error != 0) {
    return internal::Failure(error, rt::Utf8ToCp1252(native));
  }
  struct stat st {};
  if (lstat(native.c_str(), &st) != 0) return internal::Failure(errno, rt::Utf8ToCp1252(native));
  if (!S_ISDIR(st.st_mode)) return TempFolderFailure("kein Ordner", native);
  if (st.st_uid != geteuid()) return TempFolderFailure("gehört einem anderen Benutzer"_a, native);
  if ((st.st_mode & 07777) != 0700 && ::chmod(native.c_str(), 0700) != 0) {
    return internal::Failure(errno, rt::Utf8ToCp1252(native));
  }
  auto windows = WindowsPathOf(native);
  if (!windows) return windows.status();
  if (windows->back() != '\\') *windows += '\\';
  return windows;
}

Result<std::string> CreateTempFile(std::string_view windowsFolder, std::string_view prefix) {
  auto folder = ResolvePath(windowsFolder);
  if (!folder) return folder.status();
  struct stat st {};
  if (!folder->exists || stat(folder->native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Status(ErrorCode::kPathNotFound, ErrorText(ErrorCode::kPathNotFound) + ": " + folder->windows);
  }
  std::string windowsStem = folder->windows;
  if (windowsStem.back() != '\\') windowsStem += '\\';
  const std::string stem(prefix.substr(0, 3));

  const std::unordered_set<std::string> taken = UpperNames(folder->native);
  constexpr unsigned kNames = 0xFFFF;  // the numbers 1 .. FFFF
  const unsigned start = rt::TickCount() & 0xFFFF;
  for (unsigned i = 0; i < kNames; ++i) {
    const unsigned number = (start + kNames - 1 + i) % kNames + 1;
    const std::string name = stem + Hex(number) + ".TMP";
    if (taken.contains(rt::Upper(name))) continue;
    const std::string native = internal::JoinNative(folder->native, rt::Cp1252ToUtf8(name));
    if (int error = internal::FileStep(FileStepKind::kCreate, -1, native); error != 0)
      return internal::Failure(error, windowsStem + name);
    int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return windowsStem + name;
    }
    if (errno != EEXIST) return internal::Failure(errno, windowsStem + name);
  }
  return Status(ErrorCode::kFileExists,
                "Im Ordner ist kein temporärer Dateiname mehr frei: "_a + folder->windows);
}

Result<std::string> TickFileName(std::string_view extension) {
  auto folder = TempFolder();
  if (!folder) return folder.status();
  return *folder + std::to_string(rt::TickCount()) + "." + std::string(extension);
}

}  // namespace platform::os
