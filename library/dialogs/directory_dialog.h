#pragma once
// The library's folder chooser: a drive list, a folder tree that is read one
// level at a time as the user selects folders, and an edit that shows (and
// takes) the chosen folder. DirectoryDialog_wd builds the form from the
// template DIRECTORYDIALOG_WD; DirectoryDialog fills and answers it. "&Ok"
// ends it with 1, "&Abbrechen" (and Esc) with 2; the help button calls the
// method PSHHELP that a program may add to the class, and does nothing
// without it.
//
// Tree items are named by the symbol of their folder's path with a closing
// "\" ("C:\", "C:\DATEN\"), so folder paths come back from the tree in upper
// case; the root item shows its path, every other item its folder's name.
// Hidden folders, "." and ".." and plain files never appear. After the
// dialog has closed, DirectoryDeclared and its tests still answer for what
// the edit held last.

#include <memory>
#include <string>

#include "library/dialogs/dlg_window.h"
#include "library/dialogs/standard_controls.h"
#include "platform/gui/controls.h"
#include "library/dialogs/tree_view_standard.h"

namespace tessaral {

class DirectoryDialog_wd : public dlgWindow {
 public:
  DirectoryDialog_wd(platform::runtime::Object* owner, const Value& extra);

  static platform::runtime::ClassInfo& StaticClass();  // "DIRECTORYDIALOG_WD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The dialog's name, caption and help context.
  const platform::data::HyperLabel& GetHyperLabel() const { return hyperLabel_; }

  std::shared_ptr<txtStandard> oDCtxtOrdnername;
  std::shared_ptr<platform::gui::SingleLineEdit> oDCsleOrdername;
  std::shared_ptr<trvStandard> oDCtrvDir;
  std::shared_ptr<txtStandard> oDCtxtLaufwerke;
  std::shared_ptr<cmbStandard> oDCcmbLaufwerke;
  std::shared_ptr<platform::gui::PushButton> oCCpshOk, oCCpshHelp, oCCpshCancel;

 private:
  platform::data::HyperLabel hyperLabel_;
};

class DirectoryDialog : public DirectoryDialog_wd {
 public:
  // Fills the drive list and shows the tree of drive C, or, on a machine
  // without drive C, of the current drive (else the first in the list).
  DirectoryDialog(platform::runtime::Object* owner, const Value& extra = {});

  static platform::runtime::ClassInfo& StaticClass();  // "DIRECTORYDIALOG"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Throws the tree away and starts again with the root of a drive ("C:\").
  void TvReadRootDirectory(const std::string& root);
  // Reads the subfolders of a folder path (ending in "\") under the
  // selected item, once: an item that has children is not read again.
  void TvReadSubDirectorys(platform::runtime::Symbol parent, const std::string& path);

  void TreeViewSelectionChanged(Event& event) override;
  void ListBoxSelect(Event& event) override;

  // The edit's text in upper case.
  std::string DirectoryDeclared() const;
  // True when DirectoryDeclared names an existing folder.
  bool DirectoryExist() const;
  // True when DirectoryDeclared is no existing folder but begins with the
  // letter of an existing drive; false for an empty text.
  bool DirectoryCanCreate() const;

  void pshOk() { EndDialog(1); }
  void pshCancel() { EndDialog(2); }

  void EditChange(Event& event) override;

 protected:
  void BeforeDestroy() override;

 private:
  void ShowPath(const std::string& path);
  std::string declared_;  // the edit's text, kept for when the edit is gone
};

}  // namespace tessaral
