/*
 * A single function-local static holds the struct's defaults, built on first call.
 */
#include "platform/runtime/settings.h"

namespace platform::runtime {

Settings& ProcessSettings() {
  static Settings settings;
  return settings;
}

}  // namespace platform::runtime
