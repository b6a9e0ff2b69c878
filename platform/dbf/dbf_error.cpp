#include "platform/dbf/dbf_error.h"

#include <string>

#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

void ThrowDamaged(std::string_view path, std::string_view detail) {
  std::string text = "Datei beschädigt: "_a;
  text += path;
  text += " (";
  text += detail;
  text += ")";
  throw runtime::RuntimeError(text);
}

void ThrowEngineError(std::string_view text) { throw runtime::RuntimeError(std::string(text)); }

}  // namespace platform::dbf
