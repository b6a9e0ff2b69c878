#pragma once
// The help button of dialogs the program does not own: the platform's
// open-file and save-as dialogs get the method HELP and the library's folder
// chooser the method PSHHELP; each sends HILFE to the application object
// and answers the dialog. RegisterAppClasses (register.h) adds them.

#include "platform/runtime/object.h"

namespace quorvell {

// Sends HILFE to the application object and answers the dialog.
platform::runtime::Value DialogHelp(platform::runtime::Object& dialog);

// Adds the method of that name to the class table; adding it again changes
// nothing.
void AddDialogHelp(platform::runtime::ClassInfo& dialogClass, platform::runtime::Symbol method);

}  // namespace quorvell
