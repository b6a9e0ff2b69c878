/*
 * Implements the column a data browser shows: its value comes either from a code block evaluated
 * with its block owner or from a field of a data server, and its text from the field description's
 * Transform. Before a browser takes the column, the caption and width stay in the column itself.
 * Once a browser has it, the width is read from and written to the view's header section, and
 * caption changes go to the browser's model. LinkDF binds a field position and, where the server
 * has one, that field's description, which SetValue and GetEditObject then use.
 */
#include "platform/gui/data_column.h"

#include <cmath>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>

#include "platform/gui/browser_view.h"
#include "platform/gui/controls.h"
#include "platform/gui/data_browser.h"
#include "platform/gui/geometry_values.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"

namespace platform::gui {
namespace {

using runtime::Args;
using runtime::Value;

// Characters of margin a column adds to the width it was made for.
constexpr int kMarginChars = 2;

data::HyperLabel LabelOf(data::HyperLabel label) {
  // An empty caption falls back to the label's name, so a column made from a bare field symbol
  // shows that symbol in its header.
  if (label.Caption().empty()) label.SetCaption(label.Name());
  return label;
}

data::HyperLabel LabelOf(const std::shared_ptr<data::FIELDSPEC>& fieldSpec) {
  if (!fieldSpec) return {};
  return LabelOf(*fieldSpec->GetHyperLabel());
}

// GETEDITOBJECT answers nil without an owner window.
std::shared_ptr<Edit> EditObjectIn(DATACOLUMN& c, Window* owner, int id, Point origin, Dimension size) {
  return owner != nullptr ? c.GetEditObject(*owner, id, origin, size) : nullptr;
}

}  // namespace

DATACOLUMN::DATACOLUMN(int width, data::HyperLabel label) : label_(LabelOf(std::move(label))) {
  // The width is in characters plus a margin of two: width 10 at an average character width of 7
  // gives (10 + 2) * 7 = 84 pixels.
  pixelWidth_ = (width + kMarginChars) * CharWidth();
}

DATACOLUMN::DATACOLUMN(int width, runtime::Symbol field) : DATACOLUMN(width, data::HyperLabel(field)) {}

DATACOLUMN::DATACOLUMN(int width, std::shared_ptr<data::FIELDSPEC> fieldSpec)
    : DATACOLUMN(width, LabelOf(fieldSpec)) {
  // Set after the delegated constructor, which only takes the label.
  fieldSpec_ = std::move(fieldSpec);
}

DATACOLUMN::~DATACOLUMN() = default;

runtime::ClassInfo& DATACOLUMN::StaticClass() {
  using C = DATACOLUMN;
  // Props with one member are read-only to the runtime; those with two pair a getter with a
  // setter.
  static runtime::ClassInfo info = runtime::ClassTable("DATACOLUMN", &Object::StaticClass())
                                       .Prop<&C::NameSym>("NAMESYM")
                                       .Prop<&C::Caption, &C::SetCaption>("CAPTION")
                                       .Prop<&C::Width, &C::SetWidth>("WIDTH")
                                       .Prop<&C::PixelWidth, &C::SetPixelWidth>("PIXELWIDTH")
                                       .Prop<&C::VisualPos>("VISUALPOS")
                                       .Prop<&C::FieldSpec, &C::SetFieldSpec>("FIELDSPEC")
                                       .Prop<&C::Block, &C::SetBlock>("BLOCK")
                                       .Prop<&C::BlockOwner, &C::SetBlockOwner>("BLOCKOWNER")
                                       .Prop<&C::GetValue, &C::SetValue>("VALUE")
                                       .Prop<&C::TextValue>("TEXTVALUE")
                                       .Prop<&C::Owner>("OWNER")
                                       .Def<&C::LinkDF>("LINKDF")
                                       .Def<&EditObjectIn>("GETEDITOBJECT");
  return info;
}

void DATACOLUMN::SetCaption(std::string caption) {
  label_.SetCaption(std::move(caption));
  // The model gets the index from 0, while ColumnNumber counts from 1.
  if (browser_ != nullptr && browser_->model_) browser_->model_->CaptionChanged(browser_->ColumnNumber(*this) - 1);
}

int DATACOLUMN::CharWidth() const {
  if (browser_ != nullptr) return browser_->CharWidth();
  const int width = QFontMetrics(QApplication::font()).averageCharWidth();
  // A zero average width becomes 1, so the division in Width never divides by zero.
  return width > 0 ? width : 1;
}

int DATACOLUMN::Width() const {
  // Rounded to the nearest character, and the margin is not subtracted: the column of 84 pixels
  // above reads back as 12.
  return static_cast<int>(std::lround(static_cast<double>(PixelWidth()) / CharWidth()));
}

void DATACOLUMN::SetWidth(int width) { SetPixelWidth(width * CharWidth()); }

int DATACOLUMN::PixelWidth() const {
  if (browser_ != nullptr && browser_->view_) {
    const int logical = browser_->ColumnNumber(*this) - 1;
    // While the column is in a view, the header's section size counts, so a width the user dragged
    // is seen here and pixelWidth_ may be older.
    if (logical >= 0) return browser_->view_->horizontalHeader()->sectionSize(logical);
  }
  return pixelWidth_;
}

void DATACOLUMN::SetPixelWidth(int pixels) {
  // Negative sizes become 0; the value is kept even when a view takes it.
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
  // A field position of 0 means the server has no such field; the column is then left as it was.
  if (pos == 0) return false;
  fieldPos_ = pos;
  // A field without a description keeps the column's current one.
  if (auto fieldSpec = server->FieldSpec(Value(pos))) fieldSpec_ = std::move(fieldSpec);
  server_ = std::move(server);
  return true;
}

// Anything but a code block clears the block, so GetValue falls back to the field.
void DATACOLUMN::SetBlock(Value block) { block_ = block.IsCodeBlock() ? std::move(block) : Value(); }

Value DATACOLUMN::GetValue() {
  // A block wins over a linked field; its single argument is the block owner.
  if (block_.IsCodeBlock()) return block_.Eval({&blockOwner_, 1});
  if (server_ && fieldPos_ > 0 && !server_->EoF()) return server_->FieldGet(Value(fieldPos_));
  return {};
}

bool DATACOLUMN::SetValue(const Value& value) {
  if (!IsEditable()) return false;
  server_->FieldPut(Value(fieldPos_), value);
  // Whether the write worked is read from the server's Status after the put, not from FieldPut.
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
  // The editor is prefilled with the raw current value, takes the field description for checking,
  // and uses the browser's edit font when the owner is a browser.
  auto edit = std::make_shared<SingleLineEdit>(owner, id, origin, size, ES_AUTOHSCROLL);
  edit->SetExStyle(WS_EX_CLIENTEDGE, true);
  if (fieldSpec_) edit->SetFieldSpec(fieldSpec_);
  if (auto* browser = dynamic_cast<DATABROWSER*>(&owner))
    if (auto font = browser->EditFont()) edit->SetFont(font);
  edit->SetRawValue__(GetValue());
  return edit;
}

}  // namespace platform::gui
