// The real file dialog, shown through the dialog seam and played by a
// timer: a chosen file whose Linux name Windows-1252 cannot spell is
// refused with the path layer's message, and the dialog stays open. Its
// list shows German sizes and dates in columns that fit.
#include "platform/gui/file_dialogs.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include "platform/dbf/placing_record.h"
#include "platform/dbf/staged_file.h"
#include "platform/dbf/table_ops.h"
#include "platform/gui/box.h"
#include "platform/os/path.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/support/temp_dir.h"

namespace gui = platform::gui;

namespace {

// "Łódź.dbf" in UTF-8: Ł and ź have no Windows-1252 code.
constexpr char kUnspellable[] = "\xC5\x81\xC3\xB3" "d\xC5\xBA.dbf";

QFileDialog* OpenFileDialog() { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }

class FileDialogTest : public testing::TestWithParam<gui::FileDialogKind> {
 protected:
  void SetUp() override {
    for (const char* name : {kUnspellable, "Lodz.dbf"}) std::ofstream(dir_.path() + "/" + name) << "x";
  }

  qvtest::TempDir dir_;
  gui::ScriptedBoxPresenter boxes_;
  gui::ScopedBoxPresenter scopedBoxes_{boxes_};
};

TEST_P(FileDialogTest, AnUnspellableNameIsRefusedAndTheDialogStaysOpen) {
  const std::string folder = platform::os::WindowsPathOf(dir_.path()).value();
  // Save-as takes a new name (an existing one would ask to overwrite it).
  const std::string second = GetParam() == gui::FileDialogKind::Open ? "Lodz.dbf" : "Neu.dbf";
  bool refusedWhileOpen = false;
  QTimer::singleShot(0, [&] {
    QFileDialog* dialog = OpenFileDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(QString::fromUtf8(kUnspellable));
    QMetaObject::invokeMethod(dialog, "accept");
    refusedWhileOpen = dialog->isVisible() && OpenFileDialog() == dialog;
    dialog->selectFile(QString::fromStdString(second));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  // A safety: a dialog that does not close is cancelled.
  QTimer::singleShot(5000, [] {
    if (QFileDialog* dialog = OpenFileDialog()) dialog->reject();
  });

  gui::OPENDIALOG open(nullptr, "*.dbf");
  gui::SAVEASDIALOG save(nullptr, "*.dbf");
  gui::StandardFileDialog& dialog =
      GetParam() == gui::FileDialogKind::Open ? static_cast<gui::StandardFileDialog&>(open) : save;
  dialog.SetCaption("Forderungsdatei öffnen"_a);
  dialog.SetInitialFolder(folder);
  dialog.SetFilter({{"*.DBF", "Forderungsdatei *.DBF"}});
  ASSERT_TRUE(dialog.Show());

  EXPECT_TRUE(refusedWhileOpen);
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  const gui::ScriptedBoxPresenter::Shown& box = boxes_.Boxes()[0];
  EXPECT_EQ(box.caption, "Forderungsdatei öffnen"_a);
  // The path as far as it can be spelled: ó is Windows-1252 0xF3.
  EXPECT_EQ(box.text, "Der Linux-Name lässt sich nicht als Windows-Name in Windows-1252 schreiben: "_a +
                          dir_.path() + "/?\xF3" "d?.dbf");
  EXPECT_EQ(box.style & gui::kBoxIconMask, gui::kBoxIconInformation);
  EXPECT_TRUE(box.owned);
  // The second choice is taken.
  EXPECT_EQ(dialog.FileName(), folder + "\\" + second);
}

INSTANTIATE_TEST_SUITE_P(OpenAndSaveAs, FileDialogTest,
                         testing::Values(gui::FileDialogKind::Open, gui::FileDialogKind::SaveAs));

// A name chosen without an extension gets the dialog's default extension;
// a name with any extension, a cancel and a dialog without a default come
// back as they were.
// A chosen name gets the default extension unless it ends in it, in any
// letter case: a dot inside the name ("Co. KG") or another extension begins
// none. Opening, a chosen file that exists is the file it names.
TEST(FileDialogDefaultExtension, ANameNotEndingInItGetsIt) {
  struct Case {
    std::string chosen;
    std::string extension;
    std::string expected;
  };
  const Case cases[] = {
      {"Z:\\HOME\\ANNA\\Akte_M\xFCller", "DBF", "Z:\\HOME\\ANNA\\Akte_M\xFCller.DBF"},
      {"Z:\\HOME\\ANNA\\Akte.txt", "DBF", "Z:\\HOME\\ANNA\\Akte.txt.DBF"},
      {"Z:\\HOME\\ANNA\\Meier GmbH & Co. KG", "DBF", "Z:\\HOME\\ANNA\\Meier GmbH & Co. KG.DBF"},
      {"Z:\\HOME\\ANNA\\akte.dbf", "DBF", "Z:\\HOME\\ANNA\\akte.dbf"},
      {"Z:\\HOME\\ANNA\\Akte.Dbf", "DBF", "Z:\\HOME\\ANNA\\Akte.Dbf"},
      {"Z:\\HOME\\ANNA\\Aktedbf", "DBF", "Z:\\HOME\\ANNA\\Aktedbf.DBF"},
      // A point in a folder's name is no extension of the file.
      {"Z:\\HOME\\AKTEN.2024\\Kunde", "DBF", "Z:\\HOME\\AKTEN.2024\\Kunde.DBF"},
      {"Z:\\HOME\\ANNA\\Kunde", "", "Z:\\HOME\\ANNA\\Kunde"},
      {"", "DBF", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    gui::ScriptedFileDialogPresenter files;
    gui::ScopedFileDialogPresenter scoped(files);
    files.Answer({c.chosen, false});
    gui::SAVEASDIALOG dialog(nullptr, "*.DBF");
    dialog.SetDefaultExtension(c.extension);
    EXPECT_EQ(dialog.Show(), !c.expected.empty());
    EXPECT_EQ(dialog.FileName(), c.expected);
    ASSERT_EQ(files.Requests().size(), 1u);
    EXPECT_EQ(files.Requests()[0].defaultExtension, c.extension);
  }

  // Opening: an existing file of another extension is opened as chosen, a
  // name that names no file is the claim file's name as a save writes it.
  qvtest::TempDir dir;
  std::ofstream(dir.path() + "/Akte.qvd") << "x";
  const std::string folder = platform::os::WindowsPathOf(dir.path()).value();
  for (const auto& [chosen, expected] : {std::pair<std::string, std::string>{"Akte.qvd", "Akte.qvd"},
                                         {"Akte.txt", "Akte.txt.DBF"}}) {
    SCOPED_TRACE(chosen);
    gui::ScriptedFileDialogPresenter files;
    gui::ScopedFileDialogPresenter scoped(files);
    files.Answer({folder + "\\" + chosen, false});
    gui::OPENDIALOG dialog(nullptr, "*.dbf");
    dialog.SetDefaultExtension("DBF");
    EXPECT_TRUE(dialog.Show());
    EXPECT_EQ(dialog.FileName(), folder + "\\" + expected);
  }
}

// Saving over an existing file (named in another letter case, without its
// extension) asks first, "Nein" the default; "Nein" gives the dialog back
// in that folder with the name as chosen. A caller that asks itself turns
// the question off for the names it takes care of.
TEST(FileDialogSaveTest, SavingOverAnExistingFileAsksUnlessTheCallerDoes) {
  qvtest::TempDir dir;
  std::ofstream(dir.path() + "/Akte.DBF") << "x";
  const std::string folder = platform::os::WindowsPathOf(dir.path()).value();
  struct Case {
    const char* name;
    std::vector<gui::BoxReply> replies;
    bool callerAsks;
    std::string saved;
    std::size_t dialogs;
  };
  const Case cases[] = {
      {"Nein, then a new name", {gui::BoxReply::No}, false, folder + "\\Neu.DBF", 2},
      {"Ja", {gui::BoxReply::Yes}, false, folder + "\\akte.DBF", 1},
      {"the caller asks", {}, true, folder + "\\akte.DBF", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gui::ScriptedFileDialogPresenter files;
    gui::ScopedFileDialogPresenter scopedFiles(files);
    gui::ScriptedBoxPresenter boxes;
    gui::ScopedBoxPresenter scopedBoxes(boxes);
    for (gui::BoxReply reply : c.replies) boxes.Answer(reply);
    files.Answer({folder + "\\akte", false});
    files.Answer({folder + "\\Neu", false});
    gui::SAVEASDIALOG dialog(nullptr, "*.DBF");
    dialog.SetCaption("Speichern unter");
    dialog.SetDefaultExtension("DBF");
    if (c.callerAsks) dialog.SetOverwriteQuestion([](const std::string&) { return false; });
    EXPECT_TRUE(dialog.Show());
    EXPECT_EQ(dialog.FileName(), c.saved);
    ASSERT_EQ(files.Requests().size(), c.dialogs);
    if (c.callerAsks) {
      EXPECT_TRUE(boxes.Boxes().empty());
      continue;
    }
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Speichern unter");
    EXPECT_EQ(boxes.Boxes()[0].text, "Die Datei Akte.DBF existiert bereits. Soll sie überschrieben werden?"_a);
    EXPECT_EQ(boxes.Boxes()[0].style & (gui::kBoxButtonMask | gui::kBoxDefaultMask),
              gui::kBoxYesNo | gui::kBoxDefaultButton2);
    if (c.dialogs == 2) {
      EXPECT_EQ(files.Requests()[1].initialFolder, folder + "\\");
      EXPECT_EQ(files.Requests()[1].initialName, "akte.DBF");
    }
  }
}

// Shows `dialog` as the program's Öffnen of claim files in `folder`, the
// clerk's keys coming from a timer of the caller; whatever stays open after
// three seconds is closed, so that a fault never hangs. Show's answer.
bool ShowClaimFileOpen(gui::OPENDIALOG& dialog, const std::string& folder) {
  QTimer safety;
  safety.setSingleShot(true);
  QObject::connect(&safety, &QTimer::timeout, [] {
    while (QWidget* open = QApplication::activeModalWidget()) {
      ADD_FAILURE() << "left open: " << open->windowTitle().toStdString() << " "
                    << (qobject_cast<QMessageBox*>(open) ? qobject_cast<QMessageBox*>(open)->text().toStdString() : "");
      open->close();
      QCoreApplication::processEvents();
    }
  });
  safety.start(3000);
  dialog.SetInitialFolder(folder);
  dialog.SetFilter({{"*.DBF", "Forderungsdatei *.DBF"}});
  dialog.SetDefaultExtension("DBF");
  return dialog.Show();
}

// Opening, a name typed as a clerk types it for a save (no extension, or
// another letter case) finds the file the save under that name writes;
// a name that names nothing is still refused by the dialog.
TEST(FileDialogOpenTest, ANameTypedWithoutExtensionFindsTheFileSavingWouldWrite) {
  qvtest::TempDir dir;
  std::ofstream(dir.path() + "/Akte_M\xC3\xBCller.dbf") << "x";
  const std::string folder = platform::os::WindowsPathOf(dir.path()).value();
  struct Case {
    const char* typed;  // UTF-8
    bool found;
  };
  const Case cases[] = {{"Akte_M\xC3\xBCller", true}, {"akte_m\xC3\xBCller", true}, {"AKTE_M\xC3\x9CLLER.DBF", true},
                        {"Akte_Meier", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The clerk types the name and presses Enter; a name the dialog does
    // not take leaves it open, and it is cancelled.
    bool stayedOpen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QFileDialog* dialog = OpenFileDialog();
      if (dialog == nullptr || !dialog->isVisible()) return;
      poll.stop();
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(QString::fromUtf8(c.typed));
      // Qt's own box for a name it does not find is closed at once.
      QTimer::singleShot(0, dialog, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->reject();
      });
      name->setFocus();
      QTest::keyClick(name, Qt::Key_Return);
      stayedOpen = dialog->isVisible();
      if (stayedOpen) dialog->reject();
    });
    poll.start(5);
    gui::OPENDIALOG dialog(nullptr, "*.dbf");
    EXPECT_EQ(ShowClaimFileOpen(dialog, folder), c.found);
    EXPECT_EQ(stayedOpen, !c.found);
    if (c.found) {
      EXPECT_EQ(dialog.FileName(), folder + "\\Akte_M\xFCller.dbf");
    }
  }
}

// A claim file saved onto a new name whose save stopped after the step
// that placed it (its table and memo file still under the save's names):
// the open-file dialog finishes it before it lists the folder, so that it
// is listed, and the name typed is taken.
TEST(FileDialogOpenTest, AClaimFileWhoseSaveStoppedAfterItsPlacingIsListedAndOpened) {
  namespace dbf = platform::dbf;
  namespace fs = std::filesystem;
  qvtest::TempDir dir;
  const std::string folder = platform::os::WindowsPathOf(dir.path()).value();
  dbf::CreateTable(folder + "\\Quelle.dbf", {{"ID", 'N', 6, 0}, {"NOTIZ", 'M', 10, 0}});
  {
    // What the stopped save left: its record, the staged table, the
    // placed memo file.
    dbf::PlacingRecord record = dbf::PlacingRecord::Hold(folder + "\\Neu3.dbf");
    record.Add({{dbf::RecordedFile::Kind::kStaged, "Neu3.dbf.qvs", {}},
                {dbf::RecordedFile::Kind::kStaged, "Neu3.dbt.qvs", {}},
                {dbf::RecordedFile::Kind::kPlaced, "Neu3.dbt.qvq", {}}});
    fs::copy_file(dir.path() + "/Quelle.dbf", dir.path() + "/Neu3.dbf.qvs");
    fs::copy_file(dir.path() + "/Quelle.dbt", dir.path() + "/Neu3.dbt.qvq");
  }
  bool listed = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QFileDialog* dialog = OpenFileDialog();
    if (dialog == nullptr || !dialog->isVisible()) return;
    poll.stop();
    listed = fs::exists(dir.path() + "/Neu3.dbf") && fs::exists(dir.path() + "/Neu3.dbt");
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("Neu3"));
    QTimer::singleShot(0, dialog, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->reject();
    });
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    if (dialog->isVisible()) dialog->reject();
  });
  poll.start(5);
  gui::OPENDIALOG dialog(nullptr, "*.dbf");
  EXPECT_TRUE(ShowClaimFileOpen(dialog, folder));
  EXPECT_TRUE(listed);
  EXPECT_EQ(dialog.FileName(), folder + "\\Neu3.dbf");
  EXPECT_FALSE(fs::exists(dir.path() + "/Neu3.dbf.qvs"));
  EXPECT_FALSE(fs::exists(dir.path() + "/Neu3.dbt.qvq"));
  EXPECT_FALSE(fs::exists(dir.path() + "/Neu3.dbf.qvp"));
}

// One run of the open-file dialog looks through each folder it shows for
// stopped placings once: the folder it opens in, though it enters it and
// takes a name in it; a name typed in another folder has that folder looked
// through once too.
TEST(FileDialogOpenTest, EachFolderIsLookedThroughOncePerRun) {
  namespace dbf = platform::dbf;
  namespace rt = platform::runtime;
  qvtest::TempDir dir;
  std::filesystem::create_directory(dir.path() + "/Unter");
  std::ofstream(dir.path() + "/Akte.dbf") << "x";
  std::ofstream(dir.path() + "/Unter/Akte2.dbf") << "x";
  const std::string folder = platform::os::WindowsPathOf(dir.path()).value();
  std::vector<std::string> looked;
  dbf::SetPlacingsLookSeen([&](const std::string& seen) { looked.push_back(rt::Upper(seen)); });
  struct Restore {
    ~Restore() { dbf::SetPlacingsLookSeen(nullptr); }
  } restore;
  struct Case {
    const char* typed;
    std::string chosen;
    std::vector<std::string> looked;
  };
  const Case cases[] = {
      {"Akte", folder + "\\Akte.dbf", {rt::Upper(folder + "\\")}},
      {"Unter/Akte2", folder + "\\Unter\\Akte2.dbf", {rt::Upper(folder + "\\"), rt::Upper(folder + "\\Unter\\")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    looked.clear();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QFileDialog* dialog = OpenFileDialog();
      if (dialog == nullptr || !dialog->isVisible()) return;
      poll.stop();
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(QString::fromUtf8(c.typed));
      name->setFocus();
      QTest::keyClick(name, Qt::Key_Return);
      if (dialog->isVisible()) dialog->reject();
    });
    poll.start(5);
    gui::OPENDIALOG dialog(nullptr, "*.dbf");
    EXPECT_TRUE(ShowClaimFileOpen(dialog, folder));
    EXPECT_EQ(rt::Upper(dialog.FileName()), rt::Upper(c.chosen));
    EXPECT_EQ(looked, c.looked);
  }
}

// Whatever the system's locale (LANG=C.UTF-8 gives "Dec 15, 2026"), sizes
// and dates are German, and every column is as wide as its caption and its
// texts.
TEST(FileDialogListTest, SizesAndDatesAreGermanAndTheColumnsFit) {
  qvtest::TempDir dir;
  const std::string file = dir.path() + "/Akte.dbf";
  std::ofstream(file) << std::string(1536, 'x');
  {
    QFile stamp(QString::fromStdString(file));
    ASSERT_TRUE(stamp.open(QIODevice::ReadWrite));
    ASSERT_TRUE(stamp.setFileTime(QDateTime(QDate(2026, 12, 15), QTime(19, 40)), QFileDevice::FileModificationTime));
  }
  gui::FileDialogRequest request;
  request.caption = "Datei öffnen ..."_a;
  request.initialFolder = platform::os::WindowsPathOf(dir.path()).value();
  request.filters = {{"*.DBF", "Forderungsdatei *.DBF"}};
  std::unique_ptr<QFileDialog> dialog = gui::MakeFileDialog(request);
  dialog->setViewMode(QFileDialog::Detail);
  dialog->show();

  auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(details, nullptr);
  QAbstractItemModel* shown = details->model();
  QModelIndex row;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QModelIndex root = details->rootIndex();
        for (int r = 0; r < shown->rowCount(root); ++r) {
          const QModelIndex name = shown->index(r, 0, root);
          if (name.data().toString() == "Akte.dbf" && !shown->index(r, 3, root).data().toString().isEmpty()) {
            row = name;
            return true;
          }
        }
        return false;
      },
      5000));
  EXPECT_EQ(shown->index(row.row(), 3, row.parent()).data().toString(), QString("15.12.2026 19:40"));
  // The type is the filter's, in the program's words.
  EXPECT_EQ(shown->index(row.row(), 2, row.parent()).data().toString(), QString("Forderungsdatei"));
  const QString size = shown->index(row.row(), 1, row.parent()).data().toString();
  EXPECT_TRUE(size.startsWith("1,5")) << size.toStdString();

  QTest::qWait(50);
  QHeaderView* header = details->header();
  for (int column = 1; column < header->count(); ++column) {
    SCOPED_TRACE(column);
    EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
    EXPECT_GE(header->sectionSize(column), static_cast<QAbstractItemView*>(details)->sizeHintForColumn(column));
  }
}

}  // namespace
