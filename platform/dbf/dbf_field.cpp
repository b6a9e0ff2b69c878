#include "platform/dbf/dbf_field.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/dbf/dbf_error.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"

namespace platform::dbf {
namespace rt = platform::runtime;

std::string ToTableText(std::string_view text) {
  return rt::ProcessSettings().ansi ? std::string(text) : rt::Cp1252ToCp850(text);
}

std::string FromTableText(std::string_view bytes) {
  return rt::ProcessSettings().ansi ? std::string(bytes) : rt::Cp850ToCp1252(bytes);
}

double ParseFieldNumber(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\0')) ++i;
  // A plus sign may stand before the digits, a minus sign is read with them.
  if (i < bytes.size() && bytes[i] == '+') {
    ++i;
    if (i < bytes.size() && bytes[i] == '-') return 0.0;
  }
  // Digits with at most one point, up to the first other character.
  const char* first = bytes.data() + i;
  const char* last = bytes.data() + bytes.size();
  const char* p = first;
  if (p < last && *p == '-') ++p;
  bool digits = false;
  bool point = false;
  for (; p < last; ++p) {
    if (*p >= '0' && *p <= '9') {
      digits = true;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0.0;
  double value = 0.0;
  std::from_chars(first, p, value, std::chars_format::fixed);
  return value == 0.0 ? 0.0 : value;
}

rt::Value DecodeField(const FieldDef& field, std::string_view bytes) {
  switch (field.type) {
    case 'C': return rt::Value(FromTableText(bytes));
    case 'N': return rt::Value::Float(ParseFieldNumber(bytes), field.decimals);
    case 'D': return rt::Value(rt::SToD(bytes));
    case 'L': {
      char c = bytes.empty() ? ' ' : bytes[0];
      return rt::Value(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    default: return rt::Value();
  }
}

namespace {

// 10^n for the widths a numeric field can have.
double PowerOfTen(int n) {
  static const auto table = [] {
    std::array<double, 256> t{};
    double p = 1.0;
    for (double& v : t) {
      v = p;
      p *= 10.0;
    }
    return t;
  }();
  return table[static_cast<std::size_t>(std::clamp(n, 0, 255))];
}

// Writes a number right-aligned into the `width` bytes at `out`: its sign,
// the digits of `magnitude` with the point before the last `fraction` of
// them (a zero before the point when no digit stands there), and zeros up
// to `decimals` decimals (no point without decimals). False, writing
// nothing, when it needs more room. At most 18 decimals.
bool WriteDigitsRightAligned(unsigned long long magnitude, bool negative, int fraction, int decimals, int width,
                             char* out) {
  char text[48];
  char* const end = text + sizeof text;
  char* p = end;
  for (int z = fraction; z < decimals; ++z) *--p = '0';
  for (int d = 0; d < fraction; ++d) {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  if (decimals > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--p = '-';
  const auto size = static_cast<int>(end - p);
  if (size > width) return false;
  std::memset(out, ' ', static_cast<std::size_t>(width - size));
  std::memcpy(out + (width - size), p, static_cast<std::size_t>(size));
  return true;
}

unsigned long long Magnitude(long long n) {
  return n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
}

// Writes the text of a number right-aligned into the `length` bytes at
// `out`; false when it does not fit.
bool WriteNumberText(double value, int length, int decimals, char* out) {
  if (!std::isfinite(value) || std::fabs(value) >= PowerOfTen(length)) return false;
  const bool whole = value == std::trunc(value) && std::fabs(value) < 1e15;
  if (decimals >= 0 && decimals <= 15) {
    if (whole) {
      // Whole numbers need no rounding: their digits, the point and zeros.
      const auto n = static_cast<long long>(value);
      return WriteDigitsRightAligned(Magnitude(n), n < 0, 0, decimals, length, out);
    }
    const double scale = PowerOfTen(decimals);
    if (decimals > 0 && std::fabs(value) * scale < 0x1p51) {
      // Most amounts: the value in units of the last decimal, as a whole
      // number. When that number with the point set reads back as the
      // value, it is the text the search below would find (no other text
      // of as many decimals reads back as it at this size).
      const double scaled = value * scale;
      const auto units = static_cast<long long>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
      if (static_cast<double>(units) / scale == value)
        return WriteDigitsRightAligned(Magnitude(units), units < 0, decimals, decimals, length, out);
    }
  }
  char buffer[80];
  char* const begin = buffer;
  char* const end = buffer + sizeof buffer;
  // The decimals the digits lack, as zeros (after a point when they have
  // none); nullptr when the buffer is too small.
  auto withZeros = [&](char* digitsEnd, int have) -> char* {
    if (decimals <= 0) return digitsEnd;
    if (have == 0) {
      if (digitsEnd >= end) return nullptr;
      *digitsEnd++ = '.';
    }
    const auto zeros = static_cast<std::size_t>(decimals - have);
    if (static_cast<std::size_t>(end - digitsEnd) < zeros) return nullptr;
    std::memset(digitsEnd, '0', zeros);
    return digitsEnd + zeros;
  };
  char* digitsEnd = nullptr;
  if (whole) {
    digitsEnd = withZeros(std::to_chars(begin, end, static_cast<long long>(value)).ptr, 0);
  } else if (decimals > 0) {
    // The shortest text that reads back as the value is the number the user
    // sees; with no more decimals than the field has, rounding leaves it as
    // it is and only zeros follow.
    auto res = std::to_chars(begin, end, value, std::chars_format::fixed);
    if (res.ec == std::errc()) {
      const void* point = std::memchr(begin, '.', static_cast<std::size_t>(res.ptr - begin));
      const int have = point ? static_cast<int>(res.ptr - static_cast<const char*>(point) - 1) : 0;
      if (have <= decimals) digitsEnd = withZeros(res.ptr, have);
    }
  }
  std::string rounded;
  std::string_view text;
  if (digitsEnd != nullptr) {
    text = std::string_view(begin, static_cast<std::size_t>(digitsEnd - begin));
  } else {
    rounded = rt::FormatFixed(value, decimals, '.');
    text = rounded;
  }
  const auto width = static_cast<std::size_t>(length);
  if (text.size() > width) return false;
  std::memset(out, ' ', width - text.size());
  std::memcpy(out + (width - text.size()), text.data(), text.size());
  return true;
}

}  // namespace

std::optional<std::string> NumberFieldText(double value, int length, int decimals) {
  std::string out(static_cast<std::size_t>(std::max(length, 0)), ' ');
  if (!WriteNumberText(value, length, decimals, out.data())) return std::nullopt;
  return out;
}

bool NumberFitsField(double value, int length, int decimals) {
  char small[64];
  if (length <= static_cast<int>(sizeof small)) return WriteNumberText(value, length, decimals, small);
  return NumberFieldText(value, length, decimals).has_value();
}

namespace {

[[noreturn]] void TypeMismatch(const FieldDef& field, std::string_view path) {
  std::string text = "Falscher Datentyp für Feld "_a;
  text += field.name;
  text += " (";
  text += field.type;
  text += ") in ";
  text += path;
  ThrowEngineError(text);
}

}  // namespace

void EncodeField(const FieldDef& field, const rt::Value& value, char* out, std::string_view path) {
  const auto width = static_cast<std::size_t>(field.length);
  switch (field.type) {
    case 'C': {
      if (!value.IsString()) TypeMismatch(field, path);
      const std::string_view text = std::string_view(value.AsString()).substr(0, width);
      // Text without accented letters is the same in both code pages.
      const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
      if (plain) {
        std::memcpy(out, text.data(), text.size());
        std::memset(out + text.size(), ' ', width - text.size());
        return;
      }
      std::string bytes = ToTableText(text);
      std::memcpy(out, bytes.data(), bytes.size());
      std::memset(out + bytes.size(), ' ', width - bytes.size());
      return;
    }
    case 'N': {
      if (!value.IsNumeric()) TypeMismatch(field, path);
      if (!WriteNumberText(value.AsNumber(), field.length, field.decimals, out)) {
        std::string message = "Zahl zu groß für Feld "_a;
        message += field.name;
        message += " (N " + std::to_string(field.length) + "," + std::to_string(field.decimals) + ") in ";
        message += path;
        message += ": ";
        message += std::isfinite(value.AsNumber()) ? rt::FormatFixed(value.AsNumber(), field.decimals, '.')
                                                   : std::string("keine Zahl");
        ThrowEngineError(message);
      }
      return;
    }
    case 'D': {
      if (!value.IsDate()) TypeMismatch(field, path);
      std::string text = rt::DToS(value.AsDate());
      std::memcpy(out, text.data(), width);
      return;
    }
    case 'L':
      if (!value.IsLogical()) TypeMismatch(field, path);
      out[0] = value.AsLogical() ? 'T' : 'F';
      return;
    default: TypeMismatch(field, path);
  }
}

std::uint32_t DecodeMemoBlock(std::string_view bytes, std::string_view path) {
  std::uint64_t block = 0;
  bool digits = false;
  bool ended = false;  // blanks after the digits
  for (char c : bytes) {
    if (c == ' ' || c == '\0') {
      ended = digits;
      continue;
    }
    if (c < '0' || c > '9' || ended) ThrowDamaged(path, "ungültige Blocknummer im Memofeld"_a);
    digits = true;
    block = block * 10 + static_cast<std::uint64_t>(c - '0');
    if (block > 0xFFFFFFFFu) ThrowDamaged(path, "ungültige Blocknummer im Memofeld"_a);
  }
  return static_cast<std::uint32_t>(block);
}

void EncodeMemoBlock(std::uint32_t block, char* out) {
  std::memset(out, ' ', 10);
  if (block == 0) return;
  std::string text = std::to_string(block);
  std::memcpy(out + 10 - text.size(), text.data(), text.size());
}

}  // namespace platform::dbf
