#include "platform/dbf/build_file.h"

#include <utility>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/placing_error.h"
#include "platform/dbf/index_file_locks.h"
#include "platform/os/folder.h"
#include "platform/os/path.h"
#include "platform/os/temp.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

namespace rt = platform::runtime;

namespace {

// The kinds of build file, with the size their files grow by: a CDX bag by
// blocks, an NTX file by pages.
struct BuildKind {
  std::string_view prefix;
  std::uint64_t unit;
};
constexpr BuildKind kKinds[] = {{"CDX", 512}, {"NTX", 1024}};

// The kind a file name gives (prefix, one to four hexadecimal digits,
// ".TMP"), or none.
const BuildKind* KindOfName(const std::string& name) {
  const std::string upper = rt::Upper(name);
  for (const BuildKind& kind : kKinds) {
    if (upper.size() < kind.prefix.size() + 5 || upper.size() > kind.prefix.size() + 8) continue;
    if (upper.compare(0, kind.prefix.size(), kind.prefix) != 0) continue;
    if (upper.compare(upper.size() - 4, 4, ".TMP") != 0) continue;
    const std::string digits = upper.substr(kind.prefix.size(), upper.size() - kind.prefix.size() - 4);
    if (digits.find_first_not_of("0123456789ABCDEF") == std::string::npos) return &kind;
  }
  return nullptr;
}

// The folder of a file, with its closing "\\".
std::string FolderOf(std::string_view path) {
  auto slash = path.find_last_of("\\/:");
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

}  // namespace

void EraseIfWriterStopped(const std::string& path, std::uint64_t lock, const std::function<bool()>& mayErase) {
  auto file = os::File::Open(path, os::Access::kReadWrite);
  if (!file) return;
  if (!file->Lock(lock, 1, os::LockKind::kExclusive)) return;
  if (StillNamed(*file) && (!mayErase || mayErase())) (void)os::EraseFile(file->path());
}

BuildFile BuildFile::Create(const std::string& indexPath, std::string_view prefix) {
  ClearStaleBuildFilesBeside(indexPath);
  const std::string folder = FolderOf(indexPath);
  // Another station that clears the folder may take the lock of a file just
  // made before its maker does, and erase it: a new name then.
  for (int attempt = 0;; ++attempt) {
    auto temp = os::CreateTempFile(folder, prefix);
    if (!temp) FileFailure(temp.status());
    auto file = os::File::Open(*temp, os::Access::kReadWrite);
    if (!file && file.status().code() != os::ErrorCode::kFileNotFound) FileFailure(file.status());
    os::Status locked = file ? file->Lock(kBuildFileLock, 1, os::LockKind::kExclusive) : file.status();
    if (locked && StillNamed(*file)) {
      BuildFile built;
      built.path_ = *temp;
      built.lock_ = std::move(file).value();
      return built;
    }
    if (!locked && !os::IsLockConflict(locked) && locked.code() != os::ErrorCode::kFileNotFound) FileFailure(locked);
    if (attempt == 16) ThrowEngineError("Indexdatei kann nicht angelegt werden: " + *temp);
  }
}

BuildFile& BuildFile::operator=(BuildFile&& other) noexcept {
  if (this != &other) {
    Discard();
    path_ = std::exchange(other.path_, {});
    lock_ = std::move(other.lock_);
  }
  return *this;
}

BuildFile::~BuildFile() { Discard(); }

void BuildFile::Place(const std::string& target) {
  const os::Status replaced = os::ReplaceFile(path_, target);
  // A failure after the move (the folder's sync) leaves the file placed.
  if (replaced || !os::FileExists(path_)) {
    path_.clear();
    lock_.Close();
  }
  if (!replaced) FileFailure(replaced);
}

void PlaceIndex(BuildFile built, const std::string& target, const std::function<void()>& reopen) {
  PlacingError placing;
  placing.Place([&] { built.Place(target); }, [&] { return built.empty(); });
  placing.GoOn(reopen);
  placing.Report();
}

void LockPlacedIndex(os::File& file, std::uint64_t openLock, bool shared, bool readOnly) {
  if (!TakeOpenLock(file, openLock, shared, readOnly))
    ThrowEngineError("Indexdatei ist von einem anderen Benutzer geöffnet: "_a + file.path());
}

void BuildFile::Discard() {
  if (!path_.empty()) (void)os::EraseFile(path_);
  path_.clear();
  lock_.Close();
}

void ClearStaleBuildFilesBeside(const std::string& indexPath) {
  const std::string folder = FolderOf(indexPath);
  auto entries = os::ListFolder(folder, "*.TMP");
  if (!entries) return;
  for (const os::FolderEntry& entry : *entries) {
    const BuildKind* kind = KindOfName(entry.name);
    if (entry.isFolder || kind == nullptr || entry.size % kind->unit != 0) continue;
    EraseIfWriterStopped(folder + entry.name, kBuildFileLock);
  }
}

}  // namespace platform::dbf
