/*
 * Implements the application object. The constructor leaves the settings empty, makes the event
 * loop and routes error reports to a message box. StaticClass publishes methods and properties by
 * name on top of MinimalAppObject's table, so library code can call them without knowing the C++
 * type. SETGLOBALS must run before the other methods: it fills the names, opens App.ini, resolves
 * the three folders and sets the process-wide runtime settings. CHECKFORNETWORK, HILFE and ASKAGSB
 * then read the pathSys and oIni it leaves behind.
 */
#include "program/app/app_object.h"

#include <cstdio>

#include "library/dialogs/window_functions.h"
#include "library/util/global_registry.h"
#include "library/util/message_box.h"
#include "library/util/shell_open.h"
#include "platform/gui/box.h"
#include "platform/os/file.h"
#include "platform/os/ini_drives.h"
#include "platform/os/path.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/date.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "program/app/about_box.h"
#include "program/app/modal_run.h"
#include "program/app/option_lists.h"
#include "program/app/pictures.h"
#include "program/app/product_settings.h"
#include "program/app/terms_dialog.h"

namespace quorvell {
namespace {

namespace gui = platform::gui;
namespace rt = platform::runtime;
using rt::Args;
using rt::ClassInfo;
using rt::Value;

// The error report's box: the text, OK only, no icon, task-modal.
void ShowErrorReport(const std::string& caption, const std::string& text) {
  // No owner window is passed, so the report can appear whether or not any window of the program
  // exists.
  gui::TEXTBOX box(nullptr, caption, text, gui::kBoxOk | gui::kBoxTaskModal);
  box.Show();
}

}  // namespace

// loop_ exists from construction on, so Exec, ProcessEvents and Quit, which all dereference it,
// work even before SETGLOBALS.
MYAPP::MYAPP() : loop_(std::make_shared<gui::APP>()) {
  // Nothing is set before SETGLOBALS.
  proName.clear();
  caption.clear();
  iniFileName.clear();
  // Installed here so an error raised during SETGLOBALS or START is already shown as a box.
  messageSink = ShowErrorReport;
}

MYAPP::~MYAPP() = default;

namespace {

// The option lists by name, asked of the application object.
template <platform::runtime::ArrayRef (*List)()>
platform::runtime::ArrayRef OptionList(MYAPP&) {
  // The application object is ignored; the adapter only gives a free list function the method
  // signature the class table expects.
  return List();
}

// The platform's application class: EXEC runs the event loop, or, with the
// mode 1, handles the events waiting now.
int ExecByName(MYAPP& m, std::int64_t mode) {
  // Mode 1 returns 0 at once after handling what is queued; any other mode, for example 0, blocks
  // in Exec until Quit and answers its result.
  if (mode == 1) {
    m.ProcessEvents();
    return 0;
  }
  return m.Exec();
}

}  // namespace

ClassInfo& MYAPP::StaticClass() {
  using M = MYAPP;
  using rt::AnswersNil;
  // Built once on first call. AnswersNil wraps the void methods so a call by name answers nil.
  // Each Prop names the same member as getter and setter, so reads and writes by name go straight
  // to the field.
  static ClassInfo info = rt::ClassTable("MYAPP", &MinimalAppObject::StaticClass())
                              .Def<&M::START>("START")
                              .Def<AnswersNil<&M::SETGLOBALS>>("SETGLOBALS")
                              .Def<&M::CHECKFORNETWORK>("CHECKFORNETWORK")
                              .Def<&M::INITIALIZE>("INITIALIZE")
                              .Def<AnswersNil<&M::AXITGLOBALS>>("AXITGLOBALS")
                              .Def<&M::HILFE>("HILFE")
                              .Def<&M::ASKLOGIN>("ASKLOGIN")
                              .Def<&M::ASKAGSB>("ASKAGSB")
                              .Def<&OptionList<&FILLZINSMETH>>("FILLZINSMETH")
                              .Def<&OptionList<&FILLVERREART>>("FILLVERREART")
                              .Def<&OptionList<&FILLBUCHGART>>("FILLBUCHGART")
                              .Def<&OptionList<&FILLZINSART>>("FILLZINSART")
                              .Def<&OptionList<&FILLAUSGABE>>("FILLAUSGABE")
                              .Def<&M::LOGOUT>("LOGOUT")
                              .Def<&ExecByName>("EXEC")
                              .Def<AnswersNil<&M::Quit>>("QUIT")
                              // The error flag and text themselves; ERROR and
                              // ERRORSTRING read them.
                              .Prop<&M::error, &M::error>("_LERROR")
                              .Prop<&M::errorString, &M::errorString>("_CERROR")
                              .Prop<&M::proVersion, &M::proVersion>("PROVERSION")
                              .Prop<&M::oIni, &M::oIni>("OINI")
                              .Prop<&M::oIniData, &M::oIniData>("OINIDATA")
                              .Prop<&M::appDbf, &M::appDbf>("APPDBF")
                              .Prop<&M::saveDa, &M::saveDa>("SAVEDA");
  return info;
}

// ---------------------------------------------------------------- settings

std::string MYAPP::FolderSetting(const char* key) {
  const std::string value = oIni->GetPath("System", key);
  // A lone "\" counts as no folder set; any other value is used as it stands.
  if (value != "\\") return value;
  const auto current = platform::os::CurrentFolder();
  // Failing to read the current folder aborts SETGLOBALS with the system's message.
  if (!current.ok()) throw rt::RuntimeError(current.status().message());
  // The current folder with a closing "\" (a drive's root has it already).
  std::string folder = current.value();
  // "C:\Data" becomes "C:\Data\"; "C:\" stays as it is.
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  // Written back so the next start reads the folder from App.ini.
  oIni->WPPS("System", key, folder);
  return folder;
}

void MYAPP::SETGLOBALS() {
  // The error flag and text start clear on every call.
  error = false;
  errorString.clear();
  proName = "Quorvell";
  proVersion = "2.2.8";
  icoApp = Value(std::make_shared<ICOAPP>());
  caption = proName;
  iniFileName = "App.ini";
  // Only a successful create is closed; the IniFile below is opened either way.
  if (!platform::os::FileExists(iniFileName)) {
    // An empty file; the write-backs below fill it.
    auto created = platform::os::File::Create(iniFileName, platform::os::Creation::kNew);
    if (created.ok()) created.value().Close();
  }
  oIni = std::make_shared<tessaral::IniFile>(iniFileName);
  // Drives beyond Z: named in [Drives], before any folder is read.
  platform::os::MapDrivesFromIni(iniFileName);
  pathSys = FolderSetting("PathSys");
  pathDbf = FolderSetting("PathDbf");
  pathRep = FolderSetting("PathRep");
  // The date in the format in force before the national settings below.
  const rt::LocalTime now = rt::Now();
  oIni->WPPS("App", "StartDatum", rt::DToC(now.date));
  oIni->WPPS("App", "StartZeit", TimeText(now));

  // These are process-wide and apply to every later table open, date conversion and number text.
  // With these separators, 1234.5 shows as "1.234,5", and dates show as day.month.year with
  // four-digit years.
  rt::Settings& settings = rt::ProcessSettings();
  settings.ansi = false;
  settings.deletedHidden = true;
  settings.exclusive = false;
  settings.defaultDriver = "DBFNTX";
  settings.collation = rt::Collation::ClassicBytes;
  settings.windowsFormats = false;
  settings.epoch = 1950;
  settings.dateFormat = "DD.MM.YYYY";
  settings.decimalSeparator = ',';
  settings.thousandsSeparator = '.';

  // The claim-file names start empty, and the calculation date and results start at today and
  // zero.
  file.clear();
  path.clear();
  tempFile.clear();
  tempPath.clear();
  appDbf = "FGGEN.QVD";
  saveDa = true;
  fDatum = rt::Today();
  tZinsen = 0.0;
  gBetrag = 0.0;
  uBetrag = 0.0;
}

// Relies on pathSys ending in "\", as FolderSetting guarantees, so that the concatenation forms a
// path.
bool MYAPP::CHECKFORNETWORK() const { return platform::os::FileExists(pathSys + "Sy_User.dbf"); }

// ------------------------------------------------------------ the windows

void MYAPP::INITIALIZE() {
  // splash_ is only a weak reference, so Splash() answers null once nothing else holds the window.
  // The local shared pointer keeps it alive through SHOWSPLASH.
  auto splash = std::make_shared<DLGABOUT>(this);
  splash_ = splash;
  splash->SHOWSPLASH();
}

void MYAPP::AXITGLOBALS() { tessaral::AxitGlobal(); }

bool MYAPP::HILFE() {
  // pathSys already ends in "\".
  const std::string helpFile = pathSys + "QV-Welkarn.hlp";
  if (platform::os::FileExists(helpFile)) {
    // No help viewer here: the desktop opens the file with the program it
    // associates with it, or says that there is none.
    tessaral::MyShExecute("open", helpFile, 1);
    return true;
  }
  tessaral::Info__("Die Programmbeschreibung entnehmen Sie bitte\r\n"
                   "der Datei HANDBUCH.PDF.\r\n"
                   "Dieses Dokument liegt dem Softwarepaket im\r\n"
                   "PDF-Format bei, welches Sie mit kostenlosen\r\n"
                   "PDF-Programmen (z. B. von Adobe im Internet\r\n"
                   "downzuloaden unter " +
                   GetProductSettings().PdfReaderUrl + ")\r\n" + "öffnen können."_a);
  return false;
}

bool MYAPP::ASKAGSB(gui::Window* owner) {
  // Before SETGLOBALS oIni is null, and then the dialog always runs.
  if (oIni && oIni->GPPT("System", "Agsb")) return true;
  auto dialog = std::make_shared<DLGAGSB>(owner);
  tessaral::CenterWindow2(dialog.get());
  dialog->ToForeground();
  // Blocks until the dialog closes; LOGONOK then answers the user's choice.
  RunModal(*dialog);
  return dialog->LOGONOK();
}

// Null when no application object is installed or when the installed one is not a MYAPP.
MYAPP* CurrentApp() { return dynamic_cast<MYAPP*>(rt::GetMyAppObject().get()); }

std::string TimeText(const rt::LocalTime& now) {
  char text[16];
  // Each part is padded to two digits, so 9:05:03 gives "09:05:03".
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hour, now.minute, now.second);
  return text;
}

}  // namespace quorvell
