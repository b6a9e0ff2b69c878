/*
 * Copies a file through a temporary name so the target name only ever shows a whole copy. CopyFile
 * resolves both paths and opens the source. It refuses a folder on either side, and refuses a
 * target that is the source itself (same device and inode). It then creates a new file in the
 * target's folder and copies the content into it. Mode bits and times follow, then a sync, a close
 * and a rename onto the target. Before each system step, the internal FileStep or ReadStep is
 * asked first, and a nonzero answer fails that step as its errno.
 */
#include "platform/os/copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/internal.h"
#include "platform/os/kill_point.h"
#include "platform/os/path.h"

namespace platform::os {

namespace {

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Creates the temporary file beside the target; a few names are tried, and
// only a name that exists already makes the next one worth trying.
int CreateTemporary(const std::string& folder, std::string& name, int& error) {
  // Shared by every call in the process, so concurrent copies into one folder draw different
  // numbers; the process id keeps names of other processes apart.
  static std::atomic<unsigned> counter{0};
  // Only EEXIST moves on to the next name; after 100 taken names the call fails with error left at
  // EEXIST.
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = internal::JoinNative(
        folder, ".~qvcopy-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp");
    if ((error = internal::FileStep(FileStepKind::kCreate, -1, name)) != 0) return -1;
    // O_EXCL never opens a file that is already there; mode 0600 holds until fchmod copies the
    // source's bits.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    error = errno;
    if (error != EEXIST) return -1;
  }
  return -1;
}

// Copies the content; false with errno set when a read or write failed.
// Each read and each write is a step of the file layer's seams.
bool CopyContent(int from, int to) {
  std::vector<char> buffer(1 << 20);
  std::uint64_t offset = 0;
  for (;;) {
    // Asked before every read, including the last one that finds the end of the file.
    if (int error = internal::ReadStep(); error != 0) {
      errno = error;
      return false;
    }
    ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // End of the source: an empty source gives an empty copy.
    if (n == 0) return true;
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(n));
    // The step sees each chunk at its offset in the copy: after a full first read of 1048576
    // bytes, the next chunk is reported at 1048576.
    if (int error = internal::FileStep(FileStepKind::kWrite, to, {}, offset, bytes); error != 0) {
      errno = error;
      return false;
    }
    offset += static_cast<std::uint64_t>(n);
    // A write may take fewer bytes than asked, so the chunk is written until all n bytes are out;
    // EINTR retries.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += w;
    }
  }
}

}  // namespace

Status CopyFile(std::string_view fromPath, std::string_view toPath, Overwrite overwrite) {
  auto from = ResolvePath(fromPath);
  if (!from) return from.status();
  if (!from->exists) return internal::Failure(ENOENT, from->windows);
  auto to = ResolvePath(toPath);
  if (!to) return to.status();

  Fd source;
  source.fd = ::open(from->native.c_str(), O_RDONLY | O_CLOEXEC);
  if (source.fd < 0) return internal::Failure(errno, from->windows);
  struct stat sourceStat {};
  // Checked on the open descriptor, so the checks apply to the very file that is read.
  if (fstat(source.fd, &sourceStat) != 0) return internal::Failure(errno, from->windows);
  if (S_ISDIR(sourceStat.st_mode)) return internal::Failure(EISDIR, from->windows);

  if (to->exists) {
    struct stat targetStat {};
    // stat follows links, so a link to the source shows its device and inode; if stat fails, both
    // checks are skipped and only the overwrite rule applies.
    if (stat(to->native.c_str(), &targetStat) == 0) {
      if (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino) {
        return Status(ErrorCode::kSharingViolation,
                      "Eine Datei kann nicht auf sich selbst kopiert werden: " + from->windows + " -> " +
                          to->windows);
      }
      if (S_ISDIR(targetStat.st_mode)) return internal::Failure(EISDIR, to->windows);
    }
    // With kNo, an existing target fails before any temporary file exists.
    if (overwrite == Overwrite::kNo) return internal::Failure(EEXIST, to->windows);
  }

  std::string temporary;
  int error = 0;
  Fd target;
  // In the target's own folder, so the final rename stays on one file system (rename across file
  // systems fails with EXDEV).
  target.fd = CreateTemporary(internal::NativeParent(to->native), temporary, error);
  if (target.fd < 0) return internal::Failure(error, to->windows);

  // Removes the temporary on any later failure; the descriptor, if still open, is closed by Fd on
  // return.
  auto fail = [&](int code) {
    (void)internal::FileStep(FileStepKind::kErase, -1, temporary);
    ::unlink(temporary.c_str());
    return internal::Failure(code, to->windows);
  };
  if (!CopyContent(source.fd, target.fd)) return fail(errno);
  // 07777 keeps permission, setuid, setgid and sticky bits and drops the file-type bits.
  if (::fchmod(target.fd, sourceStat.st_mode & 07777) != 0) return fail(errno);
  // Access time first, then modification time, the order futimens expects.
  const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
  if (::futimens(target.fd, times) != 0) return fail(errno);
  if (int step = internal::FileStep(FileStepKind::kSync, target.fd, {}); step != 0) return fail(step);
  // The data reaches the disk before the name is switched, so the target never names an unsynced
  // copy.
  if (::fsync(target.fd) != 0) return fail(errno);
  // exchange leaves -1 behind so Fd does not close it a second time; a failing close also fails
  // the copy.
  if (::close(std::exchange(target.fd, -1)) != 0) return fail(errno);

  if (int step = internal::FileStep(FileStepKind::kRename, -1, temporary, 0, {}, to->native); step != 0)
    return fail(step);
  // kNo goes through RenameNoReplace, whose nonzero result fails and removes the temporary; kYes
  // uses rename, which replaces an existing target in one step.
  if (overwrite == Overwrite::kNo) {
    if (int failed = internal::RenameNoReplace(temporary, to->native); failed != 0) return fail(failed);
  } else if (::rename(temporary.c_str(), to->native.c_str()) != 0) {
    return fail(errno);
  }
  return {};
}

}  // namespace platform::os
