#pragma once
// Field descriptions: what a field holds (type letter, length, decimals),
// how it is shown (picture) and what it is called (a hyperlabel), with the
// validation a value must pass before it goes into the field. A data field
// joins a field's name to its description; a data server keeps one per
// field.

#include <memory>
#include <string>

#include "platform/data/hyper_label.h"
#include "platform/runtime/object.h"

namespace platform::data {

class FIELDSPEC : public runtime::Object {
 public:
  static runtime::ClassInfo& StaticClass();  // "FIELDSPEC"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Type letter: "C" text, "N" number, "D" date, "L" logical, "M" memo
  // (upper-cased; another letter is kept and accepts any value).
  FIELDSPEC(HyperLabelRef label, std::string type, int length, int decimals = 0);

  const HyperLabelRef& GetHyperLabel() const { return label_; }
  runtime::Symbol NameSym() const { return label_->NameSym(); }
  const std::string& Name() const { return label_->Name(); }
  const std::string& ValType() const { return type_; }
  int Length() const { return length_; }
  int Decimals() const { return decimals_; }
  const std::string& Picture() const { return picture_; }
  void SetPicture(std::string picture) { picture_ = std::move(picture); }

  // Checks a value for the field: nil passes (nothing to store); otherwise
  // its type must match the type letter, a text must fit the length (memo
  // texts have none), a number rounded to the decimals must fit the width
  // (sign and decimal point included). A failure leaves a Status that
  // names the field and tells what is wrong; a pass clears it.
  bool PerformValidations(const runtime::Value& value);
  // The last validation's failure; nullptr after a pass.
  const HyperLabelRef& Status() const { return status_; }

  // The value as text: through the picture when there is one, otherwise a
  // number right-aligned in the field's length with its decimals and any
  // other value in its text form.
  std::string Transform(const runtime::Value& value) const;

 private:
  bool Fail(runtime::Symbol kind, std::string description);

  HyperLabelRef label_;
  std::string type_;
  int length_ = 0;
  int decimals_ = 0;
  std::string picture_;
  HyperLabelRef status_;
};

using FieldSpecRef = std::shared_ptr<FIELDSPEC>;

class DataField : public runtime::Object {
 public:
  static runtime::ClassInfo& StaticClass();  // "DATAFIELD"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  DataField(HyperLabelRef label, FieldSpecRef fieldSpec);
  // The hyperlabel made of the name alone.
  DataField(runtime::Symbol name, FieldSpecRef fieldSpec);

  const HyperLabelRef& GetHyperLabel() const { return label_; }
  runtime::Symbol NameSym() const { return label_->NameSym(); }
  const std::string& Name() const { return label_->Name(); }
  const FieldSpecRef& FieldSpec() const { return spec_; }

 private:
  HyperLabelRef label_;
  FieldSpecRef spec_;
};

using DataFieldRef = std::shared_ptr<DataField>;

}  // namespace platform::data
