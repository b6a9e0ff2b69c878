#include "program/app/register.h"

#include "library/dialogs/directory_dialog.h"
#include "platform/gui/file_dialogs.h"
#include "program/app/about_box.h"
#include "program/app/app_menus.h"
#include "program/app/base_rate_window.h"
#include "program/app/bookings_window.h"
#include "program/app/code_pickers.h"
#include "program/app/dialog_help.h"
#include "program/app/parameter_dialog.h"
#include "program/app/pictures.h"
#include "program/app/terms_dialog.h"

namespace quorvell {
namespace {

namespace rt = platform::runtime;

// A dialog made with {owner, extra}.
template <class Dialog>
void RegisterDialog(rt::Symbol name) {
  rt::ClassRegistry::Register(name, [](rt::Args a) -> std::shared_ptr<rt::Object> {
    return std::make_shared<Dialog>(rt::Arg(a, 0).AsObject().get(), rt::Arg(a, 1));
  });
}

template <class Made>
void RegisterPlain(rt::Symbol name) {
  rt::ClassRegistry::Register(name, [](rt::Args) -> std::shared_ptr<rt::Object> { return std::make_shared<Made>(); });
}

}  // namespace

void RegisterAppClasses() {
  RegisterPictureClasses();
  RegisterDialog<DLGABOUT>("DLGABOUT");
  RegisterDialog<DLGAGSB>("DLGAGSB");
  RegisterDialog<DLGFORDGPARAM>("DLGFORDGPARAM");
  RegisterPlain<MENDATA>("MENDATA");
  RegisterPlain<MENDATA_WD>("MENDATA_WD");
  RegisterPlain<MENDATA_WD_ACCELERATOR>("MENDATA_WD_ACCELERATOR");
  RegisterPlain<MENSHELL_WD>("MENSHELL_WD");
  RegisterPlain<MENSHELL_WD_ACCELERATOR>("MENSHELL_WD_ACCELERATOR");
  RegisterBaseRateWindow();
  RegisterCodePickers();
  RegisterBookingsWindow();
  // The help buttons of the library's folder chooser and the platform's
  // file dialogs.
  AddDialogHelp(tessaral::DirectoryDialog::StaticClass(), "PSHHELP");
  AddDialogHelp(platform::gui::OPENDIALOG::StaticClass(), "HELP");
  AddDialogHelp(platform::gui::SAVEASDIALOG::StaticClass(), "HELP");
}

}  // namespace quorvell
