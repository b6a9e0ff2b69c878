// The program's entry: the platform's start-up, every class made known to
// the registry by name, the library's start procedure, then START, which
// runs the whole life of the program.
#include <clocale>
#include <cstdlib>

#include <QApplication>

#include "library/data/record_locks.h"
#include "library/data/register.h"
#include "library/dialogs/start_procedure.h"
#include "library/shell/register.h"
#include "platform/data/register.h"
#include "platform/gui/activation_return.h"
#include "platform/gui/error_handler.h"
#include "platform/gui/translations.h"
#include "program/app/app_start.h"
#include "program/app/error_quit.h"
#include "program/app/pictures.h"
#include "program/app/register.h"
#include "program/app/win_shell.h"
#include "program/calc/table_servers.h"
#include "program/output/html_table_model.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Number texts never follow the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  // Qt's own texts (file dialog, edit menus) in German like the rest.
  platform::gui::LoadQtTranslations();

  platform::gui::InstallDefaultErrorHandler();
  // Keys reach the shortcuts of the window the window system shows active.
  platform::gui::InstallActivationFollowsKeys();
  // "Abbrechen" in the error box: unsaved edits dropped, every table
  // closed, then the end.
  quorvell::InstallErrorQuit([](int code) { std::exit(code); });
  // A wait of the tables for another station shows, and asks at its end.
  tessaral::InstallStationWaitWindow();

  platform::data::RegisterDataClasses();
  tessaral::Start__();
  tessaral::RegisterLibraryClasses();
  tessaral::RegisterShellClasses();
  tessaral::RegisterTableServerClasses();
  quorvell::RegisterAppClasses();
  quorvell::RegisterPictureClasses();
  quorvell::RegisterCalcTableServers();
  quorvell::RegisterHtmlTableClasses();
  quorvell::RegisterShellWindow();

  quorvell::START();
  return 0;
}
