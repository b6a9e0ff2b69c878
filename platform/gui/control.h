#pragma once
// Controls: windows that sit on the canvas of their owner window. A control
// class either binds the widget that the owner's dialog template made for
// its id, or creates a new widget in code.
//
// Template classes and the Qt widgets they become:
//   BUTTON             QPushButton (BS_PUSHBUTTON, BS_DEFPUSHBUTTON: never an
//                      automatic default, the template's default only),
//                      QCheckBox (BS_CHECKBOX, BS_AUTOCHECKBOX, BS_3STATE,
//                      BS_AUTO3STATE), QRadioButton (BS_RADIOBUTTON,
//                      BS_AUTORADIOBUTTON: exclusive from one WS_GROUP to
//                      the next), QGroupBox (BS_GROUPBOX)
//   EDIT               QLineEdit, QPlainTextEdit with ES_MULTILINE
//   STATIC             QLabel (text, SS_ICON, SS_BITMAP), QFrame (frames,
//                      rectangles, etched lines)
//   COMBOBOX           QComboBox; the template's height is the height of the
//                      open list (property "qv_listHeight"), the widget is as
//                      high as its selection field
//   LISTBOX            QListWidget
//   SysListView32      QTreeWidget with a header (report view)
//   SysTreeView32      QTreeWidget without a header
//   SysTabControl32    TabArea (tab_area.h): a QTabBar and the page area
//   msctls_progress32  QProgressBar (0 to 100)
//   msctls_trackbar32  QSlider
//   SCROLLBAR          QScrollBar
//   RichEdit20A        QTextEdit (also RICHEDIT, RichEdit, RICHEDIT50W)
//   SysAnimate32       QLabel
// A control class of a later layer may register its own widget for a class
// name with RegisterControlFactory.

#include <functional>
#include <string>
#include <string_view>

#include "platform/data/data_server.h"
#include "platform/data/field_spec.h"
#include "platform/gui/dialog_template.h"
#include "platform/data/hyper_label.h"
#include "platform/gui/window.h"
#include "platform/runtime/recovery.h"

namespace platform::gui {

// What a control's value is bound to: a field of a data server (by
// position, else by name, else by the control's own name), or a code block
// that takes the value (called with the extra argument first when there is
// one).
struct Binding {
  std::shared_ptr<data::DATASERVER> server;
  int fieldPos = 0;             // 0: none
  runtime::Symbol fieldSym;     // empty: none
  runtime::Value block;         // a code block, or nil
  runtime::Value extra;         // nil: none
};

class Control : public Window {
 public:
  ~Control() override;

  static runtime::ClassInfo& StaticClass();  // "CONTROL"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  int ControlID() const { return id_; }
  runtime::Symbol NameSym() const { return hyperLabel_.NameSym(); }
  const data::HyperLabel& GetHyperLabel() const { return hyperLabel_; }
  void SetHyperLabel(data::HyperLabel label) { hyperLabel_ = std::move(label); }

  // The template entry the control was bound to; nullptr for one made in
  // code.
  const ControlTemplate* Template() const { return spec_; }

  // A control never takes the dialog keys itself; its owner does.
  bool IsDialogKeyTarget() const override { return false; }

  // The tip shown while the mouse rests on the control.
  std::string ToolTip() const;
  void SetToolTip(const std::string& text);

  // The control's field description (type, length, decimals, picture);
  // null when it has none.
  const std::shared_ptr<data::FIELDSPEC>& FieldSpec() const { return fieldSpec_; }
  virtual void SetFieldSpec(std::shared_ptr<data::FIELDSPEC> fieldSpec) { fieldSpec_ = std::move(fieldSpec); }

  const Binding& GetBinding() const { return binding_; }
  void SetBinding(Binding binding) { binding_ = std::move(binding); }
  // Binds the control to a field of the server (a position, a symbol or a
  // name) and takes the field's description. A field the server does not
  // have binds by the control's own name.
  void LinkDF(std::shared_ptr<data::DATASERVER> server, const runtime::Value& field);
  // The field the binding names, as the server's FieldGet and FieldPut take
  // it: the position, else the field symbol, else the control's name.
  runtime::Value BoundField() const;

  // The data-binding hooks a data window calls: Gather__ writes the
  // control's value into its binding (false when the server refused it),
  // Scatter__ fills the control from it. The base control holds no value:
  // both do nothing.
  virtual bool Gather__() { return true; }
  virtual void Scatter__() {}
  // True once the control's value changed since it was last filled; the
  // base control holds no value.
  virtual bool ValueChanged() const { return false; }

 protected:
  // Binds the control that the owner's template made for the id. A
  // missing id, or one already bound, is a RuntimeError.
  Control(Window& owner, int id);
  // Creates a new control of a template class on the owner's canvas, at an
  // origin (lower-left, y upwards) with a size in pixels. It is visible only
  // with WS_VISIBLE in its style.
  Control(Window& owner, int id, Point origin, Dimension size, std::string_view className,
          const std::string& text, StyleBits style);

  // Sends a notification to the owner window, naming this control.
  void NotifyOwnerWindow(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

  // The widget as the Qt class the control needs; a template control of
  // another kind is a RuntimeError.
  template <class W>
  W* WidgetAs(const char* kind) const {
    auto* widget = qobject_cast<W*>(Handle());
    if (widget == nullptr)
      throw runtime::RuntimeError("Steuerelement " + std::to_string(id_) + " ist kein " + kind);
    return widget;
  }

 private:
  int id_ = 0;
  const ControlTemplate* spec_ = nullptr;
  data::HyperLabel hyperLabel_;
  std::shared_ptr<data::FIELDSPEC> fieldSpec_;
  Binding binding_;
};

// Makes the Qt widget of one template control with its styles applied (not
// yet placed). The module is the one the template came from: the icons and
// bitmaps a static control names are looked up there.
using ControlFactory =
    std::function<QWidget*(const ControlTemplate& control, Module module, QWidget* parent)>;

// Replaces or adds the widget of a class name (compared without case).
void RegisterControlFactory(std::string className, ControlFactory factory);
// The widget of a template control; an unknown class is a RuntimeError.
QWidget* CreateControlWidget(const ControlTemplate& control, Module module, QWidget* parent);

// A label's text as shown without a buddy: "&&" becomes "&", a single "&"
// marking the mnemonic goes.
std::string StripMnemonic(const std::string& text);

}  // namespace platform::gui
