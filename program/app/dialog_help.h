#pragma once
// The help button of dialogs the program does not own: the platform's
// open-file dialog gets the method HELP and the library's folder chooser
// the method PSHHELP; both send HILFE to the application object and answer
// the dialog. RegisterAppClasses (register.h) adds PSHHELP to the folder
// chooser; the open-file dialog's module adds HELP to its class with
// AddDialogHelp(OPENDIALOG::StaticClass(), "HELP").

#include "platform/runtime/object.h"

namespace quorvell {

// Sends HILFE to the application object and answers the dialog.
platform::runtime::Value DialogHelp(platform::runtime::Object& dialog);

// Adds the method of that name to the class table; adding it again changes
// nothing.
void AddDialogHelp(platform::runtime::ClassInfo& dialogClass, platform::runtime::Symbol method);

}  // namespace quorvell
