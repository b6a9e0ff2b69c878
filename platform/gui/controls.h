#pragma once
// The first controls: fixed text, fixed icon and bitmap, push button,
// single- and multi-line edit. Each binds the control of its owner's
// template by id, or is created in code at an origin (lower-left, y upwards)
// with a size in pixels; one created in code is visible only with WS_VISIBLE
// in its style. Texts are Windows-1252.

#include <memory>
#include <optional>
#include <string>

#include <QMetaObject>

#include "platform/gui/control.h"
#include "platform/gui/input_picture.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QAbstractButton;

namespace platform::gui {

class BITMAP;
class POINTER;

// Controls that show a text of their own.
class TextControl : public Control {
 public:
  static runtime::ClassInfo& StaticClass();  // "TEXTCONTROL"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

 protected:
  using Control::Control;
};

// A label. A "&" in its text marks the mnemonic that moves the focus to the
// next control of the tab order (its buddy, which the template gives);
// "&&" shows one "&". With SS_NOPREFIX the text shows as it is.
class FixedText : public TextControl {
 public:
  FixedText(Window& owner, int id);
  FixedText(Window& owner, int id, Point origin, Dimension size, const std::string& text, StyleBits style = 0);

  static runtime::ClassInfo& StaticClass();  // "FIXEDTEXT"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The text as set, "&" included.
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& caption) override;

 private:
  QLabel* label_;
  std::string caption_;
};

// Buttons: the caption with its "&" mnemonic.
class Button : public TextControl {
 public:
  static runtime::ClassInfo& StaticClass();  // "BUTTON"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  std::string Caption() const override;
  void SetCaption(const std::string& caption) override;

 protected:
  using TextControl::TextControl;
  QAbstractButton* ButtonWidget() const;
};

// A push button. Its click calls the owner's method of the button's name
// (NameSym) when the owner has one, else the owner's ButtonClick. It is the
// dialog's default button (Enter) only with BS_DEFPUSHBUTTON.
class PushButton : public Button {
 public:
  PushButton(Window& owner, int id);
  PushButton(Window& owner, int id, Point origin, Dimension size, const std::string& caption,
             StyleBits style = WS_TABSTOP | BS_PUSHBUTTON);

  static runtime::ClassInfo& StaticClass();  // "PUSHBUTTON"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Clicks the button as the user would.
  void Click();

  // A button that cancels what its window is doing ("Abbrechen"): an edit
  // that loses the focus to it does not check what it holds, so that
  // cancelling is never held up by the value being given up.
  void SetCancels(bool cancels) { cancels_ = cancels; }
  bool Cancels() const { return cancels_; }

 private:
  bool cancels_ = false;
};

// Edits. The text limit counts characters (a line break of a multi-line
// edit counts two, as it is stored); 0 means no limit. A selection runs from
// `start` to before `finish`, counted from 0.
//
// An edit holds a value beside its text: the text is the value shown
// through the edit's picture and field (input_picture.h), and what the user
// types becomes the value again when the edit is brought up to date
// (Update__: when the focus leaves it, and before the value is read). The
// field format is the one of the edit's field description when it has
// one; otherwise the type of the value it holds (text, number, date or
// logical) with the edit's own picture.
class Edit : public TextControl {
 public:
  struct Selection {
    int start = 0;
    int finish = 0;
    friend bool operator==(const Selection&, const Selection&) = default;
  };

  static runtime::ClassInfo& StaticClass();  // "EDIT"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  virtual std::string TextValue() const = 0;
  // Sets the text as code does: no EN_CHANGE, the modified flag cleared;
  // the value follows the text.
  virtual void SetTextValue(const std::string& text) = 0;

  // The value, brought up to date with what the user typed.
  runtime::Value GetValue();
  // Shows the value through the picture; the value counts as changed.
  void SetValue(const runtime::Value& value);
  // Takes the value as it is and shows it, without counting it as changed
  // (a form filling its edits).
  void SetRawValue__(const runtime::Value& value);
  // Reads what the user typed since the text was last set into the value,
  // which then counts as changed. Text that cannot be read as the field's
  // type leaves the value as it was (the text stays for the user to mend),
  // but for a date: text that names no day ("31.02.2024") makes the value
  // the empty date, so that the record receives it and a check of the form
  // sees it; the text stays all the same.
  void Update__();
  // Brings the value up to date and shows it again through the picture,
  // as the focus leaving the edit does: a date typed "2.1.25" then shows
  // "02.01.2025". Text that cannot become the value stays as typed, and so
  // does a number edit the user emptied.
  void ShowAsRead();
  // True when the edit reads dates and its text is neither empty nor a
  // date.
  bool HoldsInvalidDate() const;
  // Why the text cannot become the value (RefusalOf): a date that names no
  // day, or typed number text that is no well-formed number of the field
  // ("12-5", "12,345" in a field of two decimals); empty when it can.
  std::string TextRefusal() const;
  // True once the value changed (typed or assigned) since it was last
  // filled.
  bool ValueChanged() const override { return valueChanged_; }
  void SetValueChanged(bool changed) { valueChanged_ = changed; }

  // The edit's own picture; the field's picture applies when it is empty.
  const std::string& Picture() const { return picture_; }
  virtual void SetPicture(const std::string& picture);
  // The field as the edit knows it (type letter, length, decimals,
  // picture); nullopt when the edit has none. A field description sets
  // it.
  const std::optional<FieldFormat>& FieldSpecFormat() const { return field_; }
  void SetFieldSpecFormat(std::optional<FieldFormat> field);
  void SetFieldSpec(std::shared_ptr<data::FIELDSPEC> fieldSpec) override;

  // Writes the value, when it changed, into the bound field or block;
  // false when the server refused it (its Status tells why).
  bool Gather__() override;
  // Fills the value from the bound field, without counting it as changed.
  void Scatter__() override;
  // The format in force: the field's, the edit's picture first.
  FieldFormat Format() const;
  // The most digits a number may have before its decimals (FieldFormat's
  // `digits`: the range the program allows); 0, the default: as many as
  // the field holds.
  void SetMostDigits(int digits) { digits_ = digits; }

  // Overwrite mode (input_picture.h): 0 insert, 1 the Insert key switches,
  // 2 overwrite.
  int Overwrite() const { return overwrite_; }
  virtual void SetOverwrite(int mode) { overwrite_ = mode; }
  // Puts the text in at the caret as if typed (replacing the selection);
  // the edit counts as modified.
  virtual void Paste(const std::string& text) = 0;

  // The last failure of a check of the edit's value; null when there is
  // none.
  std::shared_ptr<runtime::Object> Status() const { return status_; }
  void SetStatus(std::shared_ptr<runtime::Object> status) { status_ = std::move(status); }

  std::string Caption() const override { return TextValue(); }
  void SetCaption(const std::string& caption) override { SetTextValue(caption); }

  virtual int TextLimit() const = 0;
  virtual void SetTextLimit(int limit) = 0;
  virtual bool ReadOnly() const = 0;
  virtual void SetReadOnly(bool readOnly) = 0;
  virtual Selection GetSelection() const = 0;
  virtual void SetSelection(Selection selection) = 0;
  virtual std::string SelectedText() const = 0;
  void SelectAll();
  // True once the user changed the text after it was last set by code.
  virtual bool Modified() const = 0;
  virtual void SetModified(bool modified) = 0;

  // Edits take the background in their text area.
  void SetBackground(std::shared_ptr<BRUSH> brush) override;

  // Losing the focus brings the value up to date and shows it again
  // through the picture.
  void FocusChange(Event& event) override;
  // EM_SETSEL selects from wParam to before lParam.
  long Dispatch(Event& event) override;

 protected:
  using TextControl::TextControl;
  // Called by the classes after code set the text: the value follows it.
  void TextWasSet();
  // Shows the value through the format in force.
  void ShowValue(const runtime::Value& value);
  // The format changed: masks and filters of the widget follow. A control
  // without them (the multi-line edit) has nothing to change.
  virtual void FormatChanged() {}

 private:
  runtime::Value value_;
  bool valueChanged_ = false;
  std::string picture_;
  std::optional<FieldFormat> field_;
  int overwrite_ = 0;
  int digits_ = 0;
  bool settingValue_ = false;
  bool gathering_ = false;  // writing into the bound field
  std::shared_ptr<runtime::Object> status_;
};

class SingleLineEdit : public Edit {
 public:
  SingleLineEdit(Window& owner, int id);
  SingleLineEdit(Window& owner, int id, Point origin, Dimension size,
                 StyleBits style = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL);

  static runtime::ClassInfo& StaticClass();  // "SINGLELINEEDIT"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  std::string TextValue() const override;
  void SetTextValue(const std::string& text) override;
  int TextLimit() const override;
  void SetTextLimit(int limit) override;
  bool ReadOnly() const override;
  void SetReadOnly(bool readOnly) override;
  Selection GetSelection() const override;
  void SetSelection(Selection selection) override;
  std::string SelectedText() const override;
  bool Modified() const override;
  void SetModified(bool modified) override;
  void SetOverwrite(int mode) override;
  void Paste(const std::string& text) override;
  // On: a number field takes no more places before its decimal separator
  // than it holds (input_picture.h), so a number too wide for it cannot be
  // typed. Off (the default): such a number reaches the field, which
  // refuses it.
  void LimitPlacesToField(bool limit);

 protected:
  void FormatChanged() override;
  // A sunken border with WS_EX_CLIENTEDGE or WS_BORDER, none without.
  void ExStyleChanged() override;

 private:
  void Init();

  QLineEdit* edit_;
  std::optional<FieldFormat> applied_;  // the format the widget follows
  bool limitPlaces_ = false;
};

// Line breaks are CR LF outside, as the system stores them.
class MultiLineEdit : public Edit {
 public:
  MultiLineEdit(Window& owner, int id);
  MultiLineEdit(Window& owner, int id, Point origin, Dimension size,
                StyleBits style = WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL);

  ~MultiLineEdit() override;

  static runtime::ClassInfo& StaticClass();  // "MULTILINEEDIT"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  std::string TextValue() const override;
  void SetTextValue(const std::string& text) override;
  int TextLimit() const override { return limit_; }
  void SetTextLimit(int limit) override;
  bool ReadOnly() const override;
  void SetReadOnly(bool readOnly) override;
  Selection GetSelection() const override;
  void SetSelection(Selection selection) override;
  std::string SelectedText() const override;
  bool Modified() const override;
  void SetModified(bool modified) override;
  // "\r\n" in the text becomes a line break.
  void Paste(const std::string& text) override;

 private:
  void Init();
  void EnforceLimit(int position, int added);

  QPlainTextEdit* edit_ = nullptr;
  QMetaObject::Connection limitConnection_;
  int limit_ = 0;
};

// Sets the pointer of the edit's window class: the window system keeps one
// pointer per class, so every edit of that class (single-line or
// multi-line) shows it while the mouse is over it. Null gives back the text
// pointer (the I-beam).
void SetEditClassCursor(const Edit& edit, const std::shared_ptr<POINTER>& pointer);

// An icon on the canvas (SS_ICON): the template's text names the icon.
class FixedIcon : public Control {
 public:
  FixedIcon(Window& owner, int id);
  FixedIcon(Window& owner, int id, Point origin, Dimension size, std::shared_ptr<ICON> icon,
            StyleBits style = 0);

  static runtime::ClassInfo& StaticClass();  // "FIXEDICON"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Shows the icon at its own size.
  void SetIcon(std::shared_ptr<ICON> icon) override;

 private:
  QLabel* label_;
};

// A bitmap on the canvas (SS_BITMAP): the template's text names the bitmap.
class FixedBitmap : public Control {
 public:
  FixedBitmap(Window& owner, int id);
  FixedBitmap(Window& owner, int id, Point origin, Dimension size, std::shared_ptr<BITMAP> bitmap,
              StyleBits style = 0);

  static runtime::ClassInfo& StaticClass();  // "FIXEDBITMAP"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  std::shared_ptr<BITMAP> Bitmap() const { return bitmap_; }
  void SetBitmap(std::shared_ptr<BITMAP> bitmap);

 private:
  QLabel* label_;
  std::shared_ptr<BITMAP> bitmap_;
};

}  // namespace platform::gui
