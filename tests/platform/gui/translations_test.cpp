#include "platform/gui/translations.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Qt's own texts (its file dialog, its standard buttons) speak German once
// the translations are loaded; loading twice keeps the one translator.
TEST(QtTranslationsTest, QtsOwnTextsAreGerman) {
  ASSERT_TRUE(platform::gui::LoadQtTranslations());
  EXPECT_TRUE(platform::gui::LoadQtTranslations());
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QString("&Ja"));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Suchen in:"));
}

}  // namespace
