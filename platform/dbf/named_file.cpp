/*
 * Tells whether an open file is still the one its path names, by comparing the open handle's
 * identity with that of whatever the path resolves to now. RequireStillNamed and
 * RequireReadWhereLocked raise FileReplacedMeanwhile, which OpenAsNamed catches to open the name
 * again. A settable hook lets tests act right after an open lock.
 */
#include "platform/dbf/named_file.h"

#include <string>
#include <utility>

#include "platform/dbf/dbf_error.h"
#include "platform/os/path.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

std::optional<os::FileIdentity> IdentityNamed(std::string_view path) {
  auto resolved = os::ResolvePath(path);
  // A path that does not resolve, or names no existing file, gives no identity. StillNamed then
  // reports false, so an erased file counts like a replaced one.
  if (!resolved || !resolved->exists) return std::nullopt;
  auto identity = os::IdentityAt(*resolved);
  if (!identity) return std::nullopt;
  return *identity;
}

namespace {

// The identity of the file open as `file` when its name gives it now.
std::optional<os::FileIdentity> IdentityIfStillNamed(const os::File& file) {
  auto here = file.Identity();
  const std::optional<os::FileIdentity> named = IdentityNamed(file.path());
  // If either identity cannot be had, that counts as replaced too.
  if (!here || !named || *here != *named) return std::nullopt;
  return *here;
}

}  // namespace

bool StillNamed(const os::File& file) { return IdentityIfStillNamed(file).has_value(); }

os::FileIdentity RequireStillNamed(const os::File& file) {
  const std::optional<os::FileIdentity> identity = IdentityIfStillNamed(file);
  if (!identity) throw FileReplacedMeanwhile{};
  return *identity;
}

void RequireReadWhereLocked(const os::Result<os::FileIdentity>& readFrom, const os::FileIdentity& locksOn) {
  // A failed second open (no identity) is treated the same as reading a different file.
  if (!readFrom || *readFrom != locksOn) throw FileReplacedMeanwhile{};
}

namespace {

// A function-local static, so the hook exists before its first use from any translation unit.
std::function<void(std::string_view)>& AfterOpenLockHook() {
  static std::function<void(std::string_view)> hook;
  return hook;
}

}  // namespace

void SetAfterOpenLock(std::function<void(std::string_view)> hook) { AfterOpenLockHook() = std::move(hook); }

void AfterOpenLock(std::string_view path) {
  if (AfterOpenLockHook()) AfterOpenLockHook()(path);
}

void ThrowReplacedAtEveryOpen(std::string_view path) {
  ThrowEngineError("Datei wird beim Öffnen immer wieder ersetzt: "_a + std::string(path));
}

}  // namespace platform::dbf
