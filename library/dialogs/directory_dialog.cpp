/*
 * Builds the folder chooser's form and makes it answer the user. The form constructor binds the
 * eight template controls between PreInit and PostInit; DirectoryDialog then fills the drive list
 * and reads the root of one drive into the tree. Selecting a tree item reads that folder's
 * subfolders and shows its path in the edit, and choosing a drive rebuilds the whole tree.
 * declared_ follows the edit's text through ShowPath, EditChange and BeforeDestroy, so
 * DirectoryDeclared and the two tests built on it still answer once the edit's window is gone.
 */
#include "library/dialogs/directory_dialog.h"

#include "library/dialogs/form_controls.h"
#include "library/util/folders.h"
#include "platform/data/hyper_label.h"
#include "platform/gui/picture.h"
#include "platform/os/folder.h"
#include "platform/os/path.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {
namespace {

using platform::data::HyperLabel;
using platform::gui::PushButton;
using platform::gui::TreeViewItem;
using platform::runtime::Args;
using platform::runtime::ClassInfo;
using platform::runtime::Object;
using platform::runtime::Symbol;

// The text of the placeholder child that marks an item not yet read.
constexpr const char* kPlaceholder = "<NULL>";

}  // namespace

// ------------------------------------------------------- DirectoryDialog_wd

DirectoryDialog_wd::DirectoryDialog_wd(Object* owner, const Value& extra)
    : dlgWindow(owner, ResourceId::Library("DIRECTORYDIALOG_WD"), true) {
  // The controls are bound between PreInit and PostInit, so PostInit runs with every control
  // already made.
  PreInit(owner, extra);
  oDCtxtOrdnername = BindControl<txtStandard>(*this, 100, "TXTORDNERNAME", "&Ordnername:");
  oDCsleOrdername = BindControl<platform::gui::SingleLineEdit>(*this, 101, "SLEORDERNAME", "");
  oDCtrvDir = BindControl<trvStandard>(*this, 102, "TRVDIR", "");
  oDCtxtLaufwerke = BindControl<txtStandard>(*this, 103, "TXTLAUFWERKE", "&Laufwerke:");
  oDCcmbLaufwerke = BindControl<cmbStandard>(*this, 104, "CMBLAUFWERKE", "");
  oCCpshOk = BindControl<PushButton>(*this, 105, "PSHOK", "&Ok");
  oCCpshHelp = BindControl<PushButton>(*this, 106, "PSHHELP", "&Hilfe");
  oCCpshCancel = BindControl<PushButton>(*this, 107, "PSHCANCEL", "&Abbrechen");
  SetCaption("Verzeichniss wählen"_a);
  // The hyperlabel carries the help context IDH_DirectoryDialog along with the form's name and
  // caption.
  hyperLabel_ = HyperLabel("DIRECTORYDIALOG_WD", "Verzeichniss wählen"_a, "", "IDH_DirectoryDialog");
  PostInit(owner, extra);
}

ClassInfo& DirectoryDialog_wd::StaticClass() {
  static ClassInfo info("DIRECTORYDIALOG_WD", &dlgWindow::StaticClass());
  return info;
}

// ---------------------------------------------------------- DirectoryDialog

DirectoryDialog::DirectoryDialog(Object* owner, const Value& extra) : DirectoryDialog_wd(owner, extra) {
  // The window gets the application's icon only when ICOAPP exists and holds an ICON; otherwise it
  // keeps its default icon.
  if (const auto icon = platform::runtime::AppGet("ICOAPP"))
    if (auto ico = std::dynamic_pointer_cast<platform::gui::ICON>(icon->AsObject())) SetIcon(ico);
  SetCaption("Verzeichnisfenster von " + platform::runtime::AppText("CAPTION"));

  oDCcmbLaufwerke->FillUsing(Value(GetDriveList()));
  // FindItem answers 0 for no match, and item numbers start at 1, which is why the fallback below
  // picks 1 for the first drive.
  int drive = oDCcmbLaufwerke->FindItem("C:", false);
  if (drive == 0) {
    // Linux has a drive C only where the settings map one: the tree then
    // starts on the current drive, or on the first drive of the list.
    if (auto current = platform::os::CurrentFolder()) drive = oDCcmbLaufwerke->FindItem(current->substr(0, 2), true);
    if (drive == 0 && oDCcmbLaufwerke->ItemCount() > 0) drive = 1;
  }
  oDCcmbLaufwerke->SetCurrentItemNo(drive);
  // No root is read when no drive could be chosen, so the tree stays empty in that case.
  if (drive != 0) TvReadRootDirectory(oDCcmbLaufwerke->Value().AsString() + ":\\");
}

namespace {

// Reading folders by name takes texts only; the buttons answer nil.
void ReadRootByName(DirectoryDialog& d, std::optional<std::string> root) {
  if (root) d.TvReadRootDirectory(*root);
}
void ReadSubByName(DirectoryDialog& d, const Value&, std::optional<std::string> path) {
  // The parent symbol is empty because TvReadSubDirectorys ignores it and always reads under the
  // selected item.
  if (path) d.TvReadSubDirectorys(Symbol(), *path);
}

}  // namespace

ClassInfo& DirectoryDialog::StaticClass() {
  using D = DirectoryDialog;
  using platform::runtime::AnswersNil;
  // AnswersNil makes each of these entries answer nil to a caller that invokes it by name.
  static ClassInfo info = platform::runtime::ClassTable("DIRECTORYDIALOG", &DirectoryDialog_wd::StaticClass())
                              .Def<AnswersNil<&D::pshOk>>("PSHOK")
                              .Def<AnswersNil<&D::pshCancel>>("PSHCANCEL")
                              .Def<AnswersNil<&ReadRootByName>>("TVREADROOTDIRECTORY")
                              .Def<AnswersNil<&ReadSubByName>>("TVREADSUBDIRECTORYS")
                              .Prop<&D::DirectoryDeclared>("DIRECTORYDECLARED")
                              .Prop<&D::DirectoryExist>("DIRECTORYEXIST")
                              .Prop<&D::DirectoryCanCreate>("DIRECTORYCANCREATE");
  return info;
}

void DirectoryDialog::TvReadRootDirectory(const std::string& root) {
  platform::gui::TreeView& tree = *oDCtrvDir;
  const Symbol name(root);
  tree.DeleteAll();
  tree.AddItem("ROOT", std::make_shared<TreeViewItem>(name, root));
  // TvReadSubDirectorys adds children under the selected item, so the new root must be selected
  // before it runs.
  tree.SelectItem(name);
  TvReadSubDirectorys("ROOT", root);
  tree.SelectItem(name);
  tree.Expand(name);
  ShowPath(root);
  tree.SetFocus();
}

void DirectoryDialog::TvReadSubDirectorys(Symbol, const std::string& path) {
  platform::gui::TreeView& tree = *oDCtrvDir;
  const auto item = tree.GetSelectedItem();
  if (!item) return;
  // The placeholder child only marks an item that has not been read yet. Removing it lets the
  // check below treat the item as unread.
  if (const auto first = item->FirstChild(); first && first->TextValue() == kPlaceholder) {
    tree.DeleteItem(first->NameSym());
    tree.SetFocus();
  }
  // A folder without subfolders never gets a child, so it is listed again each time it is
  // selected.
  if (item->FirstChild()) return;  // read before
  auto entries = platform::os::ListFolder(path);
  if (!entries) return;  // a folder that cannot be listed gets no children
  const Symbol parent(path);
  for (const platform::os::FolderEntry& entry : *entries) {
    // Folders only, and, as a listing of folders without the hidden ones
    // gives them, no hidden folder.
    if (!entry.isFolder || entry.hidden || entry.name == "." || entry.name == "..") continue;
    // Each child is named by its full path with a closing backslash, for example "C:\" plus
    // "DATEN" gives "C:\DATEN\", but it shows only the folder's name.
    tree.AddItem(parent, std::make_shared<TreeViewItem>(Symbol(path + entry.name + "\\"), entry.name));
  }
}

void DirectoryDialog::TreeViewSelectionChanged(Event& event) {
  // The base handling runs first, then the newly selected folder is read and shown.
  DirectoryDialog_wd::TreeViewSelectionChanged(event);
  const auto item = oDCtrvDir->GetSelectedItem();
  if (!item) return;
  const std::string path = item->NameSym().Name();
  TvReadSubDirectorys(item->NameSym(), path);
  ShowPath(path);
}

void DirectoryDialog::ListBoxSelect(Event& event) {
  DirectoryDialog_wd::ListBoxSelect(event);
  // Every list control reports through this method; only the drive combo rebuilds the tree.
  if (event.control != oDCcmbLaufwerke.get()) return;
  const Value drive = oDCcmbLaufwerke->Value();
  // A value that is not a string, for example when nothing is selected, leaves the tree as it is.
  if (drive.IsString()) TvReadRootDirectory(drive.AsString() + ":\\");
}

void DirectoryDialog::EditChange(Event& event) {
  DirectoryDialog_wd::EditChange(event);
  // The text is copied only while the edit still has a window.
  if (oDCsleOrdername->Handle() != nullptr) declared_ = oDCsleOrdername->TextValue();
}

void DirectoryDialog::BeforeDestroy() {
  // The edit's last text is saved before the base class destroys the controls.
  if (oDCsleOrdername && oDCsleOrdername->Handle() != nullptr) declared_ = oDCsleOrdername->TextValue();
  DirectoryDialog_wd::BeforeDestroy();
}

void DirectoryDialog::ShowPath(const std::string& path) {
  oDCsleOrdername->SetTextValue(path);
  declared_ = path;
}

std::string DirectoryDialog::DirectoryDeclared() const {
  const bool editAlive = oDCsleOrdername && oDCsleOrdername->Handle() != nullptr;
  // The live edit wins while it exists; after that the saved text is used. Both are upper-cased.
  return platform::runtime::Upper(editAlive ? oDCsleOrdername->TextValue() : declared_);
}

bool DirectoryDialog::DirectoryExist() const {
  const std::string declared = DirectoryDeclared();
  // An empty text answers false before the folder test is ever asked.
  return !declared.empty() && IsDirectory(declared);
}

bool DirectoryDialog::DirectoryCanCreate() const {
  const std::string declared = DirectoryDeclared();
  // An empty text has no drive letter: asked with nothing, the drive test
  // would answer for the current drive.
  if (declared.empty() || DirectoryExist()) return false;
  // The first character is taken as the drive letter, for example "X" from "X:\NEU".
  return IsDrive(declared.substr(0, 1));
}

}  // namespace tessaral
