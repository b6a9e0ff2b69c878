#include "program/app/dialog_help.h"

#include "platform/runtime/app_object.h"

namespace quorvell {

namespace rt = platform::runtime;

rt::Value DialogHelp(rt::Object& dialog) {
  std::shared_ptr<rt::Object> app = rt::GetMyAppObject();
  if (app->hasMethod("HILFE")) app->send("HILFE");
  return dialog.Self();
}

void AddDialogHelp(rt::ClassInfo& dialogClass, rt::Symbol method) {
  dialogClass.AddMethod(method, [](rt::Object& self, rt::Args) { return DialogHelp(self); });
}

}  // namespace quorvell
