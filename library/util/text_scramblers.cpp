/*
 * Scrambles and unscrambles 8-bit text in several independent ways: a fixed shift, a repeated-key
 * exclusive or, and two generators (Crypt4 and Crypt10). The generators' byte streams depend only
 * on the key, the position and, for Crypt10, the text's length, so one routine both scrambles and
 * unscrambles. The helpers Code, Ror, Rol and WholeFloorMod give 1-based reads that yield 0
 * outside the text, 16-bit rotations, and a remainder that is never negative. The functions share
 * no state.
 */
#include "library/util/text_scramblers.h"

#include <cstring>

namespace tessaral {

std::string Key3 = "K7m2Qx9TzR4wN8bV3hLc";

namespace {

// The shift of EnCrypt2: it moves code 127, which no text holds, onto the
// blank.
constexpr int kShift2 = 159;
// The constant mixed into Crypt4's second register.
constexpr std::uint16_t kCrypt4Constant = 0x6B2D;

// Returns 0 for any position outside 1 to size, so Crypt4 reads characters 1 and 2 of a short or
// empty key as 0.
int Code(std::string_view text, std::size_t position) {
  return position >= 1 && position <= text.size() ? static_cast<unsigned char>(text[position - 1]) : 0;
}

std::uint16_t Ror(std::uint16_t value, unsigned bits) {
  bits &= 15;
  if (bits == 0) return value;
  return static_cast<std::uint16_t>((value >> bits) | (value << (16 - bits)));
}

std::uint16_t Rol(std::uint16_t value, unsigned bits) {
  bits &= 15;
  if (bits == 0) return value;
  return static_cast<std::uint16_t>((value << bits) | (value >> (16 - bits)));
}

std::uint8_t Rol8(std::uint8_t value) { return static_cast<std::uint8_t>((value << 1) | (value >> 7)); }

// C++ % keeps the dividend's sign, so a negative remainder is lifted into 0 to divisor - 1:
// WholeFloorMod(-3, 254) is 251. Crypt10's offsets and a key sum of 0 or below can go negative.
long WholeFloorMod(long value, long divisor) {
  long r = value % divisor;
  return r < 0 ? r + divisor : r;
}

}  // namespace

std::string EnCrypt2(std::string_view text, std::string_view) {
  std::string out(text);
  for (char& c : out) {
    if (c == ' ') continue;
    int code = static_cast<unsigned char>(c) + kShift2;
    // Wrapping at 254 keeps results in 1 to 254: 'a' (97) plus 159 is 256, which becomes 2;
    // DeCrypt2 turns 2 back into 2 - 159 + 254 = 97.
    if (code > 254) code -= 254;
    c = static_cast<char>(code);
  }
  return out;
}

std::string DeCrypt2(std::string_view text, std::string_view) {
  std::string out(text);
  for (char& c : out) {
    if (c == ' ') continue;
    int code = static_cast<unsigned char>(c) - kShift2;
    if (code < 1) code += 254;
    c = static_cast<char>(code);
  }
  return out;
}

std::string Encrypt3(std::string_view text, std::string_view key) {
  if (key.empty()) return std::string(text);
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char k = key[i % key.size()];
    const char x = static_cast<char>(out[i] ^ k);
    // A zero result is replaced by the key character; applied again, k ^ k is 0 and k stands once
    // more, which restores a character that equaled k.
    out[i] = x == 0 ? k : x;
  }
  return out;
}

std::string DeCrypt3(std::string_view text, std::string_view key) { return Encrypt3(text, key); }

std::string Crypt4(std::string_view text, std::string_view key) {
  const std::size_t n = text.size();
  const std::size_t k = key.size();
  if (n < 2 && k < 2) return std::string(text);
  // The first register is seeded from key characters 1 and 2 as a 16-bit number, xored with the
  // key length; for a key "AB" that is (65 + 256 x 66) ^ 2.
  std::uint16_t x = static_cast<std::uint16_t>((Code(key, 1) + 256 * Code(key, 2)) ^ static_cast<int>(k & 0xFFFF));
  std::uint16_t y = kCrypt4Constant;
  std::size_t e = 1;
  std::string out(n, '\0');
  for (std::size_t i = 1; i <= n; ++i) {
    // The key index cycles 1 to k; with an empty key it stays at 1 and Code yields 0, so only the
    // generator alters the text.
    if (e > k) e = 1;
    const int z = Code(text, i) ^ Code(key, e);
    x = static_cast<std::uint16_t>(x ^ (x >> 8));
    x = Ror(x, x & 15);
    x = static_cast<std::uint16_t>(x ^ y);
    x = static_cast<std::uint16_t>(x + 16);
    // m starts even, from 2 to 32, and falls by 2 per round, so y is stirred (x & 30) / 2 + 1
    // times; x & 30 of 4 gives rounds with m of 5, 3 and 1.
    for (int m = (x & 30) + 2; m > 0;) {
      --m;
      y = Ror(y, static_cast<unsigned>(m) & 15);
      y = static_cast<std::uint16_t>(((y & 0xFF) << 8) | ((y >> 8) ^ 0xFF));
      y = static_cast<std::uint16_t>(Rol(y, 1) ^ kCrypt4Constant);
      y = static_cast<std::uint16_t>((y & 0xFF00) | Rol8(static_cast<std::uint8_t>(y & 0xFF)));
      --m;
    }
    // The output is text ^ key ^ generator byte; x and y never depend on the text, so running the
    // routine again with the same key restores it.
    out[i - 1] = static_cast<char>(z ^ (y & 0xFF));
    ++e;
  }
  return out;
}

std::string Crypt5(std::string_view text, std::string_view key) { return Crypt4(text, key); }

std::int32_t PASSNUM__(const char* key, long length) {
  if (length <= 2) return 1;
  std::uint32_t a = 1;
  for (long i = 1; i <= length; ++i) {
    const auto s = static_cast<std::int32_t>(static_cast<signed char>(key[i - 1]));
    a += static_cast<std::uint32_t>(s + static_cast<std::int32_t>(i) - 1);
  }
  auto value = static_cast<std::int32_t>(a);
  // Doubling never lifts a sum of 0 or below to the limit.
  if (value <= 0) return value;
  while (value < 10000000) value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << 1);
  return value;
}

std::string Crypt10(std::string_view text, std::string_view key) {
  const long n = static_cast<long>(text.size());
  const long k = static_cast<long>(key.size());
  if (n == 0) return {};
  if (k < 3) return std::string(text);
  const std::int32_t p = PASSNUM__(key.data(), k);
  // For key "abc" PASSNUM__ gives 19529728 (sum 298 doubled 16 times); divided by 997 that is
  // 19588, and 19587 mod 254 is 29, so o starts at 30.
  long o = WholeFloorMod(p / 997 - 1, 254) + 1;
  std::string out(text.size(), '\0');
  long j = 1;
  for (long i = 1; i <= n; ++i) {
    // The stream depends on the key and the text's length only, so the scrambled text unscrambles
    // with the same key because its length is the same.
    o = WholeFloorMod(o + i - n - 2, 254) + 1;
    out[static_cast<std::size_t>(i - 1)] =
        static_cast<char>(Code(text, static_cast<std::size_t>(i)) ^ o ^ Code(key, static_cast<std::size_t>(j)));
    j = j == k ? 1 : j + 1;
  }
  return out;
}

std::unique_ptr<char[]> Str2Mem(std::string_view text) {
  auto block = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(block.get(), text.data(), text.size());
  block[text.size()] = '\0';
  return block;
}

std::string Crypt2Str(std::string_view text) {
  const auto block = Str2Mem(text);
  // The length comes from the text, not from the terminator, so zero bytes inside the text survive
  // the copy.
  return std::string(block.get(), text.size());
}

std::string Crypt2Str01(std::string_view text) { return Crypt2Str(text); }

}  // namespace tessaral
