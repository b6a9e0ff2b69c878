#pragma once
// The GUI edge of the system's text: Windows-1252 bytes inside, QString in
// Qt.

#include <string>
#include <string_view>

#include <QString>

namespace platform::gui {

QString ToQString(std::string_view text);
// Characters that Windows-1252 cannot spell become '?'.
std::string FromQString(const QString& text);

}  // namespace platform::gui
