#pragma once
// WINSHELL, the program's MDI main window. It opens the application table
// (Appdb.qvd) through the library's server registry, carries the menu with
// tool bar and accelerators (MENDATA), a status bar with a clock, and owns
// the commands on claim files as a whole: a new claim file from the
// template, open, save under another name, reopen after a reorganisation,
// and the base-rate window. Every other menu command goes to the data
// window that is current.
//
// At most one bookings window (DTATABAUTOR) and one base-rate window
// (DTATABBZSATZ) are open at a time; the two may be open together. Both
// are created by class name: while a class is not part of the program,
// the command says so in a hint box and changes nothing.
//
// A claim file is a group of files with one base name: the table (".DBF",
// or ".qvd" while it is a new temporary copy), its memo file, the index on
// BDATUM (built anew at every opening) and the side ini ([Data]
// StartDatum and StartZeit written at every opening).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/shell/win_shell_server.h"
#include "platform/gui/file_dialogs.h"

namespace quorvell {

class WINSHELL : public tessaral::winShellServer {
 public:
  // `owner`: the application object.
  explicit WINSHELL(platform::runtime::Object* owner);

  static platform::runtime::ClassInfo& StaticClass();  // "WINSHELL", derived from "WINSHELLSERVER"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // "&Ende": asks QueryClose, then closes the shell.
  void DATAWINDOWENDE();
  // The shell's own method or window class of the command, then the
  // command to the current data window ("Kein Dateneingabefenster aktiv!"
  // when there is none and the shell did not take the command either).
  void MenuCommand(platform::gui::Event& event) override;
  // Activated, the data windows show their files as they are now.
  void Activate(platform::gui::Event& event) override;
  // Stops the status-bar clock, asks the application to quit and closes.
  void Close(platform::gui::Event& event) override;
  // "Möchten Sie das Programm wirklich beenden?"; yes: closes the children
  // and answers whether all went.
  bool QueryClose(platform::gui::Event& event) override;
  void Timer(platform::gui::Event& event) override;

  void DIALOGWINDOWAGSB();
  void FENSTERSCHLIESSEN();
  void FENSTERICON() { Arrange(0); }
  void FENSTERNEBENEINANDER() { Arrange(2); }
  void FENSTERUNTEREINANDER() { Arrange(1); }
  void HILFE();
  // The start calls it just before the main loop; this shell opens no window
  // of its own at start, so it has nothing to do.
  void STARTWINDOW() {}
  void DATAWINDOWBZSATZ();
  void FILEOPEN();
  void DOOPENFILE(const std::string& name, bool readOnly);
  void NEWDATAWINDOW(const std::string& name, bool readOnly);
  void FILENEW();
  void DONEWFILE(const std::string& name, bool readOnly);
  void FILESAVEAS();
  void DOREORGAUTOR(const std::string& name, bool readOnly);

 private:
  // After the copy under `chosen` stands: the child windows close and the
  // saved claim file opens. Where a wait for another station on the way
  // was stopped by the clerk or ended refused, the clerk is told that the
  // claim file was saved ("Die Forderungsdatei ... wurde gespeichert.").
  void ShowSavedClaimFile(const std::string& chosen, bool readOnly);
};

// The texts of the shell's boxes.
inline constexpr const char* kNoDataWindowHint = "Kein Dateneingabefenster aktiv!";
// Shown where a window of a class the program does not hold yet would open.
const std::string& WindowNotAvailableHint();

// The file dialogs' one filter for claim files: "*.DBF",
// "Forderungsdatei *.DBF".
const std::vector<std::pair<std::string, std::string>>& ClaimFileFilter();

// The save-as dialog for a claim file, shown modally with the owner and
// the initial folder: caption "Datei speichern unter ...", the claim-file
// filter, initial name "*.DBF". A name that does not end in ".DBF" (in any
// letter case) comes back with ".DBF", as a clerk types "Akte_Müller" or
// "Meier GmbH & Co. KG" and means the claim file. Where the
// claim-file name names an existing file in any letter case (other than
// the open claim file, which the save refuses, and one another station
// has open, which the save refuses with the engine's text), the box "Die
// Datei <name> existiert bereits. Soll sie überschrieben werden?" (Ja/Nein)
// asks first; "Nein" shows the dialog again, whose cancel saves nothing.
std::shared_ptr<platform::gui::SAVEASDIALOG> AskClaimFileSaveName(const platform::gui::Window* owner,
                                                                  const std::string& folder);

// Saves the open claim file under the chosen name (FiSaveAs); when that
// fails, the hint "Aktuelle Datei konnte nicht gespeichert werden!" with
// the reason (a claim file another station has open, in the engine's
// words; a full disk, a folder not to be written) and false; the open
// claim file stays open as it was.
bool SaveClaimFileAs(const std::string& chosen);

// True when the name is longer than 3 characters and its last four
// characters, upper-cased, are one of the extensions (".DBF", ".QVD").
bool HasTableExtension(const std::string& name, bool allowQvd);

// Makes WINSHELL {owner} creatable by name, with the shell's table classes
// (app_tables.h); calling it again changes nothing.
void RegisterShellWindow();

}  // namespace quorvell
