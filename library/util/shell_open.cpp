#include "library/util/shell_open.h"

#include <string>

#include "library/util/file_names.h"
#include "library/util/message_box.h"
#include "platform/os/path.h"
#include "platform/os/shell.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace os = platform::os;

bool MyShExecute(std::string_view verb, std::string_view file, int showMode) {
  const int result = os::ShellOpen(verb, file, showMode);
  if (result > 32) return true;
  const std::string extension = QVHFExt(file);
  // The box also tells where the file lies, so that it can be opened by hand.
  const std::string location = "\r\nDie Datei liegt hier: " + os::DisplayPath(file);
  if (result == os::kShellNoAssociation) {
    Info__("Es ist kein Programm mit diesem Dateityp verbunden: *." + extension + location);
  } else {
    Info__("Beim Versuch, ein Programm für diesen Dateityp zu starten, ist ein Fehler aufgetreten: *."_a + extension +
           location);
  }
  return false;
}

}  // namespace tessaral
