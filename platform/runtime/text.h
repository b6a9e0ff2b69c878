#pragma once
// Windows-1252 string literals written in UTF-8 source files:
//   "Möchten Sie das Programm beenden?"_a
// converts at compile time; a character Windows-1252 cannot spell is a
// compile error.

#include <cstddef>
#include <string>

#include "platform/runtime/codepage.h"

namespace platform::runtime::detail {

template <std::size_t N>
struct Utf8Literal {
  char bytes[N]{};
  consteval Utf8Literal(const char (&text)[N]) {  // NOLINT: implicit by design
    for (std::size_t i = 0; i < N; ++i) bytes[i] = text[i];
  }
};

template <std::size_t N>
struct Cp1252Literal {
  char bytes[N]{};
  std::size_t size = 0;
};

template <std::size_t N>
consteval Cp1252Literal<N> ToCp1252(const Utf8Literal<N>& text) {
  Cp1252Literal<N> out;
  const std::size_t length = N - 1;  // without the terminating NUL
  for (std::size_t i = 0; i < length;) {
    auto b0 = static_cast<unsigned char>(text.bytes[i]);
    char32_t cp = 0;
    std::size_t len = 1;
    if (b0 < 0x80) {
      cp = b0;
    } else if ((b0 >> 5) == 0x6) {
      cp = b0 & 0x1F;
      len = 2;
    } else if ((b0 >> 4) == 0xE) {
      cp = b0 & 0x0F;
      len = 3;
    } else {
      throw "literal is not valid UTF-8 or needs a character beyond Windows-1252";
    }
    if (i + len > length) throw "literal ends inside a UTF-8 sequence";
    for (std::size_t k = 1; k < len; ++k) {
      auto b = static_cast<unsigned char>(text.bytes[i + k]);
      if ((b & 0xC0) != 0x80) throw "literal is not valid UTF-8";
      cp = (cp << 6) | (b & 0x3F);
    }
    int byte = Cp1252FromCodePoint(cp);
    if (byte < 0) throw "character has no Windows-1252 code";
    out.bytes[out.size++] = static_cast<char>(byte);
    i += len;
  }
  return out;
}

}  // namespace platform::runtime::detail

template <platform::runtime::detail::Utf8Literal Text>
std::string operator""_a() {
  static constexpr auto kBytes = platform::runtime::detail::ToCp1252(Text);
  return std::string(kBytes.bytes, kBytes.size);
}
