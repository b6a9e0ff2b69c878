#include "platform/gui/data_column.h"

#include <cmath>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>

#include "platform/gui/browser_view.h"
#include "platform/gui/controls.h"
#include "platform/gui/data_browser.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"

namespace platform::gui {
namespace {

using runtime::Args;
using runtime::Value;

// Characters of margin a column adds to the width it was made for.
constexpr int kMarginChars = 2;

HyperLabel LabelOf(HyperLabel label) {
  if (label.caption.empty()) label.caption = label.name.Name();
  return label;
}

HyperLabel LabelOf(const std::shared_ptr<data::FIELDSPEC>& fieldSpec) {
  if (!fieldSpec) return {};
  const data::HyperLabelRef& label = fieldSpec->GetHyperLabel();
  return LabelOf(HyperLabel(label->NameSym(), label->Caption(), label->Description(), label->HelpContext()));
}

Point PointOf(const Value& v) {
  const runtime::ArrayRef a = v.AsArray();
  if (!a || a->size() < 2) return {};
  return {static_cast<int>((*a)[0].AsInteger()), static_cast<int>((*a)[1].AsInteger())};
}

Dimension DimensionOf(const Value& v) {
  const Point p = PointOf(v);
  return {p.x, p.y};
}

}  // namespace

DATACOLUMN::DATACOLUMN(int width, HyperLabel label) : label_(LabelOf(std::move(label))) {
  pixelWidth_ = (width + kMarginChars) * CharWidth();
}

DATACOLUMN::DATACOLUMN(int width, runtime::Symbol field) : DATACOLUMN(width, HyperLabel(field)) {}

DATACOLUMN::DATACOLUMN(int width, std::shared_ptr<data::FIELDSPEC> fieldSpec)
    : DATACOLUMN(width, LabelOf(fieldSpec)) {
  fieldSpec_ = std::move(fieldSpec);
}

DATACOLUMN::~DATACOLUMN() = default;

runtime::ClassInfo& DATACOLUMN::StaticClass() {
  using C = DATACOLUMN;
  static runtime::ClassInfo info =
      runtime::ClassInfo("DATACOLUMN", &Object::StaticClass())
          .Prop<C>("NAMESYM", [](C& c) { return Value(c.NameSym()); })
          .Prop<C>("CAPTION", [](C& c) { return Value(c.Caption()); },
                   [](C& c, const Value& v) { c.SetCaption(v.IsString() ? v.AsString() : std::string()); })
          .Prop<C>("WIDTH", [](C& c) { return Value(c.Width()); },
                   [](C& c, const Value& v) { c.SetWidth(static_cast<int>(v.AsInteger())); })
          .Prop<C>("PIXELWIDTH", [](C& c) { return Value(c.PixelWidth()); },
                   [](C& c, const Value& v) { c.SetPixelWidth(static_cast<int>(v.AsInteger())); })
          .Prop<C>("VISUALPOS", [](C& c) { return Value(c.VisualPos()); })
          .Prop<C>("FIELDSPEC", [](C& c) { return c.FieldSpec() ? Value(c.FieldSpec()) : Value(); },
                   [](C& c, const Value& v) { c.SetFieldSpec(std::dynamic_pointer_cast<data::FIELDSPEC>(v.AsObject())); })
          .Prop<C>("BLOCK", [](C& c) { return c.Block(); }, [](C& c, const Value& v) { c.SetBlock(v); })
          .Prop<C>("BLOCKOWNER", [](C& c) { return c.BlockOwner(); }, [](C& c, const Value& v) { c.SetBlockOwner(v); })
          .Prop<C>("VALUE", [](C& c) { return c.GetValue(); }, [](C& c, const Value& v) { c.SetValue(v); })
          .Prop<C>("TEXTVALUE", [](C& c) { return Value(c.TextValue()); })
          .Prop<C>("OWNER",
                   [](C& c) {
                     auto owner = c.Owner() ? c.Owner()->weak_from_this().lock() : nullptr;
                     return owner ? Value(owner) : Value();
                   })
          .Def<C>("LINKDF",
                  [](C& c, Args a) {
                    auto server = std::dynamic_pointer_cast<data::DATASERVER>(runtime::Arg(a, 0).AsObject());
                    return Value(c.LinkDF(server, runtime::Arg(a, 1)));
                  })
          .Def<C>("GETEDITOBJECT", [](C& c, Args a) {
            auto* owner = dynamic_cast<Window*>(runtime::Arg(a, 0).AsObject().get());
            if (owner == nullptr) return Value();
            auto edit = c.GetEditObject(*owner, static_cast<int>(runtime::Arg(a, 1).AsInteger()),
                                        PointOf(runtime::Arg(a, 2)), DimensionOf(runtime::Arg(a, 3)));
            return edit ? Value(edit) : Value();
          });
  return info;
}

void DATACOLUMN::SetCaption(std::string caption) {
  label_.caption = std::move(caption);
  if (browser_ != nullptr && browser_->model_) browser_->model_->CaptionChanged(browser_->ColumnNumber(*this) - 1);
}

int DATACOLUMN::CharWidth() const {
  if (browser_ != nullptr) return browser_->CharWidth();
  const int width = QFontMetrics(QApplication::font()).averageCharWidth();
  return width > 0 ? width : 1;
}

int DATACOLUMN::Width() const {
  return static_cast<int>(std::lround(static_cast<double>(PixelWidth()) / CharWidth()));
}

void DATACOLUMN::SetWidth(int width) { SetPixelWidth(width * CharWidth()); }

int DATACOLUMN::PixelWidth() const {
  if (browser_ != nullptr && browser_->view_) {
    const int logical = browser_->ColumnNumber(*this) - 1;
    if (logical >= 0) return browser_->view_->horizontalHeader()->sectionSize(logical);
  }
  return pixelWidth_;
}

void DATACOLUMN::SetPixelWidth(int pixels) {
  pixelWidth_ = pixels < 0 ? 0 : pixels;
  if (browser_ != nullptr && browser_->view_) {
    const int logical = browser_->ColumnNumber(*this) - 1;
    if (logical >= 0) browser_->view_->horizontalHeader()->resizeSection(logical, pixelWidth_);
  }
}

int DATACOLUMN::VisualPos() const { return browser_ != nullptr ? browser_->VisualPosOf(*this) : 0; }

void DATACOLUMN::SetFieldSpec(std::shared_ptr<data::FIELDSPEC> fieldSpec) { fieldSpec_ = std::move(fieldSpec); }

bool DATACOLUMN::LinkDF(std::shared_ptr<data::DATASERVER> server, const Value& field) {
  if (!server) return false;
  const int pos = server->FieldPos(field);
  if (pos == 0) return false;
  fieldPos_ = pos;
  if (auto fieldSpec = server->FieldSpec(Value(pos))) fieldSpec_ = std::move(fieldSpec);
  server_ = std::move(server);
  return true;
}

void DATACOLUMN::SetBlock(Value block) { block_ = block.IsCodeBlock() ? std::move(block) : Value(); }

Value DATACOLUMN::GetValue() {
  if (block_.IsCodeBlock()) return block_.Eval({&blockOwner_, 1});
  if (server_ && fieldPos_ > 0 && !server_->EoF()) return server_->FieldGet(Value(fieldPos_));
  return {};
}

bool DATACOLUMN::SetValue(const Value& value) {
  if (!IsEditable()) return false;
  server_->FieldPut(Value(fieldPos_), value);
  return server_->Status() == nullptr;
}

std::string DATACOLUMN::TextOf(const Value& value) const {
  if (value.IsNil()) return {};
  if (fieldSpec_) return fieldSpec_->Transform(value);
  return runtime::AsText(value);
}

std::string DATACOLUMN::TextValue() { return TextOf(GetValue()); }

bool DATACOLUMN::IsNumeric() const { return fieldSpec_ && fieldSpec_->ValType() == "N"; }

std::shared_ptr<Edit> DATACOLUMN::GetEditObject(Window& owner, int id, Point origin, Dimension size) {
  auto edit = std::make_shared<SingleLineEdit>(owner, id, origin, size, ES_AUTOHSCROLL);
  edit->SetExStyle(WS_EX_CLIENTEDGE, true);
  if (fieldSpec_) edit->SetFieldSpec(fieldSpec_);
  if (auto* browser = dynamic_cast<DATABROWSER*>(&owner))
    if (auto font = browser->EditFont()) edit->SetFont(font);
  edit->SetRawValue__(GetValue());
  return edit;
}

}  // namespace platform::gui
