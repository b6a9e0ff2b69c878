#include "library/util/file_save.h"

#include <string>
#include <utility>

#include "library/util/file_names.h"
#include "library/util/message_box.h"
#include "platform/dbf/table_file.h"
#include "platform/os/copy.h"
#include "platform/os/file.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;

bool FiSaveAs(std::string_view newName, std::string* reason) {
  if (rt::Upper(rt::Right(newName, 4)) != ".DBF") {
    Info__("Fehler 10701: Unzulässiges Dateiformat!"_a);
    return false;
  }
  const std::string targetStem = QVPath(newName) + QVHFName(newName);

  const std::string sourceFolder = rt::AppText("PATH");
  const std::string sourceFile = rt::AppText("FILE");
  const std::string sourceStem = sourceFolder + QVHFName(sourceFile);

  const auto copied = [reason](const std::string& source, const std::string& copy) {
    const os::Status status = os::CopyFile(source, copy);
    if (!status && reason != nullptr) *reason = status.message();
    return status.ok();
  };
  const std::string target = targetStem + ".dbf";
  if (!copied(sourceFolder + sourceFile, target)) return false;
  const std::pair<std::string, std::string> companions[] = {
      {dbf::MemoPathFor(sourceFolder + sourceFile), dbf::MemoPathFor(target)},
      {sourceStem + ".ini", targetStem + ".ini"}};
  for (const auto& [source, copy] : companions) {
    if (os::FileExists(source) && !copied(source, copy)) return false;
  }
  return true;
}

}  // namespace tessaral
