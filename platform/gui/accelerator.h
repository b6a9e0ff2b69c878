#pragma once
// Accelerator tables: keys that send a command to a window. A window with
// an accelerator (Window::SetAccelerator) answers the table's keys while the
// focus is in it or in a window it owns: the key goes no further and the
// window gets WM_COMMAND with the key's id in the low word and 1 in the high
// word of wParam, lParam 0 (event.h).

#include <vector>

#include "platform/runtime/object.h"

namespace platform::gui {

class ACCELERATOR : public runtime::Object {
 public:
  struct Key {
    int id = 0;
    unsigned virtualKey = 0;  // VK_ code (event.h)
    unsigned modifiers = 0;   // kModShift | kModControl | kModAlt
    friend bool operator==(const Key&, const Key&) = default;
  };

  ACCELERATOR() = default;

  static runtime::ClassInfo& StaticClass();  // "ACCELERATOR"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Adds a key; a key already in the table takes the new id.
  void AddAccelKey(int id, unsigned virtualKey, unsigned modifiers = 0);
  // The id of a key with exactly these modifiers; 0 when the table has none.
  int CommandOf(unsigned virtualKey, unsigned modifiers) const;
  const std::vector<Key>& Keys() const { return keys_; }

 private:
  std::vector<Key> keys_;
};

}  // namespace platform::gui
