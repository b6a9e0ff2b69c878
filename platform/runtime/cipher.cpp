/*
 * XORs each byte with the key byte at index modulo key length; calling it again restores the text.
 */
#include "platform/runtime/cipher.h"

namespace platform::runtime {

std::string Crypt(std::string_view text, std::string_view key) {
  std::string result(text);
  if (key.empty()) return result;
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = static_cast<char>(result[i] ^ key[i % key.size()]);
  return result;
}

}  // namespace platform::runtime
