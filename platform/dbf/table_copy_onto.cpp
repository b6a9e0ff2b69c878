#include "platform/dbf/table_copy_onto.h"

#include <optional>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/named_file.h"
#include "platform/dbf/staged_file.h"
#include "platform/dbf/table_file.h"
#include "platform/dbf/table_locks.h"
#include "platform/dbf/table_ops.h"
#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"

namespace platform::dbf {

namespace rt = platform::runtime;

namespace {

// Whether the new table written beside `target` (the staged table, whose
// file was `staged`) counts as placed although a later step failed: it
// stands at the target's name, or its last file reached the placed name
// from which the next open finishes the placing (StagedTable).
bool CountsAsPlaced(const std::string& target, const std::optional<os::FileIdentity>& staged) {
  if (os::FileExists(PlacedPath(MemoPathFor(target))) || os::FileExists(PlacedPath(target))) return true;
  return staged && IdentityNamed(target) == staged;
}

}  // namespace

os::Status MayReplaceTable(std::string_view path) {
  try {
    // Held for the moment of the question only.
    os::File held = HoldAgainstReplacement(path, TableFate::kReplaced);
  } catch (const rt::RuntimeError& error) {
    return StatusOf(error);
  }
  return {};
}

os::Status CopyTableOnto(std::string_view sourcePath, std::string_view targetPath, const CopyOntoFiles& files,
                         bool* placed) {
  if (placed != nullptr) *placed = false;
  // The new table's file, known once it stands whole beside the target.
  std::optional<os::FileIdentity> staged;
  bool placing = false;
  try {
    OpenMode mode;
    mode.readOnly = true;
    auto source = TableFile::Open(sourcePath, mode);
    if (!source) return source.status();
    // The copy holds what the file holds, deleted records with their mark.
    rt::ScopedSettings settings;
    rt::ProcessSettings().deletedHidden = false;
    (void)CopyTable(*source, targetPath, {}, [&](const std::string& stagedTable) {
      if (files.beforePlace) {
        if (os::Status staged = files.beforePlace(); !staged) FileFailure(staged);
      }
      EraseReplacedIndexes(files.indexFiles);
      staged = IdentityNamed(stagedTable);
      placing = true;
    });
  } catch (const rt::RuntimeError& error) {
    if (placed != nullptr && placing) {
      auto target = os::ResolvePath(targetPath);
      *placed = target && CountsAsPlaced(target->windows, staged);
    }
    return StatusOf(error);
  }
  if (placed != nullptr) *placed = true;
  return {};
}

}  // namespace platform::dbf
