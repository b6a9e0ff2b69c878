#include "program/app/win_shell.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/data/stopped_wait.h"
#include "library/data/temp_copies.h"
#include "library/dialogs/window_functions.h"
#include "library/util/file_names.h"
#include "library/util/file_save.h"
#include "library/util/folders.h"
#include "library/util/ini_file.h"
#include "library/util/message_box.h"
#include "platform/dbf/dbf_error.h"
#include "platform/gui/box.h"
#include "platform/gui/data_window.h"
#include "platform/gui/dialog.h"
#include "platform/gui/event.h"
#include "platform/gui/file_dialogs.h"
#include "platform/gui/menu.h"
#include "platform/gui/picture.h"
#include "platform/gui/status_bar.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/folder.h"
#include "platform/os/path.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/date.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/app_menus.h"
#include "program/app/app_object.h"
#include "program/app/app_tables.h"
#include "program/app/bookings_window.h"
#include "program/app/claim_index.h"
#include "program/app/data_entry_window.h"
#include "program/app/modal_run.h"
#include "program/calc/claim_layout.h"

namespace quorvell {

namespace data = platform::data;
namespace dbf = platform::dbf;
namespace gui = platform::gui;
namespace rt = platform::runtime;
using rt::Args;
using rt::Value;

namespace {

constexpr unsigned kClockTimer = 1;
constexpr const char* kBookingsClass = "DTATABAUTOR";
constexpr const char* kBaseRateClass = "DTATABBZSATZ";
// The most missing fields of the claim layout a box names one by one.
constexpr std::size_t kMissingFieldsListed = 3;

std::shared_ptr<gui::ICON> AppIcon() {
  if (const auto icon = rt::AppGet("ICOAPP")) return std::dynamic_pointer_cast<gui::ICON>(icon->AsObject());
  return nullptr;
}

// The error box of a file that does not open, OK, no icon: captioned with
// the error number where a name is refused, in words ("Datei öffnen")
// where the file named does not open. `reason`, when given,
// says why in a second paragraph.
void CannotOpen(const gui::Window& owner, const std::string& caption, const std::string& name,
                const std::string& reason = std::string()) {
  const std::string text =
      tessaral::WithReason("Kann die Datei " + platform::os::DisplayPath(name) + " nicht öffnen."_a, reason);
  gui::TEXTBOX(owner.Handle(), caption, text, gui::kBoxOk).Show();
}

// Why a claim file cannot be worked with although its table opened: the
// fields of the claim layout it lacks; empty when it has them all. A table
// that lacks more than a few is another program's: one short text says so.
std::string MissingFieldsText(const DBDATABLANC& server, const std::string& name) {
  const std::vector<std::string_view> missing = MissingClaimFields(
      [&](std::string_view field) { return server.FieldPos(Value(rt::Symbol(std::string(field)))); });
  if (missing.empty()) return {};
  if (missing.size() > kMissingFieldsListed) return "Die Datei " + tessaral::QVFName(name) + " ist keine Forderungsdatei.";
  if (missing.size() == 1) return "Der Forderungsdatei fehlt das Feld " + std::string(missing.front()) + ".";
  std::string text = "Der Forderungsdatei fehlen die Felder ";
  for (std::size_t i = 0; i < missing.size(); ++i) text += (i == 0 ? "" : ", ") + std::string(missing[i]);
  return text + ".";
}

// Why Öffnen refuses a name: the extension of claim files, and where the
// new claim files not yet saved lie.
std::string NotAClaimFileNameText() {
  std::string text = "Eine Forderungsdatei hat die Endung .DBF.";
  const std::string temp = tessaral::GetTempDirectory();
  if (!temp.empty())
    text += " Eine neue, noch nicht gespeicherte Forderungsdatei liegt mit der Endung .qvd im Ordner " +
            platform::os::DisplayPath(temp) + ".";
  return text;
}

// Why a claim file in a folder not to be written does not open.
std::string ReadOnlyFolderText(const std::string& folder) {
  return platform::os::ErrorText(platform::os::ErrorCode::kAccessDenied) + ": In den Ordner " +
         platform::os::DisplayPath(folder) +
         " darf nicht geschrieben werden. Eine Forderungsdatei wird nur in einem Ordner bearbeitet, in den sie ihre "
         "Buchungen und ihren Index schreiben kann; kopieren Sie sie in einen solchen Ordner.";
}

bool BookingsWindowOpen(const WINSHELL& shell) { return shell.CountChild(rt::Symbol(kBookingsClass)) > 0; }

// Shows a window made from a menu item's class name: a dialog through the
// modal seam, any other window as it is.
void ShowCreated(const std::shared_ptr<rt::Object>& object) {
  if (auto* dialog = dynamic_cast<gui::DialogWindow*>(object.get())) {
    RunModal(*dialog);
  } else if (auto* window = dynamic_cast<gui::Window*>(object.get())) {
    window->Show();
  }
}

}  // namespace

const std::string& WindowNotAvailableHint() {
  static const std::string text = "Dieses Fenster ist in dieser Version noch nicht verfügbar."_a;
  return text;
}

bool HasTableExtension(const std::string& name, bool allowQvd) {
  if (name.size() <= 3) return false;
  const std::string tail = rt::Upper(name.substr(name.size() - 4));
  return tail == ".DBF" || (allowQvd && tail == ".QVD");
}

WINSHELL::WINSHELL(rt::Object* owner) : winShellServer(owner) {
  SetCaption("Hauptfenster von " + rt::AppText("CAPTION"));
  if (auto icon = AppIcon()) SetIcon(icon);
  SetMenu(std::make_shared<MENDATA>());
  EnableStatusBar()->SetTimeText(TimeText(rt::Now()));
  SetTimer(kClockTimer, 1000);
  SetServer({{rt::Symbol("DBAPPDB"), rt::Symbol("APPDB"), "Appdb"}});
  OpenServer();
}

void WINSHELL::DATAWINDOWENDE() { EndWindow(); }

void WINSHELL::MenuCommand(gui::Event& event) {
  auto keep = weak_from_this().lock();
  const data::HyperLabel* label =
      event.menu != nullptr ? event.menu->GetHyperLabel(static_cast<int>(event.CommandId())) : nullptr;
  const rt::Symbol command = label != nullptr ? label->NameSym() : rt::Symbol();
  // The shell's own method, or the window class the item names.
  bool handled = false;
  if (!command.IsEmpty()) {
    if (hasMethod(command)) {
      send(command);
      handled = true;
    } else if (rt::ClassRegistry::Has(command)) {
      const Value args[] = {Value(keep)};
      ShowCreated(rt::ClassRegistry::Create(command, args));
      handled = true;
    }
  }
  // "Ende" has closed the shell: there is nobody left to hint.
  if (IsDestroyed()) return;
  gui::Window* current = CurrentChild();
  if (current == nullptr) {
    // A command the shell carried out has said what there was to say (a
    // refused Öffnen its one box): the hint is for commands nobody took.
    if (!handled) tessaral::Info__(kNoDataWindowHint);
    return;
  }
  auto child = current->weak_from_this().lock();
  if (!command.IsEmpty() && child->hasMethod(command)) {
    child->send(command);
  } else {
    current->MenuCommand(event);
  }
}

void WINSHELL::Activate(gui::Event& event) {
  winShellServer::Activate(event);
  // Back from another program (or another station's work), the data
  // windows show their files as they are now.
  for (gui::Window* child : Children())
    if (auto* entry = dynamic_cast<DataEntryWindow*>(child)) entry->ShowFileAsItIs();
}

void WINSHELL::Close(gui::Event& event) {
  KillTimer(kClockTimer);
  winShellServer::Close(event);
}

bool WINSHELL::QueryClose(gui::Event& event) {
  winShellServer::QueryClose(event);
  if (!tessaral::Sy_YesNo_Am("Programmende:", "Möchten Sie das Programm wirklich beenden?"_a)) return false;
  // Every window's question comes before any window closes, so that
  // "Abbrechen" at one of them leaves them all open; once all agreed they
  // close without being asked again.
  if (!QueryCloseChildren()) return false;
  return CloseAgreedChildren();
}

void WINSHELL::Timer(gui::Event& event) {
  if (event.wParam != kClockTimer) return;
  if (auto bar = StatusBar()) bar->SetTimeText(TimeText(rt::Now()));
}

void WINSHELL::DIALOGWINDOWAGSB() {
  if (CountChild(rt::Symbol("DLGAGSB")) > 0) {
    tessaral::Info__("Es gibt bereits ein AGSB-Fenster!");
    return;
  }
  const Value args[] = {Value(weak_from_this().lock())};
  auto dialog = std::dynamic_pointer_cast<gui::Window>(rt::ClassRegistry::Create("DLGAGSB", args));
  if (!dialog) return;
  tessaral::CenterWindowC(dialog.get(), this);
}

void WINSHELL::FENSTERSCHLIESSEN() {
  CloseChildren();
  SetChild(nullptr);
}

void WINSHELL::HILFE() {
  if (auto app = rt::GetMyAppObject(); app->hasMethod("HILFE")) app->send("HILFE");
}

void WINSHELL::DATAWINDOWBZSATZ() {
  if (gui::Window* open = FirstChild(rt::Symbol(kBaseRateClass))) {
    tessaral::Info__("Es gibt bereits ein Dateneingabefenster!");
    // The window that exists comes to the front, where the clerk can go on
    // with it, even when another window of the shell stood before it.
    open->Show();
    return;
  }
  if (!rt::ClassRegistry::Has(kBaseRateClass)) {
    tessaral::Info__(WindowNotAvailableHint());
    return;
  }
  auto server = rt::ClassRegistry::Create("DBBASISZINS");
  const Value args[] = {Value(weak_from_this().lock()), Value(), Value(server)};
  auto window = std::dynamic_pointer_cast<gui::Window>(rt::ClassRegistry::Create(kBaseRateClass, args));
  if (window) tessaral::CenterWindowC(window.get(), this);
}

const std::vector<std::pair<std::string, std::string>>& ClaimFileFilter() {
  static const std::vector<std::pair<std::string, std::string>> filter{{"*.DBF", "Forderungsdatei *.DBF"}};
  return filter;
}

std::shared_ptr<gui::SAVEASDIALOG> AskClaimFileSaveName(const gui::Window* owner, const std::string& folder) {
  const std::string current = rt::Upper(rt::AppText("PATH") + rt::AppText("FILE"));
  // Made shared, as the dialog's HELP answers the dialog object itself.
  auto dialog = std::make_shared<gui::SAVEASDIALOG>(owner, "*.DBF");
  dialog->SetCaption("Datei speichern unter ...");
  dialog->SetFilter(ClaimFileFilter());
  dialog->SetDefaultExtension("DBF");
  dialog->SetInitialFolder(folder);
  // The name as the save writes it (".DBF" added) may name a claim file in
  // another letter case too, which the save would write over: the dialog
  // asks. The open claim file's own name, which the save refuses, goes to
  // it unasked.
  // A claim file another station has open is not asked about: the save
  // refuses it with the engine's text, before anything is written.
  dialog->SetOverwriteQuestion([current](const std::string& chosen) {
    return rt::Upper(chosen) != current && tessaral::MaySaveAs(chosen).ok();
  });
  dialog->Show();
  return dialog;
}

bool SaveClaimFileAs(const std::string& chosen) {
  std::string reason;
  if (tessaral::FiSaveAs(chosen, &reason)) return true;
  tessaral::Info__(tessaral::WithReason("Aktuelle Datei konnte nicht gespeichert werden!", reason));
  return false;
}

void WINSHELL::FILEOPEN() {
  if (BookingsWindowOpen(*this)) {
    tessaral::Info__("Schließen Sie bitte zunächst das Dateneingabefenster!"_a);
    return;
  }
  auto dialog = std::make_shared<gui::OPENDIALOG>(this, "*.dbf");
  dialog->SetHideReadOnly(true);
  dialog->SetCaption("Datei öffnen ..."_a);
  dialog->SetFilter(ClaimFileFilter());
  // A name typed without extension names the claim file a save under it
  // writes.
  dialog->SetDefaultExtension("DBF");
  dialog->SetInitialFolder(rt::AppText("PATHDBF"));
  dialog->Show();
  if (MYAPP* app = CurrentApp()) app->saveDa = true;
  if (!dialog->FileName().empty()) DOOPENFILE(dialog->FileName(), dialog->ReadOnly());
}

void WINSHELL::DOOPENFILE(const std::string& name, bool readOnly) {
  if (HasTableExtension(name, false)) {
    NEWDATAWINDOW(name, readOnly);
  } else if (tessaral::IsTempTableCopy(name)) {
    // A new claim file closed without saving stays in the temporary folder
    // as its copy: it opens as the new claim file it was, not yet saved, so
    // that Speichern unter gives it a name and its close asks again.
    if (MYAPP* app = CurrentApp()) app->saveDa = false;
    NEWDATAWINDOW(name, readOnly);
  } else {
    CannotOpen(*this, "Fehler 101011", name, NotAClaimFileNameText());
  }
}

void WINSHELL::NEWDATAWINDOW(const std::string& name, bool) {
  if (BookingsWindowOpen(*this)) {
    tessaral::Info__("Es gibt bereits ein Dateneingabefenster!");
    return;
  }
  if (!rt::ClassRegistry::Has(kBookingsClass)) {
    tessaral::Info__(WindowNotAvailableHint());
    return;
  }
  // A table that does not open (missing, damaged, held exclusively) gets no
  // window: the open claim file stays as it was, and a damaged one is named
  // with what is wrong with it. So does a claim file that lacks a field of
  // the claim layout, before anything works with it.
  std::shared_ptr<DBDATABLANC> server;
  std::string reason;
  // The clerk's Abbrechen at a wait's limit on the way said with its box
  // that the open is left out (the refusal that ended the open carries
  // it): no second box says so again.
  bool answered = false;
  try {
    server = std::make_shared<DBDATABLANC>(Value(name));
  } catch (const rt::RuntimeError& error) {
    server.reset();
    reason = error.what();
    const auto* refusal = dynamic_cast<const dbf::RefusedError*>(&error);
    answered = refusal != nullptr && refusal->answered();
  }
  // Refused by another station's hold on the table (a save under its name
  // there, or a whole-file job that holds it alone): said as such.
  if (server && !server->Used() && reason.empty() && server->Status() &&
      server->Status()->NameSym() == rt::Symbol("OPENREFUSED"))
    reason = "Die Datei " + name +
             " wird gerade an einem anderen Arbeitsplatz gespeichert oder dort allein verwendet. Bitte versuchen Sie "
             "es gleich noch einmal.";
  const std::string file = tessaral::QVFName(name);
  const std::string path = tessaral::QVPath(name);
  const std::string base = path + tessaral::QVHFName(file);
  if (server && server->Used()) reason = MissingFieldsText(*server, name);
  // No station writes the claim file without its index: the index is
  // built anew, or opened as another station keeps it, before the window
  // comes.
  if (server && server->Used() && reason.empty()) reason = OpenClaimIndex(*server, base, true, &answered);
  if (!server || !server->Used() || !reason.empty()) {
    if (server && server->Used()) server->Close();
    if (answered) return;
    // A claim file is written where it lies (its postings, its index, its
    // side ini): a folder not to be written is the reason, said plainly.
    const auto current = platform::os::CurrentFolder();
    const std::string folder = !path.empty() ? path : current ? tessaral::CheckPath(*current) : std::string();
    if (platform::os::FileExists(name) && !folder.empty() && !platform::os::FolderIsWritable(folder))
      reason = ReadOnlyFolderText(folder);
    // A file that is not there needs no more words than the box's own.
    CannotOpen(*this, "Datei öffnen"_a, name, platform::os::FileExists(name) ? reason : std::string());
    return;
  }
  const Value args[] = {Value(weak_from_this().lock()), Value(), Value(server)};
  auto window = std::dynamic_pointer_cast<gui::Window>(rt::ClassRegistry::Create(kBookingsClass, args));
  if (!window) return;
  if (auto icon = AppIcon()) window->SetIcon(icon);

  MYAPP* app = CurrentApp();
  if (app != nullptr) {
    app->file = file;
    app->path = path;
  }

  auto sideIni = std::make_shared<tessaral::IniFile>(base + ".ini");
  const rt::LocalTime now = rt::Now();
  sideIni->WPPS("Data", "StartDatum", rt::DToC(now.date));
  sideIni->WPPS("Data", "StartZeit", TimeText(now));
  if (app != nullptr) app->oIniData = sideIni;

  const bool saved = app == nullptr || app->saveDa;
  if (auto* bookings = dynamic_cast<DTATABAUTOR*>(window.get()); bookings != nullptr && !saved)
    bookings->newFileCopy = base;
  // The caption shows the file as the user spells it; the application
  // object keeps its Windows name.
  const std::string caption = saved ? "Forderungsdatei: " + platform::os::DisplayPath(name)
                                    : std::string("Datei wurde noch NICHT gespeichert!");
  window->SetCaption(caption);
  window->set("_CCAPTION", Value(caption));
  tessaral::CenterWindowC(window.get(), this);
}

void WINSHELL::FILENEW() {
  if (BookingsWindowOpen(*this)) {
    tessaral::Info__("Schließen Sie bitte zunächst das Dateneingabefenster!"_a);
    return;
  }
  MYAPP* app = CurrentApp();
  std::string name;
  std::string why;
  if (tessaral::Sy_NewTemp(app != nullptr ? app->appDbf : std::string("FGGEN.QVD"), name, &why)) {
    if (app != nullptr) app->saveDa = false;
    DONEWFILE(name, false);
  } else {
    tessaral::Info__(tessaral::WithReason("Neue (temporäre) Datei konnte nicht erstellt werden!"_a, why));
  }
}

void WINSHELL::DONEWFILE(const std::string& name, bool readOnly) {
  if (HasTableExtension(name, true)) {
    NEWDATAWINDOW(name, readOnly);
  } else {
    CannotOpen(*this, "Fehler 101012", name);
  }
}

void WINSHELL::FILESAVEAS() {
  if (!BookingsWindowOpen(*this)) {
    tessaral::Info__("Keine Forderungsdatei geöffnet!"_a);
    return;
  }
  MYAPP* app = CurrentApp();
  const std::string current = rt::AppText("PATH") + rt::AppText("FILE");
  const auto dialog =
      AskClaimFileSaveName(this, app != nullptr && app->saveDa ? rt::AppText("PATH") : rt::AppText("PATHDBF"));
  const std::string chosen = dialog->FileName();
  if (rt::Upper(chosen) == rt::Upper(current)) {
    tessaral::Info__("Aktuelle Datei kann nicht überschrieben werden!"_a);
    return;
  }
  if (chosen.empty()) return;
  if (!SaveClaimFileAs(chosen)) return;
  if (app != nullptr) app->saveDa = true;
  ShowSavedClaimFile(chosen, dialog->ReadOnly());
}

void WINSHELL::ShowSavedClaimFile(const std::string& chosen, bool readOnly) {
  // The window on the claim file saved from takes no last look at its
  // list as it closes: what it showed is saved, and the look would wait
  // for a station stopped inside a save there.
  std::weak_ptr<rt::Object> savedFrom;
  if (auto* window = dynamic_cast<gui::DATAWINDOW*>(FirstChild(rt::Symbol(kBookingsClass)))) {
    savedFrom = window->weak_from_this();
    if (const auto& server = window->Server()) server->SuspendNotification();
  }
  // The count of the clerk's stops, not a refusal, tells whether a box on
  // the way said that its step was left out: such a refusal does not come
  // here. The open ends without a word on one the clerk answered, and a
  // wait may stand in an event handled while the window closes, whose
  // refusal the error handler meets there.
  const std::uint64_t stopsBefore = tessaral::WaitsStoppedByClerk();
  bool refused = false;
  try {
    CloseChildren();
    DOOPENFILE(chosen, readOnly);
  } catch (const dbf::RefusedError&) {
    // A wait for another station that ended refused keeps the window
    // where it was; the save stands all the same.
    refused = true;
  }
  auto kept = std::dynamic_pointer_cast<gui::DATAWINDOW>(savedFrom.lock());
  if (kept && !kept->IsDestroyed() && kept->Server()) kept->Server()->ResetNotification();
  // A box on the way said that its step was left out: the clerk learns
  // that the save was not.
  if (refused || tessaral::WaitsStoppedByClerk() != stopsBefore)
    tessaral::Info__("Die Forderungsdatei " + platform::os::DisplayPath(chosen) + " wurde gespeichert.");
}

void WINSHELL::DOREORGAUTOR(const std::string& name, bool readOnly) {
  if (HasTableExtension(name, true)) {
    NEWDATAWINDOW(name, readOnly);
  } else {
    CannotOpen(*this, "Fehler 101019", name);
  }
}

rt::ClassInfo& WINSHELL::StaticClass() {
  using W = WINSHELL;
  using rt::AnswersNil;
  static rt::ClassInfo info = rt::ClassTable("WINSHELL", &winShellServer::StaticClass())
                                  .Def<AnswersNil<&W::DATAWINDOWENDE>>("DATAWINDOWENDE")
                                  .Def<AnswersNil<&W::DIALOGWINDOWAGSB>>("DIALOGWINDOWAGSB")
                                  .Def<AnswersNil<&W::FENSTERSCHLIESSEN>>("FENSTERSCHLIESSEN")
                                  .Def<AnswersNil<&W::FENSTERICON>>("FENSTERICON")
                                  .Def<AnswersNil<&W::FENSTERNEBENEINANDER>>("FENSTERNEBENEINANDER")
                                  .Def<AnswersNil<&W::FENSTERUNTEREINANDER>>("FENSTERUNTEREINANDER")
                                  .Def<AnswersNil<&W::HILFE>>("HILFE")
                                  .Def<AnswersNil<&W::STARTWINDOW>>("STARTWINDOW")
                                  .Def<AnswersNil<&W::DATAWINDOWBZSATZ>>("DATAWINDOWBZSATZ")
                                  .Def<AnswersNil<&W::FILEOPEN>>("FILEOPEN")
                                  .Def<AnswersNil<&W::DOOPENFILE>>("DOOPENFILE")
                                  .Def<AnswersNil<&W::NEWDATAWINDOW>>("NEWDATAWINDOW")
                                  .Def<AnswersNil<&W::FILENEW>>("FILENEW")
                                  .Def<AnswersNil<&W::DONEWFILE>>("DONEWFILE")
                                  .Def<AnswersNil<&W::FILESAVEAS>>("FILESAVEAS")
                                  .Def<AnswersNil<&W::DOREORGAUTOR>>("DOREORGAUTOR");
  return info;
}

void RegisterShellWindow() {
  RegisterAppTables();
  rt::ClassRegistry::Register("WINSHELL", [](Args a) -> std::shared_ptr<rt::Object> {
    return std::make_shared<WINSHELL>(rt::Arg(a, 0).AsObject().get());
  });
}

}  // namespace quorvell
