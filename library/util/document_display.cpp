/*
 * Writes a document text to a file named by TickFileName with the given extension, then passes
 * that name to MyShExecute with the verb "open"; the three Display functions only fix the
 * extension. IsTempDocumentName recognises such names, and RemoveOldDocuments uses it to pick from
 * a listing of the temporary folder the files older than kDocumentKeepDays and erase them.
 */
#include "library/util/document_display.h"

#include <cstdint>
#include <string>

#include "library/util/shell_open.h"
#include "platform/os/file.h"
#include "platform/os/folder.h"
#include "platform/os/shell.h"
#include "platform/os/temp.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/strings.h"

namespace tessaral {

namespace os = platform::os;
namespace rt = platform::runtime;

bool DisplayFRM(std::string_view text, std::string_view extension) {
  auto name = os::TickFileName(extension);
  if (!name) return false;
  {
    auto file = os::File::Create(*name, os::Creation::kAlways);
    if (!file) return false;
    if (!file->WriteAt(0, text)) return false;
  }
  return MyShExecute("open", *name, os::kShowNormal);
}

bool DisplayPDF(std::string_view text) { return DisplayFRM(text, "PDF"); }
bool DisplayHTM(std::string_view text) { return DisplayFRM(text, "HTM"); }
bool DisplayRTF(std::string_view text) { return DisplayFRM(text, "RTF"); }

bool IsTempDocumentName(std::string_view name) {
  const std::size_t dot = name.find('.');
  // "123.pdf" passes; ".PDF" (dot first), "123PDF" (no dot) and "12.3.PDF" (extension "3.PDF"
  // after the first dot) all fail.
  if (dot == 0 || dot == std::string_view::npos) return false;
  for (char c : name.substr(0, dot))
    if (c < '0' || c > '9') return false;
  const std::string extension = rt::Upper(name.substr(dot + 1));
  return extension == "HTM" || extension == "PDF" || extension == "RTF";
}

void RemoveOldDocuments() {
  const auto folder = os::TempFolder();
  if (!folder) return;
  const auto entries = os::ListFolder(*folder);
  if (!entries) return;
  const rt::LocalTime now = rt::Now();
  constexpr std::int64_t kDaySeconds = 24 * 60 * 60;
  for (const os::FolderEntry& entry : *entries) {
    if (entry.isFolder || !IsTempDocumentName(entry.name)) continue;
    // Age in seconds: written 8 days back at 10:00 and now 09:00 gives 8*86400-3600 = 687600,
    // above 604800, so the file is erased; exactly 7 days to the second is kept.
    const std::int64_t age = std::int64_t{now.date - entry.modified.date} * kDaySeconds + now.SecondsSinceMidnight() -
                             entry.modified.SecondsSinceMidnight();
    if (age > kDocumentKeepDays * kDaySeconds) (void)os::EraseFile(*folder + entry.name);
  }
}

}  // namespace tessaral
