/*
 * Maps Windows paths (drive letter, backslashes, Windows-1252 names) onto Linux paths through a
 * process-wide table of drive folders, and back. ResolvePath runs SplitPath, which checks the
 * characters and fills in drive and folders from the current folder, then Walk, which tries the
 * exact spelling with one stat and otherwise looks up each name without regard to case.
 * WindowsPathOf goes the other way by choosing the drive whose folder is the deepest prefix of the
 * Linux path. The table is shared by all threads behind one mutex and starts with Z: as "/".
 * DisplayPath and DisplayPathsIn rewrite Windows paths into Linux paths for messages.
 */
#include "platform/os/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/os/internal.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::os {

namespace rt = platform::runtime;

namespace internal {

// Rejects a name the strict conversion cannot spell, then any byte below 32 and the nine
// characters Windows reserves, so "a:b" gives nullopt.
std::optional<std::string> WindowsName(std::string_view linuxName) {
  auto name = rt::Utf8ToCp1252Strict(linuxName);
  if (!name) return std::nullopt;
  for (char c : *name) {
    auto b = static_cast<unsigned char>(c);
    if (b < 32) return std::nullopt;
    switch (c) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return std::nullopt;
      default: break;
    }
  }
  return name;
}

Status UnspellableStatus(std::string_view linuxText) {
  return Status(ErrorCode::kInvalidName,
                "Der Linux-Name lässt sich nicht als Windows-Name in Windows-1252 schreiben: "_a +
                    rt::Utf8ToCp1252(linuxText));
}

std::string JoinNative(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // JoinNative("/", "a") gives "/a", not "//a"; an empty folder gives "/name".
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string NativeParent(std::string_view native) {
  auto slash = native.rfind('/');
  // "a" gives ".", "/a" gives "/", "/a/b" gives "/a".
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(native.substr(0, slash));
}

std::string NativeBaseName(std::string_view native) {
  auto slash = native.rfind('/');
  return std::string(slash == std::string_view::npos ? native : native.substr(slash + 1));
}

Status Failure(int error, std::string_view windowsPath) { return ErrnoStatus(error, windowsPath); }

int RenameNoReplace(const std::string& from, const std::string& to) {
  // EINVAL or ENOSYS means the file system or kernel lacks the flag; then lstat tests the target,
  // so even a dangling symbolic link there counts as existing.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat st {};
  if (lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace internal

namespace {

using internal::JoinNative;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Splits on a set of separators and applies "." and ".." on the text.
template <typename IsSep>
void AppendComponents(std::string_view text, IsSep isSep, std::vector<std::string>& out) {
  // The loop runs up to i equal to the size so the part after the last separator is taken;
  // "a\.\b\..\c" gives {a, c}, and ".." at the top is dropped, so "/../a" gives {a}.
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t j = i;
    while (j < text.size() && !isSep(text[j])) ++j;
    std::string_view part = text.substr(i, j - i);
    if (part.empty() || part == ".") {
      // nothing
    } else if (part == "..") {
      if (!out.empty()) out.pop_back();
    } else {
      out.emplace_back(part);
    }
    i = j + 1;
  }
}

std::vector<std::string> NativeComponents(std::string_view native) {
  std::vector<std::string> out;
  AppendComponents(native, [](char c) { return c == '/'; }, out);
  return out;
}

std::string NativeFromComponents(const std::vector<std::string>& parts) {
  if (parts.empty()) return "/";
  std::string out;
  for (const auto& part : parts) out += "/" + part;
  return out;
}

// The drive table: Linux folders (UTF-8, lexically normal) by letter.
struct Drives {
  std::mutex mutex;
  std::array<std::optional<std::string>, 26> folders;
  // Z: starts at the Linux root; MapDrive can replace it and UnmapDrive can remove it.
  Drives() { folders['Z' - 'A'] = "/"; }
};

Drives& TheDrives() {
  static Drives drives;
  return drives;
}

std::optional<std::string> DriveFolder(char letter) {
  Drives& drives = TheDrives();
  std::lock_guard lock(drives.mutex);
  // The letter must already be an upper-case A to Z; callers pass UpperLetter results or
  // SplitPath's drive.
  return drives.folders[static_cast<std::size_t>(letter - 'A')];
}

Status UnmappedDrive(char letter) {
  return Status(ErrorCode::kPathNotFound,
                std::string("Das Laufwerk ") + letter + ": ist keinem Linux-Ordner zugeordnet");
}

bool HasForbiddenCharacter(std::string_view path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    // A colon passes only as the second character after an ASCII letter: "C:\a" passes, "C:\a:b"
    // and "1:\a" do not.
    if (static_cast<unsigned char>(c) < 32) return true;
    switch (c) {
      case '*': case '?': case '"': case '<': case '>': case '|': return true;
      case ':':
        if (i != 1 || !IsAsciiLetter(path[0])) return true;
        break;
      default: break;
    }
  }
  return false;
}

struct CaselessMatch {
  std::string native;   // the name on disk (UTF-8)
  std::string windows;  // the same in Windows-1252
};

// Another entry of the folder whose name equals `name` without regard to
// case; of several, the first in byte order, so that the choice is stable.
std::optional<CaselessMatch> FindCaseless(const std::string& folder, const std::string& name,
                                          const std::string& nativeName) {
  // On success closedir also closes fd; only a failed fdopendir needs the explicit close.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return std::nullopt;
  }
  const std::string wanted = rt::Upper(name);
  std::optional<CaselessMatch> best;
  while (dirent* entry = readdir(dir)) {
    std::string_view onDisk = entry->d_name;
    // The exact name already failed its stat, so it is skipped; names Windows-1252 cannot spell or
    // of another length are skipped before the upper-case compare.
    if (onDisk == "." || onDisk == ".." || onDisk == nativeName) continue;
    auto spelled = internal::WindowsName(onDisk);
    if (!spelled || spelled->size() != name.size() || rt::Upper(*spelled) != wanted) continue;
    // Of "Akte" and "AKTE" both matching "akte", "AKTE" is lower in byte order and wins.
    if (!best || onDisk < best->native) best = CaselessMatch{std::string(onDisk), *spelled};
  }
  closedir(dir);
  return best;
}

std::string WindowsFromComponents(char drive, const std::vector<std::string>& parts) {
  std::string out{drive, ':'};
  // The root of a drive is spelled "C:\".
  if (parts.empty()) return out + "\\";
  for (const auto& part : parts) out += "\\" + part;
  return out;
}

// Walks the components below the drive's folder.
Result<HostPath> Walk(char drive, const std::vector<std::string>& parts, std::string_view original) {
  auto folder = DriveFolder(drive);
  if (!folder) return UnmappedDrive(drive);

  HostPath result;
  // The exact spelling of the whole path is the common case: one call.
  std::string exact = *folder;
  for (const auto& part : parts) exact = JoinNative(exact, rt::Cp1252ToUtf8(part));
  struct stat st {};
  if (stat(exact.c_str(), &st) == 0) {
    result.native = exact;
    result.windows = WindowsFromComponents(drive, parts);
    result.exists = true;
    return result;
  }

  std::string native = *folder;
  std::vector<std::string> found;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const std::string nativeName = rt::Cp1252ToUtf8(parts[i]);
    std::string candidate = JoinNative(native, nativeName);
    std::string spelled = parts[i];
    // The slow walk handles one name at a time: the exact name first, then a caseless match only
    // when the exact name is missing (ENOENT).
    bool present = stat(candidate.c_str(), &st) == 0;
    if (!present) {
      int error = errno;
      // ENOTDIR means a name before this one is a file.
      if (error == ENOTDIR) {
        return Status(ErrorCode::kPathNotFound,
                      ErrorText(ErrorCode::kPathNotFound) + ": " + std::string(original));
      }
      // Any other error, such as EACCES, is reported with the path as given.
      if (error != ENOENT) return internal::Failure(error, original);
      if (auto match = FindCaseless(native, parts[i], nativeName)) {
        candidate = JoinNative(native, match->native);
        spelled = match->windows;
        present = stat(candidate.c_str(), &st) == 0;
      }
    }
    // A missing name, or a name that is no folder, before the last one ends the walk; a missing
    // last name still yields its Linux path with exists false, so a caller can create it there.
    if (!present || (!last && !S_ISDIR(st.st_mode))) {
      if (!last) {
        return Status(ErrorCode::kPathNotFound,
                      ErrorText(ErrorCode::kPathNotFound) + ": " + std::string(original));
      }
      result.exists = false;
    } else {
      result.exists = true;
    }
    native = std::move(candidate);
    // Keeps the spelling found on disk when a caseless match was taken, else the name as given.
    found.push_back(std::move(spelled));
  }
  // Reached with no parts only after the quick stat of the drive folder failed, so exists is
  // decided by that folder alone.
  if (parts.empty()) result.exists = stat(native.c_str(), &st) == 0;
  result.native = std::move(native);
  result.windows = WindowsFromComponents(drive, found);
  return result;
}

Result<std::string> NativeCurrentFolder() {
  std::vector<char> buffer(256);
  // The buffer doubles on ERANGE, 256, 512, 1024 and so on, until the folder fits.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return internal::Failure(errno, "");
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

// A Windows path taken apart: its drive letter and its components below the
// drive's root, "." and ".." applied.
struct PathParts {
  char drive = 0;
  std::vector<std::string> parts;
};

Result<PathParts> SplitPath(std::string_view path) {
  if (path.empty()) return Status(ErrorCode::kPathNotFound, ErrorText(ErrorCode::kPathNotFound));
  if (HasForbiddenCharacter(path)) {
    return Status(ErrorCode::kInvalidName, ErrorText(ErrorCode::kInvalidName) + ": " + std::string(path));
  }
  // Two leading separators name a network path, which is refused.
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    return Status(ErrorCode::kBadNetPath, ErrorText(ErrorCode::kBadNetPath) + ": " + std::string(path));
  }

  PathParts split;
  std::string_view rest = path;
  if (path.size() >= 2 && path[1] == ':') {
    split.drive = UpperLetter(path[0]);
    rest = path.substr(2);
  }
  const bool rooted = !rest.empty() && IsSeparator(rest[0]);
  // With the current folder at D:\work, "x" gives D:\work\x, "\x" gives D:\x, "D:x" gives
  // D:\work\x and "C:x" gives C:\x.
  if (split.drive == 0 || !rooted) {
    // The current folder supplies the drive, and for a relative path the
    // folders in front of it (on another drive: its root).
    auto current = CurrentFolder();
    if (!current) return current.status();
    // The current folder comes from WindowsPathOf, so its first character is the drive and the
    // text after it starts at that drive's root.
    const char currentDrive = (*current)[0];
    if (split.drive == 0) split.drive = currentDrive;
    if (!rooted && split.drive == currentDrive)
      AppendComponents(std::string_view(*current).substr(2), IsSeparator, split.parts);
  }
  AppendComponents(rest, IsSeparator, split.parts);
  return split;
}

}  // namespace

Result<HostPath> ResolvePath(std::string_view path) {
  auto split = SplitPath(path);
  if (!split) return split.status();
  return Walk(split->drive, split->parts, path);
}

std::string DisplayPath(std::string_view windowsPath) {
  if (windowsPath.empty()) return {};
  std::string shown;
  if (auto resolved = ResolvePath(windowsPath)) {
    shown = rt::Utf8ToCp1252(resolved->native);
  } else if (auto split = SplitPath(windowsPath); split && DriveFolder(split->drive)) {
    // A folder on the way is missing: the names as given, below the drive's
    // Linux folder.
    shown = rt::Utf8ToCp1252(*DriveFolder(split->drive));
    for (const std::string& part : split->parts) {
      if (shown.empty() || shown.back() != '/') shown += '/';
      shown += part;
    }
  } else {
    return std::string(windowsPath);
  }
  // A trailing separator of the given path is kept as a trailing "/".
  if (IsSeparator(windowsPath.back()) && (shown.empty() || shown.back() != '/')) shown += '/';
  return shown;
}

std::string DisplayPathsIn(std::string_view text) {
  const auto isAlnum = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  };
  const auto endsPath = [](char c) {
    return c == ' ' || c == ':' || c == ')' || c == ',' || c == ';' || c == '\r' || c == '\n' || c == '"';
  };
  std::string shown;
  std::size_t at = 0;
  while (at < text.size()) {
    // A path starts at a letter followed by ":\" that does not follow a letter or digit.
    const bool drive = at + 2 < text.size() && isAlnum(text[at]) && !(text[at] >= '0' && text[at] <= '9') &&
                       text[at + 1] == ':' && text[at + 2] == '\\' && (at == 0 || !isAlnum(text[at - 1]));
    if (!drive) {
      shown += text[at++];
      continue;
    }
    // The places a path may end, up to the end of its line.
    std::vector<std::size_t> ends;
    // Every place a path may end, up to the line end, is tried from the longest: for "C:\Akten\Neu
    // Datei.txt fehlt" the whole text does not exist, "C:\Akten\Neu Datei.txt" does and is taken.
    std::size_t end = at + 3;
    for (; end < text.size() && text[end] != '\r' && text[end] != '\n' && text[end] != '"'; ++end)
      if (endsPath(text[end])) ends.push_back(end);
    ends.push_back(end);
    std::size_t chosen = std::string_view::npos;
    std::size_t resolvable = std::string_view::npos;
    for (auto it = ends.rbegin(); it != ends.rend() && chosen == std::string_view::npos; ++it) {
      auto resolved = ResolvePath(text.substr(at, *it - at));
      if (!resolved) continue;
      if (resolved->exists) chosen = *it;
      if (resolvable == std::string_view::npos) resolvable = *it;
    }
    // With nothing existing, the longest text that resolves is taken, else the text up to the
    // first space or line end.
    if (chosen == std::string_view::npos) chosen = resolvable;
    if (chosen == std::string_view::npos) chosen = std::min(text.find(' ', at), end);
    shown += DisplayPath(text.substr(at, chosen - at));
    // The character at `chosen` is copied on the next round as plain text.
    at = chosen;
  }
  return shown;
}

Result<std::string> WindowsPathOf(std::string_view nativePath) {
  if (nativePath.empty() || nativePath[0] != '/') {
    return Status(ErrorCode::kInvalidParameter,
                  "Kein absoluter Linux-Pfad: " + rt::Utf8ToCp1252(nativePath));
  }
  const std::vector<std::string> parts = NativeComponents(nativePath);

  char drive = 0;
  std::size_t depth = 0;
  {
    Drives& drives = TheDrives();
    std::lock_guard lock(drives.mutex);
    // A later letter replaces the match only when its folder is strictly deeper: with K at
    // /srv/kanzlei and Z at "/", "/srv/kanzlei/a" gives K with depth 2, and Z at depth 0 is
    // skipped; letters with the same folder leave the first in alphabetical order.
    for (std::size_t i = 0; i < drives.folders.size(); ++i) {
      if (!drives.folders[i]) continue;
      const auto folder = NativeComponents(*drives.folders[i]);
      if (folder.size() > parts.size() || (drive != 0 && folder.size() <= depth)) continue;
      if (!std::equal(folder.begin(), folder.end(), parts.begin())) continue;
      drive = static_cast<char>('A' + i);
      depth = folder.size();
    }
  }
  if (drive == 0) {
    return Status(ErrorCode::kPathNotFound,
                  "Der Linux-Pfad liegt auf keinem Laufwerk: " + rt::Utf8ToCp1252(nativePath));
  }
  std::vector<std::string> spelled;
  // Every name below the drive's folder must be spellable, or the whole conversion fails.
  for (std::size_t i = depth; i < parts.size(); ++i) {
    auto name = internal::WindowsName(parts[i]);
    if (!name) return internal::UnspellableStatus(nativePath);
    spelled.push_back(std::move(*name));
  }
  return WindowsFromComponents(drive, spelled);
}

Status MapDrive(char letter, std::string_view linuxFolder) {
  if (!IsAsciiLetter(letter)) {
    return Status(ErrorCode::kInvalidParameter, std::string("Kein Laufwerksbuchstabe: ") + letter);
  }
  // The folder comes in Windows-1252 and is stored in UTF-8 and lexically normal: "/mnt//daten/./"
  // becomes "/mnt/daten".
  const std::string native = rt::Cp1252ToUtf8(linuxFolder);
  if (native.empty() || native[0] != '/') {
    return Status(ErrorCode::kInvalidParameter,
                  "Das Laufwerk braucht einen absoluten Linux-Ordner: " + std::string(linuxFolder));
  }
  Drives& drives = TheDrives();
  std::lock_guard lock(drives.mutex);
  // A lower-case letter fills the same slot as its upper case; Z: may be remapped too.
  drives.folders[static_cast<std::size_t>(UpperLetter(letter) - 'A')] =
      NativeFromComponents(NativeComponents(native));
  return {};
}

void UnmapDrive(char letter) {
  if (!IsAsciiLetter(letter)) return;
  Drives& drives = TheDrives();
  std::lock_guard lock(drives.mutex);
  drives.folders[static_cast<std::size_t>(UpperLetter(letter) - 'A')].reset();
}

Result<std::string> CurrentFolder() {
  auto native = NativeCurrentFolder();
  if (!native) return native.status();
  return WindowsPathOf(*native);
}

Status SetCurrentFolder(std::string_view windowsPath) {
  auto resolved = ResolvePath(windowsPath);
  if (!resolved) return resolved.status();
  // A missing last name fails with ENOENT; a file in its place makes chdir fail with ENOTDIR,
  // reported as an invalid folder.
  if (!resolved->exists) return internal::Failure(ENOENT, windowsPath);
  if (chdir(resolved->native.c_str()) != 0) {
    if (errno == ENOTDIR) {
      return Status(ErrorCode::kInvalidDirectory,
                    ErrorText(ErrorCode::kInvalidDirectory) + ": " + std::string(windowsPath));
    }
    return internal::Failure(errno, windowsPath);
  }
  return {};
}

DriveType GetDriveType(char letter) {
  if (!IsAsciiLetter(letter)) return DriveType::kNoRootDir;
  auto folder = DriveFolder(UpperLetter(letter));
  if (!folder) return DriveType::kNoRootDir;
  struct stat st {};
  // An unmapped letter, or a drive folder that is missing or no folder, answers no root; a failed
  // statfs answers unknown, and a file system type not listed counts as fixed.
  if (stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DriveType::kNoRootDir;
  struct statfs fs {};
  if (statfs(folder->c_str(), &fs) != 0) return DriveType::kUnknown;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case CODA_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case V9FS_MAGIC:
    case 0x00C36400UL:  // Ceph
      return DriveType::kRemote;
    case ISOFS_SUPER_MAGIC:
    case 0x15013346UL:  // UDF
      return DriveType::kCdRom;
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
      return DriveType::kRamDisk;
    default:
      return DriveType::kFixed;
  }
}

}  // namespace platform::os
