// The folder dialog on a drive C mapped to a folder of the test: the drive
// list, the tree read one level at a time, the edit, the folder tests, the
// buttons, and the declared folder after the dialog has closed.
#include <filesystem>

#include <QComboBox>
#include <QMetaObject>

#include "library/dialogs/directory_dialog.h"
#include "library/dialogs/library_resources.h"
#include "platform/os/path.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/text.h"
#include "tests/library/dialogs/dialogs_fixture.h"
#include "tests/library/dialogs/modal_driver.h"
#include "tests/support/native_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/user_input.h"

using namespace qvtest_dialogs;
using tessaral::DirectoryDialog;

namespace {

namespace fs = std::filesystem;
namespace os = platform::os;

// Drive C is mapped to a temporary folder holding two folders, one hidden folder and files at two
// levels, and drive D to a folder with a single subfolder. The application icon is set so the
// dialog can take it, and everything is undone in TearDown.
class FolderDialog : public LibraryStarted {
 protected:
  void SetUp() override {
    LibraryStarted::SetUp();
    for (const char* folder : {"c/Akten/2023", "c/Akten/2024", "c/Briefe", "c/.versteckt", "d/Archiv"})
      fs::create_directories(dir.path() + "/" + folder);
    qvtest::WriteNative(dir.path() + "/c/datei.txt", "x");
    qvtest::WriteNative(dir.path() + "/c/Akten/notiz.txt", "x");
    ASSERT_TRUE(os::MapDrive('C', dir.path() + "/c"));
    ASSERT_TRUE(os::MapDrive('D', dir.path() + "/d"));
    app = dynamic_cast<rt::MinimalAppObject*>(rt::GetMyAppObject().get());
    ASSERT_NE(app, nullptr);
    app->icoApp = rt::Value(icon);
  }
  void TearDown() override {
    os::UnmapDrive('C');
    os::UnmapDrive('D');
    app->icoApp = rt::Value();
    LibraryStarted::TearDown();
  }

  // The texts of an item's children, in tree order.
  static std::vector<std::string> Children(const std::shared_ptr<gui::TreeViewItem>& item) {
    std::vector<std::string> texts;
    for (auto child = item ? item->FirstChild() : nullptr; child; child = child->NextSibling())
      texts.push_back(child->TextValue());
    return texts;
  }

  qvtest::TempDir dir;
  rt::MinimalAppObject* app = nullptr;
  std::shared_ptr<tessaral::ICOQV1> icon = std::make_shared<tessaral::ICOQV1>();
};

}  // namespace

// The drive list is 1-based, and each entry has the bare letter as its value. Item names are
// upper-case paths with a trailing backslash, while the shown texts keep their case. Three items
// mean the root and its two folders.
TEST_F(FolderDialog, OpensOnDriveCWithItsFirstLevelRead) {
  auto dialog = std::make_shared<DirectoryDialog>(nullptr);
  EXPECT_EQ(dialog->Caption(), "Verzeichnisfenster von Quorvell");
  EXPECT_EQ(dialog->Icon(), icon);
  EXPECT_EQ(dialog->GetHyperLabel().HelpContext(), "IDH_DirectoryDialog");

  // The drives as "C:" with the bare letter as value; C: is chosen.
  EXPECT_EQ(dialog->oDCcmbLaufwerke->FindItem("C:"), 1);
  EXPECT_EQ(dialog->oDCcmbLaufwerke->CurrentItem(), "C:");
  EXPECT_EQ(dialog->oDCcmbLaufwerke->Value().AsString(), "C");

  gui::TreeView& tree = *dialog->oDCtrvDir;
  EXPECT_TRUE(dialog->oDCtrvDir->IsInstanceOf("TRVSTANDARD"));
  auto root = tree.GetRootItem();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->NameSym(), rt::Symbol("C:\\"));
  EXPECT_EQ(root->TextValue(), "C:\\");
  EXPECT_TRUE(root->Expanded());
  EXPECT_EQ(tree.GetSelectedItem(), root);
  // Folders only: no file, no hidden folder, nothing below the first level.
  EXPECT_EQ(Children(root), (Texts{"Akten", "Briefe"}));
  EXPECT_EQ(tree.ItemCount(), 3);
  EXPECT_TRUE(tree.GetItem("C:\\AKTEN\\"));
  EXPECT_EQ(dialog->oDCsleOrdername->TextValue(), "C:\\");
  EXPECT_EQ(dialog->DirectoryDeclared(), "C:\\");
  EXPECT_TRUE(dialog->DirectoryExist());
  dialog->Destroy();
}

// A folder's children are read on its first selection only. After that, 2025 never appears and the
// count stays at 5: the root, two folders and two subfolders.
TEST_F(FolderDialog, SelectingAFolderReadsItsSubfoldersOnce) {
  auto dialog = std::make_shared<DirectoryDialog>(nullptr);
  gui::TreeView& tree = *dialog->oDCtrvDir;
  ASSERT_TRUE(tree.SelectItem("C:\\AKTEN\\"));
  auto akten = tree.GetItem("C:\\AKTEN\\");
  EXPECT_EQ(Children(akten), (Texts{"2023", "2024"}));
  EXPECT_TRUE(tree.GetItem("C:\\AKTEN\\2024\\"));
  // The path comes back from the item's name, in upper case.
  EXPECT_EQ(dialog->oDCsleOrdername->TextValue(), "C:\\AKTEN\\");
  EXPECT_TRUE(dialog->DirectoryExist());

  // A folder made since, and selecting it again, add nothing.
  fs::create_directories(dir.path() + "/c/Akten/2025");
  tree.SelectItem("C:\\");
  EXPECT_EQ(dialog->oDCsleOrdername->TextValue(), "C:\\");
  tree.SelectItem("C:\\AKTEN\\");
  EXPECT_EQ(Children(akten), (Texts{"2023", "2024"}));
  EXPECT_EQ(tree.ItemCount(), 5);

  // An empty folder stays without children and can be selected again.
  tree.SelectItem("C:\\BRIEFE\\");
  tree.SelectItem("C:\\BRIEFE\\");
  EXPECT_TRUE(Children(tree.GetItem("C:\\BRIEFE\\")).empty());
  EXPECT_EQ(dialog->DirectoryDeclared(), "C:\\BRIEFE\\");
  dialog->Destroy();
}

// A child named "?" under a folder is treated as a placeholder and removed when the folder's real
// subfolders are read.
TEST_F(FolderDialog, PlaceholderChildIsReplacedByTheFolders) {
  auto dialog = std::make_shared<DirectoryDialog>(nullptr);
  gui::TreeView& tree = *dialog->oDCtrvDir;
  ASSERT_TRUE(tree.AddItem("C:\\AKTEN\\", std::make_shared<gui::TreeViewItem>("C:\\AKTEN\\?\\", "<NULL>")));
  tree.SelectItem("C:\\AKTEN\\");
  EXPECT_EQ(Children(tree.GetItem("C:\\AKTEN\\")), (Texts{"2023", "2024"}));
  EXPECT_FALSE(tree.GetItem("C:\\AKTEN\\?\\"));
  dialog->Destroy();
}

TEST_F(FolderDialog, ChoosingAnotherDriveStartsTheTreeAgain) {
  auto dialog = std::make_shared<DirectoryDialog>(nullptr);
  dialog->oDCtrvDir->SelectItem("C:\\AKTEN\\");
  // The user picks D: in the drive list.
  auto* combo = qobject_cast<QComboBox*>(dialog->oDCcmbLaufwerke->Handle());
  ASSERT_NE(combo, nullptr);
  const int d = dialog->oDCcmbLaufwerke->FindItem("D:");
  ASSERT_GT(d, 0);
  // The list is 0-based where FindItem is 1-based. Setting the index alone does not emit
  // activated, so the signal is raised by hand as a user's pick would.
  combo->setCurrentIndex(d - 1);
  QMetaObject::invokeMethod(combo, "activated", Qt::DirectConnection, Q_ARG(int, d - 1));

  gui::TreeView& tree = *dialog->oDCtrvDir;
  auto root = tree.GetRootItem();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->TextValue(), "D:\\");
  EXPECT_EQ(Children(root), (Texts{"Archiv"}));
  // The tree is rebuilt from D alone: its root and Archiv.
  EXPECT_EQ(tree.ItemCount(), 2);
  EXPECT_FALSE(tree.GetItem("C:\\AKTEN\\"));
  EXPECT_EQ(dialog->oDCsleOrdername->TextValue(), "D:\\");
  dialog->Destroy();
}

// The declared folder is the typed text in upper case, keeping or omitting the trailing backslash
// as typed. It can be created when it is absent on a drive that exists, even where a file of that
// name stands.
TEST_F(FolderDialog, DeclaredFolderAndItsTests) {
  struct Case {
    std::string typed;
    std::string declared;
    bool exists, canCreate;
  };
  const Case cases[] = {
      {"", "", false, false},
      {"c:\\akten\\2023", "C:\\AKTEN\\2023", true, false},
      {"C:\\Neu\\Ordner\\", "C:\\NEU\\ORDNER\\", false, true},
      {"d:\\büro"_a, "D:\\BÜRO"_a, false, true},
      {"Q:\\Irgendwo", "Q:\\IRGENDWO", false, false},  // no drive Q
      {"c:\\datei.txt", "C:\\DATEI.TXT", false, true},  // a file is no folder
  };
  auto dialog = std::make_shared<DirectoryDialog>(nullptr);
  for (const Case& c : cases) {
    dialog->oDCsleOrdername->SetTextValue(c.typed);
    EXPECT_EQ(dialog->DirectoryDeclared(), c.declared) << c.typed;
    EXPECT_EQ(dialog->DirectoryExist(), c.exists) << c.typed;
    EXPECT_EQ(dialog->DirectoryCanCreate(), c.canCreate) << c.typed;
  }
  dialog->Destroy();
}

TEST_F(FolderDialog, ButtonsEndTheDialogAndTheFolderStaysReadable) {
  struct Case {
    const char* how;
    std::function<void(DirectoryDialog&)> act;
    int result;
  };
  const Case cases[] = {
      {"Ok", [](DirectoryDialog& d) { d.oCCpshOk->Click(); }, 1},
      {"Abbrechen", [](DirectoryDialog& d) { d.oCCpshCancel->Click(); }, 2},
      {"Esc", [](DirectoryDialog& d) { qvtest::PostEsc(d.Handle()); }, 2},
  };
  for (const Case& c : cases) {
    auto dialog = std::make_shared<DirectoryDialog>(nullptr);
    // The driver acts while the dialog runs modally. acted counts its calls, and forced stays
    // false when the action itself ended the dialog.
    ModalDriver<DirectoryDialog> driver([&](DirectoryDialog& d) {
      d.oDCsleOrdername->SetTextValue("c:\\akten\\neu");
      c.act(d);
    });
    dialog->Show();
    EXPECT_EQ(driver.acted, 1) << c.how;
    EXPECT_FALSE(driver.forced) << c.how;
    EXPECT_TRUE(dialog->IsDestroyed()) << c.how;
    // Ok returns 1, while Cancel and Esc return 2.
    EXPECT_EQ(dialog->Result(), c.result) << c.how;
    EXPECT_EQ(dialog->DirectoryDeclared(), "C:\\AKTEN\\NEU") << c.how;
    EXPECT_FALSE(dialog->DirectoryExist()) << c.how;
    EXPECT_TRUE(dialog->DirectoryCanCreate()) << c.how;
  }
}

// A method added to the class by name answers the button, and with none the click does nothing.
// The do-nothing handler at the end replaces the test's handler, which captures a local and would
// otherwise outlive the test on the class.
TEST_F(FolderDialog, HelpButtonCallsTheMethodAProgramAdds) {
  auto dialog = std::make_shared<DirectoryDialog>(nullptr);
  // Without a handler the button does nothing.
  dialog->oCCpshHelp->Click();
  EXPECT_FALSE(dialog->IsDestroyed());

  int helped = 0;
  DirectoryDialog::StaticClass().AddMethod("PSHHELP", [&helped](rt::Object&, rt::Args) {
    ++helped;
    return rt::Value();
  });
  dialog->oCCpshHelp->Click();
  EXPECT_EQ(helped, 1);
  EXPECT_FALSE(dialog->IsDestroyed());
  dialog->Destroy();
  DirectoryDialog::StaticClass().AddMethod("PSHHELP", [](rt::Object&, rt::Args) { return rt::Value(); });
}

// Without drive C, FindItem reports 0, and the first two characters of the current folder name the
// drive that the list, the root and the declared folder use instead.
TEST_F(FolderDialog, WithoutDriveCTheTreeShowsTheCurrentDrive) {
  os::UnmapDrive('C');
  auto current = os::CurrentFolder();
  ASSERT_TRUE(current);
  const std::string drive = current->substr(0, 2);
  auto dialog = std::make_shared<DirectoryDialog>(nullptr);
  EXPECT_EQ(dialog->oDCcmbLaufwerke->FindItem("C:", false), 0);
  EXPECT_EQ(dialog->oDCcmbLaufwerke->CurrentItem(), drive);
  auto root = dialog->oDCtrvDir->GetRootItem();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->TextValue(), drive + "\\");
  EXPECT_EQ(dialog->DirectoryDeclared(), drive + "\\");
  dialog->Destroy();
}
