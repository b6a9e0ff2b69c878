/*
 * Checks and formats field values by a type letter, length and decimals (FIELDSPEC), and pairs a
 * label with such a spec (DataField); both classes are reachable by name through their class
 * tables. PerformValidations clears the last status, then checks type, text length and number
 * width in that order. The first failure becomes a HyperLabel status carrying the field's caption,
 * and the answer is false. Transform uses the picture when one is set, otherwise the spec's width
 * and decimals for numbers.
 */
#include "platform/data/field_spec.h"

#include "platform/runtime/binding.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::data {
namespace rt = platform::runtime;

namespace {

// What a type letter wants, for the message.
const char* Wanted(char type) {
  switch (type) {
    case 'C':
    case 'M': return "ein Text";
    case 'N': return "eine Zahl";
    case 'D': return "ein Datum";
    case 'L': return "ein logischer Wert";
    default: return "";
  }
}

// A blank or unknown type letter accepts every value, and the later length and width checks then
// do not apply either.
bool TypeMatches(char type, const rt::Value& value) {
  switch (type) {
    case 'C':
    case 'M': return value.IsString();
    case 'N': return value.IsNumeric();
    case 'D': return value.IsDate();
    case 'L': return value.IsLogical();
    default: return true;
  }
}

}  // namespace

// The type is trimmed and upper-cased, so " n " becomes "N"; validation looks only at its first
// letter.
FIELDSPEC::FIELDSPEC(HyperLabelRef label, std::string type, int length, int decimals)
    : label_(std::move(label)), type_(rt::Upper(rt::AllTrim(type))), length_(length), decimals_(decimals) {
  if (!label_) throw rt::RuntimeError("Feldbeschreibung ohne Namen");
}

// Answers false so that a check can return it directly; the status keeps the label's caption with
// the description.
bool FIELDSPEC::Fail(rt::Symbol kind, std::string description) {
  status_ = std::make_shared<HyperLabel>(kind, label_->Caption(), std::move(description));
  return false;
}

bool FIELDSPEC::PerformValidations(const rt::Value& value) {
  status_.reset();
  // Nil passes every check and leaves the status empty.
  if (value.IsNil()) return true;
  const char type = type_.empty() ? ' ' : type_[0];
  const std::string& caption = label_->Caption();
  if (!TypeMatches(type, value))
    return Fail("FIELDTYPE", caption + ": Der Wert muss " + Wanted(type) + " sein.");
  // Only 'C' has a length limit, counted in bytes of the text; 'M' is checked for type alone.
  if (type == 'C' && value.AsString().size() > static_cast<std::size_t>(length_))
    return Fail("FIELDLENGTH",
                caption + ": Der Text darf höchstens "_a + std::to_string(length_) + " Zeichen lang sein.");
  if (type == 'N') {
    // The width counts the fixed text with decimals_ places, point included: 1234.5 with 2
    // decimals gives "1234.50", seven characters, which fails a length of 6.
    const std::string digits = rt::FormatFixed(value.AsNumber(), decimals_, '.');
    if (digits.size() > static_cast<std::size_t>(length_))
      return Fail("FIELDWIDTH", caption + ": Die Zahl " + rt::FormatFixed(value.AsNumber(), decimals_, ',') +
                                    " passt nicht in " + std::to_string(length_) + " Stellen mit " +
                                    std::to_string(decimals_) + " Nachkommastellen.");
  }
  return true;
}

std::string FIELDSPEC::Transform(const rt::Value& value) const {
  if (!picture_.empty()) return rt::Transform(value, picture_);
  if (value.IsNumeric()) return rt::Str(value, length_, decimals_);
  return rt::AsText(value);
}

rt::ClassInfo& FIELDSPEC::StaticClass() {
  using F = FIELDSPEC;
  static rt::ClassInfo info = rt::ClassTable("FIELDSPEC", &Object::StaticClass())
                                  .Prop<&F::GetHyperLabel>("HYPERLABEL")
                                  .Prop<&F::NameSym>("NAMESYM")
                                  .Prop<&F::Name>("NAME")
                                  .Prop<&F::ValType>("VALTYPE")
                                  .Prop<&F::Length>("LENGTH")
                                  .Prop<&F::Decimals>("DECIMALS")
                                  .Prop<&F::Picture, &F::SetPicture>("PICTURE")
                                  .Prop<&F::Status>("STATUS")
                                  .Def<&F::PerformValidations>("PERFORMVALIDATIONS")
                                  .Def<&F::Transform>("TRANSFORM");
  return info;
}

DataField::DataField(HyperLabelRef label, FieldSpecRef fieldSpec) : label_(std::move(label)), spec_(std::move(fieldSpec)) {
  if (!label_) throw rt::RuntimeError("Datenfeld ohne Namen");
}

// The label built from the name is never null, so the delegated constructor's check always passes
// here.
DataField::DataField(rt::Symbol name, FieldSpecRef fieldSpec)
    : DataField(std::make_shared<HyperLabel>(name), std::move(fieldSpec)) {}

rt::ClassInfo& DataField::StaticClass() {
  using D = DataField;
  static rt::ClassInfo info = rt::ClassTable("DATAFIELD", &Object::StaticClass())
                                  .Prop<&D::GetHyperLabel>("HYPERLABEL")
                                  .Prop<&D::NameSym>("NAMESYM")
                                  .Prop<&D::Name>("NAME")
                                  .Prop<&D::FieldSpec>("FIELDSPEC");
  return info;
}

}  // namespace platform::data
