/*
 * Implements the control classes that work through the widgets made in control.cpp: text labels,
 * buttons, edits, icons and bitmaps. Each class binds a template widget or creates one in code,
 * then fetches it with WidgetAs, which throws when the widget is of another kind. Edit keeps a
 * typed value_ beside the text shown. ShowValue formats value_ into text through Format(),
 * Update__ parses modified text back, and Gather__ and Scatter__ move the value to and from the
 * data binding. SingleLineEdit and MultiLineEdit supply the text, selection, modified flag and
 * length limit on a QLineEdit or a QPlainTextEdit.
 */
#include "platform/gui/controls.h"

#include <algorithm>
#include <limits>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>

#include "platform/gui/drawing.h"
#include "platform/gui/picture.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/widget_properties.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/strings.h"

namespace platform::gui {
namespace {


// Puts the brush into the Base palette role, the text area's background; a null or hollow brush
// leaves the palette as it is.
void SetBaseBrush(QWidget* widget, const std::shared_ptr<BRUSH>& brush) {
  if (widget == nullptr || !brush || brush->GetKind() == BRUSH::Kind::Hollow) return;
  QPalette palette = widget->palette();
  palette.setBrush(QPalette::Base, brush->ToQBrush());
  widget->setPalette(palette);
}

}  // namespace

// ---------------------------------------------------------------- TextControl

runtime::ClassInfo& TextControl::StaticClass() {
  static runtime::ClassInfo info("TEXTCONTROL", &Control::StaticClass());
  return info;
}

// ------------------------------------------------------------------ FixedText

FixedText::FixedText(Window& owner, int id)
    : TextControl(owner, id), label_(WidgetAs<QLabel>("Text")), caption_(Template()->text) {}

// The code-made label uses the STATIC class, so the style chooses its alignment and wrapping.
FixedText::FixedText(Window& owner, int id, Point origin, Dimension size, const std::string& text, StyleBits style)
    : TextControl(owner, id, origin, size, "STATIC", text, style), label_(WidgetAs<QLabel>("Text")),
      caption_(text) {}

runtime::ClassInfo& FixedText::StaticClass() {
  static runtime::ClassInfo info("FIXEDTEXT", &TextControl::StaticClass());
  return info;
}

// The raw caption is kept. A label with a buddy, or one with SS_NOPREFIX, shows it literally,
// since a buddy lets Qt take "&" as the mnemonic; otherwise the marks are stripped.
void FixedText::SetCaption(const std::string& caption) {
  caption_ = caption;
  const bool literal = label_->buddy() != nullptr || HasStyle(SS_NOPREFIX);
  label_->setText(ToQString(literal ? caption : StripMnemonic(caption)));
}

// --------------------------------------------------------------------- Button

runtime::ClassInfo& Button::StaticClass() {
  static runtime::ClassInfo info("BUTTON", &TextControl::StaticClass());
  return info;
}

// Returns nullptr when the widget is not a QAbstractButton; Caption then returns empty and
// SetCaption does nothing.
QAbstractButton* Button::ButtonWidget() const { return qobject_cast<QAbstractButton*>(Handle()); }

std::string Button::Caption() const {
  QAbstractButton* button = ButtonWidget();
  return button ? FromQString(button->text()) : std::string();
}

void Button::SetCaption(const std::string& caption) {
  if (QAbstractButton* button = ButtonWidget()) button->setText(ToQString(caption));
}

// ----------------------------------------------------------------- PushButton

PushButton::PushButton(Window& owner, int id) : Button(owner, id) { WidgetAs<QPushButton>("Schaltknopf"); }

// Forces the type bits to a push type: BS_DEFPUSHBUTTON stays, and anything else, e.g.
// BS_AUTOCHECKBOX, becomes BS_PUSHBUTTON, so the factory always makes a push button.
PushButton::PushButton(Window& owner, int id, Point origin, Dimension size, const std::string& caption,
                       StyleBits style)
    : Button(owner, id, origin, size, "BUTTON", caption,
             (style & ~BS_TYPEMASK) | ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)) {
  // Throws if the widget is not a push button; in the template constructor this refuses the id of
  // a check box.
  WidgetAs<QPushButton>("Schaltknopf");
}

runtime::ClassInfo& PushButton::StaticClass() {
  static runtime::ClassInfo info("PUSHBUTTON", &Button::StaticClass());
  return info;
}

// Does the same as a user click, so the clicked signal is emitted.
void PushButton::Click() {
  if (QAbstractButton* button = ButtonWidget()) button->click();
}

// ----------------------------------------------------------------------- Edit

runtime::ClassInfo& Edit::StaticClass() {
  // READONLY, VALUE, TEXTVALUE and PICTURE are readable and writable through the matching methods.
  static runtime::ClassInfo info = runtime::ClassTable("EDIT", &TextControl::StaticClass())
                                       .Prop<&Edit::ReadOnly, &Edit::SetReadOnly>("READONLY")
                                       .Prop<&Edit::GetValue, &Edit::SetValue>("VALUE")
                                       .Prop<&Edit::TextValue, &Edit::SetTextValue>("TEXTVALUE")
                                       .Prop<&Edit::Picture, &Edit::SetPicture>("PICTURE");
  return info;
}

namespace {

// The format of an edit that has no field: the type of the value it holds.
FieldFormat FormatOfValue(const runtime::Value& value) {
  // N, D and L values keep their type letter, and every other type is edited as text "C"; only
  // numbers carry decimals.
  FieldFormat format;
  const std::string type = runtime::ValType(value);
  format.type = type == "N" || type == "D" || type == "L" ? type : "C";
  format.decimals = value.IsNumeric() ? value.Decimals() : 0;
  return format;
}

}  // namespace

// The field's format is used when there is one, otherwise the value's type; a set picture_ or
// positive digits_ overrides either. For example, a field N with 2 decimals and picture_ "999"
// uses "999".
FieldFormat Edit::Format() const {
  FieldFormat format = field_ ? *field_ : FormatOfValue(value_);
  if (!picture_.empty()) format.picture = picture_;
  if (digits_ > 0) format.digits = digits_;
  return format;
}

// Any text the user typed is parsed first, so the value returned is current.
runtime::Value Edit::GetValue() {
  Update__();
  return value_;
}

// FormatChanged runs before the text is set so that an input picture is in place first.
// settingValue_ is saved and restored so nested calls keep the outer state, and TextWasSet skips
// reparsing the text produced here.
void Edit::ShowValue(const runtime::Value& value) {
  value_ = value;
  FormatChanged();
  const bool was = settingValue_;
  settingValue_ = true;
  SetTextValue(FormatForEdit(value_, Format()));
  settingValue_ = was;
}

// Marks the value as changed so the next Gather__ writes it to the binding.
void Edit::SetValue(const runtime::Value& value) {
  ShowValue(value);
  valueChanged_ = true;
}

// Shows a value without marking it changed; Scatter__ fills the control this way.
void Edit::SetRawValue__(const runtime::Value& value) { ShowValue(value); }

// Acts only on modified text. Text that does not parse keeps the old value and stays modified,
// except in a date format, where it becomes an empty date.
void Edit::Update__() {
  if (!Modified()) return;
  const std::optional<runtime::Value> typed = ParseFromEdit(TextValue(), Format());
  if (!typed && !IsDateFormat(Format())) return;
  value_ = typed ? *typed : runtime::Value(runtime::Date());
  valueChanged_ = true;
  SetModified(false);
}

// True when a date edit's text does not parse as a date.
bool Edit::HoldsInvalidDate() const {
  return IsDateFormat(Format()) && !ParseFromEdit(TextValue(), Format());
}

// An empty result means the text is accepted.
std::string Edit::TextRefusal() const {
  // Text the edit shows for its value reads back; only a date shows what
  // it was given.
  if (!Modified() && !IsDateFormat(Format())) return {};
  // Otherwise reports why the shown text would be refused in the current format.
  return RefusalOf(TextValue(), Format());
}

// Text set by user code that parses updates value_; text written by ShowValue, or text that does
// not parse, leaves it alone.
void Edit::TextWasSet() {
  if (settingValue_) return;
  if (const std::optional<runtime::Value> shown = ParseFromEdit(TextValue(), Format())) value_ = *shown;
}

void Edit::SetPicture(const std::string& picture) {
  picture_ = picture;
  // Shows the current value again under the new picture.
  ShowValue(value_);
}

void Edit::SetFieldSpecFormat(std::optional<FieldFormat> field) {
  field_ = std::move(field);
  // Shows the current value again under the new field format.
  ShowValue(value_);
}

// The field's type, length, decimals and picture become the edit's format; a null spec drops it,
// so the format falls back to the value's type.
void Edit::SetFieldSpec(std::shared_ptr<data::FIELDSPEC> fieldSpec) {
  TextControl::SetFieldSpec(fieldSpec);
  if (fieldSpec) {
    SetFieldSpecFormat(FieldFormat{fieldSpec->ValType(), fieldSpec->Length(), fieldSpec->Decimals(), fieldSpec->Picture()});
  } else {
    SetFieldSpecFormat(std::nullopt);
  }
}

// Returns true at once when nothing changed. With a server the result is whether the server
// refused nothing; with a code block it is evaluated with the value, or with extra and value when
// extra is set. With neither, the result is true.
bool Edit::Gather__() {
  Update__();
  if (!valueChanged_) return true;
  const Binding& binding = GetBinding();
  if (binding.server) {
    // The server shows the written field again; text that cannot become a
    // value (a date that names no day, a number that is not well formed)
    // stays for the user to mend.
    struct Gathering {
      bool& flag;
      const bool outer = !flag;
      explicit Gathering(bool& f) : flag(f) { flag = true; }
      ~Gathering() {
        if (outer) flag = false;
      }
    } gathering(gathering_);
    binding.server->FieldPut(BoundField(), value_);
    // A null status from the server means it accepted the write.
    return binding.server->Status() == nullptr;
  }
  if (binding.block.IsCodeBlock()) {
    if (binding.extra.IsNil()) {
      binding.block.Eval({&value_, 1});
    } else {
      const runtime::Value args[] = {binding.extra, value_};
      binding.block.Eval(args);
    }
  }
  return true;
}

// Acts only with a server. While gathering, text the format would refuse stays for the user;
// otherwise the field's value is shown. The status is cleared and the value counts as unchanged
// afterwards.
void Edit::Scatter__() {
  const Binding& binding = GetBinding();
  if (!binding.server) return;
  if (!gathering_ || TextRefusal().empty()) SetRawValue__(binding.server->FieldGet(BoundField()));
  SetStatus(nullptr);
  valueChanged_ = false;
}

void Edit::FocusChange(Event& event) {
  TextControl::FocusChange(event);
  // The owner hears of it (its EditFocusChange).
  const bool got = event.GotFocus();
  // Holds the control alive, when a shared_ptr owns it, while the owner handles the notification,
  // which may destroy it.
  auto keep = weak_from_this().lock();
  NotifyOwnerWindow(WM_COMMAND, MakeWParam(static_cast<unsigned>(ControlID()), got ? EN_SETFOCUS : EN_KILLFOCUS),
                    reinterpret_cast<std::intptr_t>(Handle()));
  // On losing focus, and only if the control still exists, the text is reformatted.
  if (got || IsDestroyed()) return;
  ShowAsRead();
}

void Edit::ShowAsRead() {
  Update__();
  // Text that was read shows again as the picture shows the value. A number
  // edit the user emptied stays empty (its value reads 0): what it shows is
  // what was typed, and a save that needs the number can tell it from 0.
  const bool emptiedNumber = Format().type == "N" && runtime::AllTrim(TextValue()).empty();
  // Reformats only text that parsed, is not an invalid date or an emptied number, and differs from
  // how the value would be shown.
  if (!Modified() && !HoldsInvalidDate() && !emptiedNumber && FormatForEdit(value_, Format()) != TextValue())
    ShowValue(value_);
}

// EM_SETSEL carries the start in wParam and the end in lParam; the message is still passed on
// afterwards.
long Edit::Dispatch(Event& event) {
  if (event.message == EM_SETSEL)
    SetSelection({static_cast<int>(event.wParam), static_cast<int>(event.lParam)});
  return TextControl::Dispatch(event);
}

// The maximum int is clamped to the text length by SetSelection.
void Edit::SelectAll() { SetSelection({0, std::numeric_limits<int>::max()}); }

void Edit::SetBackground(std::shared_ptr<BRUSH> brush) {
  SetBaseBrush(Handle(), brush);
  Window::SetBackground(std::move(brush));
  // Background filling is turned off after the base class applies the brush, leaving the Base role
  // set above to paint the text area.
  if (Handle()) Handle()->setAutoFillBackground(false);
}

// ------------------------------------------------------------- SingleLineEdit

SingleLineEdit::SingleLineEdit(Window& owner, int id) : Edit(owner, id), edit_(WidgetAs<QLineEdit>("Eingabefeld")) {
  Init();
}

SingleLineEdit::SingleLineEdit(Window& owner, int id, Point origin, Dimension size, StyleBits style)
    : Edit(owner, id, origin, size, "EDIT", std::string(), style & ~ES_MULTILINE),
      edit_(WidgetAs<QLineEdit>("Eingabefeld")) {
  Init();
}

void SingleLineEdit::Init() {
  SetOverwriteMode(*edit_, 0);
  // The window's own handling sees the keys first, before overwrite typing
  // prepares them.
  Watch(edit_);
  // An empty edit holds no value until one is set or typed.
  if (!edit_->text().isEmpty()) TextWasSet();
}

// Recomputes the frame from WS_BORDER or WS_EX_CLIENTEDGE whenever the style changes.
void SingleLineEdit::ExStyleChanged() {
  edit_->setFrame(HasStyle(WS_BORDER) || (ExStyle() & WS_EX_CLIENTEDGE) != 0);
}

// Applies the input picture only when the format differs from the one last applied, so repeated
// ShowValue calls do not reset the mask.
void SingleLineEdit::FormatChanged() {
  FieldFormat format = Format();
  if (applied_ == format) return;
  ApplyInputPicture(*edit_, format, limitPlaces_);
  applied_ = std::move(format);
}

// Clearing applied_ forces the picture to be applied again even though the format is unchanged.
void SingleLineEdit::LimitPlacesToField(bool limit) {
  limitPlaces_ = limit;
  applied_.reset();
  FormatChanged();
}

void SingleLineEdit::SetOverwrite(int mode) {
  Edit::SetOverwrite(mode);
  SetOverwriteMode(*edit_, mode);
}

// QLineEdit::insert replaces any selected text. The edit is marked modified so Update__ parses the
// result, and the owner hears EN_CHANGE.
void SingleLineEdit::Paste(const std::string& text) {
  edit_->insert(ToQString(text));
  edit_->setModified(true);
  NotifyOwnerWindow(WM_COMMAND, MakeWParam(static_cast<unsigned>(ControlID()), EN_CHANGE),
                    reinterpret_cast<std::intptr_t>(Handle()));
}

runtime::ClassInfo& SingleLineEdit::StaticClass() {
  static runtime::ClassInfo info("SINGLELINEEDIT", &Edit::StaticClass());
  return info;
}

// An edit without a mask returns its text; a masked edit returns the displayed text, blank places
// included.
std::string SingleLineEdit::TextValue() const {
  // A masked edit shows its blank places; its text is what it shows.
  return FromQString(edit_->inputMask().isEmpty() ? edit_->text() : edit_->displayText());
}

void SingleLineEdit::SetTextValue(const std::string& text) {
  edit_->setText(ToQString(text));
  edit_->setModified(false);
  TextWasSet();
}

// 32767 is QLineEdit's default length, reported here as 0, meaning no limit; SetTextLimit(0)
// restores it.
int SingleLineEdit::TextLimit() const {
  return edit_->maxLength() >= 32767 ? 0 : edit_->maxLength();
}

void SingleLineEdit::SetTextLimit(int limit) { edit_->setMaxLength(limit > 0 ? limit : 32767); }

bool SingleLineEdit::ReadOnly() const { return edit_->isReadOnly(); }
void SingleLineEdit::SetReadOnly(bool readOnly) { edit_->setReadOnly(readOnly); }

// Without a selection both ends are at the cursor.
Edit::Selection SingleLineEdit::GetSelection() const {
  if (!edit_->hasSelectedText()) return {edit_->cursorPosition(), edit_->cursorPosition()};
  return {edit_->selectionStart(), edit_->selectionEnd()};
}

// Both ends are clamped to the text. On a 5-character text, (3, max) selects 3 to 5 and (7, 9)
// becomes an empty selection at 5.
void SingleLineEdit::SetSelection(Selection selection) {
  // A masked edit counts the blank places it shows.
  const int length = static_cast<int>((edit_->inputMask().isEmpty() ? edit_->text() : edit_->displayText()).size());
  const int start = std::clamp(selection.start, 0, length);
  const int finish = std::clamp(selection.finish, start, length);
  edit_->setSelection(start, finish - start);
}

std::string SingleLineEdit::SelectedText() const { return FromQString(edit_->selectedText()); }
bool SingleLineEdit::Modified() const { return edit_->isModified(); }
void SingleLineEdit::SetModified(bool modified) { edit_->setModified(modified); }

// -------------------------------------------------------------- MultiLineEdit

MultiLineEdit::MultiLineEdit(Window& owner, int id) : Edit(owner, id) { Init(); }

MultiLineEdit::MultiLineEdit(Window& owner, int id, Point origin, Dimension size, StyleBits style)
    : Edit(owner, id, origin, size, "EDIT", std::string(), style | ES_MULTILINE) {
  Init();
}

// The lambda runs in the widget's context, and the destructor disconnects it because it captures
// this, which could otherwise outlive the Control object.
void MultiLineEdit::Init() {
  edit_ = WidgetAs<QPlainTextEdit>("mehrzeiliges Eingabefeld");
  if (!edit_->toPlainText().isEmpty()) TextWasSet();
  limitConnection_ = QObject::connect(edit_->document(), &QTextDocument::contentsChange, edit_,
                                     [this](int position, int, int added) { EnforceLimit(position, added); });
}

MultiLineEdit::~MultiLineEdit() { QObject::disconnect(limitConnection_); }

runtime::ClassInfo& MultiLineEdit::StaticClass() {
  static runtime::ClassInfo info("MULTILINEEDIT", &Edit::StaticClass());
  return info;
}

// Line breaks are returned as CRLF, as in template text.
std::string MultiLineEdit::TextValue() const {
  return runtime::StrTran(FromQString(edit_->toPlainText()), "\n", "\r\n");
}

// CRLF is converted to "\n" for Qt, and the loaded text does not count as modified.
void MultiLineEdit::SetTextValue(const std::string& text) {
  edit_->setProperty(kSettingTextProperty, true);
  edit_->setPlainText(ToQString(runtime::StrTran(text, "\r\n", "\n")));
  edit_->setProperty(kSettingTextProperty, false);
  edit_->document()->setModified(false);
  TextWasSet();
}

// Inserting fires contentsChange, so the text limit also trims pasted text.
void MultiLineEdit::Paste(const std::string& text) {
  edit_->insertPlainText(ToQString(runtime::StrTran(text, "\r\n", "\n")));
}

// A limit of 0 or less means no limit. Otherwise the whole document is treated as just added, so
// an existing text longer than the limit is trimmed from its end.
void MultiLineEdit::SetTextLimit(int limit) {
  limit_ = limit > 0 ? limit : 0;
  EnforceLimit(0, static_cast<int>(edit_->document()->characterCount()));
}

// Counts each "\n" as two characters, as CRLF. For example, with limit 5 and "\ncd" inserted into
// "ab" at 2, the length is 6 and the excess is 1, so "d" goes and "ab\nc" remains. The removal
// fires contentsChange again with nothing added, which returns at once.
void MultiLineEdit::EnforceLimit(int position, int added) {
  if (limit_ <= 0 || added <= 0) return;
  const QString text = edit_->toPlainText();
  const int length = static_cast<int>(text.size() + text.count(QLatin1Char('\n')));
  int excess = length - limit_;
  if (excess <= 0) return;
  // Removes the end of what was just inserted; a line break counts two.
  const int end = std::min(position + added, static_cast<int>(text.size()));
  int from = end;
  while (from > position && excess > 0) {
    --from;
    excess -= text[from] == QLatin1Char('\n') ? 2 : 1;
  }
  QTextCursor cursor(edit_->document());
  cursor.setPosition(from);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
}

bool MultiLineEdit::ReadOnly() const { return edit_->isReadOnly(); }
void MultiLineEdit::SetReadOnly(bool readOnly) { edit_->setReadOnly(readOnly); }

Edit::Selection MultiLineEdit::GetSelection() const {
  const QTextCursor cursor = edit_->textCursor();
  return {cursor.selectionStart(), cursor.selectionEnd()};
}

// Positions are clamped to the plain-text length, and the finish is never before the start.
void MultiLineEdit::SetSelection(Selection selection) {
  const int length = static_cast<int>(edit_->toPlainText().size());
  const int start = std::clamp(selection.start, 0, length);
  QTextCursor cursor(edit_->document());
  cursor.setPosition(start);
  cursor.setPosition(std::clamp(selection.finish, start, length), QTextCursor::KeepAnchor);
  edit_->setTextCursor(cursor);
}

std::string MultiLineEdit::SelectedText() const {
  // Qt marks line breaks inside a selection with U+2029.
  QString text = edit_->textCursor().selectedText();
  text.replace(QChar(0x2029), QLatin1Char('\n'));
  // Line breaks are returned as CRLF.
  return runtime::StrTran(FromQString(text), "\n", "\r\n");
}

bool MultiLineEdit::Modified() const { return edit_->document()->isModified(); }
void MultiLineEdit::SetModified(bool modified) { edit_->document()->setModified(modified); }

// Sets the cursor on every widget in the application of the same Qt class as this edit's widget,
// using the viewport for scroll areas. A null pointer restores the I-beam cursor.
void SetEditClassCursor(const Edit& edit, const std::shared_ptr<POINTER>& pointer) {
  const QWidget* self = edit.Handle();
  if (self == nullptr) return;
  const QMetaObject* kind = self->metaObject();
  const QCursor cursor = pointer ? pointer->ToQCursor() : QCursor(Qt::IBeamCursor);
  for (QWidget* widget : QApplication::allWidgets()) {
    if (widget->metaObject() != kind) continue;
    if (auto* scrolled = qobject_cast<QAbstractScrollArea*>(widget)) {
      scrolled->viewport()->setCursor(cursor);
    } else {
      widget->setCursor(cursor);
    }
  }
}

// ------------------------------------------------------------------ FixedIcon

FixedIcon::FixedIcon(Window& owner, int id) : Control(owner, id), label_(WidgetAs<QLabel>("Symbol")) {}

// Forces SS_ICON with empty text, so the factory loads nothing and SetIcon supplies the picture.
FixedIcon::FixedIcon(Window& owner, int id, Point origin, Dimension size, std::shared_ptr<ICON> icon,
                     StyleBits style)
    : Control(owner, id, origin, size, "STATIC", std::string(), (style & ~SS_TYPEMASK) | SS_ICON),
      label_(WidgetAs<QLabel>("Symbol")) {
  SetIcon(std::move(icon));
}

runtime::ClassInfo& FixedIcon::StaticClass() {
  static runtime::ClassInfo info("FIXEDICON", &Control::StaticClass());
  return info;
}

// The icon is stored through Window; only a loaded icon replaces the shown pixmap, so a null one
// leaves the old picture.
void FixedIcon::SetIcon(std::shared_ptr<ICON> icon) {
  Window::SetIcon(icon);
  if (icon && icon->Loaded()) label_->setPixmap(icon->ToPixmap(icon->Size()));
}

// ---------------------------------------------------------------- FixedBitmap

FixedBitmap::FixedBitmap(Window& owner, int id) : Control(owner, id), label_(WidgetAs<QLabel>("Bild")) {}

// Forces SS_BITMAP with empty text, so the factory loads nothing and SetBitmap supplies the
// picture.
FixedBitmap::FixedBitmap(Window& owner, int id, Point origin, Dimension size, std::shared_ptr<BITMAP> bitmap,
                         StyleBits style)
    : Control(owner, id, origin, size, "STATIC", std::string(), (style & ~SS_TYPEMASK) | SS_BITMAP),
      label_(WidgetAs<QLabel>("Bild")) {
  SetBitmap(std::move(bitmap));
}

runtime::ClassInfo& FixedBitmap::StaticClass() {
  static runtime::ClassInfo info("FIXEDBITMAP", &Control::StaticClass());
  return info;
}

// Only a loaded bitmap replaces the shown pixmap; a null one is stored but leaves the old picture
// on screen.
void FixedBitmap::SetBitmap(std::shared_ptr<BITMAP> bitmap) {
  bitmap_ = std::move(bitmap);
  if (bitmap_ && bitmap_->Loaded()) label_->setPixmap(bitmap_->ToQPixmap());
}

}  // namespace platform::gui
