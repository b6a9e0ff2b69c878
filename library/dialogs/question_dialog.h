#pragma once
// The library's question with three answers: "&Ja" (1), "&Nein" (0) and
// "&Abbruch" (-1), the dialog's result once it has ended. dlgQuestion_wd
// builds the form from the template DLGQUESTION_WD; dlgQuestion gives it
// the application's icon, the caption "Frage von <product name>" and the
// answers. Esc and the close box answer as "&Abbruch" does, so that
// dismissing the question never reads as "&Nein".

#include <memory>
#include <optional>
#include <string>

#include "library/dialogs/dlg_window.h"
#include "library/dialogs/standard_controls.h"
#include "platform/gui/controls.h"

namespace tessaral {

class dlgQuestion_wd : public dlgWindow {
 public:
  dlgQuestion_wd(platform::runtime::Object* owner, const Value& extra);

  static platform::runtime::ClassInfo& StaticClass();  // "DLGQUESTION_WD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  std::shared_ptr<platform::gui::FixedIcon> oDCicoQuestionmark;
  std::shared_ptr<txtStandard> oDCtxtMsg;
  std::shared_ptr<platform::gui::PushButton> oCCpshYes, oCCpshNo, oCCpshCancel;
};

class dlgQuestion : public dlgQuestion_wd {
 public:
  explicit dlgQuestion(platform::runtime::Object* owner);

  static platform::runtime::ClassInfo& StaticClass();  // "DLGQUESTION"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  void pshYes() { EndDialog(1); }
  void pshNo() { EndDialog(0); }
  void pshCancel() { EndDialog(-1); }

  // The question shown.
  void SetMsg(const std::string& text);

  // The close box ends the dialog as "&Abbruch".
  void Close(Event& event) override;
};

// Asks the question in a dlgQuestion captioned with the caption (missing:
// "Dialogfenster"; missing question: "Frage?"), centred on the screen when
// asked to, and waits for the answer: true only for "&Ja".
bool Sy_YesNo_dQ_Test_(const std::optional<std::string>& caption = std::nullopt,
                       const std::optional<std::string>& question = std::nullopt, bool center = false,
                       platform::runtime::Object* owner = nullptr);

}  // namespace tessaral
