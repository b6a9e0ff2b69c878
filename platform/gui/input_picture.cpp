#include "platform/gui/input_picture.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>

#include "platform/gui/qt_text.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/date.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"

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

Value ReadNumber(const std::string& text, const FieldFormat& format, const Picture& p, bool* ok) {
  *ok = true;
  const auto [dec, thou] = NumberSeparators(p);
  std::string number;
  bool point = false;
  bool digits = false;
  int typed = 0;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      number += c;
      digits = true;
      if (point) ++typed;
    } else if (c == dec && !point) {
      point = true;
      number += '.';
    } else if ((c == thou && thou != dec) || c == ' ') {
      continue;
    } else if ((c == '-' || c == '+') && !digits && !point && number.empty()) {
      if (c == '-') number += c;
    } else {
      *ok = false;
      return {};
    }
  }
  // A field's decimals are fixed; an edit without a field keeps what was
  // typed.
  int decimals = typed;
  if (format.length > 0) {
    decimals = format.decimals;
  } else if (const auto at = p.mask.find('.'); at != std::string::npos) {
    decimals = static_cast<int>(std::count_if(p.mask.begin() + static_cast<long>(at) + 1, p.mask.end(),
                                              [](char c) { return c == '9' || c == '#'; }));
  } else {
    decimals = std::max(typed, format.decimals);
  }
  double value = 0.0;
  if (digits) {
    const auto parsed = runtime::ParseNumber(number == "-" ? "0" : number);
    if (!parsed) {
      *ok = false;
      return {};
    }
    value = runtime::Round(*parsed, decimals);
  }
  if (decimals > 0) return Value::Float(value, decimals);
  return Value(static_cast<long long>(std::llround(value)));
}

// Keeps what the field type lets the user type; a filter the edit had from
// its styles runs first.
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
    int integerPlaces = 0;
    bool decimals = false;
    for (QChar c : input) {
      const char16_t u = c.unicode();
      const bool allowed = (u >= '0' && u <= '9') || u == ' ' || u == '-' || u == '+' ||
                           u == static_cast<unsigned char>(decimal_) || u == static_cast<unsigned char>(thousands_);
      if (!allowed) return Invalid;
      if (u == static_cast<unsigned char>(decimal_)) decimals = true;
      if (!decimals && ((u >= '0' && u <= '9') || u == '-')) ++integerPlaces;
    }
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

// Overwrite typing for a line edit without a mask: a printable key with no
// selection first selects the characters it is about to replace.
class OverwriteFilter : public QObject {
 public:
  explicit OverwriteFilter(QLineEdit* edit) : QObject(edit), edit_(edit) { setObjectName("qv_overwrite"); }

  void SetMode(int mode) {
    mode_ = mode;
    overwriting_ = false;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != edit_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (mode_ == 1 && key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
      overwriting_ = !overwriting_;
      return true;
    }
    const bool over = mode_ == 2 || (mode_ == 1 && overwriting_);
    if (!over || !edit_->inputMask().isEmpty() || edit_->hasSelectedText() || edit_->isReadOnly()) return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint()) return false;
    const int at = edit_->cursorPosition();
    const int replace = std::min(static_cast<int>(text.size()), static_cast<int>(edit_->text().size()) - at);
    if (replace > 0) edit_->setSelection(at, replace);
    return false;
  }

 private:
  QLineEdit* edit_;
  int mode_ = 0;
  bool overwriting_ = false;
};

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
    bool ok = true;
    Value number = ReadNumber(runtime::AllTrim(text), format, p, &ok);
    if (!ok) return std::nullopt;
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
    const int places = limitPlaces && format.length > 0 && p.mask.empty()
                           ? std::max(format.length - (format.decimals > 0 ? format.decimals + 1 : 0), 1)
                           : 0;
    edit.setValidator(new PictureValidator(PictureValidator::Kind::Number, dec, thou, inner, &edit, places));
  } else if (mask.empty() && p.Has('!')) {
    edit.setValidator(new PictureValidator(PictureValidator::Kind::Upper, ',', '.', inner, &edit));
  } else {
    edit.setValidator(inner);
  }
  // A memo's length in the table is that of its reference, not its text's.
  if (type == "C" && mask.empty() && format.length > 0) edit.setMaxLength(format.length);
}

void SetOverwriteMode(QLineEdit& edit, int mode) {
  auto* filter = edit.findChild<OverwriteFilter*>("qv_overwrite", Qt::FindDirectChildrenOnly);
  if (filter == nullptr) {
    filter = new OverwriteFilter(&edit);
    edit.installEventFilter(filter);
  }
  filter->SetMode(mode);
}

}  // namespace platform::gui
