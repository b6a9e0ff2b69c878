/*
 * Keeps the flag in a function-local static that both functions share.
 */
#include "platform/runtime/net_error.h"

namespace platform::runtime {
namespace {

bool& Flag() {
  static bool flag = false;
  return flag;
}

}  // namespace

bool NetErr() { return Flag(); }
void SetNetErr(bool failed) { Flag() = failed; }

}  // namespace platform::runtime
