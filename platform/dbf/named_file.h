#pragma once
// A table, an NTX file or a CDX bag is opened by its name and then locked.
// Another station may put a new file in its place by a rename between the
// two (a new build of an index, a table packed or sorted, a placing of a new
// table that a writer left when it stopped and that the open itself
// finishes): a lock on the file that went keeps nobody off, and what is
// written there reaches nobody. So an open checks, once it holds its open
// lock and before it reads, that the file is still the one the name gives,
// and otherwise opens the name again; where the file is read through a second open of
// its name, the open checks once more that what it read is the file its
// locks lie on (RequireReadWhereLocked: the table, WorkArea::Open; the
// bag, CdxOpenBag::Open).

#include <functional>
#include <optional>
#include <string_view>

#include "platform/os/file.h"

namespace platform::dbf {

// Which file stands under the name `path` now; none when nothing does or
// it cannot be told.
std::optional<os::FileIdentity> IdentityNamed(std::string_view path);

// Whether the file open as `file` is the one its name gives now (not
// erased, nor replaced by another, since it was opened).
bool StillNamed(const os::File& file);

// Raised by RequireStillNamed inside OpenAsNamed.
struct FileReplacedMeanwhile {};

// After the open lock of `file` was taken: raises FileReplacedMeanwhile when
// another file stands under its name now; else gives the file's identity.
os::FileIdentity RequireStillNamed(const os::File& file);

// Where an open reads a file through a second open of its name, after the
// open lock of `locksOn` was taken (RequireStillNamed): raises
// FileReplacedMeanwhile unless what it read (`readFrom`, the identity of the
// second open) is the file the lock lies on.
void RequireReadWhereLocked(const os::Result<os::FileIdentity>& readFrom, const os::FileIdentity& locksOn);

// How often OpenAsNamed opens a name before it gives up.
inline constexpr int kNamedOpenAttempts = 8;

// "Datei wird beim Öffnen immer wieder ersetzt: <path>"
[[noreturn]] void ThrowReplacedAtEveryOpen(std::string_view path);

// Runs `open` (which opens the file at `path` and takes its open lock,
// calling RequireStillNamed once it holds it) again while the file it
// locked was replaced meanwhile, and gives its result. Each round finds the
// new file in place at once; a file replaced at each of kNamedOpenAttempts
// rounds raises the engine error naming it.
template <typename Open>
auto OpenAsNamed(std::string_view path, Open open) {
  for (int attempt = 1;; ++attempt) {
    try {
      return open();
    } catch (const FileReplacedMeanwhile&) {
      if (attempt == kNamedOpenAttempts) ThrowReplacedAtEveryOpen(path);
    }
  }
}

// A seam for the tests of an open: `hook` is called with the path each
// time an open has taken the open lock of a table or a CDX bag and found the
// file under its name, before it reads it (so that a test can have another
// station make a step exactly there). Empty (the default): nothing is
// called.
void SetAfterOpenLock(std::function<void(std::string_view path)> hook);
// Calls the hook above, if any.
void AfterOpenLock(std::string_view path);

}  // namespace platform::dbf
