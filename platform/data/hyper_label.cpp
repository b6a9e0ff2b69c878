/*
 * Implements HyperLabel's construction, copying, comparison and creation by name. Copy, assignment
 * and equality all work field by field over the name and the three texts. FromArgs reads the four
 * positional runtime arguments; any that is not a text becomes an empty text.
 */
#include "platform/data/hyper_label.h"
#include "platform/runtime/binding.h"

namespace platform::data {
namespace rt = platform::runtime;

namespace {

// An argument that is nil, a number or beyond the end yields an empty text.
std::string TextArg(rt::Args args, std::size_t i) {
  const rt::Value& v = rt::Arg(args, i);
  return v.IsString() ? v.AsString() : std::string();
}

}  // namespace

HyperLabel::HyperLabel(rt::Symbol name) : name_(name), caption_(name.Name()) {}

HyperLabel::HyperLabel(rt::Symbol name, std::string caption, std::string description, std::string helpContext)
    : name_(name), caption_(std::move(caption)), description_(std::move(description)),
      helpContext_(std::move(helpContext)) {}

// The base Object is made fresh rather than copied, so the copy shares only the name and texts.
HyperLabel::HyperLabel(const HyperLabel& other)
    : Object(), name_(other.name_), caption_(other.caption_), description_(other.description_),
      helpContext_(other.helpContext_) {}

// The base Object part is left as it was.
HyperLabel& HyperLabel::operator=(const HyperLabel& other) {
  name_ = other.name_;
  caption_ = other.caption_;
  description_ = other.description_;
  helpContext_ = other.helpContext_;
  return *this;
}

bool operator==(const HyperLabel& a, const HyperLabel& b) {
  return a.name_ == b.name_ && a.caption_ == b.caption_ && a.description_ == b.description_ &&
         a.helpContext_ == b.helpContext_;
}

std::shared_ptr<HyperLabel> HyperLabel::FromArgs(rt::Args args) {
  const rt::Value& name = rt::Arg(args, 0);
  // A name that is neither a symbol nor a text becomes the symbol of an empty text.
  rt::Symbol symbol = name.IsSymbol() ? name.AsSymbol() : rt::Symbol(name.IsString() ? name.AsString() : "");
  // Without a caption text, the one-argument constructor makes the name's text the caption. For
  // example, {#OK, nil, "Confirm"} gives the caption "OK" and the description "Confirm".
  if (!rt::Arg(args, 1).IsString()) {
    auto label = std::make_shared<HyperLabel>(symbol);
    label->description_ = TextArg(args, 2);
    label->helpContext_ = TextArg(args, 3);
    return label;
  }
  return std::make_shared<HyperLabel>(symbol, TextArg(args, 1), TextArg(args, 2), TextArg(args, 3));
}

rt::ClassInfo& HyperLabel::StaticClass() {
  using H = HyperLabel;
  // Built once on first use and chained to Object's class, it exposes the five getters as read
  // properties.
  static rt::ClassInfo info = rt::ClassTable("HYPERLABEL", &Object::StaticClass())
                                  .Prop<&H::NameSym>("NAMESYM")
                                  .Prop<&H::Name>("NAME")
                                  .Prop<&H::Caption>("CAPTION")
                                  .Prop<&H::Description>("DESCRIPTION")
                                  .Prop<&H::HelpContext>("HELPCONTEXT");
  return info;
}

}  // namespace platform::data
