#include "program/app/terms_dialog.h"

#include "library/dialogs/form_controls.h"
#include "library/util/ini_file.h"
#include "platform/gui/box.h"
#include "platform/gui/picture.h"
#include "platform/os/file.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/text.h"
#include "program/app/form_look.h"
#include "program/app/window_command_refusal.h"

namespace quorvell {
namespace {

namespace gui = platform::gui;
namespace rt = platform::runtime;
using rt::ClassInfo;
using rt::Object;
using rt::Value;

const char kQuestionCaption[] = "Lizenzvereinbarung nicht akzeptiert:";

}  // namespace

// ---------------------------------------------------------------- the form

DLGAGSB_WD::DLGAGSB_WD(Object* owner, const Value& extra)
    : dlgWindow(owner, gui::ResourceId::Program("dlgAgsb_wd"), true) {
  PreInit(owner, extra);
  textFont_ = ArialFont(12, false);
  titleFont_ = ArialFont(12, true);
  oCCPSHWEITER = tessaral::BindControl<gui::PushButton>(*this, 100, "PSHWEITER", "Weiter");
  oDCAGSBTEXT = tessaral::BindControl<gui::MultiLineEdit>(*this, 101, "AGSBTEXT", "");
  oDCAGSBTEXT->SetFont(textFont_);
  oDCCHECKBOXAGSB = tessaral::BindControl<tessaral::chkStandard>(*this, 102, "CHECKBOXAGSB", "Ich akzeptiere die Vereinbarung");
  oCCPSHABBRUCH = tessaral::BindControl<gui::PushButton>(*this, 103, "PSHABBRUCH", "Abbrechen");
  oDCTXTLIZENZVEREINBARUNG = tessaral::BindControl<tessaral::txtStandard>(*this, 104, "TXTLIZENZVEREINBARUNG", "Lizenzvereinbarung");
  oDCTXTLIZENZVEREINBARUNG->SetFont(titleFont_);
  oDCTXTLIZENZVEREINBARUNG->SetTextColor(kTitleBlue);
  oDCTXTHINWEIS = tessaral::BindControl<tessaral::txtStandard>(*this, 105, "TXTHINWEIS", "");
  SetCaption("Allgemeine Geschäfts- und Softwareüberlassungsbedingungen"_a);
  PostInit(owner, extra);
}

ClassInfo& DLGAGSB_WD::StaticClass() {
  static ClassInfo info("DLGAGSB_WD", &tessaral::dlgWindow::StaticClass());
  return info;
}

// ------------------------------------------------------------ the behaviour

DLGAGSB::DLGAGSB(Object* owner, const Value& extra) : DLGAGSB_WD(owner, extra) {
  LOGONOK_ = false;
  if (const auto icon = rt::AppGet("ICOAPP"))
    if (auto ico = std::dynamic_pointer_cast<gui::ICON>(icon->AsObject())) SetIcon(ico);
  SetCaption("AGSB-Fenster für "_a + rt::AppText("CAPTION"));
  oDCTXTHINWEIS->SetCaption(
      "Lesen Sie bitte die folgenden Lizenzvereinbarungen, bevor Sie fortfahren. Nutzen Sie bei Bedarf die "
      "Bildlaufleiste.");
  AGSBTEXT();
}

ClassInfo& DLGAGSB::StaticClass() {
  static ClassInfo info = rt::ClassTable("DLGAGSB", &DLGAGSB_WD::StaticClass())
                              .Def<&DLGAGSB::AGSBTEXT>("AGSBTEXT")
                              .Def<&DLGAGSB::PSHWEITER>("PSHWEITER")
                              .Def<&DLGAGSB::PSHABBRUCH>("PSHABBRUCH")
                              .Prop<&DLGAGSB::LOGONOK>("LOGONOK");
  return info;
}

void DLGAGSB::AGSBTEXT() {
  const auto text = platform::os::ReadWholeFile(rt::AppText("PATHSYS") + "AGB.TXT");
  oDCAGSBTEXT->SetTextValue(text.ok() ? text.value() : std::string());
}

void DLGAGSB::PSHWEITER() {
  auto keep = weak_from_this().lock();
  if (oDCCHECKBOXAGSB->Checked()) {
    // A failing write is not reported: the terms count as accepted.
    if (const auto ini = rt::AppGet("OINI"))
      if (auto file = std::dynamic_pointer_cast<tessaral::IniFile>(ini->AsObject()))
        file->WPPSLogic("System", "Agsb", true);
    LOGONOK_ = true;
    EndDialog();
    return;
  }
  AskToQuit("Möchten Sie das Programm abbrechen?"_a);
}

void DLGAGSB::PSHABBRUCH() {
  auto keep = weak_from_this().lock();
  AskToQuit("Möchten Sie das Programm wirklich abbrechen?"_a);
}

void DLGAGSB::AskToQuit(const std::string& question) {
  // Giving up ends the program: Return on the question must not do that,
  // so "Nein" is its default button.
  gui::TEXTBOX box(nullptr, kQuestionCaption, question,
                   gui::kBoxYesNo | gui::kBoxIconQuestion | gui::kBoxDefaultButton2);
  if (box.Show() != gui::BoxReply::Yes) return;
  LOGONOK_ = false;
  EndDialog();
}

long DLGAGSB::Dispatch(gui::Event& event) {
  if (RefuseWindowCommand(*this, event)) return 1;
  return DLGAGSB_WD::Dispatch(event);
}

}  // namespace quorvell
