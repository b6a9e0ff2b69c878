#include "platform/data/hyper_label.h"

namespace platform::data {
namespace rt = platform::runtime;

namespace {

std::string TextArg(rt::Args args, std::size_t i) {
  const rt::Value& v = rt::Arg(args, i);
  return v.IsString() ? v.AsString() : std::string();
}

}  // namespace

HyperLabel::HyperLabel(rt::Symbol name) : name_(name), caption_(name.Name()) {}

HyperLabel::HyperLabel(rt::Symbol name, std::string caption, std::string description, std::string helpContext)
    : name_(name), caption_(std::move(caption)), description_(std::move(description)),
      helpContext_(std::move(helpContext)) {}

std::shared_ptr<HyperLabel> HyperLabel::FromArgs(rt::Args args) {
  const rt::Value& name = rt::Arg(args, 0);
  rt::Symbol symbol = name.IsSymbol() ? name.AsSymbol() : rt::Symbol(name.IsString() ? name.AsString() : "");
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
  static rt::ClassInfo info = rt::ClassInfo("HYPERLABEL", &Object::StaticClass())
                                  .Prop<H>("NAMESYM", [](H& self) { return rt::Value(self.NameSym()); })
                                  .Prop<H>("NAME", [](H& self) { return rt::Value(self.Name()); })
                                  .Prop<H>("CAPTION", [](H& self) { return rt::Value(self.Caption()); })
                                  .Prop<H>("DESCRIPTION", [](H& self) { return rt::Value(self.Description()); })
                                  .Prop<H>("HELPCONTEXT", [](H& self) { return rt::Value(self.HelpContext()); });
  return info;
}

}  // namespace platform::data
