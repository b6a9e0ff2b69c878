/*
 * Registers brwStandard with the runtime and computes its column geometry in pixels from each
 * column's PxlWidth. GetXPos adds up the widths of the columns numbered before a column, the
 * browser's GetWidth is the last column's x plus its width, and GetColOrigin and GetColSize build
 * a cell rectangle from these. Col is the cast the width methods go through.
 */
#include "library/dialogs/brw_standard.h"
#include "platform/gui/geometry_values.h"
#include "platform/runtime/binding.h"

namespace tessaral {

namespace gui = platform::gui;
namespace rt = platform::runtime;

namespace {

}  // namespace

namespace {

// GETWIDTH: of the column given by number, else of the whole browser.
int WidthByName(brwStandard& b, std::optional<int> column) { return column ? b.GetWidth(*column) : b.GetWidth(); }

}  // namespace

rt::ClassInfo& brwStandard::StaticClass() {
  using B = brwStandard;
  static rt::ClassInfo info = rt::ClassTable("BRWSTANDARD", &DATABROWSER::StaticClass())
                                  .Def<&WidthByName>("GETWIDTH")
                                  .Def<&B::GetXPos>("GETXPOS")
                                  .Def<&B::GetColOrigin>("GETCOLORIGIN")
                                  .Def<&B::GetColSize>("GETCOLSIZE")
                                  .Prop<&B::pOldBrowProc, &B::pOldBrowProc>("POLDBROWPROC");
  return info;
}

bool brwStandard::AddColumn(std::shared_ptr<gui::DATACOLUMN> column) {
  // Any other column type is refused before it reaches the base, so Col's cast succeeds for every
  // added column.
  if (!std::dynamic_pointer_cast<colStandard>(column)) return false;
  return DATABROWSER::AddColumn(std::move(column));
}

// Null when the numbered column is not a colStandard.
colStandard* brwStandard::Col(int column) const { return dynamic_cast<colStandard*>(GetColumn(column).get()); }

int brwStandard::GetWidth(int column) const {
  const colStandard* col = Col(column);
  return col != nullptr ? col->PxlWidth() : 0;
}

int brwStandard::GetWidth() const {
  const int last = ColumnCount();
  // Widths 40, 60 and 30 give GetXPos(3) = 100, plus 30 makes 130.
  return last == 0 ? 0 : GetXPos(last) + GetWidth(last);
}

int brwStandard::GetXPos(int column) const {
  int x = 0;
  // Numbers past the column count add nothing, so GetXPos of a too-large number gives the total
  // width.
  for (int i = 1; i < column && i <= ColumnCount(); ++i) x += GetWidth(i);
  return x;
}

gui::Point brwStandard::GetColOrigin(int column) const {
  const gui::Window* owner = OwnerWindow();
  // x is relative to the owner's origin, or to 0 without an owner window; y is 0.
  return {(owner != nullptr ? owner->Origin().x : 0) + GetXPos(column), 0};
}

// The height is a fixed 20; a number without a colStandard gives width 0.
gui::Dimension brwStandard::GetColSize(int column) const { return {GetWidth(column), 20}; }

}  // namespace tessaral
