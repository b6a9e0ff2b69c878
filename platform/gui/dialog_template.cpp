#include "platform/gui/dialog_template.h"

#include <charconv>
#include <map>
#include <optional>

#include <QFontMetrics>

#include "platform/gui/drawing.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::gui {
namespace {

using runtime::RuntimeError;

struct Token {
  std::string text;  // a quoted string's contents, unescaped (UTF-8)
  bool quoted = false;
};

class Parser {
 public:
  Parser(std::string_view text, std::string_view source) : text_(text), source_(source) {}

  DialogTemplate Parse() {
    DialogTemplate result;
    bool haveRect = false;
    bool haveName = false;
    std::size_t pos = 0;
    while (pos <= text_.size()) {
      std::size_t end = text_.find('\n', pos);
      if (end == std::string_view::npos) end = text_.size();
      ++line_;
      std::vector<Token> tokens = Tokenize(text_.substr(pos, end - pos));
      pos = end + 1;
      if (tokens.empty()) continue;
      if (tokens[0].quoted) Fail("Anweisung erwartet");
      const std::string keyword = runtime::Lower(tokens[0].text);
      if (!haveName && keyword != "dialog") Fail("die Vorlage muss mit \"dialog\" beginnen");
      if (keyword == "dialog") {
        if (haveName) Fail("\"dialog\" steht doppelt");
        Expect(tokens, 2, 2);
        result.name = Text(tokens[1]);
        haveName = true;
      } else if (keyword == "rect") {
        Expect(tokens, 5, 5);
        result.x = Number(tokens[1]);
        result.y = Number(tokens[2]);
        result.width = Size(tokens[3]);
        result.height = Size(tokens[4]);
        haveRect = true;
      } else if (keyword == "style") {
        Styles(tokens, 1, result.style, result.exStyle);
      } else if (keyword == "exstyle") {
        StyleBits ignored = 0;
        Styles(tokens, 1, ignored, result.exStyle);
        if (ignored != 0) Fail("\"exstyle\" nimmt nur WS_EX_-Stile");
      } else if (keyword == "caption") {
        Expect(tokens, 2, 2);
        result.caption = Text(tokens[1]);
      } else if (keyword == "font") {
        Expect(tokens, 3, 3);
        result.fontSize = Size(tokens[1]);
        result.fontFace = Text(tokens[2]);
      } else if (keyword == "control") {
        if (tokens.size() < 8) Fail("\"control\" braucht id, Klasse, Text, x, y, Breite und Höhe"_a);
        ControlTemplate control;
        control.line = line_;
        control.id = Number(tokens[1]);
        control.className = Word(tokens[2]);
        if (!tokens[3].quoted) Fail("der Text eines Steuerelements steht in Anführungszeichen"_a);
        control.text = Text(tokens[3]);
        control.x = Number(tokens[4]);
        control.y = Number(tokens[5]);
        control.width = Size(tokens[6]);
        control.height = Size(tokens[7]);
        control.style = WS_CHILD | WS_VISIBLE;
        Styles(tokens, 8, control.style, control.exStyle);
        result.controls.push_back(std::move(control));
      } else {
        Fail("unbekannte Anweisung \"" + Shown(tokens[0]) + "\"");
      }
    }
    if (!haveName) Fail("die Vorlage ist leer");
    if (!haveRect) Fail("\"rect\" fehlt");
    return result;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw RuntimeError("Dialogvorlage " + std::string(source_) + ", Zeile " + std::to_string(line_) + ": " +
                       what);
  }

  std::vector<Token> Tokenize(std::string_view line) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
      const char c = line[i];
      if (c == ' ' || c == '\t' || c == '\r' || c == '|') {
        ++i;
      } else if (c == '#') {
        break;
      } else if (c == '"') {
        Token token{{}, true};
        ++i;
        bool closed = false;
        while (i < line.size()) {
          char d = line[i++];
          if (d == '"') {
            closed = true;
            break;
          }
          if (d == '\\') {
            if (i >= line.size()) break;
            switch (char e = line[i++]) {
              case 'n': d = '\n'; break;
              case 'r': d = '\r'; break;
              case 't': d = '\t'; break;
              case '"':
              case '\\': d = e; break;
              default: Fail(std::string("unbekanntes Fluchtzeichen \\") + e);
            }
          }
          token.text.push_back(d);
        }
        if (!closed) Fail("Text ohne schließendes Anführungszeichen"_a);
        tokens.push_back(std::move(token));
      } else {
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '|' &&
               line[i] != '"' && line[i] != '#')
          ++i;
        tokens.push_back({std::string(line.substr(start, i - start)), false});
      }
    }
    return tokens;
  }

  // A token as the message shows it (the file is UTF-8, messages are not).
  static std::string Shown(const Token& token) { return runtime::Utf8ToCp1252(token.text); }

  void Expect(const std::vector<Token>& tokens, std::size_t min, std::size_t max) const {
    if (tokens.size() < min || tokens.size() > max)
      Fail("falsche Anzahl von Angaben nach \"" + Shown(tokens[0]) + "\"");
  }

  std::optional<long long> ParseInteger(const std::string& text) const {
    std::string_view s = text;
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
      negative = s[0] == '-';
      s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      base = 16;
      s.remove_prefix(2);
    }
    if (s.empty()) return std::nullopt;
    unsigned long long value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (ec != std::errc() || ptr != s.data() + s.size() || value > 0xFFFFFFFFull) return std::nullopt;
    return negative ? -static_cast<long long>(value) : static_cast<long long>(value);
  }

  int Number(const Token& token) const {
    auto v = token.quoted ? std::nullopt : ParseInteger(token.text);
    if (!v || *v < -32768 || *v > 32767) Fail("Zahl erwartet statt \"" + Shown(token) + "\"");
    return static_cast<int>(*v);
  }

  int Size(const Token& token) const {
    int v = Number(token);
    if (v < 0) Fail("negative Größe \""_a + Shown(token) + "\"");
    return v;
  }

  std::string Word(const Token& token) const {
    if (token.quoted || token.text.empty()) Fail("Name erwartet");
    return token.text;
  }

  std::string Text(const Token& token) const {
    auto text = runtime::Utf8ToCp1252Strict(token.text);
    if (!text) Fail("der Text \"" + Shown(token) + "\" hat Zeichen außerhalb von Windows-1252"_a);
    return *text;
  }

  void Styles(const std::vector<Token>& tokens, std::size_t from, StyleBits& style, StyleBits& exStyle) const {
    for (std::size_t i = from; i < tokens.size(); ++i) {
      bool remove = false;
      if (!tokens[i].quoted && runtime::Upper(tokens[i].text) == "NOT") {
        if (++i >= tokens.size()) Fail("Stil nach NOT fehlt");
        remove = true;
      }
      const Token& token = tokens[i];
      if (token.quoted) Fail("Stil erwartet statt eines Textes");
      StyleBits bits = 0;
      bool extended = runtime::Upper(token.text).rfind("WS_EX_", 0) == 0;
      if (auto named = StyleByName(token.text)) {
        bits = *named;
      } else if (auto number = ParseInteger(token.text); number && *number >= 0) {
        bits = static_cast<StyleBits>(*number);
      } else {
        Fail("unbekannter Stil \"" + Shown(token) + "\"");
      }
      StyleBits& target = extended ? exStyle : style;
      target = remove ? (target & ~bits) : (target | bits);
    }
  }

  std::string_view text_;
  std::string_view source_;
  int line_ = 0;
};

int MulDiv(int value, int numerator, int denominator) {
  // Rounded to the nearest integer, halves away from zero.
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

const ControlTemplate* DialogTemplate::Find(int id) const {
  for (const ControlTemplate& control : controls)
    if (control.id == id) return &control;
  return nullptr;
}

DialogTemplate ParseDialogTemplate(std::string_view utf8Text, std::string_view sourceName) {
  return Parser(utf8Text, sourceName).Parse();
}

std::shared_ptr<const DialogTemplate> LoadDialogTemplate(const ResourceId& id) {
  static std::map<std::pair<Module, std::string>, std::shared_ptr<const DialogTemplate>> cache;
  const auto key = std::make_pair(id.module, runtime::Upper(id.name));
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  const auto bytes = ReadResource(ResourceKind::Template, id);
  if (!bytes) throw RuntimeError("Dialogvorlage " + id.name + " nicht gefunden");
  auto parsed = std::make_shared<DialogTemplate>(
      ParseDialogTemplate(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())), id.name));
  if (runtime::Upper(parsed->name) != key.second)
    throw RuntimeError("Dialogvorlage " + id.name + " heißt innen \""_a + parsed->name + "\"");
  cache.emplace(key, parsed);
  return parsed;
}

int DialogUnits::ToPixelsX(int units) const { return MulDiv(units, baseX, 4); }
int DialogUnits::ToPixelsY(int units) const { return MulDiv(units, baseY, 8); }

QRect DialogUnits::ToPixels(int x, int y, int width, int height) const {
  return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(width), ToPixelsY(height));
}

DialogUnits DialogBaseUnits(const std::string& faceName, int pointSize) {
  const std::string face = runtime::Upper(runtime::AllTrim(faceName));
  if (pointSize == 8 && (face == "MS SHELL DLG" || face == "MS SHELL DLG 2" || face == "MS SANS SERIF"))
    return {6, 13};
  FONT font(FontFamily::Any, pointSize, faceName);
  const QFontMetrics metrics(font.ToQFont());
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const int average = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
  return {average > 0 ? average : 6, metrics.height() > 0 ? metrics.height() : 13};
}

}  // namespace platform::gui
