#include "program/output/html_escape.h"

#include "platform/runtime/codepage.h"

namespace quorvell {

namespace rt = platform::runtime;

std::string Cp1252References(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80 || c >= 0xA0) {
      out += ch;
      continue;
    }
    // The undefined codes map to the C1 control of their own number.
    const char32_t cp = rt::CodePointFromCp1252(c);
    if (cp >= 0xA0) out += "&#" + std::to_string(static_cast<unsigned long>(cp)) + ";";
  }
  return out;
}

std::string EntityMarkup(std::string_view markup) { return tessaral::Ansi2Html(Cp1252References(markup)); }

void AppendEntityMarkup(std::string& out, std::string_view markup) {
  // Both conversions leave the printable ASCII characters as they are.
  for (char c : markup) {
    if (c < 32 || c > 126) {
      out += EntityMarkup(markup);
      return;
    }
  }
  out.append(markup);
}

std::string TextMarkup(std::string_view text) { return Cp1252References(EscapeHtmlText(text)); }

std::string AttributeMarkup(std::string_view text) { return Cp1252References(EscapeHtmlAttribute(text)); }

}  // namespace quorvell
