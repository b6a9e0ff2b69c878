/*
 * Converts run-time values to text and back: type letters, display text, fixed-width numbers,
 * picture-driven formatting, number parsing and the emptiness test. Transform parses its picture
 * once into a Picture, then sends numbers through NumberByMask (or Str when there is no template)
 * and text through TextByMask. The decimal and thousands separators are read from the process
 * settings on every call, so a change to them shows in the next result.
 */
#include "platform/runtime/convert.h"

#include <cctype>
#include <cmath>

#include "platform/runtime/numbers.h"
#include "platform/runtime/object.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"

namespace platform::runtime {

// Integers and floats share the letter "N"; a type the switch does not name falls through to "U".
std::string ValType(const Value& value) {
  switch (value.type()) {
    case Type::Nil: return "U";
    case Type::Integer:
    case Type::Float: return "N";
    case Type::Date: return "D";
    case Type::String: return "C";
    case Type::Logical: return "L";
    case Type::Array: return "A";
    case Type::Object: return "O";
    case Type::Symbol: return "#";
    case Type::CodeBlock: return "B";
  }
  return "U";
}

std::string AsText(const Value& value) {
  switch (value.type()) {
    case Type::Nil: return "NIL";
    case Type::Integer:
    case Type::Float: return FormatNumber(value.AsNumber(), value.Decimals());
    case Type::Date: return DToC(value.AsDate());
    case Type::String: return value.AsString();
    case Type::Logical: return value.AsLogical() ? ".T." : ".F.";
    case Type::Symbol: return value.AsSymbol().Name();
    case Type::Array: return "{[" + std::to_string(value.AsArray()->size()) + "]}";
    case Type::Object: return "{" + value.AsObject()->ClassName().Name() + "}";
    case Type::CodeBlock: return "{||...}";
  }
  return {};
}

// Traced: 3.14 with two stored decimals and no arguments takes decimals 2 and length 13 (10 + 2 +
// 1 for the separator), so "3.14" is right-aligned in 13. Length 5 alone gives "    3"; 12345 with
// length 3 gives "***".
std::string Str(const Value& value, int length, int decimals) {
  if (!value.IsNumeric()) return {};
  if (decimals < 0) decimals = length >= 0 ? 0 : value.Decimals();
  if (length < 0) length = 10 + (decimals > 0 ? decimals + 1 : 0);
  std::string text = FormatNumber(value.AsNumber(), decimals);
  if (static_cast<int>(text.size()) > length) return std::string(static_cast<std::size_t>(length), '*');
  return PadL(text, length);
}

namespace {

struct Picture {
  std::string functions;  // upper case, without '@'
  std::string mask;
  bool Has(char f) const { return functions.find(f) != std::string::npos; }
};

Picture ParsePicture(std::string_view picture) {
  Picture p;
  if (!picture.empty() && picture.front() == '@') {
    auto space = picture.find(' ');
    // Without a blank, everything after '@' is functions and the template stays empty, so "@Z"
    // gives functions "Z" and no mask.
    p.functions = Upper(picture.substr(1, space == std::string_view::npos ? picture.npos : space - 1));
    if (space != std::string_view::npos) p.mask = std::string(picture.substr(space + 1));
  } else {
    p.mask = std::string(picture);
  }
  return p;
}

bool IsDigitSlot(char c) { return c == '9' || c == '#' || c == '*' || c == '$'; }

// Rounds to as many places as there are digit slots after the mask's '.', then fills the whole
// part from right to left. Mask "999.99" with -1.5 gives digits "1.50", needed "-1", 3 slots and "
// -1.50". When sign and digits need more slots than there are, the whole field is asterisks.
std::string NumberByMask(double number, const Picture& p, char decimalSep, char thousandsSep) {
  const std::string& mask = p.mask;
  auto point = mask.find('.');
  int decimals = 0;
  if (point != std::string::npos)
    for (std::size_t i = point + 1; i < mask.size(); ++i) decimals += IsDigitSlot(mask[i]) ? 1 : 0;
  std::string digits = FormatFixed(std::fabs(number), decimals, '.');
  // The sign comes from the rounded value, so -0.001 under two places shows no minus.
  bool negative = Round(number, decimals) < 0;
  auto dot = digits.find('.');
  std::string whole = digits.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : digits.substr(dot + 1);
  std::string sign = negative ? "-" : "";

  const std::size_t end = point == std::string::npos ? mask.size() : point;
  std::size_t slots = 0;
  for (std::size_t i = 0; i < end; ++i) slots += IsDigitSlot(mask[i]) ? 1 : 0;
  // A value below one drops its leading zero when the mask has no room for it.
  if (whole == "0" && sign.size() + 1 > slots && decimals > 0) whole.clear();
  // Traced: mask "9.99" with -0.5 has one slot for "-0", so the zero goes and the result is
  // "-.50".
  std::string needed = sign + whole;
  if (needed.size() > slots) return std::string(mask.size(), '*');

  std::string out(mask.size(), ' ');
  long k = static_cast<long>(needed.size()) - 1;
  for (long i = static_cast<long>(end) - 1; i >= 0; --i) {
    char m = mask[static_cast<std::size_t>(i)];
    char fill = m == '*' ? '*' : m == '$' ? '$' : ' ';
    if (IsDigitSlot(m)) {
      out[static_cast<std::size_t>(i)] = k >= 0 ? needed[static_cast<std::size_t>(k--)] : fill;
    } else if (m == ',') {
      // A comma gets the separator only while digits remain to its left: mask "9,999" with 12
      // gives "   12".
      out[static_cast<std::size_t>(i)] = k >= 0 ? thousandsSep : ' ';
    } else {
      out[static_cast<std::size_t>(i)] = m;
    }
  }
  if (point != std::string::npos) {
    out[point] = decimalSep;
    std::size_t f = 0;
    for (std::size_t i = point + 1; i < mask.size(); ++i)
      out[i] = IsDigitSlot(mask[i]) ? fraction[f++] : mask[i];
  }
  return out;
}

// Fills the template's slot letters with the text in order, '!' slots upper-casing. "ABCD" under
// "XX-XX" gives "AB-D " without R and "AB-CD" with R; slots past the end of the text become
// blanks.
std::string TextByMask(const std::string& text, const Picture& p) {
  std::string out;
  std::size_t k = 0;
  for (char m : p.mask) {
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(m)));
    bool slot = u == 'X' || u == '9' || u == 'A' || u == 'N' || u == '!' || u == '#' || u == 'L' || u == 'Y';
    if (!slot) {
      out += m;
      if (!p.Has('R') && k < text.size()) ++k;  // without R a literal takes the character's place
      continue;
    }
    char c = k < text.size() ? text[k++] : ' ';
    out += u == '!' ? UpperChar(c) : c;
  }
  return out;
}

}  // namespace

std::string Transform(const Value& value, std::string_view picture) {
  Picture p = ParsePicture(picture);
  std::string out;
  switch (value.type()) {
    case Type::Integer:
    case Type::Float: {
      const Settings& s = ProcessSettings();
      // Function E forces a decimal comma and a thousands point whatever the settings hold.
      char dec = p.Has('E') ? ',' : s.decimalSeparator;
      char thou = p.Has('E') ? '.' : s.thousandsSeparator;
      if (p.Has('Z') && value.AsNumber() == 0.0) {
        // Z blanks a zero in a field as wide as the template, or as wide as Str would make it when
        // there is no template.
        out = std::string(p.mask.empty() ? Str(value).size() : p.mask.size(), ' ');
      } else if (p.mask.empty()) {
        out = Str(value);
        if (p.Has('E'))
          for (char& c : out) c = c == s.decimalSeparator ? ',' : c;
      } else {
        out = NumberByMask(value.AsNumber(), p, dec, thou);
      }
      // B moves the text left while keeping its width: "  12" becomes "12  ".
      if (p.Has('B')) out = PadR(LTrim(out), static_cast<long>(out.size()));
      return out;
    }
    case Type::String:
      out = p.mask.empty() ? value.AsString() : TextByMask(value.AsString(), p);
      return p.Has('!') ? Upper(out) : out;
    case Type::Date:
      return DToC(value.AsDate());
    case Type::Logical: {
      // A Y or y anywhere in the template switches to Y/N; otherwise T/F.
      bool yesNo = p.mask.find_first_of("Yy") != std::string::npos;
      return value.AsLogical() ? (yesNo ? "Y" : "T") : (yesNo ? "N" : "F");
    }
    default:
      return {};
  }
}

// Reads an optional sign, digits and the first point, stopping at any other character: "
// 12.50abc" gives a float 12.5 with 2 decimals, "7" an integer 7, and text starting with a letter
// an integer 0.
Value Val(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string number;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) number += text[i++];
  bool seenPoint = false;
  int decimals = 0;
  const char sep = ProcessSettings().decimalSeparator;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      number += c;
      decimals += seenPoint ? 1 : 0;
    } else if ((c == '.' || c == sep) && !seenPoint) {
      seenPoint = true;
      number += '.';
    } else {
      break;
    }
  }
  auto parsed = ParseNumber(number);
  double v = parsed ? *parsed : 0.0;
  // Without a point the result is an integer; with one, a float that keeps the count of digits
  // read after it, so "1.500" keeps 3.
  if (!seenPoint) return Value(static_cast<long long>(v));
  return Value::Float(v, decimals);
}

bool Empty(const Value& value) {
  switch (value.type()) {
    case Type::Nil: return true;
    case Type::Integer:
    case Type::Float: return value.AsNumber() == 0.0;
    case Type::Date: return value.AsDate().IsEmpty();
    case Type::String:
      // Text made only of blanks, tabs, carriage returns and line feeds counts as empty, as does
      // the empty text.
      return value.AsString().find_first_not_of(" \t\r\n") == std::string::npos;
    case Type::Logical: return !value.AsLogical();
    case Type::Array: return value.AsArray()->empty();
    case Type::Symbol: return value.AsSymbol().IsEmpty();
    case Type::Object:
    case Type::CodeBlock: return false;
  }
  return true;
}

}  // namespace platform::runtime
