#include "program/app/dialog_help.h"

#include "platform/runtime/app_object.h"

namespace quorvell {

namespace rt = platform::runtime;

rt::Value DialogHelp(rt::Object& dialog) {
  std::shared_ptr<rt::Object> app = rt::GetMyAppObject();
  if (app->hasMethod("HILFE")) app->send("HILFE");
  auto shared = dialog.weak_from_this().lock();
  return shared ? rt::Value(shared) : rt::Value();
}

void AddDialogHelp(rt::ClassInfo& dialogClass, rt::Symbol method) {
  dialogClass.AddMethod(method, [](rt::Object& self, rt::Args) { return DialogHelp(self); });
}

}  // namespace quorvell
