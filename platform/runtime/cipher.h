#pragma once
// The run time's text cipher: every byte of the text is combined with the
// byte of the key at the same place (the key repeated as often as needed),
// so the same call with the same key turns the cipher back into the text.
// It hides a stored value from a casual look; it is no protection against
// anyone who wants to read it.

#include <string>
#include <string_view>

namespace platform::runtime {

// The text ciphered (or a cipher deciphered) under the key; an empty key
// gives the text unchanged. The result has the length of the text.
std::string Crypt(std::string_view text, std::string_view key);

}  // namespace platform::runtime
