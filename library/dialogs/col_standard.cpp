/*
 * Registers colStandard with its PXLWIDTH property and builds its in-place editor. Each call makes
 * a new SingleLineEdit, set up from the column's field spec and text and, when the owner is a
 * DATABROWSER, from the browser's edit font.
 */
#include "library/dialogs/col_standard.h"

#include "platform/gui/controls.h"
#include "platform/gui/data_browser.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/strings.h"

namespace tessaral {

namespace gui = platform::gui;
namespace rt = platform::runtime;

rt::ClassInfo& colStandard::StaticClass() {
  static rt::ClassInfo info =
      rt::ClassTable("COLSTANDARD", &DATACOLUMN::StaticClass()).Prop<&colStandard::PxlWidth>("PXLWIDTH");
  return info;
}

std::shared_ptr<gui::Edit> colStandard::GetEditObject(gui::Window& owner, int id, gui::Point origin,
                                                      gui::Dimension size) {
  auto edit = std::make_shared<gui::SingleLineEdit>(owner, id, origin, size, gui::ES_AUTOHSCROLL);
  // The field spec is passed on only when the column has one.
  if (FieldSpec()) edit->SetFieldSpec(FieldSpec());
  edit->SetOverwrite(1);
  // No sunken border inside the cell.
  edit->SetExStyle(gui::WS_EX_CLIENTEDGE, false);
  // An owner that is not a DATABROWSER, or a browser without an edit font, leaves the edit's own
  // font.
  if (auto* browser = dynamic_cast<gui::DATABROWSER*>(&owner))
    if (auto font = browser->EditFont()) edit->SetFont(font);
  // The cell's text loses its trailing blanks before it is edited.
  edit->SetTextValue(rt::RTrim(TextValue()));
  return edit;
}

}  // namespace tessaral
