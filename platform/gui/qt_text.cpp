/*
 * Converts between Windows-1252 bytes and QString by way of UTF-8, using the run time's code page
 * conversions in both directions.
 */
#include "platform/gui/qt_text.h"

#include "platform/runtime/codepage.h"

namespace platform::gui {

QString ToQString(std::string_view text) {
  const std::string utf8 = runtime::Cp1252ToUtf8(text);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return runtime::Utf8ToCp1252(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace platform::gui
