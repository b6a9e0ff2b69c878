#include "library/util/file_save.h"

#include <string>

#include "library/util/file_names.h"
#include "library/util/message_box.h"
#include "platform/dbf/staged_file.h"
#include "platform/dbf/staged_names.h"
#include "platform/dbf/table_copy_onto.h"
#include "platform/os/file.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

// The target's name without extension: its folder and base name.
std::string SaveTargetStem(std::string_view newName) { return QVPath(newName) + QVHFName(newName); }

}  // namespace

os::Status MaySaveAs(std::string_view newName) {
  return dbf::MayReplaceTable(SaveTargetStem(newName) + ".dbf");
}

bool FiSaveAs(std::string_view newName, std::string* reason) {
  if (rt::Upper(rt::Right(newName, 4)) != ".DBF") {
    Info__("Fehler 10701: Unzulässiges Dateiformat!"_a);
    return false;
  }
  const auto failed = [reason, newName](const os::Status& status) {
    // The files staged beside the target named as the clerk knows them,
    // by the target's own names; a file that blocks the save by its own.
    if (reason != nullptr) *reason = dbf::WithNamesAsPlaced(status, newName);
    return false;
  };
  const std::string sourceFolder = rt::AppText("PATH");
  const std::string sourceFile = rt::AppText("FILE");
  if (sourceFile.empty()) return failed(os::Status(os::ErrorCode::kFileNotFound, "Keine Forderungsdatei geöffnet!"_a));
  const std::string source = sourceFolder + sourceFile;
  const std::string sourceIni = sourceFolder + QVHFName(sourceFile) + ".ini";
  const std::string targetStem = SaveTargetStem(newName);
  const std::string target = targetStem + ".dbf";
  const std::string targetIni = targetStem + ".ini";
  if (os::Status refused = MaySaveAs(newName); !refused) return failed(refused);
  dbf::CopyOntoFiles files;
  // The target's index (an NTX file of its name) holds the keys of the
  // postings that were there: it goes with them, and the next open builds
  // it anew.
  files.indexFiles = {targetStem + ".ntx"};
  // The ini file holds the claim file's counters (the last main claim's
  // number): it follows the table through its placing and never stays with
  // another table. The source's ini takes the place of the target's, or the
  // target's goes where the source has none; a stop at any step leaves the
  // earlier claim file with its ini or the new one with its own, and the
  // next open of the claim file finishes what a stopped save placed.
  files.following = {{targetIni, os::FileExists(sourceIni) ? sourceIni : std::string()}};
  bool placed = false;
  const os::Status copied = dbf::CopyTableOnto(source, target, files, &placed);
  if (copied) return true;
  if (!placed) return failed(copied);
  // The new claim file counts as placed, a step after its placing failed:
  // finished now as its next open would, the save stands whole; otherwise
  // the next open finishes it or refuses the claim file.
  try {
    dbf::CompleteTableReplacement(target);
  } catch (const rt::RuntimeError&) {
    return failed(copied);
  }
  return true;
}

}  // namespace tessaral
