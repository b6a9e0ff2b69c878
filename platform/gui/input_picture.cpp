#include "platform/gui/input_picture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>

#include "platform/gui/qt_text.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/date.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::gui {
namespace {

using runtime::Value;

struct Picture {
  std::string functions;  // upper case, without '@'
  std::string mask;       // the template
  bool Has(char f) const { return functions.find(f) != std::string::npos; }
};

Picture SplitPicture(const std::string& picture) {
  Picture p;
  if (!picture.empty() && picture.front() == '@') {
    const auto space = picture.find(' ');
    p.functions = runtime::Upper(picture.substr(1, space == std::string::npos ? std::string::npos : space - 1));
    if (space != std::string::npos) p.mask = picture.substr(space + 1);
  } else {
    p.mask = picture;
  }
  return p;
}

std::string TypeOf(const FieldFormat& format, const Value& value) {
  if (!format.type.empty()) return runtime::Upper(format.type.substr(0, 1));
  const std::string t = runtime::ValType(value);
  return t == "N" || t == "D" || t == "L" ? t : "C";
}

bool IsTextSlot(char c) {
  const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u == '9' || u == '#' || u == 'A' || u == 'N' || u == 'X' || u == 'L' || u == 'Y' || u == '!';
}

bool IsDatePicture(const Picture& p) { return p.Has('D'); }

// The separators of a number picture: "@E" asks for the European ones
// whatever the settings say.
std::pair<char, char> NumberSeparators(const Picture& p) {
  const runtime::Settings& s = runtime::ProcessSettings();
  if (p.Has('E')) return {',', '.'};
  return {s.decimalSeparator, s.thousandsSeparator};
}

// Escapes a literal character for a Qt input mask.
std::string QtLiteral(char c) {
  static const std::string special = "AaNnXx90DdHhBb#><!\\;[]{}";
  return special.find(c) != std::string::npos ? std::string("\\") + c : std::string(1, c);
}

std::string DateMask(const Picture& p) {
  if (!p.mask.empty() && !p.Has('D')) {
    std::string mask;
    for (char c : p.mask) mask += c == '9' ? std::string("9") : QtLiteral(c);
    return mask;
  }
  std::string mask;
  for (char c : runtime::ProcessSettings().dateFormat) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    mask += (u == 'D' || u == 'M' || u == 'Y') ? std::string("9") : QtLiteral(c);
  }
  return mask;
}

// Where the decimals of typed number text begin: at its decimal separator,
// or, when it has none, at its last thousands separator followed by one or
// two final digits ("1000.50" typed with the keypad's decimal key is
// 1000,50; "1.000" stays a thousand). npos: the text has no decimals.
std::size_t DecimalsAt(const std::string& text, char dec, char thou) {
  const std::size_t at = text.find(dec);
  if (at != std::string::npos || thou == ' ') return at;
  const std::size_t last = text.rfind(thou);
  if (last == std::string::npos) return last;
  const std::size_t digits = text.size() - last - 1;
  const bool final = digits >= 1 && digits <= 2 &&
                     std::all_of(text.begin() + static_cast<long>(last) + 1, text.end(),
                                 [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
  return final ? last : std::string::npos;
}

bool AllDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// The name of a separator in a hint, with its plural.
std::pair<std::string, std::string> SeparatorName(char c) {
  if (c == ',') return {"Komma", "Kommas"};
  if (c == '.') return {"Punkt", "Punkte"};
  const std::string quoted = std::string("\"") + c + "\"";
  return {quoted, quoted};
}

// Typed number text taken apart: its sign, the digits before and after the
// decimal separator, or why it is no well-formed number. Blanks around it
// and after the sign do not count; thousands separators (or blanks) stand
// only between groups of three digits, the first of one to three.
struct TypedNumber {
  bool negative = false;
  std::string whole;
  std::string fraction;
  std::string refusal;  // the reason, German; empty: read
};

TypedNumber SplitNumber(const std::string& typed, char dec, char thou) {
  TypedNumber n;
  const std::string text = runtime::AllTrim(typed);
  if (text.empty()) return n;
  const auto [decName, decPlural] = SeparatorName(dec);
  const auto [thouName, thouPlural] = SeparatorName(thou);
  std::size_t start = 0;
  if (text[0] == '-' || text[0] == '+') {
    n.negative = text[0] == '-';
    start = text.find_first_not_of(' ', 1);
    if (start == std::string::npos) start = text.size();
  }
  const std::string body = text.substr(start);
  for (char c : body) {
    if (std::isdigit(static_cast<unsigned char>(c)) || c == dec || c == thou || c == ' ') continue;
    // "aus" asks for the dative plural: "Punkten".
    const std::string thouDative = thou == '.' ? std::string("Punkten") : thouPlural;
    n.refusal = c == '-' || c == '+' ? std::string("Ein Vorzeichen steht nur vor der ersten Ziffer.")
                                     : "Eine Zahl besteht nur aus Ziffern, " + thouDative + ", einem " + decName +
                                           " und einem Vorzeichen am Anfang.";
    return n;
  }
  if (const std::size_t first = body.find(dec); first != std::string::npos && body.find(dec, first + 1) != std::string::npos) {
    n.refusal = "Eine Zahl hat nur ein " + decName + ".";
    return n;
  }
  const std::size_t at = DecimalsAt(body, dec, thou);
  const std::string whole = body.substr(0, at);
  if (at != std::string::npos) n.fraction = body.substr(at + 1);
  if (!AllDigits(n.fraction)) {
    n.refusal = "Nach dem " + decName + " stehen nur Ziffern.";
    return n;
  }
  // The groups of the whole part.
  std::vector<std::string> groups(1);
  for (char c : whole) {
    if (c == thou || c == ' ') {
      groups.emplace_back();
    } else {
      groups.back() += c;
    }
  }
  bool grouped = true;
  for (std::size_t i = 0; i < groups.size() && groups.size() > 1; ++i) {
    const std::size_t size = groups[i].size();
    if (i == 0 ? size < 1 || size > 3 : size != 3) grouped = false;
  }
  if (!grouped) {
    n.refusal = thouPlural + " stehen nur zwischen Gruppen von drei Ziffern.";
    return n;
  }
  for (const std::string& group : groups) n.whole += group;
  if (n.whole.empty() && n.fraction.empty()) n.refusal = "Die Zahl hat keine Ziffer.";
  return n;
}

// The decimals a number field holds: the field's; without a field, those
// of the picture's template, or -1 (as many as typed).
int FieldDecimals(const FieldFormat& format, const Picture& p) {
  if (format.length > 0) return format.decimals;
  if (const auto at = p.mask.find('.'); at != std::string::npos)
    return static_cast<int>(std::count_if(p.mask.begin() + static_cast<long>(at) + 1, p.mask.end(),
                                          [](char c) { return c == '9' || c == '#'; }));
  return -1;
}

// The places a number field holds before its decimal separator, a minus
// sign taking one: length - decimals - 1 (the length without decimals); 0
// where there is no field length, or a picture sets the places.
int FieldPlaces(const FieldFormat& format, const Picture& p) {
  if (format.length <= 0 || !p.mask.empty()) return 0;
  return std::max(format.length - (format.decimals > 0 ? format.decimals + 1 : 0), 1);
}

// Typed number text as a value of the field, or why it is none: a
// grouping that does not fit, a sign inside, more decimals than the field
// holds, more places before them than it holds, a character that has no
// place in a number. Nothing is rounded away or dropped.
TypedNumber ReadNumber(const std::string& text, const FieldFormat& format, const Picture& p, Value* value) {
  const auto [dec, thou] = NumberSeparators(p);
  TypedNumber n = SplitNumber(text, dec, thou);
  if (!n.refusal.empty()) return n;
  const int fixed = FieldDecimals(format, p);
  const int typed = static_cast<int>(n.fraction.size());
  if (fixed >= 0 && typed > fixed) {
    const std::string after = " nach dem " + SeparatorName(dec).first;
    n.refusal = fixed == 0   ? "Die Zahl hat keine Stellen" + after + "."
                : fixed == 1 ? "Die Zahl hat höchstens eine Stelle"_a + after + "."
                             : "Die Zahl hat höchstens "_a + std::to_string(fixed) + " Stellen" + after + ".";
    return n;
  }
  // A number too wide for its field, or beyond the digits its range
  // allows, is refused, never cut to fit.
  const std::size_t first = n.whole.find_first_not_of('0');
  const int digits = first == std::string::npos ? (n.whole.empty() ? 0 : 1) : static_cast<int>(n.whole.size() - first);
  if (format.digits > 0 && digits > format.digits) {
    n.refusal = "Die Zahl hat höchstens "_a + std::to_string(format.digits) + " Stellen vor dem " +
                SeparatorName(dec).first + ".";
    return n;
  }
  if (const int places = FieldPlaces(format, p); places > 0) {
    if (digits + (n.negative ? 1 : 0) > places) {
      const std::string before = " vor dem " + SeparatorName(dec).first;
      n.refusal = places == 1 ? "Die Zahl hat höchstens eine Stelle"_a + before + (n.negative ? " (das Minus eingerechnet)." : ".")
                              : "Die Zahl hat höchstens "_a + std::to_string(places) + " Stellen" + before +
                                    (n.negative ? " (das Minus eingerechnet)." : ".");
      return n;
    }
  }
  const int decimals = fixed >= 0 ? fixed : std::max(typed, format.decimals);
  double number = 0.0;
  if (!n.whole.empty() || !n.fraction.empty()) {
    const auto parsed = runtime::ParseNumber((n.negative ? "-" : "") + (n.whole.empty() ? "0" : n.whole) +
                                             (n.fraction.empty() ? "" : "." + n.fraction));
    if (!parsed) {
      n.refusal = "Die Zahl hat keine Ziffer.";
      return n;
    }
    number = runtime::Round(*parsed, decimals);
  }
  *value = decimals > 0 ? Value::Float(number, decimals) : Value(static_cast<long long>(std::llround(number)));
  return n;
}

// The hint for number text that is refused, with an example in the
// field's form.
std::string NumberHint(const std::string& text, const std::string& reason, const FieldFormat& format,
                       const Picture& p) {
  const auto [dec, thou] = NumberSeparators(p);
  const int decimals = FieldDecimals(format, p) < 0 ? 2 : FieldDecimals(format, p);
  // The example fits the field: no more places than it holds.
  const int places = FieldPlaces(format, p);
  std::string example = places > 0 && places < 4 ? std::string("123").substr(0, static_cast<std::size_t>(places))
                                                 : std::string("1") + thou + "234";
  if (decimals > 0) example += dec + std::string("567890").substr(0, static_cast<std::size_t>(std::min(decimals, 6)));
  return "Keine zulässige Zahl: "_a + runtime::AllTrim(text) + "\r\n" + reason + "\r\nBeispiel: " + example;
}

// Upper-cases typed text, or keeps a number field from taking more places
// than it holds; a filter the edit had from its styles runs first.
class PictureValidator : public QValidator {
 public:
  enum class Kind { Number, Upper };

  // `integerPlaces`: the places a number field has before its decimals,
  // a minus sign taking one of them; 0: no limit.
  PictureValidator(Kind kind, char decimal, char thousands, QValidator* inner, QObject* parent,
                   int integerPlaces = 0)
      : QValidator(parent),
        kind_(kind),
        decimal_(decimal),
        thousands_(thousands),
        integerPlaces_(integerPlaces),
        inner_(inner) {}

  QValidator* Inner() const { return inner_; }

  State validate(QString& input, int& pos) const override {
    if (inner_ && inner_->validate(input, pos) == Invalid) return Invalid;
    if (kind_ == Kind::Upper) {
      input = ToQString(runtime::Upper(FromQString(input)));
      return Acceptable;
    }
    // Every character typed stays, also one that has no place in a number
    // (a letter o for a zero): the edit refuses such text with its hint
    // when it is left, rather than reading it without the character.
    // The places before the decimals as the number is read (DecimalsAt).
    const std::string text = FromQString(input);
    const std::size_t decimalsAt = std::min(DecimalsAt(text, decimal_, thousands_), text.size());
    const int integerPlaces = static_cast<int>(std::count_if(text.begin(), text.begin() + static_cast<long>(decimalsAt),
                                                             [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '-'; }));
    // A number the field cannot hold is not taken: the field refuses it.
    if (integerPlaces_ > 0 && integerPlaces > integerPlaces_) return Invalid;
    return Acceptable;
  }

 private:
  Kind kind_;
  char decimal_;
  char thousands_;
  int integerPlaces_;
  QPointer<QValidator> inner_;
};

// How typing reaches a line edit. Overwrite typing for an edit without a
// mask: a printable key with no selection first selects the characters it
// is about to replace. A date edit takes a date typed whole: while the
// date shown is fresh, the first printable key first selects the whole
// date, so that what is typed ("2.1.25", "02012025") replaces it wherever
// the caret stood and never mixes its places with those of the date shown.
// The date shown is fresh each time the user comes into the edit (the
// focus came to it, its mnemonic named it, it turned writable) and after
// the program put a text into it. A date pasted into a fresh date edit
// (Ctrl+V, Shift+Insert, the edit's menu) replaces it so too. Once typing
// began (a key typed, a paste, a caret key, Backspace or Delete), keys mend
// the text where they land.
class TypingFilter : public QObject {
 public:
  explicit TypingFilter(QLineEdit* edit) : QObject(edit), edit_(edit) {
    setObjectName("qv_typing");
    // Qt reports a change the user made as edited before it reports it as
    // changed: a change not reported as edited is the program's.
    // A change the user made (a key typed, a paste) begins the typing:
    // keys mend the text where they land from then on.
    QObject::connect(edit, &QLineEdit::textEdited, this, [this] {
      userEdit_ = true;
      fresh_ = false;
    });
    QObject::connect(edit, &QLineEdit::textChanged, this, [this] {
      if (!userEdit_) fresh_ = true;
      userEdit_ = false;
    });
    // The window's own handling takes the focus events of the edit before
    // this filter could see them; the application tells of the focus that
    // came (a pop-up menu gives it back without a change).
    QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
      if (now == edit_) fresh_ = true;
    });
  }

  void SetMode(int mode) {
    mode_ = mode;
    overwriting_ = false;
  }
  void SetDateTyping(bool on) { dates_ = on; }
  void StartAfresh() { fresh_ = true; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != edit_) return false;
    if (event->type() == QEvent::ReadOnlyChange) {
      fresh_ = true;
      return false;
    }
    // The edit's own menu (Einfügen) pastes as Ctrl+V does: a fresh date
    // is selected whole, so that a date pasted replaces it.
    if (event->type() == QEvent::ContextMenu) {
      if (dates_ && fresh_ && !edit_->isReadOnly()) edit_->selectAll();
      return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (mode_ == 1 && key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
      overwriting_ = !overwriting_;
      return true;
    }
    if (edit_->isReadOnly() || (key->modifiers() & (Qt::AltModifier | Qt::MetaModifier))) return false;
    if (IsMendingKey(key->key())) {
      fresh_ = false;
      return false;
    }
    // A date pasted while the date shown is fresh is a date entered whole,
    // as one typed: it replaces the whole date (the paste then ends the
    // freshness, as a user's change does).
    if (dates_ && fresh_ && key->matches(QKeySequence::Paste)) {
      edit_->selectAll();
      return false;
    }
    if (key->modifiers() & Qt::ControlModifier) return false;
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint()) return false;
    if (dates_) {
      if (fresh_) edit_->selectAll();
      fresh_ = false;
      return false;
    }
    const bool over = mode_ == 2 || (mode_ == 1 && overwriting_);
    if (!over || !edit_->inputMask().isEmpty() || edit_->hasSelectedText()) return false;
    const int at = edit_->cursorPosition();
    const int replace = std::min(static_cast<int>(text.size()), static_cast<int>(edit_->text().size()) - at);
    if (replace > 0) edit_->setSelection(at, replace);
    return false;
  }

 private:
  // The keys with which the user starts to mend the text where it stands.
  static bool IsMendingKey(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End ||
           key == Qt::Key_Backspace || key == Qt::Key_Delete;
  }

  QLineEdit* edit_;
  int mode_ = 0;
  bool overwriting_ = false;
  bool dates_ = false;
  bool fresh_ = true;      // the text shown waits to be replaced whole
  bool userEdit_ = false;  // the change being reported is the user's
};

// The typing filter of the line edit, installed with its first use.
TypingFilter& TypingOf(QLineEdit& edit) {
  auto* filter = edit.findChild<TypingFilter*>("qv_typing", Qt::FindDirectChildrenOnly);
  if (filter == nullptr) {
    filter = new TypingFilter(&edit);
    edit.installEventFilter(filter);
  }
  return *filter;
}

}  // namespace

std::string FormatForEdit(const Value& value, const FieldFormat& format) {
  const std::string type = TypeOf(format, value);
  const Picture p = SplitPicture(format.picture);
  if (type == "D" || IsDatePicture(p)) return runtime::DToC(value.IsDate() ? value.AsDate() : runtime::Date());
  if (value.IsNil()) return {};
  if (type == "N") {
    if (!value.IsNumeric()) return runtime::AsText(value);
    if (p.Has('Z') && value.AsNumber() == 0.0) return {};
    if (!p.mask.empty()) return runtime::LTrim(runtime::Transform(value, format.picture));
    const int decimals = format.type.empty() || format.length == 0 ? value.Decimals() : format.decimals;
    return runtime::FormatFixed(value.AsNumber(), decimals, NumberSeparators(p).first);
  }
  if (type == "L") return runtime::Transform(Value(value.AsLogical()), format.picture);
  const std::string text = value.IsString() ? value.AsString() : runtime::AsText(value);
  if (!format.picture.empty()) return runtime::Transform(Value(text), format.picture);
  return text;
}

std::optional<Value> ParseFromEdit(const std::string& text, const FieldFormat& format) {
  const std::string type = TypeOf(format, Value());
  const Picture p = SplitPicture(format.picture);
  if (type == "D" || IsDatePicture(p)) {
    if (text.find_first_of("0123456789") == std::string::npos) return Value(runtime::Date());
    const runtime::Date date = runtime::CToD(text);
    if (date.IsEmpty()) return std::nullopt;
    return Value(date);
  }
  if (type == "N") {
    Value number;
    if (!ReadNumber(text, format, p, &number).refusal.empty()) return std::nullopt;
    return number;
  }
  if (type == "L") {
    const std::string trimmed = runtime::AllTrim(text);
    const char c = trimmed.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(trimmed[0])));
    return Value(c == 'T' || c == 'Y' || c == 'J');
  }
  std::string result = text;
  if (!p.mask.empty()) {
    if (p.Has('R')) {
      // Characters of the picture that are no places stand only for show.
      std::string kept;
      for (std::size_t i = 0; i < result.size(); ++i)
        if (i >= p.mask.size() || IsTextSlot(p.mask[i])) kept += result[i];
      result = kept;
    }
    result = runtime::RTrim(result);
  }
  if (p.Has('!')) result = runtime::Upper(result);
  return Value(result);
}

std::string RefusalOf(const std::string& text, const FieldFormat& format) {
  const std::string type = TypeOf(format, Value());
  const Picture p = SplitPicture(format.picture);
  if (type == "D" || IsDatePicture(p)) {
    if (ParseFromEdit(text, format)) return {};
    return "Kein zulässiges Datum: "_a + TypedText(text, format);
  }
  if (type != "N") return {};
  Value number;
  const TypedNumber read = ReadNumber(text, format, p, &number);
  return read.refusal.empty() ? std::string() : NumberHint(text, read.refusal, format, p);
}

std::string TypedText(const std::string& text, const FieldFormat& format) {
  if (!IsDateFormat(format)) return runtime::AllTrim(text);
  // The places of a date's mask left blank were not typed, nor were the
  // mask's points before its first digit and after its last.
  const std::size_t first = text.find_first_of("0123456789");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_of("0123456789");
  return runtime::StrTran(text.substr(first, last - first + 1), " ", "");
}

bool IsDateFormat(const FieldFormat& format) {
  return TypeOf(format, Value()) == "D" || IsDatePicture(SplitPicture(format.picture));
}

std::string InputMaskOf(const FieldFormat& format) {
  const Picture p = SplitPicture(format.picture);
  const std::string type = TypeOf(format, Value());
  if (type == "D" || IsDatePicture(p)) return DateMask(p);
  if ((type != "C" && type != "M") || p.mask.empty()) return {};
  std::string mask = p.Has('!') ? ">" : "";
  for (char c : p.mask) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case '9': mask += '9'; break;
      case '#': mask += '#'; break;
      case 'A': mask += 'a'; break;
      case 'N': mask += 'n'; break;
      case 'X':
      case 'L':
      case 'Y': mask += 'x'; break;
      case '!': mask += p.Has('!') ? "x" : ">x!"; break;
      default: mask += QtLiteral(c); break;
    }
  }
  return mask;
}

void ApplyInputPicture(QLineEdit& edit, const FieldFormat& format, bool limitPlaces) {
  const std::string type = TypeOf(format, Value());
  const Picture p = SplitPicture(format.picture);
  const std::string mask = InputMaskOf(format);
  const QString qmask = ToQString(mask);
  if (edit.inputMask() != qmask) edit.setInputMask(qmask);

  // The filter the edit has from its styles, beneath a picture filter set
  // before.
  QValidator* current = const_cast<QValidator*>(edit.validator());
  QValidator* inner = current;
  if (auto* picture = dynamic_cast<PictureValidator*>(current)) {
    inner = picture->Inner();
    edit.setValidator(nullptr);
    picture->deleteLater();
  }
  const bool date = type == "D" || IsDatePicture(p);
  if (type == "N" && !date) {
    const auto [dec, thou] = NumberSeparators(p);
    // A field of length n with d decimals holds n - d - 1 places before
    // its decimal separator (n without decimals); a picture sets its own.
    const int places = limitPlaces ? FieldPlaces(format, p) : 0;
    edit.setValidator(new PictureValidator(PictureValidator::Kind::Number, dec, thou, inner, &edit, places));
  } else if (mask.empty() && p.Has('!')) {
    edit.setValidator(new PictureValidator(PictureValidator::Kind::Upper, ',', '.', inner, &edit));
  } else {
    edit.setValidator(inner);
  }
  TypingOf(edit).SetDateTyping(date);
  // A memo's length in the table is that of its reference, not its text's.
  if (type == "C" && mask.empty() && format.length > 0) edit.setMaxLength(format.length);
}

void SetOverwriteMode(QLineEdit& edit, int mode) { TypingOf(edit).SetMode(mode); }

void StartTypingAfresh(QLineEdit& edit) { TypingOf(edit).StartAfresh(); }

}  // namespace platform::gui
