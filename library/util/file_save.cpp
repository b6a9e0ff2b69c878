#include "library/util/file_save.h"

#include <string>

#include "library/util/file_names.h"
#include "library/util/message_box.h"
#include "platform/os/copy.h"
#include "platform/os/file.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace os = platform::os;
namespace rt = platform::runtime;

bool FiSaveAs(std::string_view newName) {
  if (rt::Upper(rt::Right(newName, 4)) != ".DBF") {
    Info__("Fehler 10701: Unzulässiges Dateiformat!"_a);
    return false;
  }
  const std::string targetStem = QVPath(newName) + QVHFName(newName);

  const std::string sourceFolder = rt::AppText("PATH");
  const std::string sourceFile = rt::AppText("FILE");
  const std::string sourceStem = sourceFolder + QVHFName(sourceFile);

  if (!os::CopyFile(sourceFolder + sourceFile, targetStem + ".dbf")) return false;
  for (const char* companion : {".dbt", ".ini"}) {
    const std::string source = sourceStem + companion;
    if (os::FileExists(source) && !os::CopyFile(source, targetStem + companion)) return false;
  }
  return true;
}

}  // namespace tessaral
