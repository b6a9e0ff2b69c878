#pragma once
// The application object MYAPP: the program's one object of the application
// class, which library code reaches through GetMyAppObject and addresses by
// name. It keeps the settings (App.ini, the folders), the open claim file's
// names and side ini, the calculation date and results, and the error flag
// and text; it offers the error report, the help command, the acceptance
// of the terms of use and the option lists; and its START runs the life of
// the program (app_start.h).
//
// The class stands on the platform's application-object contract
// (MinimalAppObject: the names library code reads, the error report and
// LOG) and adds the program's own properties and methods to its class
// table; the platform's event loop (APP) runs inside it.
//
// Settings file App.ini in the current folder:
//   [System] PathSys, PathDbf, PathRep  the folders; read upper-cased with a
//                                       closing "\", missing ones written
//                                       back with the current folder
//   [System] CheckStartAus              a true value skips the check for a
//                                       running instance
//   [System] Agsb                       "1" once the terms were accepted
//   [App] StartDatum, StartZeit         written at every start

#include <memory>
#include <string>

#include "library/util/ini_file.h"
#include "platform/gui/app.h"
#include "platform/gui/instance_channel.h"
#include "platform/gui/window.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/clock.h"

namespace quorvell {

class DLGABOUT;

class MYAPP : public platform::runtime::MinimalAppObject {
 public:
  // Every property is empty until SETGLOBALS sets it.
  MYAPP();
  ~MYAPP() override;

  static platform::runtime::ClassInfo& StaticClass();  // "MYAPP"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The start sequence (app_start.cpp); returns once the program is to end.
  void START();
  // Sets the properties, App.ini's start keys and the process settings.
  void SETGLOBALS();
  // True when PATHSYS holds a file Sy_User.dbf.
  bool CHECKFORNETWORK() const;
  // Shows the splash window (the about box with the application as owner).
  void INITIALIZE();
  // Releases the library's global objects.
  void AXITGLOBALS();
  // Opens the help file PATHSYS + "QV-Welkarn.hlp" with the program the
  // desktop associates with it (true), or, when there is none, shows where
  // the program's description is found (false).
  bool HILFE();
  bool ASKLOGIN() const { return true; }
  // True when App.ini records the acceptance of the terms of use; otherwise
  // the terms dialog runs modally over the owner and answers.
  bool ASKAGSB(platform::gui::Window* owner);
  // There is no login to end (ASKLOGIN lets every user in), so logging
  // out has nothing to do.
  void LOGOUT() {}

  // The platform's event loop: runs until Quit; ProcessEvents handles the
  // events waiting now.
  int Exec() { return loop_->Exec(); }
  void ProcessEvents() { loop_->ProcessEvents(); }
  void Quit() { loop_->Quit(); }
  bool QuitRequested() const { return loop_->QuitRequested(); }

  // The shell window while START runs (null before and after); the splash
  // window while it is shown.
  const std::shared_ptr<platform::gui::Window>& Shell() const { return shell_; }
  std::shared_ptr<DLGABOUT> Splash() const { return splash_.lock(); }

  // Properties beyond the contract's.
  std::string proVersion;
  std::shared_ptr<tessaral::IniFile> oIni;      // App.ini
  std::shared_ptr<tessaral::IniFile> oIniData;  // the open claim file's side ini
  std::string appDbf;                           // the claim-file template in PATHSYS
  bool saveDa = false;                          // the open claim file has a name of the user's

 private:
  // The folder rule for one key of [System]: the value, or the current
  // folder, which is then written back.
  std::string FolderSetting(const char* key);
  // Answers a later start's questions for the shell's title.
  void ServeInstanceChannel(platform::gui::Window& shell);

  std::shared_ptr<platform::gui::APP> loop_;
  std::shared_ptr<platform::gui::Window> shell_;
  std::weak_ptr<DLGABOUT> splash_;
  std::unique_ptr<platform::gui::InstanceServer> instanceServer_;
};

// The running application object when it is the program's MYAPP (null in
// library tests that install another).
MYAPP* CurrentApp();

// "HH:MM:SS" of a time of day, as the status bar and the ini files show it.
std::string TimeText(const platform::runtime::LocalTime& now);

}  // namespace quorvell
