#include "platform/os/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "platform/os/block_cache.h"
#include "platform/os/internal.h"
#include "platform/os/io_ring.h"
#include "platform/os/kill_point.h"
#include "platform/os/path.h"
#include "platform/runtime/codepage.h"

namespace platform::os {

namespace rt = platform::runtime;

namespace {

constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

// The calls made by this thread's Files besides those of the ring
// (CountedFileCalls).
thread_local FileCalls counted;

void CountRead() {
  ++counted.reads;
  ++counted.all;
}
void CountCall() { ++counted.all; }

// A descriptor that is open but not for writing answers EBADF to a write;
// Windows calls that access denied.
Status WriteFailure(int fd, int error, std::string_view windowsPath) {
  return internal::Failure(fd >= 0 && error == EBADF ? EACCES : error, windowsPath);
}

Status Missing(std::string_view windowsPath) { return internal::Failure(ENOENT, windowsPath); }

// Hands a folder's entries to the disk, so that a file created, renamed or
// deleted in it stays so after a power cut.
int SyncFolderOf(const std::string& native) {
  const std::string folder = internal::NativeParent(native);
  if (int error = internal::FileStep(FileStepKind::kSyncFolder, -1, folder); error != 0) return error;
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) error = errno;
  ::close(fd);
  return error;
}

Status BadRange(std::string_view windowsPath) {
  return Status(ErrorCode::kInvalidParameter, ErrorText(ErrorCode::kInvalidParameter) + ": " +
                                                  std::string(windowsPath));
}

// The last name of a Windows path as the caller wrote it.
std::string_view LastWindowsName(std::string_view windowsPath) {
  auto cut = windowsPath.find_last_of("\\/");
  std::string_view name = cut == std::string_view::npos ? windowsPath : windowsPath.substr(cut + 1);
  if (cut == std::string_view::npos && name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  return name;
}

FileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

Result<FileIdentity> File::Identity() const {
  CountCall();
  struct stat st {};
  if (fstat(fd_, &st) != 0) return internal::Failure(errno, path_);
  return IdentityOf(st);
}

Result<FileIdentity> IdentityAt(const HostPath& path) {
  CountCall();
  struct stat st {};
  if (stat(path.native.c_str(), &st) != 0) return internal::Failure(errno, path.windows);
  return IdentityOf(st);
}

Result<File> File::Open(std::string_view windowsPath, Access access) {
  auto resolved = ResolvePath(windowsPath);
  if (!resolved) return resolved.status();
  if (!resolved->exists) return Missing(resolved->windows);
  const int flags = (access == Access::kRead ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  if (int error = internal::OpenStep(resolved->native, access != Access::kRead); error != 0) return internal::Failure(error, resolved->windows);
  counted.all += 2;  // open and fstat
  int fd = ::open(resolved->native.c_str(), flags);
  if (fd < 0) return internal::Failure(errno, resolved->windows);
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return internal::Failure(EISDIR, resolved->windows);
  }
  return File(fd, std::move(resolved->windows));
}

Result<File> File::Create(std::string_view windowsPath, Creation creation, EntrySync entry) {
  auto resolved = ResolvePath(windowsPath);
  if (!resolved) return resolved.status();
  return Create(*resolved, creation, entry);
}

Result<File> File::Create(const HostPath& path, Creation creation, EntrySync entry) {
  int flags = O_RDWR | O_CREAT | O_CLOEXEC;
  flags |= creation == Creation::kNew ? O_EXCL : O_TRUNC;
  if (int error = internal::FileStep(FileStepKind::kCreate, -1, path.native); error != 0)
    return internal::Failure(error, path.windows);
  CountCall();
  int fd = ::open(path.native.c_str(), flags, 0666);
  if (fd < 0) return internal::Failure(errno, path.windows);
  File file(fd, path.windows);
  if (entry == EntrySync::kUnsynced) return file;
  if (int error = SyncFolderOf(path.native); error != 0) {
    file.Close();
    if (creation == Creation::kNew) ::unlink(path.native.c_str());
    return internal::Failure(error, path.windows);
  }
  return file;
}

File::File() = default;
File::File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), blocks_(std::move(other.blocks_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    blocks_ = std::move(other.blocks_);
  }
  return *this;
}

File::~File() { Close(); }

void File::HoldBlocks(bool on) {
  if (!on) {
    blocks_.reset();
  } else if (!blocks_ && fd_ >= 0) {
    blocks_ = std::make_unique<internal::BlockCache>();
  }
}

void File::Close() {
  blocks_.reset();
  if (fd_ >= 0) {
    CountCall();
    ::close(fd_);
  }
  fd_ = -1;
}

namespace {

// Reads up to into.size() bytes at the offset, fewer only at the end of the
// file: the number read, or the errno.
Result<std::size_t> ReadFromFile(int fd, std::uint64_t offset, std::span<char> into, const std::string& path) {
  std::size_t done = 0;
  while (done < into.size()) {
    if (int error = internal::ReadStep(); error != 0) return internal::Failure(error, path);
    CountRead();
    ssize_t n = ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return internal::Failure(errno, path);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

constexpr std::uint64_t kBlock = internal::BlockCache::kBlockBytes;
// The longest read whose blocks are held (records, index pages).
constexpr std::size_t kHoldMost = 4 * kBlock;

// The whole blocks a range lies in: their start and length.
std::pair<std::uint64_t, std::size_t> BlocksOf(std::uint64_t offset, std::size_t size) {
  const std::uint64_t start = offset / kBlock * kBlock;
  const std::uint64_t end = (offset + size + kBlock - 1) / kBlock * kBlock;
  return {start, static_cast<std::size_t>(end - start)};
}

// Hands the part of `blocks` (read at `start`, `got` bytes of it) that the
// piece at `offset` asks for to `into`; the bytes handed.
std::size_t FromBlocks(const char* blocks, std::size_t got, std::uint64_t start, std::uint64_t offset,
                       std::span<char> into) {
  const auto skip = static_cast<std::size_t>(offset - start);
  if (got <= skip) return 0;
  const std::size_t take = std::min(into.size(), got - skip);
  std::memcpy(into.data(), blocks + skip, take);
  return take;
}

}  // namespace

Result<std::size_t> File::ReadAt(std::uint64_t offset, std::span<char> into) {
  if (offset > kMaxOffset || into.size() > kMaxOffset - offset) return BadRange(path_);
  if (!blocks_) return ReadFromFile(fd_, offset, into, path_);
  if (blocks_->Serve(offset, into)) return into.size();
  // The whole blocks the bytes lie in are read and held, once read before
  // (BlockCache::ReadBefore); a long read (a scan's) is read as it is: a
  // scan reads each block once, and holding them would cost it a copy each.
  const auto [start, length] = BlocksOf(offset, into.size());
  if (length > kHoldMost || start + length > kMaxOffset || !blocks_->ReadBefore(start, length))
    return ReadFromFile(fd_, offset, into, path_);
  // Room for the blocks, kept for the next read of this thread.
  thread_local std::vector<char> scratch;
  if (scratch.size() < length) scratch.resize(length);
  auto read = ReadFromFile(fd_, start, std::span<char>(scratch.data(), length), path_);
  if (!read) return read.status();
  blocks_->Keep(start, std::string_view(scratch.data(), *read));
  return FromBlocks(scratch.data(), *read, start, offset, into);
}

Status File::ReadPieces(std::span<Piece> pieces) {
  // The ring takes a piece of up to 2 GiB; longer ones, and those of a
  // closed file (whose read fails), are read here.
  constexpr std::size_t kRingPiece = std::size_t{1} << 31;
  auto byRing = [](const Piece& piece) {
    return piece.into.size() < kRingPiece && (piece.from == nullptr || piece.from->isOpen());
  };
  auto ownerOf = [this](const Piece& piece) -> File& { return piece.from ? *piece.from : *this; };
  // How each piece is read: from the blocks its file holds; by reads of the
  // whole blocks it lies in, which its file holds from then on (a batch of
  // a file that holds blocks reads what a walk comes back to: the records
  // of an index leaf, spread over the table, or an index's pages); by a
  // read of the piece itself (a file that holds no blocks, or blocks
  // beyond the budget); or here.
  enum class Way : unsigned char { kServed, kBlocks, kRing, kHere };
  std::vector<Way> ways(pieces.size(), Way::kHere);
  std::vector<internal::RingRead> reads;
  reads.reserve(pieces.size());
  // The blocks opened for this batch, read after the pieces' own reads.
  struct Opened {
    File* owner;
    std::uint64_t block;
    char* place;
  };
  std::vector<Opened> opened;
  // Opens the blocks a piece lies in that its file does not hold yet:
  // kBlocks, or kRing when it cannot hold them all.
  auto openBlocks = [&](File& owner, const Piece& piece) {
    const auto [start, length] = BlocksOf(piece.offset, piece.into.size());
    if (length > kHoldMost || start + length > kMaxOffset) return Way::kRing;
    Way way = Way::kBlocks;
    for (std::uint64_t n = start / kBlock; n < (start + length) / kBlock; ++n) {
      const bool inBatch = std::any_of(opened.begin(), opened.end(),
                                       [&](const Opened& o) { return o.owner == &owner && o.block == n; });
      if (inBatch) continue;
      // Held already (short of the piece), or beyond the budget: the piece
      // is read as it is.
      char* place = owner.blocks_->Open(n);
      if (place == nullptr) {
        way = Way::kRing;
      } else {
        opened.push_back({&owner, n, place});
      }
    }
    return way;
  };
  // Pieces in held blocks lie anywhere in memory: the processor is asked
  // for all of them before the first is copied.
  for (const Piece& piece : pieces) {
    const File& owner = ownerOf(piece);
    if (owner.blocks_ && piece.into.size() <= kHoldMost && piece.offset <= kMaxOffset)
      owner.blocks_->Prefetch(piece.offset, piece.into.size());
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    Piece& piece = pieces[i];
    if (piece.offset > kMaxOffset || piece.into.size() > kMaxOffset - piece.offset) return BadRange(path_);
    piece.got = 0;
    File& owner = ownerOf(piece);
    if (owner.blocks_ && owner.blocks_->Serve(piece.offset, piece.into)) {
      piece.got = piece.into.size();
      ways[i] = Way::kServed;
      continue;
    }
    if (!byRing(piece)) continue;
    ways[i] = owner.blocks_ && !piece.into.empty() ? openBlocks(owner, piece) : Way::kRing;
    if (ways[i] == Way::kRing)
      reads.push_back({piece.offset, piece.into.data(), piece.into.size(), -1, piece.from ? piece.from->fd_ : -1});
  }
  const std::size_t pieceReads = reads.size();
  for (const Opened& o : opened) reads.push_back({o.block * kBlock, o.place, kBlock, -1, o.owner->fd_});
  if (!reads.empty() && !internal::ReadFailureArmed()) (void)internal::IoRingRead(fd_, reads);
  // The opened blocks hold what was read into them; a block the ring did
  // not read is read here.
  Status status;
  for (std::size_t b = 0; b < opened.size(); ++b) {
    const Opened& o = opened[b];
    long result = reads[pieceReads + b].result;
    if (result < 0 && status) {
      auto read = ReadFromFile(o.owner->fd_, o.block * kBlock, std::span<char>(o.place, kBlock), o.owner->path_);
      if (read) {
        result = static_cast<long>(*read);
      } else {
        status = read.status();
      }
    }
    o.owner->blocks_->Filled(o.block, result > 0 ? static_cast<std::size_t>(result) : 0);
  }
  if (!status) return status;
  // What the ring read stands; the rest (a piece it did not take or that
  // failed, the end of one it read short, one its blocks do not hold
  // whole: the end of the file) is read here.
  std::size_t r = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    Piece& piece = pieces[i];
    const File& owner = ownerOf(piece);
    if (ways[i] == Way::kServed) continue;
    if (ways[i] == Way::kBlocks && owner.blocks_->Serve(piece.offset, piece.into)) {
      piece.got = piece.into.size();
      continue;
    }
    if (ways[i] == Way::kRing) {
      const long result = reads[r++].result;
      if (result > 0) piece.got = static_cast<std::size_t>(result);
      if (piece.got == piece.into.size()) continue;
    }
    auto rest = ReadFromFile(owner.fd_, piece.offset + piece.got, piece.into.subspan(piece.got), owner.path_);
    if (!rest) return rest.status();
    piece.got += *rest;
  }
  return Status();
}

Status File::WriteAt(std::uint64_t offset, std::string_view bytes) {
  if (offset > kMaxOffset || bytes.size() > kMaxOffset - offset) return BadRange(path_);
  if (int error = internal::FileStep(FileStepKind::kWrite, fd_, {}, offset, bytes); error != 0)
    return WriteFailure(fd_, error, path_);
  std::size_t done = 0;
  while (done < bytes.size()) {
    CountCall();
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      // What the file holds there now is not known.
      if (blocks_) blocks_->Forget(offset, bytes.size());
      return WriteFailure(fd_, errno, path_);
    }
    done += static_cast<std::size_t>(n);
  }
  if (blocks_) blocks_->Wrote(offset, bytes);
  return {};
}

Result<std::uint64_t> File::Size() const {
  CountCall();
  struct stat st {};
  if (fstat(fd_, &st) != 0) return internal::Failure(errno, path_);
  return static_cast<std::uint64_t>(st.st_size);
}

Status File::Truncate(std::uint64_t size) {
  if (size > kMaxOffset) return BadRange(path_);
  if (int error = internal::FileStep(FileStepKind::kTruncate, fd_, {}, size); error != 0)
    return WriteFailure(fd_, error, path_);
  // Cut or not, what held blocks past the size hold is no longer known.
  if (blocks_) blocks_->Cut(size);
  CountCall();
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    // ftruncate answers EINVAL for a descriptor not open for writing.
    return WriteFailure(fd_, fd_ >= 0 && errno == EINVAL ? EBADF : errno, path_);
  }
  return {};
}

Status File::Flush() {
  if (int error = internal::FileStep(FileStepKind::kSync, fd_, {}); error != 0) return internal::Failure(error, path_);
  CountCall();
  if (::fsync(fd_) != 0) return internal::Failure(errno, path_);
  return {};
}

namespace {

Status SetLock(int fd, short type, std::uint64_t offset, std::uint64_t length, const std::string& path) {
  if (length == 0 || offset > kMaxOffset || length > kMaxOffset - offset) return BadRange(path);
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  lock.l_pid = 0;  // required for open-file-description locks
  CountCall();
  while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) {
      return Status(ErrorCode::kLockViolation, ErrorText(ErrorCode::kLockViolation) + ": " + path);
    }
    return WriteFailure(fd, errno, path);
  }
  return {};
}

}  // namespace

Status File::Lock(std::uint64_t offset, std::uint64_t length, LockKind kind) {
  return SetLock(fd_, kind == LockKind::kShared ? F_RDLCK : F_WRLCK, offset, length, path_);
}

Status File::Unlock(std::uint64_t offset, std::uint64_t length) {
  return SetLock(fd_, F_UNLCK, offset, length, path_);
}

Status File::TestLock(std::uint64_t offset, std::uint64_t length, LockKind kind) {
  if (length == 0 || offset > kMaxOffset || length > kMaxOffset - offset) return BadRange(path_);
  struct flock lock {};
  lock.l_type = kind == LockKind::kShared ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  lock.l_pid = 0;  // required for open-file-description locks
  CountCall();
  while (fcntl(fd_, F_OFD_GETLK, &lock) != 0) {
    if (errno == EINTR) continue;
    return WriteFailure(fd_, errno, path_);
  }
  if (lock.l_type == F_UNLCK) return {};
  return Status(ErrorCode::kLockViolation, ErrorText(ErrorCode::kLockViolation) + ": " + path_);
}

FileCalls CountedFileCalls() {
  FileCalls calls = counted;
  const std::uint64_t ring = internal::IoRingCalls();
  calls.reads += ring;
  calls.all += ring;
  return calls;
}

bool FileExists(std::string_view windowsPath) {
  auto resolved = ResolvePath(windowsPath);
  if (!resolved || !resolved->exists) return false;
  struct stat st {};
  return stat(resolved->native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

Result<std::uint64_t> FileSize(std::string_view windowsPath) {
  auto resolved = ResolvePath(windowsPath);
  if (!resolved) return resolved.status();
  struct stat st {};
  if (!resolved->exists || stat(resolved->native.c_str(), &st) != 0) return Missing(resolved->windows);
  if (S_ISDIR(st.st_mode)) return internal::Failure(EISDIR, resolved->windows);
  return static_cast<std::uint64_t>(st.st_size);
}

Status EraseFile(std::string_view windowsPath, EntrySync entry) {
  auto resolved = ResolvePath(windowsPath);
  if (!resolved) return resolved.status();
  struct stat st {};
  if (!resolved->exists || lstat(resolved->native.c_str(), &st) != 0) return Missing(resolved->windows);
  if (S_ISDIR(st.st_mode)) return internal::Failure(EISDIR, resolved->windows);
  return EraseFile(*resolved, entry);
}

Status EraseFile(const HostPath& path, EntrySync entry) {
  if (int error = internal::FileStep(FileStepKind::kErase, -1, path.native); error != 0)
    return internal::Failure(error, path.windows);
  if (::unlink(path.native.c_str()) != 0) return internal::Failure(errno, path.windows);
  if (entry == EntrySync::kUnsynced) return {};
  if (int error = SyncFolderOf(path.native); error != 0) return internal::Failure(error, path.windows);
  return {};
}

namespace {

// After a rename: the folders of both names hand their entries to the disk.
Status SyncRenamed(const std::string& fromNative, const std::string& toNative, std::string_view windowsPath) {
  int error = SyncFolderOf(toNative);
  if (error == 0 && internal::NativeParent(fromNative) != internal::NativeParent(toNative))
    error = SyncFolderOf(fromNative);
  if (error != 0) return internal::Failure(error, windowsPath);
  return {};
}

}  // namespace

Status RenameFile(std::string_view fromPath, std::string_view toPath) {
  auto from = ResolvePath(fromPath);
  if (!from) return from.status();
  struct stat fromStat {};
  if (!from->exists || lstat(from->native.c_str(), &fromStat) != 0) return Missing(from->windows);
  auto to = ResolvePath(toPath);
  if (!to) return to.status();

  std::string target = to->native;
  if (to->exists) {
    // Only the same entry may stand there: then the rename changes its
    // letter case to the one the caller wrote.
    const std::string_view name = LastWindowsName(toPath);
    if (to->native != from->native || name.empty() || name == "." || name == "..") {
      return Status(ErrorCode::kAlreadyExists, ErrorText(ErrorCode::kAlreadyExists) + ": " + to->windows);
    }
    target = internal::JoinNative(internal::NativeParent(to->native), rt::Cp1252ToUtf8(name));
    if (int error = internal::FileStep(FileStepKind::kRename, -1, from->native, 0, {}, target); error != 0)
      return internal::Failure(error, to->windows);
    if (::rename(from->native.c_str(), target.c_str()) != 0) return internal::Failure(errno, to->windows);
    return SyncRenamed(from->native, target, to->windows);
  }
  if (int error = internal::FileStep(FileStepKind::kRename, -1, from->native, 0, {}, target); error != 0)
    return internal::Failure(error, to->windows);
  if (int error = internal::RenameNoReplace(from->native, target); error != 0) {
    if (error == EEXIST) {
      return Status(ErrorCode::kAlreadyExists, ErrorText(ErrorCode::kAlreadyExists) + ": " + to->windows);
    }
    return internal::Failure(error, to->windows);
  }
  return SyncRenamed(from->native, target, to->windows);
}

Status ReplaceFile(std::string_view fromPath, std::string_view toPath) {
  auto from = ResolvePath(fromPath);
  if (!from) return from.status();
  struct stat fromStat {};
  if (!from->exists || lstat(from->native.c_str(), &fromStat) != 0) return Missing(from->windows);
  if (S_ISDIR(fromStat.st_mode)) return internal::Failure(EISDIR, from->windows);
  auto to = ResolvePath(toPath);
  if (!to) return to.status();
  if (int error = internal::FileStep(FileStepKind::kRename, -1, from->native, 0, {}, to->native); error != 0)
    return internal::Failure(error, to->windows);
  if (::rename(from->native.c_str(), to->native.c_str()) != 0) return internal::Failure(errno, to->windows);
  return SyncRenamed(from->native, to->native, to->windows);
}

Status SyncFolderEntries(std::string_view windowsPath) {
  auto resolved = ResolvePath(windowsPath);
  if (!resolved) return resolved.status();
  if (int error = SyncFolderOf(resolved->native); error != 0) return internal::Failure(error, resolved->windows);
  return {};
}

Result<std::string> ReadWholeFile(std::string_view windowsPath) {
  auto file = File::Open(windowsPath, Access::kRead);
  if (!file) return file.status();
  auto size = file->Size();
  if (!size) return size.status();
  std::string content(static_cast<std::size_t>(*size), '\0');
  auto read = file->ReadAt(0, content);
  if (!read) return read.status();
  content.resize(*read);
  return content;
}

Status AppendToFile(std::string_view windowsPath, std::string_view bytes) {
  auto file = File::Open(windowsPath, Access::kReadWrite);
  if (!file && file.status().code() == ErrorCode::kFileNotFound) {
    file = File::Create(windowsPath, Creation::kNew);
    // Another writer may have created it in the meantime.
    if (!file && file.status().code() == ErrorCode::kFileExists) file = File::Open(windowsPath, Access::kReadWrite);
  }
  if (!file) return file.status();
  auto size = file->Size();
  if (!size) return size.status();
  return file->WriteAt(*size, bytes);
}

}  // namespace platform::os
