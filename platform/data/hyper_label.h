#pragma once
// A hyperlabel: a name with the texts that tell a user about it. The name
// symbol decides which method a push button's click or a menu command
// calls; the caption is the text shown, the description the longer
// explanation, the help context the key into the help file. Controls, menu
// items and browser columns hold one by value; data servers and field
// specifications share one, and a server's Status is one that describes
// the last failure. By name it is the class HYPERLABEL.

#include <memory>
#include <string>

#include "platform/runtime/object.h"

namespace platform::data {

class HyperLabel : public runtime::Object {
 public:
  static runtime::ClassInfo& StaticClass();  // "HYPERLABEL"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // No name and no texts.
  HyperLabel() = default;
  // Without a caption the name's text is the caption.
  explicit HyperLabel(runtime::Symbol name);
  HyperLabel(runtime::Symbol name, std::string caption, std::string description = {}, std::string helpContext = {});
  // A copy has the same name and texts and is an object of its own.
  HyperLabel(const HyperLabel& other);
  HyperLabel& operator=(const HyperLabel& other);

  runtime::Symbol NameSym() const { return name_; }
  // The name's text (upper case, as symbols are).
  const std::string& Name() const { return name_.Name(); }
  const std::string& Caption() const { return caption_; }
  const std::string& Description() const { return description_; }
  const std::string& HelpContext() const { return helpContext_; }

  void SetCaption(std::string caption) { caption_ = std::move(caption); }
  void SetDescription(std::string description) { description_ = std::move(description); }
  void SetHelpContext(std::string helpContext) { helpContext_ = std::move(helpContext); }

  // By name: HYPERLABEL{name, caption, description, help context}; a name
  // given as a text becomes its symbol, texts that are not given stay
  // empty (the caption: the name).
  static std::shared_ptr<HyperLabel> FromArgs(runtime::Args args);

  // The same name and texts.
  friend bool operator==(const HyperLabel& a, const HyperLabel& b);

 private:
  runtime::Symbol name_;
  std::string caption_;
  std::string description_;
  std::string helpContext_;
};

using HyperLabelRef = std::shared_ptr<HyperLabel>;

}  // namespace platform::data
