/*
 * Builds the Qt widget for each dialog-template control and ties a Control object to it. A
 * case-insensitive table maps class names to factory functions that read the style bits, and
 * RegisterControlFactory can replace or extend that table. CreateControlWidget looks up the
 * factory and then sets the focus policy from WS_TABSTOP. Control's two constructors either bind
 * the widget the owner's template already made or build a template record in code and create the
 * widget through the same lookup. Both list the control in the owner's controls_, and the
 * destructor undoes that, along with the template item's bound mark. LinkDF fills the data
 * Binding, and BoundField reads the field back out of it.
 */
#include "platform/gui/control.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <QValidator>

#include "platform/gui/mnemonic_press.h"
#include "platform/gui/picture.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/tab_area.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/strings.h"

namespace platform::gui {
namespace {

using runtime::RuntimeError;

// Upper or lower case and digits only, as the edit styles ask; characters
// are mapped as the system's code page maps them.
class EditValidator : public QValidator {
 public:
  // Only the ES_NUMBER, ES_UPPERCASE and ES_LOWERCASE bits of the kept style are ever consulted.
  EditValidator(StyleBits style, QObject* parent) : QValidator(parent), style_(style) {}

  // The input is rewritten in place, so case mapping happens while typing; with both case bits set
  // the lower-case pass runs last and wins. The cursor argument is ignored. With ES_NUMBER one
  // non-digit makes the whole text Invalid, e.g. "12a", while an empty text passes as Acceptable.
  State validate(QString& input, int&) const override {
    if (style_ & ES_UPPERCASE) input = ToQString(runtime::Upper(FromQString(input)));
    if (style_ & ES_LOWERCASE) input = ToQString(runtime::Lower(FromQString(input)));
    if (style_ & ES_NUMBER) {
      for (QChar c : input)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return Invalid;
    }
    return Acceptable;
  }

 private:
  StyleBits style_;
};

// A push button that Enter presses while it has the focus, as the window
// system's do. Enter elsewhere presses only the template's default button.
class PushButtonWidget : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  // Return and keypad Enter with no modifier press this button; Shift+Enter or Ctrl+Enter fall
  // through to QPushButton's own handling.
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keypad Enter carries Qt::KeypadModifier, so that bit is masked off before requiring no
    // modifiers.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      // Marks the key as handled so it is not passed on to the parent dialog, where it would also
      // press the default button.
      event->accept();
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

// A frame is drawn for WS_BORDER or for the WS_EX_CLIENTEDGE extended style; either alone is
// enough.
bool HasFrame(const ControlTemplate& c) { return (c.style & WS_BORDER) || (c.exStyle & WS_EX_CLIENTEDGE); }

// Template text uses CRLF line breaks while Qt plain text uses "\n", so "a\r\nb" becomes "a\nb".
QString MultiLineText(const std::string& text) {
  return ToQString(runtime::StrTran(text, "\r\n", "\n"));
}

// Chooses the widget by the BS_TYPEMASK part of the style; the module is not needed for buttons.
QWidget* MakeButton(const ControlTemplate& c, Module, QWidget* parent) {
  const StyleBits kind = c.style & BS_TYPEMASK;
  const QString text = ToQString(c.text);
  switch (kind) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
      auto* box = new QCheckBox(text, parent);
      // The whole box, its text too, shows the window's background.
      box->setBackgroundRole(QPalette::Window);
      // Only the two three-state kinds get the undetermined third state.
      box->setTristate(kind == BS_3STATE || kind == BS_AUTO3STATE);
      // A right-to-left layout places the caption left of the indicator, which is how BS_LEFTTEXT
      // is shown.
      if (c.style & BS_LEFTTEXT) box->setLayoutDirection(Qt::RightToLeft);
      PressOnMnemonicAtOnce(*box);
      return box;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
      auto* radio = new QRadioButton(text, parent);
      radio->setBackgroundRole(QPalette::Window);
      // Only automatic radio buttons use Qt's auto-exclusivity among auto-exclusive siblings of
      // the same parent; BS_RADIOBUTTON leaves the pressed state to code.
      radio->setAutoExclusive(kind == BS_AUTORADIOBUTTON);
      if (c.style & BS_LEFTTEXT) radio->setLayoutDirection(Qt::RightToLeft);
      PressOnMnemonicAtOnce(*radio);
      return radio;
    }
    case BS_GROUPBOX: {
      auto* group = new QGroupBox(text, parent);
      // CreateControlWidget leaves a NoFocus policy alone, so a group box never takes focus even
      // with WS_TABSTOP.
      group->setFocusPolicy(Qt::NoFocus);
      return group;
    }
    // Every other type value, including ones this switch does not know, becomes a push button.
    default: {
      auto* button = new PushButtonWidget(text, parent);
      // Enter in another control presses the template's default button only.
      button->setAutoDefault(false);
      // Only BS_DEFPUSHBUTTON is the default button, the one Enter in another control presses.
      button->setDefault(kind == BS_DEFPUSHBUTTON);
      PressOnMnemonicAtOnce(*button);
      return button;
    }
  }
}

// ES_MULTILINE selects a plain-text editor; otherwise a single-line edit is made.
QWidget* MakeEdit(const ControlTemplate& c, Module, QWidget* parent) {
  if (c.style & ES_MULTILINE) {
    auto* edit = new QPlainTextEdit(parent);
    // The property is true only while the template text is loaded and is cleared right after,
    // marking that load as done by code.
    edit->setProperty("qv_settingText", true);
    edit->setPlainText(MultiLineText(c.text));
    edit->setProperty("qv_settingText", false);
    // Loading the template text must not count as a user change.
    edit->document()->setModified(false);
    edit->setReadOnly(c.style & ES_READONLY);
    edit->setTabChangesFocus(true);
    // Lines wrap at the widget's width unless ES_AUTOHSCROLL or WS_HSCROLL asks for horizontal
    // scrolling.
    edit->setLineWrapMode((c.style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QPlainTextEdit::NoWrap
                                                                     : QPlainTextEdit::WidgetWidth);
    // Scroll bars appear, as needed, only for the WS_VSCROLL and WS_HSCROLL styles; without them
    // they are never shown.
    edit->setVerticalScrollBarPolicy((c.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy((c.style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (!HasFrame(c)) edit->setFrameShape(QFrame::NoFrame);
    return edit;
  }
  auto* line = new QLineEdit(ToQString(c.text), parent);
  line->setReadOnly(c.style & ES_READONLY);
  line->setFrame(HasFrame(c));
  if (c.style & ES_PASSWORD) line->setEchoMode(QLineEdit::Password);
  // The low two style bits hold the alignment; a value that is neither centre nor right keeps the
  // line edit's default left alignment.
  if ((c.style & 3) == ES_CENTER) line->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  if ((c.style & 3) == ES_RIGHT) line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The validator is parented to the line edit, so it is deleted with it.
  if (c.style & (ES_NUMBER | ES_UPPERCASE | ES_LOWERCASE)) line->setValidator(new EditValidator(c.style, line));
  // The template text counts as unchanged, so it is not taken as user input.
  line->setModified(false);
  return line;
}

QFrame* MakeFrame(QWidget* parent, QFrame::Shape shape, QFrame::Shadow shadow) {
  auto* frame = new QFrame(parent);
  frame->setFrameShape(shape);
  frame->setFrameShadow(shadow);
  return frame;
}

// A filled rectangle has no frame line and paints its background in the colour; an outline draws a
// plain box in the colour by setting WindowText.
QFrame* MakeColoredFrame(QWidget* parent, const QColor& color, bool filled) {
  QFrame* frame = MakeFrame(parent, filled ? QFrame::NoFrame : QFrame::Box, QFrame::Plain);
  QPalette palette = frame->palette();
  palette.setColor(filled ? QPalette::Window : QPalette::WindowText, color);
  frame->setPalette(palette);
  frame->setAutoFillBackground(filled);
  return frame;
}

// Pictures and the frame and rectangle types are handled in the switch; every other SS type
// becomes a text label.
QWidget* MakeStatic(const ControlTemplate& c, Module module, QWidget* parent) {
  const StyleBits kind = c.style & SS_TYPEMASK;
  switch (kind) {
    case SS_ICON:
    case SS_BITMAP: {
      // The text names the picture, which shows at its own size.
      auto* label = new QLabel(parent);
      if (kind == SS_ICON) {
        // The text is the resource name, looked up in the template's module; a picture that does
        // not load leaves the label empty.
        const ICON icon(ResourceId{c.text, module});
        if (icon.Loaded()) label->setPixmap(icon.ToPixmap(icon.Size()));
      } else {
        const BITMAP bitmap(ResourceId{c.text, module});
        if (bitmap.Loaded()) label->setPixmap(bitmap.ToQPixmap());
      }
      // SS_CENTERIMAGE centres the picture in the label; otherwise it sits top-left.
      label->setAlignment((c.style & SS_CENTERIMAGE) ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignTop));
      return label;
    }
    case SS_ETCHEDHORZ: return MakeFrame(parent, QFrame::HLine, QFrame::Sunken);
    case SS_ETCHEDVERT: return MakeFrame(parent, QFrame::VLine, QFrame::Sunken);
    case SS_ETCHEDFRAME: return MakeFrame(parent, QFrame::Box, QFrame::Sunken);
    case SS_BLACKFRAME: return MakeColoredFrame(parent, Qt::black, false);
    case SS_GRAYFRAME: return MakeColoredFrame(parent, Qt::gray, false);
    case SS_WHITEFRAME: return MakeColoredFrame(parent, Qt::white, false);
    case SS_BLACKRECT: return MakeColoredFrame(parent, Qt::black, true);
    case SS_GRAYRECT: return MakeColoredFrame(parent, Qt::gray, true);
    case SS_WHITERECT: return MakeColoredFrame(parent, Qt::white, true);
    default: break;
  }
  auto* label = new QLabel(parent);
  // Plain text keeps markup-like characters in the caption literal.
  label->setTextFormat(Qt::PlainText);
  // Without SS_NOPREFIX the ampersand marks are removed, because this label has no buddy that
  // would use them.
  label->setText(ToQString((c.style & SS_NOPREFIX) ? c.text : StripMnemonic(c.text)));
  // SS_CENTERIMAGE centres the text vertically; otherwise it starts at the top.
  Qt::Alignment align = (c.style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
  if (kind == SS_CENTER) {
    align |= Qt::AlignHCenter;
  } else if (kind == SS_RIGHT) {
    align |= Qt::AlignRight;
  } else {
    align |= Qt::AlignLeft;
  }
  label->setAlignment(align);
  // Only the left, centre and right text types wrap; other types that reach here keep one line.
  label->setWordWrap(kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT);
  // SS_SUNKEN takes precedence over WS_BORDER when both are set.
  if (c.style & SS_SUNKEN) {
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  } else if (c.style & WS_BORDER) {
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
  }
  return label;
}

QWidget* MakeCombo(const ControlTemplate& c, Module, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  // The low two bits hold the combo kind: the dropdown and simple kinds are editable, while any
  // other value, such as a drop-down list, is not.
  const StyleBits kind = c.style & 3;
  combo->setEditable(kind == CBS_DROPDOWN || kind == CBS_SIMPLE);
  combo->setProperty("qv_listHeight", 0);  // set to the template's height when placed
  return combo;
}

// LBS_NOSEL is checked first and wins over the selection flags; with none of them set the list
// keeps QListWidget's single selection.
QWidget* MakeList(const ControlTemplate& c, Module, QWidget* parent) {
  auto* list = new QListWidget(parent);
  if (c.style & LBS_NOSEL) {
    list->setSelectionMode(QAbstractItemView::NoSelection);
  } else if (c.style & LBS_EXTENDEDSEL) {
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  } else if (c.style & LBS_MULTIPLESEL) {
    list->setSelectionMode(QAbstractItemView::MultiSelection);
  }
  list->setSortingEnabled(c.style & LBS_SORT);
  if (!HasFrame(c)) list->setFrameShape(QFrame::NoFrame);
  return list;
}

// With no root decoration the tree widget behaves as a flat, multi-column report list.
QWidget* MakeListView(const ControlTemplate& c, Module, QWidget* parent) {
  auto* view = new QTreeWidget(parent);
  view->setRootIsDecorated(false);
  view->setHeaderHidden(c.style & LVS_NOCOLUMNHEADER);
  // LVS_SINGLESEL allows one row at a time; otherwise rows can be selected with Shift and Ctrl.
  view->setSelectionMode((c.style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection);
  if (!HasFrame(c)) view->setFrameShape(QFrame::NoFrame);
  return view;
}

QWidget* MakeTreeView(const ControlTemplate& c, Module, QWidget* parent) {
  auto* view = new QTreeWidget(parent);
  view->setHeaderHidden(true);
  // Expand indicators for top-level items are shown only with TVS_LINESATROOT.
  view->setRootIsDecorated(c.style & TVS_LINESATROOT);
  if (!HasFrame(c)) view->setFrameShape(QFrame::NoFrame);
  return view;
}

QWidget* MakeTabBar(const ControlTemplate& c, Module, QWidget* parent) {
  auto* tabs = new TabArea((c.style & TCS_BOTTOM) != 0, parent);
  // Only the bar inside the tab area loses focus here; CreateControlWidget still sets the area's
  // own policy.
  if (c.style & TCS_FOCUSNEVER) tabs->Bar()->setFocusPolicy(Qt::NoFocus);
  return tabs;
}

QWidget* MakeProgress(const ControlTemplate& c, Module, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  // The range is fixed at 0 to 100 and the bar starts empty, with no percentage text.
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  bar->setOrientation((c.style & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
  return bar;
}

QWidget* MakeSlider(const ControlTemplate& c, Module, QWidget* parent) {
  auto* slider = new QSlider((c.style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
  // The window system's track bar runs from 0 to 100.
  slider->setRange(0, 100);
  // Ticks are shown only for TBS_AUTOTICKS without TBS_NOTICKS, and always below or right of the
  // track.
  slider->setTickPosition((c.style & TBS_AUTOTICKS) && !(c.style & TBS_NOTICKS) ? QSlider::TicksBelow : QSlider::NoTicks);
  return slider;
}

QWidget* MakeScrollBar(const ControlTemplate& c, Module, QWidget* parent) {
  // The scroll bar keeps Qt's default range and only takes its orientation from SBS_VERT.
  return new QScrollBar((c.style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
}

QWidget* MakeRichEdit(const ControlTemplate& c, Module, QWidget* parent) {
  auto* edit = new QTextEdit(parent);
  // The text is loaded as plain text, so no formatting is read from it.
  edit->setPlainText(MultiLineText(c.text));
  edit->setReadOnly(c.style & ES_READONLY);
  edit->setTabChangesFocus(true);
  if (!HasFrame(c)) edit->setFrameShape(QFrame::NoFrame);
  return edit;
}

// The animation control is only an empty label.
QWidget* MakeAnimation(const ControlTemplate&, Module, QWidget* parent) { return new QLabel(parent); }

struct FactoryEntry {
  // Names are stored in upper case so lookups can compare upper-cased class names directly.
  std::string name;  // upper case
  ControlFactory factory;
};

// The table is a function-local static, so it exists on first use, even when
// RegisterControlFactory runs before any control is created.
std::vector<FactoryEntry>& Factories() {
  static std::vector<FactoryEntry> factories = {
      {"BUTTON", MakeButton},
      {"EDIT", MakeEdit},
      {"STATIC", MakeStatic},
      {"COMBOBOX", MakeCombo},
      {"LISTBOX", MakeList},
      {"SYSLISTVIEW32", MakeListView},
      {"SYSTREEVIEW32", MakeTreeView},
      {"SYSTABCONTROL32", MakeTabBar},
      {"MSCTLS_PROGRESS32", MakeProgress},
      {"MSCTLS_TRACKBAR32", MakeSlider},
      {"SCROLLBAR", MakeScrollBar},
      {"RICHEDIT", MakeRichEdit},
      {"RICHEDIT20A", MakeRichEdit},
      {"RICHEDIT50W", MakeRichEdit},
      {"SYSANIMATE32", MakeAnimation},
  };
  return factories;
}

}  // namespace

// The name is upper-cased first, so registering "Edit" replaces the built-in "EDIT" entry instead
// of adding a second one that would never be reached.
void RegisterControlFactory(std::string className, ControlFactory factory) {
  const std::string upper = runtime::Upper(className);
  for (FactoryEntry& entry : Factories()) {
    if (entry.name == upper) {
      entry.factory = std::move(factory);
      return;
    }
  }
  Factories().push_back({upper, std::move(factory)});
}

// The search is linear and case-insensitive, e.g. "RichEdit20A" matches the "RICHEDIT20A" entry,
// and the first match decides.
QWidget* CreateControlWidget(const ControlTemplate& control, Module module, QWidget* parent) {
  const std::string upper = runtime::Upper(control.className);
  for (const FactoryEntry& entry : Factories()) {
    if (entry.name != upper) continue;
    QWidget* widget = entry.factory(control, module, parent);
    // Tab reaches a control only with WS_TABSTOP; a click still focuses it.
    if (widget->focusPolicy() != Qt::NoFocus)
      widget->setFocusPolicy((control.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    return widget;
  }
  // An unknown class throws, naming the class and the id, plus the template line when one is
  // known.
  throw RuntimeError("Unbekannte Klasse \"" + control.className + "\" des Steuerelements " +
                     std::to_string(control.id) +
                     (control.line > 0 ? " (Zeile " + std::to_string(control.line) + ")" : std::string()));
}

// Walks the text once: "&&" adds one '&' and skips the second, a lone '&' is dropped, and a
// trailing '&' is dropped too. For example, "Save && &Exit" gives "Save & Exit".
std::string StripMnemonic(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      result.push_back(text[i]);
    } else if (i + 1 < text.size() && text[i + 1] == '&') {
      result.push_back('&');
      ++i;
    }
  }
  return result;
}

// Requires that the owner's template already made a widget for the id and that no other object
// holds it.
Control::Control(Window& owner, int id) : Window(&owner), id_(id) {
  TemplateItem* item = owner.FindTemplateItem(id);
  if (item == nullptr || !item->widget)
    throw RuntimeError("Steuerelement " + std::to_string(id) + " fehlt in der Dialogvorlage");
  if (item->bound != nullptr)
    throw RuntimeError("Steuerelement " + std::to_string(id) + " ist schon an ein Objekt gebunden");
  // The style bits come from the template entry; the spec_ pointer refers to the owner's template
  // data and is not copied.
  spec_ = item->controlTemplate;
  SetStyleBits(spec_->style, spec_->exStyle);
  Attach(item->widget);
  // Marks the item as taken, so a second binding throws; the destructor clears the mark again.
  item->bound = this;
  owner.controls_.push_back(this);
}

Control::Control(Window& owner, int id, Point origin, Dimension size, std::string_view className,
                 const std::string& text, StyleBits style)
    : Window(&owner), id_(id) {
  // WS_CHILD is always added, and no extended style is set.
  SetStyleBits(style | WS_CHILD, 0);
  ControlTemplate control;
  control.id = id;
  control.className = std::string(className);
  control.text = text;
  // The style is read back so the factory also sees the added WS_CHILD.
  control.style = Style();
  // Controls made in code look up any named icon or bitmap in the program's module.
  QWidget* widget = CreateControlWidget(control, Module::Program, owner.Canvas());
  Attach(widget);
  SetSize(size);
  SetOrigin(origin);
  // Enabled and visible state come from WS_DISABLED and WS_VISIBLE; without WS_VISIBLE the new
  // widget stays hidden.
  widget->setEnabled(!HasStyle(WS_DISABLED));
  widget->setVisible(HasStyle(WS_VISIBLE));
  // Hooks the new widget's notifications to the owner under the control's id.
  owner.WireNotifications(widget, id);
  owner.controls_.push_back(this);
}

// Removes the control from the owner's list and frees any template item it held, so the id can be
// bound again by a new object.
Control::~Control() {
  if (Window* owner = OwnerWindow()) {
    std::erase(owner->controls_, this);
    for (TemplateItem& item : owner->templateItems_)
      if (item.bound == this) item.bound = nullptr;
  }
}

// Returns an empty text while the control has no widget.
std::string Control::ToolTip() const { return Handle() ? FromQString(Handle()->toolTip()) : std::string(); }

void Control::SetToolTip(const std::string& text) {
  if (Handle()) Handle()->setToolTip(ToQString(text));
}

// Builds a fresh Binding, so any previous code block or extra argument is dropped. With a null
// server the binding simply has no server. A field the server cannot find leaves fieldPos at 0 and
// fieldSym empty, so BoundField then falls back to the control's name.
void Control::LinkDF(std::shared_ptr<data::DATASERVER> server, const runtime::Value& field) {
  Binding binding;
  binding.server = std::move(server);
  if (binding.server) {
    binding.fieldPos = binding.server->FieldPos(field);
    if (binding.fieldPos > 0) binding.fieldSym = binding.server->FieldSym(binding.fieldPos);
    // The field description is replaced only when the server returns one; otherwise the control
    // keeps its previous one.
    if (auto fieldSpec = binding.server->FieldSpec(runtime::Value(binding.fieldPos))) SetFieldSpec(fieldSpec);
  }
  SetBinding(std::move(binding));
}

// Tries the position first, then the symbol: with fieldPos 3 it returns 3 even if fieldSym is also
// set.
runtime::Value Control::BoundField() const {
  if (binding_.fieldPos > 0) return runtime::Value(binding_.fieldPos);
  if (!binding_.fieldSym.IsEmpty()) return runtime::Value(binding_.fieldSym);
  return runtime::Value(NameSym());
}

// Does nothing without an owner or once the control is destroyed; otherwise the event carries the
// control as its source.
void Control::NotifyOwnerWindow(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  Window* owner = OwnerWindow();
  if (owner == nullptr || IsDestroyed()) return;
  Event event{message, wParam, lParam};
  event.control = this;
  Window::Deliver(owner, event);
}

// The "CONTROL" class inherits Window's entry and adds the read-only CONTROLID and NAMESYM
// properties.
runtime::ClassInfo& Control::StaticClass() {
  static runtime::ClassInfo info = runtime::ClassTable("CONTROL", &Window::StaticClass())
                                       .Prop<&Control::ControlID>("CONTROLID")
                                       .Prop<&Control::NameSym>("NAMESYM");
  return info;
}

}  // namespace platform::gui
