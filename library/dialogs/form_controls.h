#pragma once
// Binding the controls of a form's dialog template in a form class's
// constructor (see platform/gui/control.h for binding by id).

#include <memory>
#include <string>

#include "platform/data/hyper_label.h"
#include "platform/gui/window.h"

namespace tessaral {

// The control of the template with the id, given its hyperlabel (name and
// caption) and, unless the caption is empty, that caption as its text.
template <class C>
std::shared_ptr<C> BindControl(platform::gui::Window& form, int id, const char* name, const std::string& caption) {
  auto control = std::make_shared<C>(form, id);
  control->SetHyperLabel(platform::data::HyperLabel(name, caption));
  if (!caption.empty()) control->SetCaption(caption);
  return control;
}

}  // namespace tessaral
