#pragma once
// The program's start: START makes the application object, installs it as
// the object GetMyAppObject answers and runs its START, in this order:
// - SETGLOBALS (settings, App.ini, the process settings);
// - the check for a running instance, unless [System] CheckStartAus holds
//   a true value: a top-level window whose title begins with
//   "Hauptfenster von " and the caption (also the shell of another running
//   program, asked on the single-instance channel) means the program runs
//   already: an information box says so, that window comes to the front
//   and the start ends;
// - the documents written into the temporary folder more than a week ago
//   are removed (RemoveOldDocuments);
// - the splash window;
// - the shell window, made from the class registered as WINSHELL with the
//   application object as owner, placed and shown (PlaceShell); from then
//   on the program answers the single-instance channel with its title;
// - the terms of use (ASKAGSB): accepted, the shell's STARTWINDOW and the
//   main event loop (main_loop.h) run; refused, they do not;
// - the shell's children and the shell are closed, the global objects
//   released.
// The entry of the executable calls START after the platform's start-up
// and the library's start procedure.

#include <memory>
#include <string_view>

#include "platform/gui/window.h"

namespace quorvell {

class MYAPP;

// The class name of the shell window START makes.
inline constexpr char kShellClass[] = "WINSHELL";
// The beginning of the shell's title.
inline constexpr char kShellTitlePrefix[] = "Hauptfenster von ";

// Makes and installs the application object, runs its START and answers
// the object.
std::shared_ptr<MYAPP> START();

// Places and shows the shell: on a screen narrower than 812 pixels in the
// size and place the system chooses; otherwise 812 x 615, centred on the
// screen.
void PlaceShell(platform::gui::Window& shell, int screenWidth);

// The seconds since midnight of a time text hh:mm:ss (the numbers at
// characters 1-2, 4-5 and 7-8).
long TTOS(std::string_view time);

}  // namespace quorvell
