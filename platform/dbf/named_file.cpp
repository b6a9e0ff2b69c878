#include "platform/dbf/named_file.h"

#include <string>

#include "platform/dbf/dbf_error.h"
#include "platform/os/path.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

std::optional<os::FileIdentity> IdentityNamed(std::string_view path) {
  auto resolved = os::ResolvePath(path);
  if (!resolved || !resolved->exists) return std::nullopt;
  auto identity = os::IdentityAt(*resolved);
  if (!identity) return std::nullopt;
  return *identity;
}

bool StillNamed(const os::File& file) {
  auto here = file.Identity();
  const std::optional<os::FileIdentity> named = IdentityNamed(file.path());
  return here && named && *here == *named;
}

void RequireStillNamed(const os::File& file) {
  if (!StillNamed(file)) throw FileReplacedMeanwhile{};
}

void ThrowReplacedAtEveryOpen(std::string_view path) {
  ThrowEngineError("Datei wird beim Öffnen immer wieder ersetzt: "_a + std::string(path));
}

}  // namespace platform::dbf
