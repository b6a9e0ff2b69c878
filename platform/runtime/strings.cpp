/*
 * Implements the 1-based string functions over single-byte Windows-1252 text. Case mapping uses
 * two 256-entry tables built at compile time from UpperOf and LowerOf, so Upper and Lower cost one
 * lookup per byte. The substring functions turn positions into 0-based offsets and pass them
 * through Clip, so a start or count out of range gives a shorter or empty text and never throws.
 */
#include "platform/runtime/strings.h"

#include <algorithm>
#include <array>

namespace platform::runtime {
namespace {

// A negative start becomes 0. A start at or past the end, or a count of 0 or less, gives empty
// text, and substr shortens a count that runs past the end. For example, "ABCDE" with start0 3 and
// count 10 gives "DE".
std::string_view Clip(std::string_view text, long start0, long count) {
  if (start0 < 0) start0 = 0;
  if (count <= 0 || static_cast<std::size_t>(start0) >= text.size()) return {};
  return text.substr(static_cast<std::size_t>(start0), static_cast<std::size_t>(count));
}

// The case mapping of the Windows-1252 letters, one table per direction:
// Upper and Lower map every byte of a text (an index key of upper-case
// text maps every record's field as the index is built).
constexpr unsigned char UpperOf(unsigned char b) {
  if (b >= 'a' && b <= 'z') return static_cast<unsigned char>(b - 32);
  // The 0xE0..0xFE block shifts down by 32, except 0xF7, just as LowerOf skips its partner 0xD7.
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<unsigned char>(b - 32);
  switch (b) {
    case 0x9A: return 0x8A;  // š -> Š
    case 0x9C: return 0x8C;  // œ -> Œ
    case 0x9E: return 0x8E;  // ž -> Ž
    case 0xFF: return 0x9F;  // ÿ -> Ÿ
    default: return b;
  }
}

constexpr unsigned char LowerOf(unsigned char b) {
  if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b + 32);
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<unsigned char>(b + 32);
  switch (b) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return b;
  }
}

// Map is applied to all 256 byte values, so a byte the mapping leaves alone maps to itself.
template <unsigned char (*Map)(unsigned char)>
constexpr std::array<char, 256> CaseTable() {
  std::array<char, 256> table{};
  for (int b = 0; b < 256; ++b) {
    table[static_cast<std::size_t>(b)] = static_cast<char>(Map(static_cast<unsigned char>(b)));
  }
  return table;
}

constexpr std::array<char, 256> kUpper = CaseTable<UpperOf>();
constexpr std::array<char, 256> kLower = CaseTable<LowerOf>();

std::string Mapped(std::string_view text, const std::array<char, 256>& table) {
  std::string out(text);
  for (char& c : out) c = table[static_cast<unsigned char>(c)];
  return out;
}

}  // namespace

char UpperChar(char c) { return kUpper[static_cast<unsigned char>(c)]; }

char LowerChar(char c) { return kLower[static_cast<unsigned char>(c)]; }

// A byte counts as a letter when either case table changes it. The five listed bytes count as
// letters too, though neither table changes them.
bool IsAlphaChar(char c) {
  auto b = static_cast<unsigned char>(c);
  return UpperChar(c) != c || LowerChar(c) != c || b == 0xDF || b == 0xAA || b == 0xBA ||
         b == 0xB5 || b == 0x83;
}

std::string Upper(std::string_view text) { return Mapped(text, kUpper); }

std::string Lower(std::string_view text) { return Mapped(text, kLower); }

// Only character 32 is removed, so tabs stay. Empty or all-blank text gives an empty string.
std::string LTrim(std::string_view text) {
  auto first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string RTrim(std::string_view text) {
  auto last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string AllTrim(std::string_view text) { return LTrim(RTrim(text)); }

// The text is cut or filled on the right: PadR("ABC", 5) gives "ABC  ", and PadR("ABCDEF", 4)
// gives "ABCD".
std::string PadR(std::string_view text, long n, char fill) {
  if (n <= 0) return {};
  std::string out(text.substr(0, static_cast<std::size_t>(n)));
  out.resize(static_cast<std::size_t>(n), fill);
  return out;
}

std::string PadL(std::string_view text, long n, char fill) {
  if (n <= 0) return {};
  auto size = static_cast<std::size_t>(n);
  if (text.size() >= size) return std::string(text.substr(0, size));
  // Fill goes in front, so PadL("42", 5, '0') gives "00042".
  return std::string(size - text.size(), fill) + std::string(text);
}

std::string PadC(std::string_view text, long n, char fill) {
  if (n <= 0) return {};
  auto size = static_cast<std::size_t>(n);
  if (text.size() >= size) return std::string(text.substr(0, size));
  // Integer halving puts an odd surplus on the right: "AB" centred in 5 gets 1 blank before it and
  // 2 after.
  std::size_t left = (size - text.size()) / 2;
  std::string out(left, fill);
  out += text;
  out.resize(size, fill);
  return out;
}

std::string SubStr(std::string_view text, long start) {
  // Passing the full length as the count reaches the end, because Clip shortens a count that runs
  // past it.
  return SubStr(text, start, static_cast<long>(text.size()));
}

std::string SubStr(std::string_view text, long start, long count) {
  long length = static_cast<long>(text.size());
  // A negative start counts from the end: in "ABCDE", start -2 gives offset 5 - 2 = 3, so the
  // result is "DE". A negative start beyond the length clamps to the first character.
  long start0 = start > 0 ? start - 1 : start == 0 ? 0 : std::max(0L, length + start);
  return std::string(Clip(text, start0, count));
}

std::string Left(std::string_view text, long n) { return std::string(Clip(text, 0, n)); }

std::string Right(std::string_view text, long n) {
  if (n <= 0) return {};
  auto size = static_cast<std::size_t>(n);
  // An n at or past the length returns the whole text.
  return std::string(size >= text.size() ? text : text.substr(text.size() - size));
}

std::size_t At(std::string_view search, std::string_view text) {
  if (search.empty()) return 0;
  auto pos = text.find(search);
  // The position is 1-based, so At("C", "ABCD") gives 3, and 0 can only mean no match.
  return pos == std::string_view::npos ? 0 : pos + 1;
}

std::size_t RAt(std::string_view search, std::string_view text) {
  if (search.empty()) return 0;
  auto pos = text.rfind(search);
  return pos == std::string_view::npos ? 0 : pos + 1;
}

std::string StrTran(std::string_view text, std::string_view search, std::string_view replacement,
                    long start, long count) {
  if (search.empty()) return std::string(text);
  std::string out;
  long seen = 0;
  long replaced = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto hit = text.find(search, pos);
    if (hit == std::string_view::npos) break;
    ++seen;
    out.append(text.substr(pos, hit - pos));
    // Matches are counted left to right, and matches before start are copied unchanged. For
    // example, StrTran("a-a-a", "a", "b", 2, 1) keeps the first "a", replaces the second, then
    // stops because replaced has reached count, giving "a-b-a".
    if (seen >= start && (count < 0 || replaced < count)) {
      out.append(replacement);
      ++replaced;
    } else {
      out.append(search);
    }
    // The search resumes after the whole match, so matches never overlap: "aaa" searched for "aa"
    // gives a single match.
    pos = hit + search.size();
  }
  // This appends the text after the last match, which is empty when the last match ended the text.
  out.append(text.substr(std::min(pos, text.size())));
  return out;
}

std::string Replicate(std::string_view text, long times) {
  std::string out;
  if (times <= 0) return out;
  out.reserve(text.size() * static_cast<std::size_t>(times));
  for (long i = 0; i < times; ++i) out.append(text);
  return out;
}

std::string Space(long n) { return n > 0 ? std::string(static_cast<std::size_t>(n), ' ') : std::string(); }

std::string Stuff(std::string_view text, long start, long remove, std::string_view insertion) {
  // A start of 0 or less acts as 1, and a start past the end appends. remove is clamped to the
  // bytes left: Stuff("ABCDE", 2, 3, "xy") keeps "A", drops "BCD" and gives "AxyE".
  auto at = static_cast<std::size_t>(std::clamp(start > 0 ? start - 1 : 0L, 0L, static_cast<long>(text.size())));
  auto cut = static_cast<std::size_t>(std::clamp(remove, 0L, static_cast<long>(text.size() - at)));
  std::string out(text.substr(0, at));
  out.append(insertion);
  out.append(text.substr(at + cut));
  return out;
}

}  // namespace platform::runtime
