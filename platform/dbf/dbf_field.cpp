#include "platform/dbf/dbf_field.h"

#include <algorithm>
#include <array>
#include <bit>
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

namespace {

// 10^n for the widths a numeric field can have (each the one before times
// ten, as the table was always built).
constexpr std::array<double, 256> kPowersOfTen = [] {
  std::array<double, 256> t{};
  double p = 1.0;
  for (double& v : t) {
    v = p;
    p *= 10.0;
  }
  return t;
}();

double PowerOfTen(int n) { return kPowersOfTen[static_cast<std::size_t>(std::clamp(n, 0, 255))]; }

}  // namespace

double ParseFieldNumber(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\0')) ++i;
  // A plus sign may stand before the digits, a minus sign is read with them.
  if (i < bytes.size() && bytes[i] == '+') {
    ++i;
    if (i < bytes.size() && bytes[i] == '-') return 0.0;
  }
  // Digits with at most one point, up to the first other character, read
  // in one pass as a whole number (it overflows past 19 digits; those
  // texts take the full reading below) and the place of the point.
  const char* first = bytes.data() + i;
  const char* last = bytes.data() + bytes.size();
  const char* p = first;
  const bool negative = p < last && *p == '-';
  if (negative) ++p;
  const char* const start = p;
  const char* point = nullptr;
  std::uint64_t whole = 0;
  for (; p < last; ++p) {
    const auto digit = static_cast<unsigned>(static_cast<unsigned char>(*p) - '0');
    if (digit <= 9) {
      whole = whole * 10 + digit;
    } else if (*p == '.' && point == nullptr) {
      point = p;
    } else {
      break;
    }
  }
  const auto digits = static_cast<int>(p - start) - (point != nullptr ? 1 : 0);
  const int fraction = point != nullptr ? static_cast<int>(p - point - 1) : 0;
  if (digits == 0) return 0.0;
  if (digits <= 19 && whole <= (std::uint64_t{1} << 53) && fraction <= 22) {
    // Both the whole number and the power of ten are exact doubles, so the
    // one rounding of the division gives the double nearest to the text,
    // as a full reading of the text does.
    const double value = static_cast<double>(whole) / kPowersOfTen[static_cast<std::size_t>(fraction)];
    if (value == 0.0) return 0.0;
    return negative ? -value : value;
  }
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

// 10^n as whole numbers, n = 0..19.
constexpr std::array<unsigned long long, 20> kTens = [] {
  std::array<unsigned long long, 20> t{};
  unsigned long long p = 1;
  for (auto& v : t) {
    v = p;
    p *= 10;
  }
  return t;
}();

// v / 100 and v / 10 by multiplication with the reciprocal, written out:
// the compiler turns a division by a constant into this only where it
// deems the code hot, and a division instruction costs dozens of cycles.
__extension__ typedef unsigned __int128 Wide;
[[gnu::always_inline]] inline unsigned long long DivideBy100(unsigned long long v) {
  return static_cast<unsigned long long>((static_cast<Wide>(v >> 2) * 0x28F5C28F5C28F5C3ull) >> 66);
}
[[gnu::always_inline]] inline unsigned long long DivideBy10(unsigned long long v) {
  return static_cast<unsigned long long>((static_cast<Wide>(v) * 0xCCCCCCCCCCCCCCCDull) >> 67);
}

// Writes the two digits of `pair` (below 100) at `at`.
[[gnu::always_inline]] inline void PutPair(unsigned long long pair, char* at) {
  at[0] = rt::kDigitPairs[2 * pair];
  at[1] = rt::kDigitPairs[2 * pair + 1];
}

// Writes the lowest `count` digits of `v` so that they end at `end`;
// returns what is left of `v` before them.
[[gnu::always_inline]] inline unsigned long long PutDigits(unsigned long long v, int count, char* end) {
  for (; count >= 2; count -= 2) {
    const unsigned long long rest = DivideBy100(v);
    end -= 2;
    PutPair(v - rest * 100, end);
    v = rest;
  }
  if (count == 1) {
    const unsigned long long rest = DivideBy10(v);
    end[-1] = static_cast<char>('0' + (v - rest * 10));
    v = rest;
  }
  return v;
}

// Writes a number right-aligned into the `width` bytes at `out`: its sign,
// the digits of `magnitude` with the point before the last `fraction` of
// them (a zero before the point when no digit stands there), and zeros up
// to `decimals` decimals (no point without decimals). False, writing
// nothing, when it needs more room. At most 18 decimals.
[[gnu::always_inline]] inline bool WriteDigitsRightAligned(unsigned long long magnitude, bool negative, int fraction,
                                                          int decimals, int width, char* out) {
  // Whether it fits follows from the field alone: the whole digits have
  // `room` places, so the magnitude must stay below 10^(room + fraction).
  // How many digits it has is left to the writing below, which stops when
  // they are done (no count of digits ahead of them).
  const int room = width - (negative ? 1 : 0) - (decimals > 0 ? 1 + decimals : 0);
  if (room < 1) return false;
  if (room + fraction < 20 && magnitude >= kTens[static_cast<std::size_t>(room + fraction)]) return false;
  // Blanks over the whole field first, eight at a time (the last eight
  // overlapping the ones before), so that how many there are decides no
  // branch; the digits then overwrite their part.
  if (width >= 8) {
    for (char* q = out; q < out + width - 8; q += 8) std::memcpy(q, "        ", 8);
    std::memcpy(out + width - 8, "        ", 8);
  } else {
    std::memset(out, ' ', static_cast<std::size_t>(width));
  }
  char* p = out + width;
  for (int z = fraction; z < decimals; ++z) *--p = '0';
  unsigned long long whole = PutDigits(magnitude, fraction, p);
  p -= fraction;
  if (decimals > 0) *--p = '.';
  // The whole digits, two at a time from the right, at least one.
  while (whole >= 100) {
    const unsigned long long rest = DivideBy100(whole);
    p -= 2;
    PutPair(whole - rest * 100, p);
    whole = rest;
  }
  if (whole >= 10) {
    p -= 2;
    PutPair(whole, p);
  } else {
    *--p = static_cast<char>('0' + whole);
  }
  if (negative) *--p = '-';
  return true;
}

unsigned long long Magnitude(long long n) {
  return n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
}

// The rest of WriteNumberText: numbers of 10^15 and more, numbers with more
// than 15 decimals, and values that are not a whole number of units of the
// last decimal. Kept apart so that the usual numbers take a short path.
[[gnu::noinline]] bool WriteNumberTextByRounding(double value, int length, int decimals, char* out) {
  const bool whole = value == std::trunc(value) && std::fabs(value) < 1e15;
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

// What WriteNumberText leaves to the rounding: whole numbers below 10^15
// (their digits, the point and zeros) and the rest (numbers of 10^15 and
// more, more than 15 decimals, values that are not a whole number of units
// of the last decimal).
[[gnu::noinline]] bool WriteNumberTextSlowly(double value, int length, int decimals, char* out) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < PowerOfTen(length))) return false;  // also infinities and NaN
  if (decimals >= 0 && decimals <= 15 && magnitude < 1e15 && value == std::trunc(value)) {
    const auto n = static_cast<long long>(value);
    return WriteDigitsRightAligned(Magnitude(n), n < 0, 0, decimals, length, out);
  }
  return WriteNumberTextByRounding(value, length, decimals, out);
}

// Whether `units` / 10^decimals, divided as doubles, gives `magnitude`
// (positive, below 2^51 units); that is, whether `magnitude` is the double
// nearest to that quotient. Proved in whole numbers where the answer is
// clear: with magnitude = m / 2^s (m of 53 bits, not a power of two, so
// that its neighbours lie 2^-s on either side), it is the nearest exactly
// when |m * 10^d - units * 2^s| < 10^d / 2, that is when
// m * 10^d - units * 2^s + 10^d / 2 lies strictly between 0 and 10^d (one
// comparison in wrapping arithmetic, as the sign of the difference is
// anyone's guess). The products need not fit in 64 bits: `units` lies
// within one of m * 10^d / 2^s (the roundings of the scaled value, below
// 2^51, and of the half added to it), so the difference is at most
// 2^s <= 2^63 in size and its remainder modulo 2^64 tells whether it lies
// in the window. A tie, a power of two and tiny values take the division
// itself.
[[gnu::always_inline]] inline bool UnitsReadBackAs(double magnitude, unsigned long long units, int decimals,
                                                   double scale) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto exponent = static_cast<int>(bits >> 52);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const int shift = 1075 - exponent;
  if (exponent != 0 && fraction != 0 && shift >= 1 && shift <= 63) {
    const std::uint64_t tens = kTens[static_cast<std::size_t>(decimals)];
    const std::uint64_t a = (fraction | std::uint64_t{1} << 52) * tens;
    const std::uint64_t b = units << shift;
    const std::uint64_t shifted = a - b + tens / 2;
    if (shifted - 1 < tens - 1) return true;
    if (shifted != 0 && shifted != tens) return false;
  }
  return static_cast<double>(units) / scale == magnitude;
}

// Writes the text of a number right-aligned into the `length` bytes at
// `out`; false when it does not fit.
[[gnu::always_inline]] inline bool WriteNumberText(double value, int length, int decimals, char* out) {
  if (decimals > 0 && decimals <= 15) {
    // Most amounts: the value in units of the last decimal, as a whole
    // number. When that number with the point set reads back as the value,
    // it is the text the rounding would find (no other text of as many
    // decimals reads back as it at this size); for a whole value it is its
    // digits and zeros. Too wide a number has too many digits to fit.
    const double scale = kPowersOfTen[static_cast<std::size_t>(decimals)];
    const double magnitude = std::fabs(value);
    const double scaled = magnitude * scale;
    if (scaled < 0x1p51) {  // false for NaN
      const auto units = static_cast<unsigned long long>(scaled + 0.5);
      if (UnitsReadBackAs(magnitude, units, decimals, scale))
        return WriteDigitsRightAligned(units, value < 0 && units != 0, decimals, decimals, length, out);
    }
  }
  return WriteNumberTextSlowly(value, length, decimals, out);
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

namespace {

// Writes a whole number the way WriteNumberText writes it as a double, its
// digits straight from the integer where the double holds it exactly.
bool WriteIntegerText(long long n, int length, int decimals, char* out) {
  constexpr long long kExact = 1000000000000000;  // 1e15, below which the double path is the same
  if (n <= -kExact || n >= kExact || decimals < 0 || decimals > 15)
    return WriteNumberText(static_cast<double>(n), length, decimals, out);
  // Whether it fits is decided there: its whole digits have no more room
  // than the field's width.
  return WriteDigitsRightAligned(Magnitude(n), n < 0, 0, decimals, length, out);
}

// Whether the text has no byte above 0x7F, eight bytes at a time.
bool IsPlainAscii(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if ((word & 0x8080808080808080ull) != 0) return false;
  }
  for (; p < end; ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  }
  return true;
}

// A text with accented letters, in the table's code page, padded.
[[gnu::noinline]] void EncodeTableText(std::string_view text, std::size_t width, char* out) {
  const std::string bytes = ToTableText(text);
  std::memcpy(out, bytes.data(), bytes.size());
  std::memset(out + bytes.size(), ' ', width - bytes.size());
}

[[noreturn]] void NumberTooWide(const FieldDef& field, double value, std::string_view path) {
  std::string message = "Zahl zu groß für Feld "_a;
  message += field.name;
  message += " (N " + std::to_string(field.length) + "," + std::to_string(field.decimals) + ") in ";
  message += path;
  message += ": ";
  message += std::isfinite(value) ? rt::FormatFixed(value, field.decimals, '.') : std::string("keine Zahl");
  ThrowEngineError(message);
}

}  // namespace

void EncodeField(const FieldDef& field, const rt::Value& value, char* out, std::string_view path) {
  const auto width = static_cast<std::size_t>(field.length);
  const rt::Type type = value.type();
  switch (field.type) {
    case 'C': {
      if (type != rt::Type::String) TypeMismatch(field, path);
      const std::string_view text = std::string_view(value.AsString()).substr(0, width);
      // Text without accented letters is the same in both code pages.
      if (!IsPlainAscii(text)) return EncodeTableText(text, width, out);
      std::memcpy(out, text.data(), text.size());
      std::memset(out + text.size(), ' ', width - text.size());
      return;
    }
    case 'N': {
      if (type == rt::Type::Integer) {
        const std::int64_t n = value.AsInteger();
        if (!WriteIntegerText(n, field.length, field.decimals, out)) NumberTooWide(field, static_cast<double>(n), path);
        return;
      }
      if (type != rt::Type::Float) TypeMismatch(field, path);
      const double number = value.AsNumber();
      if (!WriteNumberText(number, field.length, field.decimals, out)) NumberTooWide(field, number, path);
      return;
    }
    case 'D':
      if (type != rt::Type::Date) TypeMismatch(field, path);
      if (width == 8) {
        rt::WriteDToS(value.AsDate(), out);
      } else {
        char text[8];
        rt::WriteDToS(value.AsDate(), text);
        std::memcpy(out, text, std::min<std::size_t>(width, 8));
      }
      return;
    case 'L':
      if (type != rt::Type::Logical) TypeMismatch(field, path);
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
