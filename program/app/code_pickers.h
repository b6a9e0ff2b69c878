#pragma once
// The code pickers: four small modal dialogs with which the form page of the
// bookings window sets one coded field of the posting being edited by
// picking its text from a drop-down list of an option list
// (option_lists.h):
//
//   DLGZINSMETH  day-count method  ZMETH, a number 0 to 4
//   DLGVERREART  allocation order  VART, a number 0 to 2
//   DLGBUCHGART  posting type      BART, a text; its long text into BTEXT
//   DLGZINSART   interest kind     ZART, a text; its long text into ZTEXT
//
// Each is made with the form page as owner ({owner}, created by class
// name); the owner is the record being edited (edited_record.h). The list
// opens on the row whose code equals the one the edit has (a text code
// trimmed of blanks), with nothing selected when no row has it.
// SHOWUEBERNEHMEN shows the dialog modally (modal_run.h). "Übernehmen" puts
// the code of the row whose text is shown (the first row's when nothing is
// selected) into the edited record, which shows it, and ends the dialog
// with 1. Nothing reaches the table before the edit is saved, so that no
// other station reads a code nobody saved. "Abbrechen", Esc and the close
// box end it without putting anything. "&Übernehmen" is the default button, so Enter
// in the list takes the item; both buttons have mnemonics (Alt+Ü, Alt+A).

#include <cstdint>
#include <memory>
#include <string>

#include "library/dialogs/dlg_window.h"
#include "library/dialogs/standard_controls.h"
#include "platform/gui/buttons.h"
#include "platform/runtime/binding.h"
#include "program/app/edited_record.h"

namespace quorvell {

// What tells the pickers apart.
struct CodePickerKind {
  std::string form;        // the template, and the name of the form class
  std::string caption;
  std::string listName;    // the drop-down list and its help key
  std::string listHelp;
  std::string labelName;   // the label of the list and its text
  std::string labelText;
  std::string optionList;  // the application object's method that gives the rows
  std::string field;       // the field written
  // Text codes: the field of the code's long text and that text; empty and
  // null for number codes.
  std::string textField;
  std::string (*longText)(const std::string& code) = nullptr;
};

// The form and the behaviour the four share. The form classes (…_WD) only
// build the controls; the picker classes fill the list and answer the
// buttons.
class CodePickerForm : public tessaral::dlgWindow {
 public:
  CodePickerForm(platform::runtime::Object* owner, const platform::runtime::Value& extra,
                 const CodePickerKind& kind);

  static platform::runtime::ClassInfo& StaticClass();  // "CODEPICKERFORM"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  const CodePickerKind& Kind() const { return kind_; }

  std::shared_ptr<tessaral::cmbStandard> oDCList;          // 100
  std::shared_ptr<tessaral::txtStandard> oDCLabel;         // 101
  std::shared_ptr<platform::gui::PushButton> oCCPSHUEBERNEHMEN;  // 102
  std::shared_ptr<platform::gui::PushButton> oCCPSHABBRECHEN;    // 103

  // --- the pickers' behaviour ---

  // Enables "Übernehmen" and shows the dialog modally; returns when it has
  // ended.
  void SHOWUEBERNEHMEN();
  // Puts the chosen code into the edited record, ends with 1.
  void PSHUEBERNEHMEN();
  // Ends with 2; nothing is written.
  void PSHABBRECHEN();
  // The code of row `position` of the kept option list (counted from 1); a
  // position outside the list is taken as 1. Nil for an empty list.
  platform::runtime::Value CodeAt(std::uint32_t position) const;
  // The option list the list was filled from.
  const platform::runtime::ArrayRef& Options() const { return options_; }

 protected:
  // Fills the list with a fresh option list, selects the stored code and
  // gives the list the focus.
  void FillAndPreselect();
  // A picker class's table with the behaviour's methods; the picker adds its
  // position-to-code method.
  static platform::runtime::ClassTable Behaviour(platform::runtime::Symbol name, platform::runtime::ClassInfo* base);

 private:
  // The owner as the record being edited; null for another owner.
  EditedRecord* OwnerRecord() const;
  // The code of the row whose text the list shows; `none` when no row has
  // that text; the first row's for an empty text.
  platform::runtime::Value ShownCode(const platform::runtime::Value& none) const;

  const CodePickerKind& kind_;
  platform::runtime::ArrayRef options_;
};

// --- day-count method ---

class DLGZINSMETH_WD : public CodePickerForm {
 public:
  DLGZINSMETH_WD(platform::runtime::Object* owner, const platform::runtime::Value& extra);
  static platform::runtime::ClassInfo& StaticClass();  // "DLGZINSMETH_WD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

class DLGZINSMETH : public DLGZINSMETH_WD {
 public:
  explicit DLGZINSMETH(platform::runtime::Object* owner, const platform::runtime::Value& extra = {});
  static platform::runtime::ClassInfo& StaticClass();  // "DLGZINSMETH"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
  platform::runtime::Value NTONZMETH__(std::uint32_t position) const { return CodeAt(position); }
};

// --- allocation order ---

class DLGVERREART_WD : public CodePickerForm {
 public:
  DLGVERREART_WD(platform::runtime::Object* owner, const platform::runtime::Value& extra);
  static platform::runtime::ClassInfo& StaticClass();  // "DLGVERREART_WD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

class DLGVERREART : public DLGVERREART_WD {
 public:
  explicit DLGVERREART(platform::runtime::Object* owner, const platform::runtime::Value& extra = {});
  static platform::runtime::ClassInfo& StaticClass();  // "DLGVERREART"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
  platform::runtime::Value NTONVART__(std::uint32_t position) const { return CodeAt(position); }
};

// --- posting type ---

class DLGBUCHGART_WD : public CodePickerForm {
 public:
  DLGBUCHGART_WD(platform::runtime::Object* owner, const platform::runtime::Value& extra);
  static platform::runtime::ClassInfo& StaticClass();  // "DLGBUCHGART_WD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

class DLGBUCHGART : public DLGBUCHGART_WD {
 public:
  explicit DLGBUCHGART(platform::runtime::Object* owner, const platform::runtime::Value& extra = {});
  static platform::runtime::ClassInfo& StaticClass();  // "DLGBUCHGART"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
  platform::runtime::Value NTOCBART__(std::uint32_t position) const { return CodeAt(position); }
};

// --- interest kind ---

class DLGZINSART_WD : public CodePickerForm {
 public:
  DLGZINSART_WD(platform::runtime::Object* owner, const platform::runtime::Value& extra);
  static platform::runtime::ClassInfo& StaticClass();  // "DLGZINSART_WD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

class DLGZINSART : public DLGZINSART_WD {
 public:
  explicit DLGZINSART(platform::runtime::Object* owner, const platform::runtime::Value& extra = {});
  static platform::runtime::ClassInfo& StaticClass();  // "DLGZINSART"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
  platform::runtime::Value NTOCZART__(std::uint32_t position) const { return CodeAt(position); }
};

// Makes the four pickers known to the class registry ({owner, extra});
// calling it again changes nothing.
void RegisterCodePickers();

}  // namespace quorvell
