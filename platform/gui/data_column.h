#pragma once
// A column of a data browser (data_browser.h): what one column shows of
// every row, its caption, its width and the editor that edits one of its
// cells in place.
//
// What a column shows, per row of the browser's server:
// - a value block: a code block, called with the column's block owner (nil
//   when none is set); such a column is never edited in place;
// - otherwise a field of the server: the field the column was linked to
//   (LinkDF, by position), else the field of the column's name, which the
//   browser links when the column is added or the browser uses a server.
// The text of a value goes through the column's field description (its
// picture, a number in its length and decimals); without one it is the
// value's text form.
//
// Widths. Width counts characters of the browser's font (its average
// character width) and includes one character of margin on either side: a
// column made for 10 characters of contents is 12 wide. PixelWidth is the
// width in pixels as the browser shows it; the user may change it by
// dragging the border, after which Width is the pixel width in characters,
// rounded. A column outside a browser counts with the application's font.
//
// Columns are numbered from 1 in the order they were added to the browser;
// VisualPos tells where the column stands now (1 = leftmost), which the
// user changes by dragging the column's caption.

#include <memory>
#include <string>

#include "platform/data/data_server.h"
#include "platform/data/field_spec.h"
#include "platform/gui/geometry.h"
#include "platform/data/hyper_label.h"
#include "platform/runtime/object.h"

namespace platform::gui {

class DATABROWSER;
class Edit;
class Window;

class DATACOLUMN : public runtime::Object {
 public:
  // A column `width` characters wide for its contents. The label's name is
  // the field the column shows (empty for a column with a value block), its
  // caption the column's caption (the name when it has none).
  DATACOLUMN(int width, data::HyperLabel label);
  // Shows the field of that name, captioned with the name.
  DATACOLUMN(int width, runtime::Symbol field);
  // Shows the field the description names and takes the description.
  DATACOLUMN(int width, std::shared_ptr<data::FIELDSPEC> fieldSpec);
  ~DATACOLUMN() override;

  static runtime::ClassInfo& StaticClass();  // "DATACOLUMN"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  runtime::Symbol NameSym() const { return label_.NameSym(); }
  const data::HyperLabel& GetHyperLabel() const { return label_; }
  const std::string& Caption() const { return label_.Caption(); }
  // Shown at once in the browser's caption row.
  void SetCaption(std::string caption);

  // Characters, margins included (see the top of this file).
  int Width() const;
  void SetWidth(int width);
  int PixelWidth() const;
  void SetPixelWidth(int pixels);
  // From 1 (leftmost); 0 outside a browser.
  int VisualPos() const;
  // The browser the column was added to; null before.
  DATABROWSER* Owner() const { return browser_; }

  // --- what the column shows ---

  const std::shared_ptr<data::FIELDSPEC>& FieldSpec() const { return fieldSpec_; }
  void SetFieldSpec(std::shared_ptr<data::FIELDSPEC> fieldSpec);
  // Links the column to a field of a server (a position, a symbol or a
  // name) and takes the field's description; false when the server has no
  // such field (the column is then left as it was).
  bool LinkDF(std::shared_ptr<data::DATASERVER> server, const runtime::Value& field);
  // The server and field the column reads; null and 0 when unlinked.
  const std::shared_ptr<data::DATASERVER>& Server() const { return server_; }
  int FieldPos() const { return fieldPos_; }

  const runtime::Value& Block() const { return block_; }
  void SetBlock(runtime::Value block);
  const runtime::Value& BlockOwner() const { return blockOwner_; }
  void SetBlockOwner(runtime::Value owner) { blockOwner_ = std::move(owner); }

  // The column's value at the server's current record: the block's answer,
  // else the field's value; nil for a column that shows nothing.
  runtime::Value GetValue();
  // Writes a value into the linked field of the current record; false
  // (the server's Status tells why) when the column has no field or the
  // server refused it.
  bool SetValue(const runtime::Value& value);
  // The value as the cell shows it (see the top of this file); trailing
  // blanks of a text field are kept.
  std::string TextValue();
  std::string TextOf(const runtime::Value& value) const;
  // A number column aligns its cells to the right.
  bool IsNumeric() const;
  // True for a column linked to a field (a block column is never edited).
  bool IsEditable() const { return server_ != nullptr && fieldPos_ > 0 && !block_.IsCodeBlock(); }

  // The editor of a cell edited in place, on the owner's canvas at the
  // cell's origin and size: a single-line edit with a sunken border, the
  // column's field description and the cell's text. The browser asks for it
  // when the user begins to edit a cell and keeps it until the edit ends.
  virtual std::shared_ptr<Edit> GetEditObject(Window& owner, int id, Point origin, Dimension size);

 private:
  friend class DATABROWSER;
  // The average character width of the browser's font (or the
  // application's).
  int CharWidth() const;

  data::HyperLabel label_;
  int pixelWidth_ = 0;  // kept while the column is outside a browser or its widget is gone
  int visualPos_ = 0;
  DATABROWSER* browser_ = nullptr;
  std::shared_ptr<data::FIELDSPEC> fieldSpec_;
  std::shared_ptr<data::DATASERVER> server_;
  int fieldPos_ = 0;
  runtime::Value block_;
  runtime::Value blockOwner_;
};

}  // namespace platform::gui
