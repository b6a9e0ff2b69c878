#include "platform/gui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace platform::gui {

bool LoadQtTranslations() {
  auto* app = QCoreApplication::instance();
  if (app == nullptr) return false;
  // The translator lives as long as the application that owns it.
  static QPointer<QTranslator> installed;
  if (installed != nullptr) return true;
  auto* translator = new QTranslator(app);
  // "qt_de" pulls in qtbase_de and the other modules' files it names.
  if (!translator->load(QLocale(QLocale::German, QLocale::Germany), "qt", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  installed = translator;
  return true;
}

}  // namespace platform::gui
