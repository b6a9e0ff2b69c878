// The bookings window's commands on its claim file as a whole: the
// calculation run with its parameter dialog and statement, saving,
// reorganisation and closing with the question for a claim file that was
// never saved under a name of the user's choice.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "library/data/temp_copies.h"
#include "library/dialogs/window_functions.h"
#include "library/util/file_names.h"
#include "library/util/file_save.h"
#include "library/util/message_box.h"
#include "platform/data/db_server.h"
#include "platform/dbf/dbf_error.h"
#include "platform/gui/box.h"
#include "platform/gui/file_dialogs.h"
#include "platform/os/path.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/app_object.h"
#include "program/app/bookings_window.h"
#include "program/app/claim_index.h"
#include "program/app/modal_run.h"
#include "program/app/parameter_dialog.h"
#include "program/app/win_shell.h"
#include "program/calc/calc_work_areas.h"
#include "program/calc/statement_run.h"
#include "program/output/document_output.h"
#include "program/output/statement_html.h"
#include "program/output/statement_pdf.h"
#include "program/output/statement_rtf.h"

namespace quorvell {
namespace {

namespace gui = platform::gui;
namespace rt = platform::runtime;
namespace data = platform::data;
using rt::Value;

// Runs each closing step even when one before it failed; the first failure
// is raised once all have run.
class ClosingSteps {
 public:
  void Run(const std::function<void()>& step) {
    try {
      step();
    } catch (const rt::RuntimeError&) {
      if (!failure_) failure_ = std::current_exception();
    }
  }
  void RaiseFirstFailure() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::exception_ptr failure_;
};

// The statement of the chosen output medium from the parameters.
void WriteStatement(const DLGFORDGPARAM& parameters) {
  using Writer = void (*)(bool, bool, int, const std::string&, int, const std::string&, const std::string&, rt::Date);
  Writer writer = nullptr;
  switch (parameters.NGAUSGABE_) {
    case 1: writer = &GETAUSGHTM; break;
    case 2: writer = &GETAUSGPDF; break;
    case 3: writer = &GETAUSGRTF; break;
    default:
      tessaral::Info__("Unbekanntes Ausgabemedium: " + std::to_string(parameters.NGAUSGABE_));
      return;
  }
  writer(parameters.LGFILE_, parameters.LGDETAILS_, parameters.NGZINSMETH_, parameters.CGZINSMETH_,
         parameters.NGVERREART_, parameters.CGVERREART_, parameters.CINTERNESAZ_, parameters.DFBDATUM_);
}

}  // namespace

// The run, in its steps: the re-entry guard, the check that the file the
// window shows still stands under its name, the emptiness check (a file
// that cannot be read then gets a box of its own), the
// server set aside (notifications suspended, index closed), the three work
// areas of the calculation, the parameter dialog, the calculation and the
// statement; then the closing steps, which run also when an engine error
// (a RuntimeError, not the calculation's own reported break) unwinds the
// run, so that after the error box's "Wiederholen" or "Ignorieren" the
// window is usable again: areas closed, the statement table removed, error
// flag clear, index, position and notifications back, run flag off. The
// error then goes on to the default error handler. After a statement
// handed to the viewer, the close of the run's areas (only read, its
// statement table removed next) raises nothing that would cast doubt on it.
void DTATABAUTOR::PSHBERECHNEN() {
  if (LBERECHNUNG_) return;
  MYAPP* app = CurrentApp();
  const std::shared_ptr<data::DATASERVER> server = Server();
  auto* tableServer = dynamic_cast<data::DBSERVER*>(server.get());
  // The file the window shows, before anything of it is read: where another
  // file stands under its name, the run says so and computes nothing.
  std::optional<platform::os::FileIdentity> shownFile;
  try {
    if (tableServer != nullptr) {
      auto identity = tableServer->Area().Table().OpenFileIdentity();
      if (!identity) throw rt::RuntimeError(identity.status().message());
      shownFile = *identity;
    }
    RequireShownClaimFile(shownFile);
  } catch (const rt::Break&) {
    if (app != nullptr) app->error = false;
    return;
  }
  // The window's file read for the emptiness check: a file that cannot be
  // read (changed beneath the window by another program) ends the run in a
  // box of its own, nothing computed, as the check above does.
  try {
    if (!CHKEDIT()) return;
  } catch (const platform::dbf::RefusedError&) {
    throw;
  } catch (const rt::RuntimeError& error) {
    tessaral::Info__(tessaral::WithReason(
        "Die Datei " + platform::os::DisplayPath(rt::AppText("PATH") + rt::AppText("FILE")) +
            " kann nicht gelesen werden.\r\n\r\nDie Forderung wird nicht berechnet. Bitte schließen Sie das "_a
            "Fenster und öffnen Sie die Datei erneut."_a,
        platform::os::DisplayPathsIn(error.what())));
    return;
  }
  LBERECHNUNG_ = true;

  const std::string indexName = rt::AppText("PATH") + tessaral::QVHFName(rt::AppText("FILE"));
  const std::uint32_t recno = server->RecNo();
  server->SuspendNotification();

  // The statement table of this run; it goes with the run's work areas.
  std::string tempName;
  // The statement was written whole and handed to the viewer.
  bool statementWritten = false;
  // Why the window's index could not be given back; the window then ends,
  // as it may not write the claim file without it.
  std::string indexLost;
  auto closingSteps = [&] {
    ClosingSteps steps;
    if (statementWritten) {
      // The run's areas were only read, and its statement table goes with
      // the copy removed next: a close that cannot write them (a full
      // temporary folder) loses nothing, and after a statement written
      // whole and handed to the viewer no error may cast doubt on it.
      try {
        FOBE_CLOSE();
      } catch (const rt::RuntimeError&) {
      }
    } else {
      steps.Run([] { FOBE_CLOSE(); });
    }
    steps.Run([&] { tessaral::RemoveTempCopy(tempName); });
    steps.Run([app] {
      if (app != nullptr && app->error) app->error = false;
    });
    steps.Run([&] {
      if (tableServer != nullptr) indexLost = OpenClaimIndex(*tableServer, indexName, false);
    });
    steps.Run([&] { server->GoTo(recno); });
    server->ResetNotification();
    LBERECHNUNG_ = false;
    return steps;
  };

  try {
    // The file the window shows: the run computes its postings or none.
    if (tableServer != nullptr) tableServer->ClearIndex();
    bool opened = false;
    try {
      opened = FOBE_OPEN(tempName, shownFile);
    } catch (const rt::Break&) {
      opened = false;
    }
    if (!opened) {
      tessaral::Info__("Fehler beim Öffnen der Dateien!"_a);
    } else {
      auto parameters = std::make_shared<DLGFORDGPARAM>(this);
      tessaral::CenterWindow2(parameters.get());
      RunModal(*parameters);
      if (parameters->LOK_) {
        if (app != nullptr) app->fDatum = parameters->DFBDATUM_;
        TM_REBGDA(parameters->LGDETAILS_, parameters->NGZINSMETH_, parameters->NGVERREART_, parameters->DFBDATUM_);
        if (app == nullptr || !app->error) {
          const std::uint64_t handedBefore = DocumentsHandedToViewer();
          WriteStatement(*parameters);
          statementWritten = DocumentsHandedToViewer() > handedBefore;
        }
      }
    }
  } catch (...) {
    closingSteps();
    EndWithoutIndex(indexLost);
    throw;
  }
  const ClosingSteps steps = closingSteps();
  EndWithoutIndex(indexLost);
  steps.RaiseFirstFailure();
}

void DTATABAUTOR::EndWithoutIndex(const std::string& reason) {
  if (reason.empty()) return;
  tessaral::Info__("Das Dateneingabefenster wird geschlossen.\r\n\r\n" + platform::os::DisplayPathsIn(reason));
  EndWindow();
}

void DTATABAUTOR::PSHSAVE() { CommitRecord(); }

void DTATABAUTOR::PSHSAVEAS() {
  if (rt::Object* owner = Owner(); owner != nullptr && owner->hasMethod("FILESAVEAS")) owner->send("FILESAVEAS");
}

void DTATABAUTOR::PSHREORG() {
  const MYAPP* app = CurrentApp();
  if (app == nullptr || !app->saveDa) {
    tessaral::Info__("Bitte speichern Sie die Datei vor dem Reorganisieren zunächst!"_a);
    return;
  }
  const std::string question =
      "Möchten Sie die Datenbank \r\n"_a + rt::AppText("FILE") + "\r\n" + "wirklich reorganisieren?";
  gui::TEXTBOX box(nullptr, "Quorvell", question, gui::kBoxYesNo | gui::kBoxIconQuestion);
  if (box.Show() == gui::BoxReply::Yes) PSHREORGOK();
}

void DTATABAUTOR::PSHREORGOK() {
  const std::string name = rt::AppText("PATH") + rt::AppText("FILE");
  // The close below ends this window: keep what is needed of it first.
  const std::shared_ptr<rt::Object> keepAlive = shared_from_this();
  auto* shell = dynamic_cast<WINSHELL*>(Owner());
  PSHCLOSE();
  if (shell == nullptr) return;
  if (shell->CloseChildren()) {
    shell->DOREORGAUTOR(name, false);
  } else {
    tessaral::Info__("Eine Dateienreorganisation ist derzeit nicht möglich!"_a);
  }
}

void DTATABAUTOR::PSHCLOSE() {
  if (ReadOnly()) {
    CommitRecord();
  } else {
    DropEdit();
  }
  EndWindow();
}

bool DTATABAUTOR::QueryClose(Event& event) {
  savedOnClose_ = false;
  // The edit's own question first: a posting saved now is in the claim
  // file the save below copies.
  if (!DTATABAUTOR_WD::QueryClose(event)) return false;
  const MYAPP* app = CurrentApp();
  if (app == nullptr || app->saveDa) return true;
  gui::TEXTBOX question(Handle(), "BENUTZERHINWEIS:",
                        "Diese Datei ist noch nicht gespeichert worden! Möchten Sie die Datei speichern?"_a,
                        gui::kBoxYesNoCancel | gui::kBoxIconQuestion);
  bool closes = false;
  switch (question.Show()) {
    case gui::BoxReply::No: closes = true; break;
    case gui::BoxReply::Yes: closes = SaveNewClaimFile(); break;
    default: break;
  }
  if (!closes) CloseRefused();
  return closes;
}

bool DTATABAUTOR::SaveNewClaimFile() {
  // The record as the close leaves it (an edit the question dropped is
  // undone) is what the copy takes.
  StoreOnClose();
  const auto dialog = AskClaimFileSaveName(this, rt::AppText("PATHDBF"));
  const std::string chosen = dialog->FileName();
  if (chosen.empty()) return false;
  if (rt::Upper(chosen) == rt::Upper(rt::AppText("PATH") + rt::AppText("FILE"))) {
    tessaral::Info__("Aktuelle Datei kann nicht überschrieben werden!"_a);
    return false;
  }
  if (!SaveClaimFileAs(chosen)) return false;
  savedOnClose_ = true;
  return true;
}

void DTATABAUTOR::Close(Event& event) {
  StoreOnClose();
  MYAPP* app = CurrentApp();
  if (app != nullptr && savedOnClose_) app->saveDa = true;
  savedOnClose_ = false;
  if (app != nullptr) {
    app->file.clear();
    app->path.clear();
    app->tempFile.clear();
    app->tempPath.clear();
  }
  DTATABAUTOR_WD::Close(event);
  if (!newFileCopy.empty() && app != nullptr && app->saveDa) {
    tessaral::RemoveTempCopy(newFileCopy);
    newFileCopy.clear();
  }
}

}  // namespace quorvell
