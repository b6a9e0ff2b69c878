#pragma once
// brwStandard: a data browser whose columns are all colStandard, with the
// pixel geometry of its columns. Columns are numbered from 1 in the order
// they were added, whatever their place on the screen now.

#include <cstdint>
#include <memory>

#include "library/dialogs/col_standard.h"
#include "platform/gui/data_browser.h"

namespace tessaral {

class brwStandard : public platform::gui::DATABROWSER {
 public:
  using DATABROWSER::DATABROWSER;

  static platform::runtime::ClassInfo& StaticClass();  // "BRWSTANDARD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Takes colStandard columns only (false for any other).
  bool AddColumn(std::shared_ptr<platform::gui::DATACOLUMN> column) override;

  // The width of all columns together; 0 without columns.
  int GetWidth() const;
  // The column's PxlWidth; 0 for a number no column has.
  int GetWidth(int column) const;
  // The PxlWidth of the columns before the given one added up (0 for
  // column 1).
  int GetXPos(int column) const;
  // x: the owner's origin x plus GetXPos; y: 0.
  platform::gui::Point GetColOrigin(int column) const;
  // The column's PxlWidth, 20 high.
  platform::gui::Dimension GetColSize(int column) const;

  // Kept for callers that hook the browser's window procedure; the browser
  // itself never sets or reads it.
  std::uintptr_t pOldBrowProc = 0;

 protected:
  colStandard* Col(int column) const;
};

}  // namespace tessaral
