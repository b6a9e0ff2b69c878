/*
 * Reads and appends memo texts in a dBASE III .dbt file through one open file handle. Open checks
 * the header and the extension's spelling and sets the next free block. Append writes a text at
 * that block and moves the pointer, holding a byte-range lock while other stations may write too.
 * Read follows a block number from a memo field up to the end mark. A private pointer change is
 * only noted in headerPending_ and written by Flush or Close, while a shared one is written at
 * once. unsynced_ records writes that no syncing Flush has followed yet.
 */
#include "platform/dbf/dbt_memo.h"

#include <algorithm>
#include <filesystem>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_header.h"
#include "platform/dbf/dbt_format.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/os/path.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::dbf {
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

// A memo file found under both spellings of its extension (T.DBT and
// T.dbt, two files where letter case counts) may belong to the table either
// way: the open is refused, naming both, until one of them is gone.
void RequireOneSpelling(const std::string& memoPath) {
  // Paths shorter than an extension, or not ending in .dbt in any letter case, are not checked.
  if (memoPath.size() < 4) return;
  const std::string extension = memoPath.substr(memoPath.size() - 4);
  if (rt::Upper(extension) != ".DBT") return;
  auto found = os::ResolvePath(memoPath);
  if (!found || !found->exists) return;
  const std::string stem = found->native.substr(0, found->native.size() - 4);
  // Only the exact spellings .dbt and .DBT are tried; a mixed spelling such as .Dbt is not looked
  // for.
  for (const char* other : {".dbt", ".DBT"}) {
    if (extension == other) continue;
    std::error_code ignored;
    const std::string otherNative = stem + other;
    if (!std::filesystem::exists(otherNative, ignored)) continue;
    // Where the file system ignores case, both names are the same file, which is no conflict.
    if (std::filesystem::equivalent(otherNative, found->native, ignored)) continue;
    ThrowEngineError("Die Memodatei ist in zwei Schreibweisen vorhanden: "_a + memoPath + " und " +
                     memoPath.substr(0, memoPath.size() - 4) + other + "; eine davon muss entfernt werden");
  }
}

}  // namespace

void RequireStorableMemo(std::string_view text, std::string_view where) {
  if (text.size() > kMaxMemoLength) ThrowEngineError("Memotext zu lang für "_a + std::string(where));
  // A stored text ends at its first 0x1A when read back, so such a text is refused rather than cut
  // short.
  if (text.find(kMemoEnd) != std::string_view::npos) {
    ThrowEngineError("Memotext mit dem Zeichen 0x1A (Strg+Z) kann nicht gespeichert werden: "_a + std::string(where));
  }
}

MemoFile::MemoFile(os::File file, bool shared, std::uint32_t nextFree)
    : file_(std::move(file)), shared_(shared), nextFree_(nextFree) {}

MemoFile::~MemoFile() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; Close() does for callers that ask.
  }
}

MemoFile MemoFile::Open(std::string_view path, bool writable, bool shared) {
  auto file = os::File::Open(path, writable ? os::Access::kReadWrite : os::Access::kRead);
  if (!file) ThrowEngineError("Memodatei kann nicht geöffnet werden: "_a + file.status().message());
  RequireOneSpelling(file->path());
  std::string header(kMemoBlockSize, '\0');
  // A file shorter than one block reads fewer bytes; the resize lets ParseDbtHeader see the real
  // length and refuse it.
  auto read = file->ReadAt(0, header);
  if (!read) FileFailure(read.status());
  header.resize(*read);
  std::uint32_t next = ParseDbtHeader(header, file->path());
  MemoFile memo(std::move(file).value(), shared, next);
  // The pointer in the header may lag behind the file's size, and FreshNextFree takes the larger
  // of the two.
  memo.nextFree_ = memo.FreshNextFree();
  return memo;
}

MemoFile MemoFile::Create(std::string_view path, os::EntrySync entry) {
  auto file = os::File::Create(path, os::Creation::kAlways, entry);
  if (!file) ThrowEngineError("Memodatei kann nicht angelegt werden: "_a + file.status().message());
  // A new file starts with its pointer at block 1, the first block after the header, and is not
  // shared.
  MemoFile memo(std::move(file).value(), false, 1);
  memo.WriteHeader();
  return memo;
}

std::uint64_t MemoFile::FileSize() {
  auto size = file_.Size();
  if (!size) FileFailure(size.status());
  return *size;
}

std::uint32_t MemoFile::FreshNextFree() {
  std::string header(4, '\0');
  auto read = file_.ReadAt(0, header);
  if (!read) FileFailure(read.status());
  // A read shorter than four bytes counts as block 1.
  std::uint64_t next = *read == 4 ? ReadLe32(header.data()) : 1;
  // A header that lags behind the data (a writer that stopped half-way)
  // must not let a new text overwrite an old one.
  std::uint64_t bySize = (FileSize() + kMemoBlockSize - 1) / kMemoBlockSize;
  // For example, if the header names block 3 but the file is 2600 bytes long, bySize is ceil(2600
  // / 512) = 6, so the next text starts at block 6.
  next = std::max<std::uint64_t>({next, bySize, 1});
  if (next > 0xFFFFFFFFull) ThrowDamaged(file_.path(), "Memodatei zu groß"_a);
  return static_cast<std::uint32_t>(next);
}

void MemoFile::WriteHeader() {
  char bytes[4];
  WriteLe32(bytes, nextFree_);
  // Only the pointer changes; the rest of the header block stays as found.
  std::string header = EncodeDbtHeader(nextFree_);
  // A file shorter than one block gets the whole header block, so the version byte and the zeros
  // are present; otherwise only the four pointer bytes are written.
  os::Status status = FileSize() < kMemoBlockSize ? file_.WriteAt(0, header)
                                                   : file_.WriteAt(0, std::string_view(bytes, 4));
  unsynced_ = true;
  if (!status) FileFailure(status);
  headerPending_ = false;
}

std::string MemoFile::Read(std::uint32_t block) {
  // Block 0 is the header, and a memo field of 0 means no text, so it reads as empty.
  if (block == 0) return {};
  const std::uint64_t size = FileSize();
  std::uint64_t offset = static_cast<std::uint64_t>(block) * kMemoBlockSize;
  if (offset >= size) ThrowDamaged(file_.path(), "Memoblock " + std::to_string(block) + " liegt außerhalb der Datei"_a);
  std::string text;
  std::string chunk;
  while (offset < size) {
    // Reads at most eight blocks at a time until the end mark or the end of the file; a text with
    // no mark ends at the end of the file.
    chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(8 * kMemoBlockSize, size - offset)));
    auto read = file_.ReadAt(offset, chunk);
    if (!read) FileFailure(read.status());
    if (*read == 0) break;
    chunk.resize(*read);
    auto end = chunk.find(kMemoEnd);
    text.append(chunk, 0, end == std::string::npos ? chunk.size() : end);
    // The length is checked after each chunk, so a missing end mark stops the read soon after
    // kMaxMemoLength bytes instead of reading a huge file whole.
    if (text.size() > kMaxMemoLength) ThrowDamaged(file_.path(), "Memotext ohne Ende in Block " + std::to_string(block));
    if (end != std::string::npos) break;
    offset += *read;
  }
  return text;
}

void MemoFile::WriteBlocks(std::uint32_t block, std::string_view text) {
  os::Status status = file_.WriteAt(static_cast<std::uint64_t>(block) * kMemoBlockSize, EncodeMemoBlocks(text));
  unsynced_ = true;
  if (!status) FileFailure(status);
}

std::uint32_t MemoFile::Append(std::string_view text) {
  // An empty text takes no block and returns 0, the value a memo field stores for none.
  if (text.empty()) return 0;
  RequireStorableMemo(text, file_.path());
  const std::uint32_t blocks = MemoBlocksFor(text.size());
  if (!shared_) {
    // The comparison is written as nextFree_ > max - blocks so the sum never wraps around.
    if (nextFree_ > 0xFFFFFFFFu - blocks) ThrowEngineError("Memodatei ist voll: " + file_.path());
    std::uint32_t block = nextFree_;
    WriteBlocks(block, text);
    nextFree_ = block + blocks;
    // When private, the pointer is kept in memory and written later by Flush or Close.
    headerPending_ = true;
    return block;
  }
  // Shared: one station at a time finds the end and moves it.
  const os::Status locked = TakeLockWaiting(file_, kMemoAppendLockOffset, os::LockKind::kExclusive);
  if (os::IsLockConflict(locked)) ThrowRefused("Memodatei bleibt gesperrt: " + file_.path());
  if (!locked) FileFailure(locked);
  // Releases the lock byte on every exit from this call, errors included.
  struct Unlock {
    os::File& file;
    ~Unlock() { (void)file.Unlock(kMemoAppendLockOffset, 1); }
  } unlock{file_};
  std::uint32_t block = FreshNextFree();
  if (block > 0xFFFFFFFFu - blocks) ThrowEngineError("Memodatei ist voll: " + file_.path());
  WriteBlocks(block, text);
  nextFree_ = block + blocks;
  // The pointer is written before the lock is released so the next station sees the new end.
  WriteHeader();
  return block;
}

void MemoFile::Zap() {
  // Truncating to one block drops every text but keeps the header block; the pointer then goes
  // back to 1.
  os::Status status = file_.Truncate(kMemoBlockSize);
  unsynced_ = true;
  if (!status) FileFailure(status);
  nextFree_ = 1;
  WriteHeader();
}

void MemoFile::Flush(bool sync) {
  if (!file_.isOpen()) return;
  if (headerPending_) WriteHeader();
  if (!sync) return;
  os::Status status = file_.Flush();
  if (!status) FileFailure(status);
  unsynced_ = false;
}

void MemoFile::Close() {
  if (!file_.isOpen()) return;
  // A pending pointer is written before closing so the header matches the texts appended.
  if (headerPending_) WriteHeader();
  file_.Close();
}

}  // namespace platform::dbf
