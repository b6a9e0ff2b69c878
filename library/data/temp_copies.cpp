#include "library/data/temp_copies.h"

#include "library/data/work_area_functions.h"
#include "library/util/file_names.h"
#include "library/util/folders.h"
#include "library/util/message_box.h"
#include "platform/dbf/table_file.h"
#include "platform/os/copy.h"
#include "platform/os/file.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

bool AnyCompanionExists(const std::string& name) {
  for (std::string_view extension : kTempCopyExtensions)
    if (os::FileExists(name + std::string(extension))) return true;
  return false;
}

void CopyIfPresent(const std::string& from, const std::string& to) {
  if (os::FileExists(from)) (void)os::CopyFile(from, to);
}

}  // namespace

bool IsTableCopySource(std::string_view sourcePath) {
  if (sourcePath.size() < 4) return false;
  const std::string extension = rt::Upper(sourcePath.substr(sourcePath.size() - 4));
  return extension == ".DBF" || extension == ".QVD";
}

bool IsTempTableCopy(std::string_view path) {
  const std::string folder = GetTempDirectory();
  return !folder.empty() && path.size() > 4 && rt::Upper(path.substr(path.size() - 4)) == ".QVD" &&
         rt::Upper(QVPath(path)) == rt::Upper(folder);
}

std::string FreeTempCopyName(std::string_view sourcePath, std::string_view afterNumber) {
  const std::string folder = GetTempDirectory();
  if (folder.empty()) return {};
  const std::string tail = std::string(afterNumber) + "_" + QVHFName(sourcePath);
  std::uint32_t number = rt::TickCount();
  for (int attempt = 0; attempt < kTempCopyNameTries; ++attempt, ++number) {
    std::string name = folder + std::to_string(number) + tail;
    if (!AnyCompanionExists(name)) return name;
  }
  return {};
}

os::Status CopyTableWithCompanions(std::string_view sourcePath, std::string_view tempName) {
  const std::string name(tempName);
  os::Status copied = os::CopyFile(sourcePath, name + ".qvd");
  CopyIfPresent(dbf::MemoPathFor(sourcePath), dbf::MemoPathFor(name + ".qvd"));
  CopyIfPresent(QVPath(sourcePath) + QVHFName(sourcePath) + ".ini", name + ".ini");
  return copied;
}

bool Sy_OpenTemp(std::string_view sourcePath, std::string& tempName, std::string_view alias) {
  if (IsTableCopySource(sourcePath)) {
    tempName = FreeTempCopyName(sourcePath);
    if (!tempName.empty()) (void)CopyTableWithCompanions(sourcePath, tempName);
  } else {
    Info__("Fehler 10501: Unzulässiges Dateiformat!"_a);
  }
  return sy_open(tempName + ".qvd", alias, {}, true);
}

bool Sy_NewTemp(std::string_view sourcePath, std::string& tempName) {
  bool result = false;
  if (!IsTableCopySource(sourcePath)) {
    Info__("Fehler 10601: Unzulässiges Dateiformat!"_a);
  } else {
    std::string source(sourcePath);
    if (QVPath(source).empty()) source = rt::AppText("PATHSYS") + source;
    tempName = FreeTempCopyName(source);
    if (!tempName.empty()) {
      (void)CopyTableWithCompanions(source, tempName);
      result = true;
    }
  }
  tempName += ".qvd";
  return result;
}

void RemoveTempCopy(std::string_view tempName) {
  if (tempName.empty()) return;
  const std::string name(tempName);
  for (std::string_view extension : kTempCopyExtensions) (void)os::EraseFile(name + std::string(extension));
}

}  // namespace tessaral
