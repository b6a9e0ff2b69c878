#pragma once
// colStandard: a browser column with its width in pixels and its own
// in-place editor: a single-line edit that scrolls its text, types over in
// overwrite mode 1, has no sunken border inside the cell, uses the
// browser's edit font and shows the cell's text without its trailing
// blanks. The columns of brwStandard and brwInifile are colStandard.

#include <memory>

#include "platform/gui/data_column.h"

namespace tessaral {

class colStandard : public platform::gui::DATACOLUMN {
 public:
  using DATACOLUMN::DATACOLUMN;

  static platform::runtime::ClassInfo& StaticClass();  // "COLSTANDARD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The column's width in pixels as the browser shows it.
  int PxlWidth() const { return PixelWidth(); }

  std::shared_ptr<platform::gui::Edit> GetEditObject(platform::gui::Window& owner, int id,
                                                     platform::gui::Point origin,
                                                     platform::gui::Dimension size) override;
};

}  // namespace tessaral
