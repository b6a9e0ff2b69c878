#include "program/app/parameter_dialog.h"

#include "library/dialogs/form_controls.h"
#include "library/util/date_check.h"
#include "library/util/ini_file.h"
#include "library/util/message_box.h"
#include "platform/gui/input_picture.h"
#include "platform/gui/picture.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/option_lists.h"
#include "program/app/window_command_refusal.h"
#include "program/calc/conv_var.h"
#include "program/calc/statement_values.h"

namespace quorvell {
namespace {

namespace data = platform::data;
namespace gui = platform::gui;
namespace rt = platform::runtime;
using rt::ClassInfo;
using rt::Date;
using rt::Object;
using rt::Symbol;
using rt::Value;

const char kData[] = "Data";

std::uint8_t Byte(const Value& code) {
  return static_cast<std::uint8_t>(code.IsNumeric() ? code.AsInteger() : 0);
}

}  // namespace

// ---------------------------------------------------------------- the form

DLGFORDGPARAM_WD::DLGFORDGPARAM_WD(Object* owner, const Value& extra)
    : dlgWindow(owner, gui::ResourceId::Program("DLGFORDGPARAM_WD"), true) {
  using tessaral::BindControl;
  PreInit(owner, extra);
  oCCPSHWEITER = BindControl<gui::PushButton>(*this, 100, "PSHWEITER", "Weiter");
  oCCPSHABBRUCH = BindControl<gui::PushButton>(*this, 101, "PSHABBRUCH", "Abbrechen");
  oDCSC_BERDATUM = BindControl<tessaral::txtStandard>(*this, 102, "SC_BERDATUM", "&Berech.-Datum:");
  oDCSC_INTERNESAZ = BindControl<tessaral::txtStandard>(*this, 103, "SC_INTERNESAZ", "Internes Az.:");
  oDCSLEINTERNESAZ = BindControl<tessaral::sleStandard>(*this, 104, "SLEINTERNESAZ", "");
  oDCSLEINTERNESAZ->SetHyperLabel(data::HyperLabel("SLEINTERNESAZ", "Internes Az.:", "", "IDH_InternesAz"));
  oDCSLEBERDATUM = BindControl<tessaral::sleStandard>(*this, 105, "SLEBERDATUM", "");
  oDCSLEBERDATUM->SetHyperLabel(data::HyperLabel("SLEBERDATUM", "Bis Datum:", "", "IDH_BisDatum"));
  oDCTXTBISDATUMSFORMAT = BindControl<tessaral::txtStandard>(*this, 106, "TXTBISDATUMSFORMAT", "(TT.MM.JJJJ)");
  oDCCMBZINSMETH = BindControl<tessaral::cmbStandard>(*this, 107, "CMBZINSMETH", "");
  oDCCMBZINSMETH->SetHyperLabel(data::HyperLabel("CMBZINSMETH", "", "", "IDC_Zinsmeth"));
  oDCSC_ZINSMETHODE = BindControl<tessaral::txtStandard>(*this, 108, "SC_ZINSMETHODE", "Zinsmethode:");
  oDCCMBVERREART = BindControl<tessaral::cmbStandard>(*this, 109, "CMBVERREART", "");
  oDCCMBVERREART->SetHyperLabel(data::HyperLabel("CMBVERREART", "", "", "IDC_VerreArt"));
  oDCSC_VERRECHART = BindControl<tessaral::txtStandard>(*this, 110, "SC_VERRECHART", "Verrechnungsart:");
  oCCPSHHEUTE = BindControl<gui::PushButton>(*this, 111, "PSHHEUTE", "&Heute");
  oDCSC_AUSGABE = BindControl<tessaral::txtStandard>(*this, 112, "SC_AUSGABE", "Ausgabe:");
  oDCCMBAUSGABE = BindControl<tessaral::cmbStandard>(*this, 113, "CMBAUSGABE", "");
  oDCCMBAUSGABE->SetHyperLabel(data::HyperLabel("CMBAUSGABE", "", "", "IDC_Ausgabe"));
  oDCCHECKBOXDETAILS = BindControl<tessaral::chkStandard>(*this, 114, "CHECKBOXDETAILS", "Details:");
  oDCCHECKBOXDATEI = BindControl<tessaral::chkStandard>(*this, 115, "CHECKBOXDATEI", "gr. Datei:");
  oDCSLEINTERNESAZ->SetTextLimit(40);
  oDCSLEBERDATUM->SetTextLimit(10);
  // A date edit like the form pages': digits fill the places of the date.
  oDCSLEBERDATUM->SetPicture("@D");
  SetCaption("Globale Forderungsparameter");
  PostInit(owner, extra);
}

ClassInfo& DLGFORDGPARAM_WD::StaticClass() {
  static ClassInfo info("DLGFORDGPARAM_WD", &tessaral::dlgWindow::StaticClass());
  return info;
}

// ------------------------------------------------------------ the behaviour

DLGFORDGPARAM::DLGFORDGPARAM(Object* owner, const Value& extra) : DLGFORDGPARAM_WD(owner, extra) {
  LOK_ = false;
  if (const auto icon = rt::AppGet("ICOAPP"))
    if (auto ico = std::dynamic_pointer_cast<gui::ICON>(icon->AsObject())) SetIcon(ico);
  SetCaption("Globale Forderungsparameter für diese Datei"_a);
  GETVARS();
  // "Abbrechen" asks its own question whatever the date edit holds.
  oCCPSHABBRUCH->SetCancels(true);
  oDCSLEBERDATUM->SetFocus();
  oDCCHECKBOXDATEI->Hide();
}

ClassInfo& DLGFORDGPARAM::StaticClass() {
  using D = DLGFORDGPARAM;
  static ClassInfo info = rt::ClassTable("DLGFORDGPARAM", &DLGFORDGPARAM_WD::StaticClass())
                              .Def<&D::GETVARS>("GETVARS")
                              .Def<&D::GETGAUSGABE>("GETGAUSGABE")
                              .Def<&D::GETGZINSMETH>("GETGZINSMETH")
                              .Def<&D::GETGVERREART>("GETGVERREART")
                              .Def<&D::PUTGAUSGABE>("PUTGAUSGABE")
                              .Def<&D::PUTGZINSMETH>("PUTGZINSMETH")
                              .Def<&D::PUTGVERREART>("PUTGVERREART")
                              .Def<&D::PSHHEUTE>("PSHHEUTE")
                              .Def<&D::PSHWEITER>("PSHWEITER")
                              .Def<&D::PSHABBRUCH>("PSHABBRUCH")
                              .Def<&D::NTONAUSG__>("__NTONAUSG")
                              .Def<&D::NTONZMETH__>("__NTONZMETH")
                              .Def<&D::NTONVART__>("__NTONVART")
                              .Prop<&D::LOK_>("_LOK")
                              .Prop<&D::NGAUSGABE_>("_NGAUSGABE")
                              .Prop<&D::LGDETAILS_>("_LGDETAILS")
                              .Prop<&D::LGFILE_>("_LGFILE")
                              .Prop<&D::NGZINSMETH_>("_NGZINSMETH")
                              .Prop<&D::CGZINSMETH_>("_CGZINSMETH")
                              .Prop<&D::NGVERREART_>("_NGVERREART")
                              .Prop<&D::CGVERREART_>("_CGVERREART")
                              .Prop<&D::CINTERNESAZ_>("_CINTERNESAZ")
                              .Prop<&D::DFBDATUM_>("_DFBDATUM");
  return info;
}

std::shared_ptr<tessaral::IniFile> DLGFORDGPARAM::Ini() const {
  const auto ini = rt::AppGet("OINIDATA");
  return ini ? std::dynamic_pointer_cast<tessaral::IniFile>(ini->AsObject()) : nullptr;
}

// --- filling ---

void DLGFORDGPARAM::GETVARS() {
  const auto ini = Ini();
  GETGAUSGABE();
  oDCCHECKBOXDETAILS->SetChecked(ini && ini->GPPT(kData, "Details"));
  // Kept hidden; nothing reads it.
  oDCCHECKBOXDATEI->SetChecked(ini && ini->GPPT(kData, "Datei"));
  GETGZINSMETH();
  GETGVERREART();
  oDCSLEINTERNESAZ->SetTextValue(ini ? ini->GPPS("Forderungsbezeichnung", "InternesAz") : std::string());
  DFBDATUM_ = GETLABDATE();
  oDCSLEBERDATUM->SetTextValue(rt::DToC(DFBDATUM_));
}

rt::ArrayRef DLGFORDGPARAM::Fill(tessaral::cmbStandard& list, const char* optionList, const char* key,
                                 bool mediumDefault) {
  rt::ArrayRef options = FreshOptionList(optionList);
  list.FillUsing(Value(options));
  const auto ini = Ini();
  auto stored = static_cast<std::uint8_t>(ini ? ini->GPPI(kData, key) : 0);
  // An output medium never stored (or stored as 0) is the first one.
  if (mediumDefault && stored == 0) stored = 1;
  list.SetCurrentItemNo(OptionRowOfCode(options, Value(static_cast<int>(stored))));
  return options;
}

void DLGFORDGPARAM::GETGAUSGABE() { ausgabe_ = Fill(*oDCCMBAUSGABE, "FILLAUSGABE", "GlobaleAusgabemethode", true); }
void DLGFORDGPARAM::GETGZINSMETH() { zinsmeth_ = Fill(*oDCCMBZINSMETH, "FILLZINSMETH", "GlobaleZinsmethode", false); }
void DLGFORDGPARAM::GETGVERREART() {
  verreart_ = Fill(*oDCCMBVERREART, "FILLVERREART", "GlobaleVerrechnungsart", false);
}

std::uint8_t DLGFORDGPARAM::NTONAUSG__(std::uint32_t position) const { return Byte(OptionCodeAt(ausgabe_, position)); }
std::uint8_t DLGFORDGPARAM::NTONZMETH__(std::uint32_t position) const {
  return Byte(OptionCodeAt(zinsmeth_, position));
}
std::uint8_t DLGFORDGPARAM::NTONVART__(std::uint32_t position) const {
  return Byte(OptionCodeAt(verreart_, position));
}

// --- taking the selections ---

std::uint8_t DLGFORDGPARAM::Put(const tessaral::cmbStandard& list, const rt::ArrayRef& options, const char* key,
                                std::uint8_t none, std::string* text) {
  const std::string shown = list.TextValue();
  if (text != nullptr) *text = rt::AllTrim(shown);
  const std::optional<Value> code = OptionCodeOfText(options, shown);
  const std::uint8_t result = code ? Byte(*code) : none;
  if (const auto ini = Ini()) ini->WPPI(kData, key, result);
  return result;
}

void DLGFORDGPARAM::PUTGAUSGABE() { NGAUSGABE_ = Put(*oDCCMBAUSGABE, ausgabe_, "GlobaleAusgabemethode", 1, nullptr); }
void DLGFORDGPARAM::PUTGZINSMETH() {
  NGZINSMETH_ = Put(*oDCCMBZINSMETH, zinsmeth_, "GlobaleZinsmethode", 0, &CGZINSMETH_);
}
void DLGFORDGPARAM::PUTGVERREART() {
  NGVERREART_ = Put(*oDCCMBVERREART, verreart_, "GlobaleVerrechnungsart", 0, &CGVERREART_);
}

// --- the buttons ---

void DLGFORDGPARAM::PSHHEUTE() { oDCSLEBERDATUM->SetTextValue(rt::DToC(rt::Today())); }

void DLGFORDGPARAM::PSHWEITER() {
  auto keep = weak_from_this().lock();
  bool ok = true;
  // A date typed the short way ("2.1.25") is read as the edit reads it when
  // left; a text that names no date is checked as it was typed.
  oDCSLEBERDATUM->ShowAsRead();
  const std::string text = gui::TypedText(oDCSLEBERDATUM->TextValue(), oDCSLEBERDATUM->Format());
  bool error = false;
  std::string message;
  const Value converted = CONVVAR(Value(text), Value("C"), 200, error, message);
  Date date;
  if (error) {
    ok = false;
    tessaral::Info__(message);
  } else {
    date = converted.AsDate();
  }
  if (ok && date < DFBDATUM_) {
    ok = false;
    tessaral::Info__("Das Berechnungsdatum darf nicht kleiner als das letzte Buchungsdatum sein!");
  }
  if (ok && !(date <= tessaral::addyear(rt::Today(), 1))) {
    ok = false;
    tessaral::Info__("Das Berechnungsdatum darf nicht größer als heute plus ein Jahr sein!"_a);
  }
  if (!ok) {
    if (tessaral::Sy_YesNo_Tm(std::string("Globale Forderungsparameter unvollständig:"_a),
                              "Möchten Sie die Berechnung abbrechen?"_a)) {
      GiveUp();
      return;
    }
    // Every check is of the date: the clerk corrects it, typing over it.
    oDCSLEBERDATUM->SetFocus();
    oDCSLEBERDATUM->SelectAll();
    return;
  }
  PUTGAUSGABE();
  LGDETAILS_ = oDCCHECKBOXDETAILS->Checked();
  if (const auto ini = Ini()) ini->WPPSLogic(kData, "Details", LGDETAILS_);
  LGFILE_ = true;
  PUTGZINSMETH();
  PUTGVERREART();
  CINTERNESAZ_ = oDCSLEINTERNESAZ->TextValue();
  DFBDATUM_ = date;
  LOK_ = true;
  EndDialog();
}

void DLGFORDGPARAM::PSHABBRUCH() {
  auto keep = weak_from_this().lock();
  if (tessaral::Sy_YesNo_Tm(std::string("Forderungsparameter"), "Möchten Sie die Berechnung wirklich abbrechen?"_a))
    GiveUp();
}

void DLGFORDGPARAM::GiveUp() {
  LOK_ = false;
  EndDialog();
}

long DLGFORDGPARAM::Dispatch(gui::Event& event) {
  if (RefuseWindowCommand(*this, event)) return 1;
  return DLGFORDGPARAM_WD::Dispatch(event);
}

}  // namespace quorvell
