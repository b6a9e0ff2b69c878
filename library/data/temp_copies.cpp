/*
 * Makes, opens and removes temporary working copies of a table. FreeTempCopyName picks a base name
 * in the temporary folder that no existing file uses with any of kTempCopyExtensions,
 * CopyTableWithCompanions fills that name, and RemoveTempCopy erases every extension of it again.
 * Sy_OpenTemp and Sy_NewTemp chain these steps: find a name, copy, and remove the partial copy on
 * failure; Sy_OpenTemp then opens the .qvd through sy_open. Names travel without extension until
 * Sy_NewTemp appends .qvd at the end.
 */
#include "library/data/temp_copies.h"

#include "library/data/work_area_functions.h"
#include "library/util/file_names.h"
#include "library/util/folders.h"
#include "library/util/message_box.h"
#include "platform/dbf/table_copy_onto.h"
#include "platform/os/copy.h"
#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/os/temp.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

// True as soon as one name + extension exists. Checking every extension, not only .qvd, keeps a
// new copy from taking an earlier copy's memo, ini or index files as its own.
bool AnyCompanionExists(const std::string& name) {
  for (std::string_view extension : kTempCopyExtensions)
    if (os::FileExists(name + std::string(extension))) return true;
  return false;
}

}  // namespace

bool IsTableCopySource(std::string_view sourcePath) {
  // A path shorter than four characters cannot hold an extension, and this check also keeps the
  // substr below from starting before the beginning.
  if (sourcePath.size() < 4) return false;
  // Compares without regard to case: "a.dbf" and "A.Dbf" both give ".DBF".
  const std::string extension = rt::Upper(sourcePath.substr(sourcePath.size() - 4));
  return extension == ".DBF" || extension == ".QVD";
}

bool IsTempTableCopy(std::string_view path) {
  const std::string folder = GetTempDirectory();
  // Needs a usable temporary folder, and size > 4 rules out a bare ".qvd". The folder is compared
  // with GetTempDirectory() without regard to letter case.
  return !folder.empty() && path.size() > 4 && rt::Upper(path.substr(path.size() - 4)) == ".QVD" &&
         rt::Upper(QVPath(path)) == rt::Upper(folder);
}

std::string FreeTempCopyName(std::string_view sourcePath, std::string_view afterNumber, std::string* why) {
  const std::string folder = GetTempDirectory();
  // Without a temporary folder the reason comes from os::TempFolder. If that query succeeds after
  // all, a fixed message stands in; otherwise its own status message is used.
  if (folder.empty()) {
    if (why != nullptr) {
      const auto failure = os::TempFolder();
      *why = failure ? std::string("Der temporäre Ordner ist nicht verwendbar."_a) : failure.status().message();
    }
    return {};
  }
  // Everything after the number is built once. For example, an empty afterNumber and a source
  // whose base name is KUNDEN give the tail "_KUNDEN".
  const std::string tail = std::string(afterNumber) + "_" + QVHFName(sourcePath);
  // Starting at the tick count spreads the names of different runs; the uint32_t wraps from its
  // maximum to 0.
  std::uint32_t number = rt::TickCount();
  // Tries at most kTempCopyNameTries consecutive numbers. For example, tick 5000 tries
  // folder+"5000_KUNDEN", then "5001_KUNDEN", and so on up to "14999_KUNDEN".
  for (int attempt = 0; attempt < kTempCopyNameTries; ++attempt, ++number) {
    std::string name = folder + std::to_string(number) + tail;
    if (!AnyCompanionExists(name)) return name;
  }
  // Every number tried was taken, so the reason names the folder.
  if (why != nullptr)
    *why = "Im temporären Ordner "_a + os::DisplayPath(folder) + " ist kein freier Name für eine Arbeitskopie."_a;
  return {};
}

os::Status CopyTableWithCompanions(std::string_view sourcePath, std::string_view tempName) {
  const std::string name(tempName);
  // A working copy: the table with its memo texts through the engine, its
  // postings as whole units while other stations write the source.
  if (os::Status copied = dbf::CopyTableOnto(sourcePath, name + ".qvd"); !copied) return copied;
  // The ini is looked up beside the source under its base name, whatever the source's extension.
  // The table copy already exists by now, so a failed ini copy leaves a partial copy, which both
  // callers remove.
  const std::string ini = QVPath(sourcePath) + QVHFName(sourcePath) + ".ini";
  // Not a table: the copy's counters beside it.
  if (os::FileExists(ini)) return os::CopyFile(ini, name + ".ini");
  // No ini beside the source: the table copy alone is the success.
  return {};
}

bool Sy_OpenTemp(std::string_view sourcePath, std::string& tempName, std::string_view alias) {
  if (IsTableCopySource(sourcePath)) {
    std::string noName;
    // noName receives a reason only when no name is found. why then gathers either that reason or
    // the copy's failure, and an empty why means both steps succeeded.
    tempName = FreeTempCopyName(sourcePath, {}, &noName);
    std::string why = noName;
    if (!tempName.empty()) {
      // Copies only when a name was found; otherwise why already holds the naming failure.
      if (const os::Status copied = CopyTableWithCompanions(sourcePath, tempName); !copied) why = copied.message();
    }
    if (!why.empty()) {
      Info__(WithReason("Die Arbeitskopie von " + os::DisplayPath(sourcePath) + " konnte nicht angelegt werden.", why));
      // RemoveTempCopy ignores an empty tempName, so a naming failure erases nothing; after a copy
      // failure it erases whatever part was written.
      RemoveTempCopy(tempName);
      return false;
    }
  } else {
    Info__("Fehler 10501: Unzulässiges Dateiformat!"_a);
  }
  // Opens exclusively and without an index. This line is also reached after the format message,
  // with tempName as the caller passed it.
  return sy_open(tempName + ".qvd", alias, {}, true);
}

bool Sy_NewTemp(std::string_view sourcePath, std::string& tempName, std::string* why) {
  bool result = false;
  if (!IsTableCopySource(sourcePath)) {
    Info__("Fehler 10601: Unzulässiges Dateiformat!"_a);
  } else {
    std::string source(sourcePath);
    // A source without a folder part gets the PATHSYS text in front, so a bare "KUNDEN.DBF" is
    // looked for in the system folder.
    if (QVPath(source).empty()) source = rt::AppText("PATHSYS") + source;
    // why is written here only when no free name is found; a copy failure writes it below.
    tempName = FreeTempCopyName(source, {}, why);
    if (!tempName.empty()) {
      // What failed is the caller's to say; no half copy stays.
      const os::Status copied = CopyTableWithCompanions(source, tempName);
      result = copied.ok();
      if (!result) {
        if (why != nullptr) *why = copied.message();
        // The reason is already stored before the partial files go.
        RemoveTempCopy(tempName);
      }
    }
  }
  tempName += ".qvd";
  return result;
}

void RemoveTempCopy(std::string_view tempName) {
  // An empty name means no copy was made. Without this guard the loop would erase ".qvd", ".dbt"
  // and the rest relative to the current folder.
  if (tempName.empty()) return;
  const std::string name(tempName);
  // A working copy of this station's own, in the temporary folder, that
  // nobody else opens: its files go one by one.
  for (std::string_view extension : kTempCopyExtensions) (void)os::EraseFile(name + std::string(extension));
}

}  // namespace tessaral
