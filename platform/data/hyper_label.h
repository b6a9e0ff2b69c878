#pragma once
// A name with the texts that tell a user about it: the name symbol, a
// caption, a description and a help context. Data servers and field
// specifications carry one, and a server's Status is one that describes the
// last failure.

#include <memory>
#include <string>

#include "platform/runtime/object.h"

namespace platform::data {

class HyperLabel : public runtime::Object {
 public:
  static runtime::ClassInfo& StaticClass();  // "HYPERLABEL"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Without a caption the name's text is the caption.
  explicit HyperLabel(runtime::Symbol name);
  HyperLabel(runtime::Symbol name, std::string caption, std::string description = {}, std::string helpContext = {});

  runtime::Symbol NameSym() const { return name_; }
  // The name's text (upper case, as symbols are).
  const std::string& Name() const { return name_.Name(); }
  const std::string& Caption() const { return caption_; }
  const std::string& Description() const { return description_; }
  const std::string& HelpContext() const { return helpContext_; }

  // By name: HYPERLABEL{name, caption, description, help context}; a name
  // given as a text becomes its symbol, texts that are not given stay
  // empty (the caption: the name).
  static std::shared_ptr<HyperLabel> FromArgs(runtime::Args args);

 private:
  runtime::Symbol name_;
  std::string caption_;
  std::string description_;
  std::string helpContext_;
};

using HyperLabelRef = std::shared_ptr<HyperLabel>;

}  // namespace platform::data
