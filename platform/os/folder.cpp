/*
 * Carries out the folder operations on Linux: each first resolves the Windows path through
 * ResolvePath, then calls the matching POSIX function on the native path and turns errno values
 * into the statuses folder.h promises. ListFolder reads the entries through a directory
 * descriptor, keeps those whose names convert to Windows names and match the pattern, stats each
 * for kind, size and modification time, and sorts them without regard to case. Pattern matching
 * uppercases both sides and hands them to a case-sensitive glob matcher.
 */
#include "platform/os/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/os/internal.h"
#include "platform/os/path.h"
#include "platform/runtime/strings.h"

namespace platform::os {

namespace rt = platform::runtime;

namespace {

// Matches with one backtrack point, the latest "*": on a mismatch that star takes one more
// character. For "ABXC" against "A*C", the "*" first takes nothing, then "B", then "BX", and "C"
// matches.
bool GlobMatch(std::string_view name, std::string_view pattern) {
  std::size_t n = 0, p = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

rt::LocalTime LocalTimeOf(const timespec& when) {
  std::tm parts{};
  time_t seconds = when.tv_sec;
  localtime_r(&seconds, &parts);
  rt::LocalTime out;
  out.date = rt::Date::FromYmd(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
  out.hour = parts.tm_hour;
  out.minute = parts.tm_min;
  out.second = parts.tm_sec;
  // Nanoseconds are cut down to whole milliseconds: 999999999 gives 999.
  out.millisecond = static_cast<int>(when.tv_nsec / 1000000);
  return out;
}

}  // namespace

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  const std::string upperName = rt::Upper(name);
  const std::string upperPattern = rt::Upper(pattern);
  // Answered directly, since the glob would demand a dot that many names lack.
  if (upperPattern == "*.*") return true;
  if (GlobMatch(upperName, upperPattern)) return true;
  // "NAME.*" also matches "NAME" without an extension.
  return upperPattern.size() >= 2 && upperPattern.ends_with(".*") &&
         GlobMatch(upperName, std::string_view(upperPattern).substr(0, upperPattern.size() - 2));
}

bool FolderExists(std::string_view windowsPath) {
  auto resolved = ResolvePath(windowsPath);
  if (!resolved || !resolved->exists) return false;
  struct stat st {};
  return stat(resolved->native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FolderIsWritable(std::string_view windowsPath) {
  auto resolved = ResolvePath(windowsPath);
  if (!resolved || !resolved->exists) return false;
  // The effective rights decide, as for the writes that follow.
  return ::faccessat(AT_FDCWD, resolved->native.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

Status CreateFolder(std::string_view windowsPath) {
  auto resolved = ResolvePath(windowsPath);
  if (!resolved) return resolved.status();
  if (resolved->exists) {
    return Status(ErrorCode::kAlreadyExists,
                  ErrorText(ErrorCode::kAlreadyExists) + ": " + resolved->windows);
  }
  if (::mkdir(resolved->native.c_str(), 0777) != 0) {
    if (errno == EEXIST) {
      return Status(ErrorCode::kAlreadyExists,
                    ErrorText(ErrorCode::kAlreadyExists) + ": " + resolved->windows);
    }
    // mkdir reports a missing folder above as ENOENT; it is passed on as ENOTDIR so the error
    // names a missing path, not a missing file.
    return internal::Failure(errno == ENOENT ? ENOTDIR : errno, resolved->windows);
  }
  return {};
}

Status RemoveFolder(std::string_view windowsPath) {
  auto resolved = ResolvePath(windowsPath);
  if (!resolved) return resolved.status();
  if (!resolved->exists) return internal::Failure(ENOENT, resolved->windows);
  if (::rmdir(resolved->native.c_str()) != 0) {
    if (errno == ENOTDIR) {
      return Status(ErrorCode::kInvalidDirectory,
                    ErrorText(ErrorCode::kInvalidDirectory) + ": " + resolved->windows);
    }
    // POSIX lets rmdir report a non-empty folder as either EEXIST or ENOTEMPTY; both come out as
    // ENOTEMPTY.
    return internal::Failure(errno == EEXIST ? ENOTEMPTY : errno, resolved->windows);
  }
  return {};
}

Result<std::vector<FolderEntry>> ListFolder(std::string_view windowsFolder, std::string_view pattern) {
  auto resolved = ResolvePath(windowsFolder);
  if (!resolved) return resolved.status();
  if (!resolved->exists) return internal::Failure(ENOENT, resolved->windows);
  int fd = ::open(resolved->native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOTDIR) {
      return Status(ErrorCode::kInvalidDirectory,
                    ErrorText(ErrorCode::kInvalidDirectory) + ": " + resolved->windows);
    }
    return internal::Failure(errno, resolved->windows);
  }
  // On success the stream owns fd and closedir closes it; on failure fd is still this function's
  // to close.
  DIR* dir = fdopendir(fd);
  if (!dir) {
    int error = errno;
    ::close(fd);
    return internal::Failure(error, resolved->windows);
  }
  std::vector<FolderEntry> entries;
  while (dirent* entry = readdir(dir)) {
    std::string_view onDisk = entry->d_name;
    if (onDisk == "." || onDisk == "..") continue;
    auto name = internal::WindowsName(onDisk);
    if (!name || !MatchesPattern(*name, pattern)) continue;
    struct stat st {};
    if (fstatat(fd, entry->d_name, &st, 0) != 0) continue;  // a dangling link
    FolderEntry out;
    out.name = std::move(*name);
    out.isFolder = S_ISDIR(st.st_mode);
    out.hidden = onDisk.front() == '.';
    out.size = out.isFolder ? 0 : static_cast<std::uint64_t>(st.st_size);
    out.modified = LocalTimeOf(st.st_mtim);
    entries.push_back(std::move(out));
  }
  closedir(dir);
  // Names equal apart from case, which Linux allows side by side, fall back to a byte comparison
  // so the order is fixed: "A" before "a".
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
    const std::string ua = rt::Upper(a.name), ub = rt::Upper(b.name);
    return ua != ub ? ua < ub : a.name < b.name;
  });
  return entries;
}

}  // namespace platform::os
