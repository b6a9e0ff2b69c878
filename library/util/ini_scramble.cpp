#include "library/util/ini_scramble.h"

#include "library/util/random_numbers.h"
#include "platform/os/private_profile.h"

namespace tessaral {

namespace {

constexpr long kPrefixLength = 15;
// Prefix lengths tried in turn: 15 first, then every other shift of the
// value's characters (lengths that differ by 255 shift alike).
constexpr long kLastPrefixLength = kPrefixLength + 254;
// Fresh prefixes of one length, for the rare prefix whose own characters
// wrap into a line break (lengths beyond about 130).
constexpr int kDrawsPerLength = 8;

bool IsQuote(char c) { return c == '"' || c == '\''; }

bool Storable(std::string_view scrambled) {
  if (!platform::os::IsStorableProfileValue(scrambled)) return false;
  return scrambled.empty() || (!IsQuote(scrambled.front()) && !IsQuote(scrambled.back()));
}

// Whether the "/" and the value, shifted behind a prefix of some length,
// can stand in the file whatever the prefix holds.
bool TailStorable(std::string_view tail) {
  if (tail.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
  return !IsQuote(tail.back()) && platform::os::IsStorableProfileValue(tail.substr(tail.size() - 1));
}

}  // namespace

std::string EnCryptShift(std::string_view text) {
  std::string out(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned long code = static_cast<unsigned char>(text[i]);
    // code + position, less 255 while above 255: beyond 255 positions the
    // shift keeps going round, so that long texts come back as well.
    out[i] = static_cast<char>((code + i) % 255 + 1);
  }
  return out;
}

std::string DeCryptShift(std::string_view text) {
  std::string out(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const long code = static_cast<unsigned char>(text[i]);
    long d = code - static_cast<long>(i + 1);
    if (d < 0) d = ((d % 255) + 255) % 255;
    out[i] = static_cast<char>(d);
  }
  return out;
}

std::string EnCryptIni(std::string_view value) {
  std::string first;
  for (long length = kPrefixLength; length <= kLastPrefixLength; ++length) {
    for (int draw = 0; draw < kDrawsPerLength; ++draw) {
      const std::string prefix = length == kPrefixLength
                                     ? GenNewPw(RandomInt(10))
                                     : GenPW(true, true, true, false, true, true, true, false, length);
      std::string scrambled = EnCryptShift(prefix + "/" + std::string(value));
      if (Storable(scrambled)) return scrambled;
      const bool hopeless = !TailStorable(std::string_view(scrambled).substr(prefix.size()));
      if (first.empty()) first = std::move(scrambled);
      if (hopeless) break;  // another prefix of this length cannot help
    }
  }
  // No prefix length makes this value storable (a long text full of
  // characters that shift into line breaks): the ini file refuses it.
  return first;
}

std::string DeCryptIni(std::string_view scrambled) {
  std::string plain = DeCryptShift(scrambled);
  const std::size_t slash = plain.find('/');
  if (slash == std::string::npos) return {};
  plain.erase(0, slash + 1);
  for (char& c : plain) {
    if (c == '\0') c = '\xFF';
  }
  return plain;
}

}  // namespace tessaral
