#include "library/util/file_save.h"

#include <regex>
#include <string>

#include "library/util/file_names.h"
#include "library/util/message_box.h"
#include "platform/dbf/table_copy_onto.h"
#include "platform/os/copy.h"
#include "platform/os/file.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

// The target's name without extension: its folder and base name.
std::string SaveTargetStem(std::string_view newName) { return QVPath(newName) + QVHFName(newName); }

// The files a save writes beside its target before they take its place
// (the table, memo and ini file with "~" or "~~" added) named as the clerk
// knows them: by the target's own names.
std::string WithoutStagingMarks(const std::string& text) {
  static const std::regex staged(R"((\.(dbf|dbt|ini|ntx|cdx))~~?)", std::regex::icase);
  return std::regex_replace(text, staged, "$1");
}

}  // namespace

os::Status MaySaveAs(std::string_view newName) {
  return dbf::MayReplaceTable(SaveTargetStem(newName) + ".dbf");
}

bool FiSaveAs(std::string_view newName, std::string* reason) {
  if (rt::Upper(rt::Right(newName, 4)) != ".DBF") {
    Info__("Fehler 10701: Unzulässiges Dateiformat!"_a);
    return false;
  }
  const auto failed = [reason](const os::Status& status) {
    if (reason != nullptr) *reason = WithoutStagingMarks(status.message());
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
  // The ini file holds the claim file's counters (the last main claim's
  // number): it follows the table and never stays with another table. Its
  // copy waits beside the target, made once the new table stands whole
  // beside it too; a save refused or failed before the table's placing
  // leaves the target's ini as it was.
  const std::string stagedIni = targetIni + "~";
  if (os::Status refused = MaySaveAs(newName); !refused) return failed(refused);
  const bool withIni = os::FileExists(sourceIni);
  dbf::CopyOntoFiles files;
  // The target's index (an NTX file of its name) holds the keys of the
  // postings that were there: it goes with them, and the next open builds
  // it anew.
  files.indexFiles = {targetStem + ".ntx"};
  files.beforePlace = [&]() -> os::Status {
    if (!withIni) return {};
    // Not a table: the ini's copy, staged beside its target.
    os::Status copied = os::CopyFile(sourceIni, stagedIni);
    if (!copied) (void)os::EraseFile(stagedIni);  // Not a table: the staged ini copy.
    return copied;
  };
  // A copy of the claim file under the user's new name.
  bool placed = false;
  const os::Status copied = dbf::CopyTableOnto(source, target, files, &placed);
  if (!placed) {
    if (withIni) (void)os::EraseFile(stagedIni);  // Not a table: the staged ini copy.
    return failed(copied);
  }
  // Not a table: the ini takes its place in one step, or the earlier
  // claim file's ini goes, once the new table stands (also where a step
  // after its placing failed); a step refused once is tried once more, as
  // the engine places its files.
  const std::string& left = withIni ? stagedIni : targetIni;
  os::Status iniPlaced;
  for (int attempt = 0; attempt < 2 && os::FileExists(left); ++attempt)
    iniPlaced = withIni ? os::ReplaceFile(stagedIni, targetIni) : os::EraseFile(targetIni);
  if (!copied) return failed(copied);
  if (!iniPlaced && os::FileExists(left)) return failed(iniPlaced);
  return true;
}

}  // namespace tessaral
