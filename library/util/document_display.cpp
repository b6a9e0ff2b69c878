#include "library/util/document_display.h"

#include <string>

#include "library/util/shell_open.h"
#include "platform/os/file.h"
#include "platform/os/shell.h"
#include "platform/os/temp.h"

namespace tessaral {

namespace os = platform::os;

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

}  // namespace tessaral
