/*
 * Converts text between Windows-1252, UTF-8 and CP850. The UTF-8 paths map each byte or decoded
 * code point through the header's Windows-1252 helpers. The lenient path passes malformed bytes
 * through and writes '?' for characters it cannot map, while the strict path fails the whole text
 * instead. The CP850 paths rewrite only bytes from 0x80 up, using a 128-entry table and its
 * inverse, which is built at compile time from the forward table.
 */
#include "platform/runtime/codepage.h"

#include <cstdint>
#include <cstring>

namespace platform::runtime {
namespace {

// CP850 byte 0x80 + i -> Windows-1252 byte.
constexpr std::array<unsigned char, 128> kCp850To1252 = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xF8, 0xA3, 0xD8, 0xD7, 0x83,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAE, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0x80, 0x81, 0x82, 0x84, 0x85, 0xC1, 0xC2, 0xC0, 0xA9, 0x86, 0x87, 0x88, 0x89, 0xA2, 0xA5, 0x8A,
    0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0xE3, 0xC3, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0xA4,
    0xF0, 0xD0, 0xCA, 0xCB, 0xC8, 0x98, 0xCD, 0xCE, 0xCF, 0x99, 0x9A, 0x9B, 0x9C, 0xA6, 0xCC, 0x9D,
    0xD3, 0xDF, 0xD4, 0xD2, 0xF5, 0xD5, 0xB5, 0xFE, 0xDE, 0xDA, 0xDB, 0xD9, 0xFD, 0xDD, 0xAF, 0xB4,
    0xAD, 0xB1, 0x9E, 0xBE, 0xB6, 0xA7, 0xF7, 0xB8, 0xB0, 0xA8, 0xB7, 0xB9, 0xB3, 0xB2, 0x9F, 0xA0};

// Entry i says that byte 0x80+i maps to table[i], so the inverse stores 0x80+i at index
// table[i]-0x80; every entry must therefore be 0x80 or above.
constexpr std::array<unsigned char, 128> Invert(const std::array<unsigned char, 128>& table) {
  std::array<unsigned char, 128> inverse{};
  for (std::size_t i = 0; i < table.size(); ++i)
    inverse[table[i] - 0x80] = static_cast<unsigned char>(0x80 + i);
  return inverse;
}
constexpr std::array<unsigned char, 128> kCp1252To850 = Invert(kCp850To1252);

std::string MapHigh(std::string_view text, const std::array<unsigned char, 128>& table) {
  std::string out(text);
  const auto map = [&](char& c) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) c = static_cast<char>(table[byte - 0x80]);
  };
  // Table texts are mostly ASCII: eight bytes at a time are passed over
  // when none of them is high.
  std::size_t i = 0;
  // The mask 0x8080808080808080 keeps each byte's top bit, so the test is zero only when all eight
  // bytes are below 0x80; for example, "ABCDEFGH" is skipped whole.
  for (; i + 8 <= out.size(); i += 8) {
    std::uint64_t word;
    // memcpy reads the eight bytes without an unaligned or type-punned load.
    std::memcpy(&word, out.data() + i, sizeof word);
    if ((word & 0x8080808080808080ull) == 0) continue;
    for (std::size_t k = i; k < i + 8; ++k) map(out[k]);
  }
  // Maps the tail of fewer than eight bytes one at a time; for example, the last 3 bytes of an
  // 11-byte text.
  for (; i < out.size(); ++i) map(out[i]);
  return out;
}

// Writes one to three bytes, which is enough because the code points Windows-1252 produces stay
// below 0x10000. For example, 0xE9 gives 0xC0|3 = C3, then 0x80|0x29 = A9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at text[i]; returns its length, 0 if malformed.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp) {
  auto b0 = static_cast<unsigned char>(text[i]);
  // The length comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
  // 11110xxx gives 4. A stray continuation byte 10xxxxxx, or anything else, gives 0.
  std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  // A sequence cut off by the end of the text counts as malformed.
  if (len == 0 || i + len > text.size()) return 0;
  cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    auto b = static_cast<unsigned char>(text[i + k]);
    // Each following byte must have the form 10xxxxxx; its six low bits are shifted into the code
    // point.
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  return len;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Every byte yields exactly one code point, so this conversion cannot fail; bytes 0x80..0x9F are
  // looked up in the header's block table.
  for (char c : text) AppendUtf8(out, CodePointFromCp1252(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    std::size_t len = DecodeUtf8(text, i, cp);
    // A malformed byte is copied as it stands and decoding resumes at the next byte, so one bad
    // byte does not swallow the bytes after it.
    if (len == 0) {
      out += text[i++];
      continue;
    }
    int byte = Cp1252FromCodePoint(cp);
    // A code point that decodes but has no byte in the code page becomes '?'; this includes every
    // four-byte sequence.
    out += byte < 0 ? '?' : static_cast<char>(byte);
    i += len;
  }
  return out;
}

std::optional<std::string> Utf8ToCp1252Strict(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    std::size_t len = DecodeUtf8(text, i, cp);
    // A malformed sequence and an unmappable character both map to -1, and either one fails the
    // whole text.
    int byte = len == 0 ? -1 : Cp1252FromCodePoint(cp);
    if (byte < 0) return std::nullopt;
    out += static_cast<char>(byte);
    i += len;
  }
  return out;
}

std::string Cp850ToCp1252(std::string_view text) { return MapHigh(text, kCp850To1252); }
std::string Cp1252ToCp850(std::string_view text) { return MapHigh(text, kCp1252To850); }

}  // namespace platform::runtime
