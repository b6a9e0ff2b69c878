#include "platform/dbf/named_file.h"

#include <string>

#include "platform/dbf/dbf_error.h"
#include "platform/os/path.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

bool StillNamed(const os::File& file) {
  auto resolved = os::ResolvePath(file.path());
  if (!resolved || !resolved->exists) return false;
  auto here = file.Identity();
  auto named = os::IdentityAt(*resolved);
  return here && named && *here == *named;
}

void RequireStillNamed(const os::File& file) {
  if (!StillNamed(file)) throw FileReplacedMeanwhile{};
}

void ThrowReplacedAtEveryOpen(std::string_view path) {
  ThrowEngineError("Datei wird beim Öffnen immer wieder ersetzt: "_a + std::string(path));
}

}  // namespace platform::dbf
