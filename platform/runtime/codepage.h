#pragma once
// Code pages at the edges of the system. Text inside the system is
// Windows-1252 bytes in std::string; UTF-8 appears only at the GUI and at
// the file system, CP850 only in table files written in the OEM code page.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace platform::runtime {

// Unicode code points of the Windows-1252 bytes 0x80..0x9F. The five bytes
// Windows leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// control of the same number, as Windows' own conversion does.
inline constexpr std::array<char16_t, 32> kCp1252Block80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The Windows-1252 byte of a code point, or -1 when the code page has none.
constexpr int Cp1252FromCodePoint(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (std::size_t i = 0; i < kCp1252Block80.size(); ++i)
    if (kCp1252Block80[i] == cp) return static_cast<int>(0x80 + i);
  return -1;
}

constexpr char32_t CodePointFromCp1252(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kCp1252Block80[byte - 0x80] : byte;
}

std::string Cp1252ToUtf8(std::string_view text);

// Characters without a Windows-1252 code become '?'. Malformed UTF-8 bytes
// are taken as Windows-1252 bytes as they stand.
std::string Utf8ToCp1252(std::string_view text);

// nullopt when any character has no Windows-1252 code or the text is not
// valid UTF-8; for names that must never be mangled (file names).
std::optional<std::string> Utf8ToCp1252Strict(std::string_view text);

// CP850 (OEM) <-> Windows-1252. Characters both code pages share keep their
// meaning; the 31 that only one of them has are paired one to one, so that a
// table's text survives a read and a write unchanged.
std::string Cp850ToCp1252(std::string_view text);
std::string Cp1252ToCp850(std::string_view text);

}  // namespace platform::runtime
