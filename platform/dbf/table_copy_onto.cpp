#include "platform/dbf/table_copy_onto.h"

#include <optional>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/named_file.h"
#include "platform/dbf/staged_file.h"
#include "platform/dbf/table_file.h"
#include "platform/dbf/table_locks.h"
#include "platform/dbf/table_ops.h"
#include "platform/os/file.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"

namespace platform::dbf {

namespace rt = platform::runtime;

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
  CopyPlacing placing;
  placing.following = files.following;
  for (const std::string& index : files.indexFiles) placing.following.push_back({index, {}});
  try {
    // The source held against an exclusive open until the copy stands, its
    // records read from the file the hold lies on.
    std::optional<TableFile> source;
    os::File held = OpenAsNamed(sourcePath, [&]() -> os::File {
      auto hold = HoldForCopy(sourcePath);
      if (!hold) FileFailure(hold.status());
      OpenMode mode;
      mode.readOnly = true;
      auto opened = TableFile::Open(sourcePath, mode);
      if (!opened) FileFailure(opened.status());
      const auto locksOn = hold->Identity();
      if (!locksOn) FileFailure(locksOn.status());
      RequireReadWhereLocked(opened->DbfFile().Identity(), *locksOn);
      source.emplace(std::move(opened).value());
      return std::move(hold).value();
    });
    // The copy holds what the file holds, deleted records with their mark.
    rt::ScopedSettings settings;
    rt::ProcessSettings().deletedHidden = false;
    (void)CopyTable(*source, targetPath, {}, &placing);
  } catch (const rt::RuntimeError& error) {
    if (placed != nullptr) *placed = placing.placed;
    return StatusOf(error);
  }
  if (placed != nullptr) *placed = true;
  return {};
}

}  // namespace platform::dbf
