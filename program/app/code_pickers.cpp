/*
 * Four modal dialogs pick a code for one field of the posting their owner edits: the day-count
 * method, the allocation order, the posting type and the interest kind. All four share
 * CodePickerForm and differ only in their CodePickerKind, which names the form resource, caption,
 * list and label controls, option list and field. The form fills its combo from a fresh option
 * list and preselects the row of the code the owner's EditedRecord holds. Übernehmen writes the
 * shown code back through HoldField, and text codes write their long text as well.
 * RegisterCodePickers makes the four creatable by class name.
 */
#include "program/app/code_pickers.h"

#include "library/dialogs/form_controls.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/modal_run.h"
#include "program/app/option_lists.h"
#include "program/calc/buchg.h"

namespace quorvell {
namespace {

namespace data = platform::data;
namespace gui = platform::gui;
namespace rt = platform::runtime;
using rt::Args;
using rt::ClassInfo;
using rt::Object;
using rt::Symbol;
using rt::Value;

// The long texts of the two text codes, as a posting gives them.
std::string PostingTypeText(const std::string& code) {
  // The long text comes from a fresh BUCHG that carries only the code, so the picker gives the
  // same text a posting of that code gives; InterestKindText does the same for ZART.
  BUCHG posting;
  posting.CBART_ = code;
  return posting.GETBTEXT(true);
}

std::string InterestKindText(const std::string& code) {
  BUCHG posting;
  posting.CZART_ = code;
  return posting.GETZATEXT(Value(true));
}

// The two kinds with a long-text function, BART and ZART, are text codes that also fill a text
// field; ZMETH and VART hold numbers and have neither.
const CodePickerKind kZinsMeth{"DLGZINSMETH_WD", "Zinsmethode auswählen"_a, "CMBZINSMETH", "IDC_Zinsmeth",
                               "SC_ZINSMETHODE", "Zinsmethode:", "FILLZINSMETH", "ZMETH", "", nullptr};
const CodePickerKind kVerreArt{"DLGVERREART_WD", "Verrechnungsart auswählen"_a, "CMBVERREART", "IDC_VerreArt",
                               "SC_VERRECHART", "Verrechnungsart:", "FILLVERREART", "VART", "", nullptr};
const CodePickerKind kBuchgArt{"DLGBUCHGART_WD", "Buchungsart auswählen"_a, "CMBBUCHGART", "IDC_BuchgArt",
                               "SC_BUCHGART", "Buchungsart:", "FILLBUCHGART", "BART", "BTEXT", &PostingTypeText};
const CodePickerKind kZinsArt{"DLGZINSART_WD", "Zinsart auswählen"_a, "CMBZINSART", "IDC_ZinsArt", "SC_ZINSART",
                              "Zinsart:", "FILLZINSART", "ZART", "ZTEXT", &InterestKindText};

}  // namespace

// ---------------------------------------------------------------- the form

CodePickerForm::CodePickerForm(Object* owner, const Value& extra, const CodePickerKind& kind)
    : dlgWindow(owner, gui::ResourceId::Program(kind.form), true), kind_(kind) {
  // The controls are bound between PreInit and PostInit, by the ids 100 to 103 of the kind's form
  // resource.
  PreInit(owner, extra);
  oDCList = tessaral::BindControl<tessaral::cmbStandard>(*this, 100, kind.listName.c_str(), "");
  oDCList->SetHyperLabel(data::HyperLabel(Symbol(kind.listName), "", "", kind.listHelp));
  oDCLabel = tessaral::BindControl<tessaral::txtStandard>(*this, 101, kind.labelName.c_str(), kind.labelText);
  oCCPSHUEBERNEHMEN = tessaral::BindControl<gui::PushButton>(*this, 102, "PSHUEBERNEHMEN", "&Übernehmen"_a);
  oCCPSHABBRECHEN = tessaral::BindControl<gui::PushButton>(*this, 103, "PSHABBRECHEN", "&Abbrechen");
  SetCaption(kind.caption);
  PostInit(owner, extra);
}

ClassInfo& CodePickerForm::StaticClass() {
  static ClassInfo info("CODEPICKERFORM", &tessaral::dlgWindow::StaticClass());
  return info;
}

// ------------------------------------------------------------ the behaviour

rt::ClassTable CodePickerForm::Behaviour(Symbol name, ClassInfo* base) {
  using P = CodePickerForm;
  rt::ClassTable table(name, base);
  // The part of the table all pickers share; each picker's StaticClass adds one method of its own,
  // and SHOWUEBERNEHMEN answers nil.
  table.Def<rt::AnswersNil<&P::SHOWUEBERNEHMEN>>("SHOWUEBERNEHMEN")
      .Def<&P::PSHUEBERNEHMEN>("PSHUEBERNEHMEN")
      .Def<&P::PSHABBRECHEN>("PSHABBRECHEN");
  return table;
}

// Null when the owner is no EditedRecord: then row 0 is preselected, and Übernehmen writes nothing
// but still ends the dialog with 1.
EditedRecord* CodePickerForm::OwnerRecord() const { return dynamic_cast<EditedRecord*>(Owner()); }

Value CodePickerForm::CodeAt(std::uint32_t position) const { return OptionCodeAt(options_, position); }

void CodePickerForm::FillAndPreselect() {
  // A fresh list on each fill, kept in options_ so that CodeAt and ShownCode read the same rows
  // the combo shows.
  options_ = FreshOptionList(kind_.optionList);
  oDCList->FillUsing(Value(options_));
  int selected = 0;
  if (EditedRecord* record = OwnerRecord()) {
    // Text codes are looked up trimmed, so a stored "A  " finds "A"; numbers are cut to a byte, so
    // 300 is looked up as 44, and a non-numeric value is looked up as 0.
    const Value stored = record->EditedField(Value(Symbol(kind_.field)));
    // Text codes are compared trimmed, numbers as a byte.
    selected = kind_.longText != nullptr
                   ? OptionRowOfCode(options_, Value(rt::AllTrim(stored.AsString())))
                   : OptionRowOfCode(options_, Value(static_cast<int>(static_cast<std::uint8_t>(stored.IsNumeric() ? stored.AsInteger() : 0))));
  }
  oDCList->SetCurrentItemNo(selected);
  oDCList->SetFocus();
}

Value CodePickerForm::ShownCode(const Value& none) const {
  // The code of the option whose text the combo shows; `none` when no option has that text.
  return OptionCodeOfText(options_, oDCList->TextValue()).value_or(none);
}

void CodePickerForm::SHOWUEBERNEHMEN() {
  // A strong reference for the handler's run, so a dialog that ends inside it is not destroyed
  // under the running method; the other handlers do the same.
  auto keep = weak_from_this().lock();
  oCCPSHUEBERNEHMEN->Enable();
  RunModal(*this);
}

void CodePickerForm::PSHUEBERNEHMEN() {
  auto keep = weak_from_this().lock();
  const CodePickerKind& kind = kind_;
  EditedRecord* record = OwnerRecord();
  const Value field(Symbol(kind.field));
  if (record != nullptr) {
    if (kind.longText == nullptr) {
      // A number code is stored as an integer; no matching option, or a non-numeric code, stores
      // 0.
      const Value code = ShownCode(Value(0));
      record->HoldField(field, Value(code.IsNumeric() ? code.AsInteger() : 0));
    } else {
      // A text code is stored, then its long text in the kind's text field (BART with BTEXT, ZART
      // with ZTEXT); no matching option stores an empty code and the long text of the empty code.
      const Value code = ShownCode(Value(""));
      const std::string text = code.IsString() ? code.AsString() : std::string();
      record->HoldField(field, Value(text));
      record->HoldField(Value(Symbol(kind.textField)), Value(kind.longText(text)));
    }
  }
  // Result 1 for Übernehmen, 2 for Abbrechen.
  EndDialog(1);
}

void CodePickerForm::PSHABBRECHEN() {
  auto keep = weak_from_this().lock();
  EndDialog(2);
}

// ------------------------------------------------------------ the four pickers

DLGZINSMETH_WD::DLGZINSMETH_WD(Object* owner, const Value& extra) : CodePickerForm(owner, extra, kZinsMeth) {}
ClassInfo& DLGZINSMETH_WD::StaticClass() {
  static ClassInfo info("DLGZINSMETH_WD", &CodePickerForm::StaticClass());
  return info;
}
// Each concrete picker fills and preselects in its constructor, once its _WD base has bound the
// controls, and adds one method of its own to the shared table.
DLGZINSMETH::DLGZINSMETH(Object* owner, const Value& extra) : DLGZINSMETH_WD(owner, extra) { FillAndPreselect(); }
ClassInfo& DLGZINSMETH::StaticClass() {
  static ClassInfo info = Behaviour("DLGZINSMETH", &DLGZINSMETH_WD::StaticClass()).Def<&DLGZINSMETH::NTONZMETH__>("__NTONZMETH");
  return info;
}

DLGVERREART_WD::DLGVERREART_WD(Object* owner, const Value& extra) : CodePickerForm(owner, extra, kVerreArt) {}
ClassInfo& DLGVERREART_WD::StaticClass() {
  static ClassInfo info("DLGVERREART_WD", &CodePickerForm::StaticClass());
  return info;
}
DLGVERREART::DLGVERREART(Object* owner, const Value& extra) : DLGVERREART_WD(owner, extra) { FillAndPreselect(); }
ClassInfo& DLGVERREART::StaticClass() {
  static ClassInfo info = Behaviour("DLGVERREART", &DLGVERREART_WD::StaticClass()).Def<&DLGVERREART::NTONVART__>("__NTONVART");
  return info;
}

DLGBUCHGART_WD::DLGBUCHGART_WD(Object* owner, const Value& extra) : CodePickerForm(owner, extra, kBuchgArt) {}
ClassInfo& DLGBUCHGART_WD::StaticClass() {
  static ClassInfo info("DLGBUCHGART_WD", &CodePickerForm::StaticClass());
  return info;
}
DLGBUCHGART::DLGBUCHGART(Object* owner, const Value& extra) : DLGBUCHGART_WD(owner, extra) { FillAndPreselect(); }
ClassInfo& DLGBUCHGART::StaticClass() {
  static ClassInfo info = Behaviour("DLGBUCHGART", &DLGBUCHGART_WD::StaticClass()).Def<&DLGBUCHGART::NTOCBART__>("__NTOCBART");
  return info;
}

DLGZINSART_WD::DLGZINSART_WD(Object* owner, const Value& extra) : CodePickerForm(owner, extra, kZinsArt) {}
ClassInfo& DLGZINSART_WD::StaticClass() {
  static ClassInfo info("DLGZINSART_WD", &CodePickerForm::StaticClass());
  return info;
}
DLGZINSART::DLGZINSART(Object* owner, const Value& extra) : DLGZINSART_WD(owner, extra) { FillAndPreselect(); }
ClassInfo& DLGZINSART::StaticClass() {
  static ClassInfo info = Behaviour("DLGZINSART", &DLGZINSART_WD::StaticClass()).Def<&DLGZINSART::NTOCZART__>("__NTOCZART");
  return info;
}

// Each of the four is made from its arguments: argument 0 gives the owner object, argument 1 the
// extra value.
void RegisterCodePickers() {
  auto picker = [](auto make) {
    return [make](Args a) -> std::shared_ptr<Object> { return make(rt::Arg(a, 0).AsObject().get(), rt::Arg(a, 1)); };
  };
  rt::ClassRegistry::Register("DLGZINSMETH", picker([](Object* o, const Value& e) {
                                return std::make_shared<DLGZINSMETH>(o, e);
                              }));
  rt::ClassRegistry::Register("DLGVERREART", picker([](Object* o, const Value& e) {
                                return std::make_shared<DLGVERREART>(o, e);
                              }));
  rt::ClassRegistry::Register("DLGBUCHGART", picker([](Object* o, const Value& e) {
                                return std::make_shared<DLGBUCHGART>(o, e);
                              }));
  rt::ClassRegistry::Register("DLGZINSART", picker([](Object* o, const Value& e) {
                                return std::make_shared<DLGZINSART>(o, e);
                              }));
}

}  // namespace quorvell
