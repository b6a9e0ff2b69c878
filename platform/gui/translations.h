#pragma once
// Qt's own texts (the file dialog, context menus of edits, the buttons of
// its standard dialogs) in German, as every text of the system is.

namespace platform::gui {

// Installs Qt's German translations into the running application, once;
// later calls do nothing. Returns whether they are installed (false without
// an application or when the translation files are missing).
bool LoadQtTranslations();

}  // namespace platform::gui
