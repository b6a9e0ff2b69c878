/*
 * Passes the text to the application's error message, then always throws Break, so no caller
 * continues.
 */
#include "program/calc/calc_error.h"

#include "platform/runtime/app_object.h"
#include "platform/runtime/recovery.h"

namespace quorvell {

void CalcError(const std::string& text) {
  platform::runtime::AppErrorMsg(text);
  throw platform::runtime::Break();
}

}  // namespace quorvell
