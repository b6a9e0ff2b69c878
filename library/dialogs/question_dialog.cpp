/*
 * Builds the library's yes/no/cancel question from its template and offers a helper that asks it
 * in one call. dlgQuestion_wd binds the icon, the message text and the three buttons by control
 * id, between PreInit and PostInit. dlgQuestion then sets the application's icon and product
 * caption, and registers its handlers and MSG in its class table. Sy_YesNo_dQ_Test_ makes a
 * dlgQuestion, overrides its caption and message, shows it and turns the result into a boolean.
 */
#include "library/dialogs/question_dialog.h"

#include "library/dialogs/form_controls.h"
#include "library/dialogs/window_functions.h"
#include "platform/data/hyper_label.h"
#include "platform/gui/picture.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"

namespace tessaral {
namespace {

using platform::data::HyperLabel;
using platform::gui::PushButton;
using platform::runtime::Args;
using platform::runtime::ClassInfo;
using platform::runtime::Object;

}  // namespace

dlgQuestion_wd::dlgQuestion_wd(Object* owner, const Value& extra)
    : dlgWindow(owner, ResourceId::Library("DLGQUESTION_WD"), true) {
  // PreInit runs before the controls are bound and PostInit after them; each BindControl attaches
  // to the template's control with the given id, under the name and text given.
  PreInit(owner, extra);
  // The icon control shows the picture its template names; its text is
  // that name.
  oDCicoQuestionmark = std::make_shared<platform::gui::FixedIcon>(*this, 100);
  oDCicoQuestionmark->SetHyperLabel(HyperLabel("ICOQUESTIONMARK", "icoQuestionmark"));
  oDCtxtMsg = BindControl<txtStandard>(*this, 101, "TXTMSG", "Fixed Text");
  oCCpshYes = BindControl<PushButton>(*this, 102, "PSHYES", "&Ja");
  oCCpshNo = BindControl<PushButton>(*this, 103, "PSHNO", "&Nein");
  oCCpshCancel = BindControl<PushButton>(*this, 104, "PSHCANCEL", "&Abbruch");
  // dlgQuestion's constructor replaces this caption, and Sy_YesNo_dQ_Test_ replaces that in turn.
  SetCaption("Dialog Caption");
  PostInit(owner, extra);
}

ClassInfo& dlgQuestion_wd::StaticClass() {
  static ClassInfo info("DLGQUESTION_WD", &dlgWindow::StaticClass());
  return info;
}

dlgQuestion::dlgQuestion(Object* owner) : dlgQuestion_wd(owner, Value()) {
  // The icon is set only when the application object has ICOAPP and it holds an ICON; otherwise no
  // icon is set here.
  if (const auto icon = platform::runtime::AppGet("ICOAPP"))
    if (auto ico = std::dynamic_pointer_cast<platform::gui::ICON>(icon->AsObject())) SetIcon(ico);
  SetCaption("Frage von " + platform::runtime::AppText("PRONAME"));
}

ClassInfo& dlgQuestion::StaticClass() {
  // Each button name maps to the handler of the same name, which ends the dialog with 1, 0 or -1;
  // an assignment to MSG goes to SetMsg.
  static ClassInfo info = platform::runtime::ClassTable("DLGQUESTION", &dlgQuestion_wd::StaticClass())
                              .Def<&dlgQuestion::pshYes>("PSHYES")
                              .Def<&dlgQuestion::pshNo>("PSHNO")
                              .Def<&dlgQuestion::pshCancel>("PSHCANCEL")
                              .Assign<&dlgQuestion::SetMsg>("MSG");
  return info;
}

void dlgQuestion::SetMsg(const std::string& text) { oDCtxtMsg->SetCaption(text); }

void dlgQuestion::Close(Event&) { pshCancel(); }

bool Sy_YesNo_dQ_Test_(const std::optional<std::string>& caption, const std::optional<std::string>& question,
                       bool center, Object* owner) {
  auto dialog = std::make_shared<dlgQuestion>(owner);
  dialog->SetCaption(caption.value_or("Dialogfenster"));
  dialog->SetMsg(question.value_or("Frage?"));
  if (center) CenterWindowD(dialog.get());
  dialog->Show();
  // The result is read once Show has returned; 0 and -1 both give false.
  return dialog->Result() == 1;
}

}  // namespace tessaral
