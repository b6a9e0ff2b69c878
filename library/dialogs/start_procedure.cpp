#include "library/dialogs/start_procedure.h"

#include <memory>

#include "library/dialogs/contact_version.h"
#include "library/dialogs/library_resources.h"
#include "library/dialogs/progress_dialogs.h"
#include "library/dialogs/resizable_dialog.h"
#include "library/util/global_registry.h"
#include "platform/gui/drawing.h"

namespace tessaral {

using platform::gui::BRUSH;
using platform::gui::Color;
using platform::gui::FONT;

void Start__() {
  auto font = std::make_shared<FONT>(platform::gui::FontFamily::Any, 9, "Courier New");
  AddGlobal("EDITFONT", Value(font));
  AddGlobal("BRUSHFOCUS", Value(std::make_shared<BRUSH>(Color(200, 200, 255))));
  AddGlobal("BRUSHNOTFOCUS", Value(std::make_shared<BRUSH>(Color::FromPredefined(7))));
  AddGlobal("BRUSHWINDOW", Value(std::make_shared<BRUSH>(Color(230, 230, 230))));
  // Only the system font goes; the object stays filed and makes it again
  // when a control next asks for it.
  font->Destroy();
}

void RegisterLibraryClasses() {
  RegisterResourceClasses();
  RegisterControlMethods();
  RegisterContactClasses();
  RegisterProgressClasses();
}

}  // namespace tessaral
