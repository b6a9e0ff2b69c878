#include "program/output/html_escape.h"

#include <array>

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

namespace {

// A conversion that converts each byte on its own (the escapes, the
// references and the entities each do), as a table of what every byte
// becomes: a text runs through it in one pass, and the runs of bytes that
// stay as they are are copied whole.
class ByteConversion {
 public:
  explicit ByteConversion(std::string (*convert)(std::string_view)) {
    for (int code = 0; code < 256; ++code) {
      const char c = static_cast<char>(code);
      into_[code] = convert(std::string_view(&c, 1));
      kept_[code] = into_[code].size() == 1 && into_[code][0] == c;
    }
  }

  void Append(std::string& out, std::string_view text) const {
    std::size_t run = 0;  // where the bytes kept as they are begin
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto code = static_cast<unsigned char>(text[i]);
      if (kept_[code]) continue;
      out.append(text.data() + run, i - run);
      out += into_[code];
      run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
  }

 private:
  std::array<std::string, 256> into_;
  std::array<bool, 256> kept_{};
};

const ByteConversion& Entities() {
  static const ByteConversion conversion(EntityMarkup);
  return conversion;
}

const ByteConversion& TextEntities() {
  static const ByteConversion conversion(
      [](std::string_view text) { return EntityMarkup(tessaral::EscapeHtmlText(text)); });
  return conversion;
}

const ByteConversion& DataEntities() {
  static const ByteConversion conversion([](std::string_view text) { return EntityMarkup(tessaral::DataMarkup(text)); });
  return conversion;
}

}  // namespace

void AppendEntityMarkup(std::string& out, std::string_view markup) { Entities().Append(out, markup); }

void AppendTextEntities(std::string& out, std::string_view text) { TextEntities().Append(out, text); }

void AppendDataEntities(std::string& out, std::string_view text) { DataEntities().Append(out, text); }

std::string TextMarkup(std::string_view text) { return Cp1252References(EscapeHtmlText(text)); }

std::string AttributeMarkup(std::string_view text) { return Cp1252References(EscapeHtmlAttribute(text)); }

}  // namespace quorvell
