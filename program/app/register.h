#pragma once
// Makes the program's classes that are created by name known to the class
// registry: the picture classes (pictures.h), the about box DLGABOUT,
// the terms dialog DLGAGSB, the parameter dialog DLGFORDGPARAM and the code
// pickers (code_pickers.h) {owner, extra}, and the menus MENDATA,
// MENDATA_WD, MENSHELL_WD and their accelerators (no arguments); and adds
// the help buttons' methods to the library's folder chooser (PSHHELP)
// and to the platform's file dialogs OPENDIALOG and SAVEASDIALOG (HELP)
// (dialog_help.h). The shell window WINSHELL is registered by the shell's
// module. The program's entry calls it once at start-up; calling it again
// changes nothing.

namespace quorvell {

void RegisterAppClasses();

}  // namespace quorvell
