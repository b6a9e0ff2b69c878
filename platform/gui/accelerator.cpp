/*
 * Keeps an accelerator table as a list of keys searched in order; adding a virtual key and
 * modifier pair that is already listed only replaces its id, so each pair appears at most once.
 */
#include "platform/gui/accelerator.h"

namespace platform::gui {

runtime::ClassInfo& ACCELERATOR::StaticClass() {
  static runtime::ClassInfo info("ACCELERATOR", &Object::StaticClass());
  return info;
}

void ACCELERATOR::AddAccelKey(int id, unsigned virtualKey, unsigned modifiers) {
  for (Key& key : keys_) {
    if (key.virtualKey == virtualKey && key.modifiers == modifiers) {
      key.id = id;
      return;
    }
  }
  keys_.push_back({id, virtualKey, modifiers});
}

int ACCELERATOR::CommandOf(unsigned virtualKey, unsigned modifiers) const {
  for (const Key& key : keys_)
    if (key.virtualKey == virtualKey && key.modifiers == modifiers) return key.id;
  // 0 is the answer both for a key that is not in the table and for a key added with id 0.
  return 0;
}

}  // namespace platform::gui
