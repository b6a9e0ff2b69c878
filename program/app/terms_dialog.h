#pragma once
// The terms of use: a modal dialog that shows AGB.TXT from the system
// folder and asks the user to accept it. "Weiter" with the check box set
// records the acceptance in App.ini ([System] Agsb = 1) and ends the
// dialog accepted; "Weiter" without it and "Abbrechen" ask whether to end
// the program and, on Yes, end the dialog refused. Esc and the window
// commands are refused with a notice (window_command_refusal.h), so the two
// buttons are the only way out. The opener reads LOGONOK afterwards.

#include <memory>

#include "library/dialogs/dlg_window.h"
#include "library/dialogs/standard_controls.h"
#include "platform/gui/buttons.h"
#include "platform/gui/controls.h"
#include "platform/gui/drawing.h"

namespace quorvell {

// The form, built from the template "dlgAgsb_wd", modal. The terms field
// is a read-only multi-line edit with a vertical scroll bar.
class DLGAGSB_WD : public tessaral::dlgWindow {
 public:
  DLGAGSB_WD(platform::runtime::Object* owner, const platform::runtime::Value& extra);

  static platform::runtime::ClassInfo& StaticClass();  // "DLGAGSB_WD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  std::shared_ptr<platform::gui::PushButton> oCCPSHWEITER;          // 100
  std::shared_ptr<platform::gui::MultiLineEdit> oDCAGSBTEXT;        // 101
  std::shared_ptr<tessaral::chkStandard> oDCCHECKBOXAGSB;           // 102
  std::shared_ptr<platform::gui::PushButton> oCCPSHABBRUCH;         // 103
  std::shared_ptr<tessaral::txtStandard> oDCTXTLIZENZVEREINBARUNG;  // 104
  std::shared_ptr<tessaral::txtStandard> oDCTXTHINWEIS;             // 105

 protected:
  std::shared_ptr<platform::gui::FONT> textFont_, titleFont_;
};

class DLGAGSB : public DLGAGSB_WD {
 public:
  explicit DLGAGSB(platform::runtime::Object* owner, const platform::runtime::Value& extra = {});

  static platform::runtime::ClassInfo& StaticClass();  // "DLGAGSB"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // True only after an acceptance in this dialog.
  bool LOGONOK() const { return LOGONOK_; }

  // (Re)loads the terms text from the system folder's AGB.TXT; a missing or
  // unreadable file leaves the field empty.
  void AGSBTEXT();
  void PSHWEITER();
  void PSHABBRUCH();
  long Dispatch(platform::gui::Event& event) override;

 private:
  // Asks whether to end the program; Yes ends the dialog refused.
  void AskToQuit(const std::string& question);

  bool LOGONOK_ = false;
};

}  // namespace quorvell
