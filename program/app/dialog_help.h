#pragma once
// The help button of dialogs the program does not own: the platform's
// open-file dialog gets the method HELP and the library's folder chooser
// the method PSHHELP; both send HILFE to the application object and answer
// the dialog. The module that builds such a dialog class adds the method to
// its class table with AddDialogHelp at start-up:
//   AddDialogHelp(OPENDIALOG::StaticClass(), "HELP");
//   AddDialogHelp(DirectoryDialog::StaticClass(), "PSHHELP");

#include "platform/runtime/object.h"

namespace quorvell {

// Sends HILFE to the application object and answers the dialog.
platform::runtime::Value DialogHelp(platform::runtime::Object& dialog);

// Adds the method of that name to the class table; adding it again changes
// nothing.
void AddDialogHelp(platform::runtime::ClassInfo& dialogClass, platform::runtime::Symbol method);

}  // namespace quorvell
