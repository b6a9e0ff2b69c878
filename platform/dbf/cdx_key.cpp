#include "platform/dbf/cdx_key.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

namespace rt = platform::runtime;

int CdxKeyLength(const KeyShape& shape) {
  return shape.type == 'N' || shape.type == 'D' ? 8 : (shape.type == 'L' ? 1 : shape.length);
}

char CdxPadByte(char type) { return type == 'N' || type == 'D' ? '\0' : ' '; }

std::string CdxNumberKey(double value) {
  if (value == 0) value = 0;  // -0 sorts as 0
  auto bits = std::bit_cast<std::uint64_t>(value);
  bits = (bits >> 63) != 0 ? ~bits : bits | (1ull << 63);
  std::string key(8, '\0');
  for (int i = 0; i < 8; ++i) key[static_cast<std::size_t>(i)] = static_cast<char>((bits >> (56 - 8 * i)) & 0xFF);
  return key;
}

std::string CdxKeyBytes(const rt::Value& value, const KeyShape& shape) {
  switch (shape.type) {
    case 'N':
      if (!value.IsNumeric() || !std::isfinite(value.AsNumber())) {
        throw rt::RuntimeError("Indexschlüssel: keine endliche Zahl"_a);
      }
      return CdxNumberKey(value.AsNumber());
    case 'D':
      if (!value.IsDate()) throw rt::RuntimeError("Indexschlüssel: kein Datum"_a);
      return CdxNumberKey(value.AsDate().DayNumber());
    default: return KeyBytes(value, shape);
  }
}

std::string CdxSeekBytes(const rt::Value& value, const KeyShape& shape) {
  if (shape.type == 'C') return SeekBytes(value, shape);
  return CdxKeyBytes(value, shape);
}

}  // namespace platform::dbf
