#pragma once
// A hyperlabel: the name and the texts for the user that belong to a
// control or a menu item. The name symbol decides which method a push
// button's click or a menu command calls; the caption is the text shown,
// the description the longer explanation, the help context the key into
// the help file.

#include <string>

#include "platform/runtime/symbol.h"

namespace platform::gui {

struct HyperLabel {
  HyperLabel() = default;
  HyperLabel(runtime::Symbol name, std::string caption = {}, std::string description = {},
             std::string helpContext = {})
      : name(name), caption(std::move(caption)), description(std::move(description)),
        helpContext(std::move(helpContext)) {}

  runtime::Symbol name;
  std::string caption;
  std::string description;
  std::string helpContext;

  friend bool operator==(const HyperLabel&, const HyperLabel&) = default;
};

}  // namespace platform::gui
