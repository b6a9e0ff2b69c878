#include "library/util/shell_open.h"

#include <string>

#include "library/util/file_names.h"
#include "library/util/message_box.h"
#include "platform/os/shell.h"
#include "platform/runtime/text.h"

namespace tessaral {

namespace os = platform::os;

bool MyShExecute(std::string_view verb, std::string_view file, int showMode) {
  const int result = os::ShellOpen(verb, file, showMode);
  if (result > 32) return true;
  const std::string extension = QVHFExt(file);
  if (result == os::kShellNoAssociation) {
    Info__("Es ist kein Programm mit diesem Dateityp verbunden: *." + extension);
  } else {
    Info__("Beim Versuch, ein Programm für diesen Dateityp zu starten, ist ein Fehler aufgetreten: *."_a + extension);
  }
  return false;
}

}  // namespace tessaral
