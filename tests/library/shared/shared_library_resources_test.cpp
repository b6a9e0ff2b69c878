// The resources the shared library carries: it loads on its own, and what it
// adds to the Qt resource system is the library's templates and pictures,
// none of the program's.

#include <dlfcn.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

#include <string>

#include <gtest/gtest.h>

namespace {

// Every file under a resource folder, sorted, relative to ":/".
QStringList ResourceFiles(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next().mid(2);
  files.sort();
  return files;
}

// The shared library, loaded once for the process (it stays loaded), and
// whether the process had resources under :/lib or :/app before it.
struct Loaded {
  bool resourcesBefore = false;
  void* library = nullptr;
  std::string error;
};

const Loaded& LoadLibraryOnce() {
  static const Loaded loaded = [] {
    Loaded l;
    l.resourcesBefore = QFileInfo::exists(":/lib") || QFileInfo::exists(":/app");
    l.library = dlopen(QV_TESSARAL_PATH, RTLD_NOW | RTLD_LOCAL);
    if (l.library == nullptr) l.error = dlerror();
    return l;
  }();
  return loaded;
}

}  // namespace

TEST(SharedLibraryResources, TheLibraryCarriesItsOwnTemplatesAndPicturesOnly) {
  const Loaded& loaded = LoadLibraryOnce();
  // The test program carries no resources of its own.
  ASSERT_FALSE(loaded.resourcesBefore);
  ASSERT_NE(loaded.library, nullptr) << loaded.error;

  const QStringList expected = {
      "lib/bitmaps/BMPTOOLBAR.bmp",
      "lib/cursors/CURFLOSKEL.cur",
      "lib/icons/ICOGREEN.ico",
      "lib/icons/ICOINFORMATION.ico",
      "lib/icons/ICOQUESTIONMARK.ico",
      "lib/icons/ICOQV1.ico",
      "lib/icons/ICOQV2.ico",
      "lib/icons/ICORED.ico",
      "lib/icons/ICOSTOP.ico",
      "lib/icons/ICOYELLOW.ico",
      "lib/templates/DIRECTORYDIALOG_WD.dlg",
      "lib/templates/DLGFEEDBACKDRAW_WD.dlg",
      "lib/templates/DLGFEEDBACK_WD.dlg",
      "lib/templates/DLGKONTAKT_WD.dlg",
      "lib/templates/DLGLOG_WD.dlg",
      "lib/templates/DLGPRINTER_WD.dlg",
      "lib/templates/DLGPROGRESS_WD.dlg",
      "lib/templates/DLGQUESTION_WD.dlg",
      "lib/templates/PROGRESSBARWINDOW.dlg",
      "lib/templates/_SY_VERSION.dlg",
  };
  EXPECT_EQ(ResourceFiles(":/lib"), expected);
  // The program's templates and pictures stay with the program.
  EXPECT_EQ(ResourceFiles(":/app"), QStringList());
  EXPECT_FALSE(QFileInfo::exists(":/app"));
}
