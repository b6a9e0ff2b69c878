// The run time's text cipher: the same call with the same key turns the
// cipher back, for every byte value and for texts longer than the key.
#include "platform/runtime/cipher.h"

#include <gtest/gtest.h>

#include <vector>

namespace rt = platform::runtime;

TEST(Cipher, TheSameKeyTurnsTheCipherBack) {
  std::string every;
  for (int c = 0; c < 256; ++c) every.push_back(static_cast<char>(c));
  for (const std::string& key : std::vector<std::string>{"k", "geheim", std::string(300, 'x')}) {
    SCOPED_TRACE(key.substr(0, 8));
    const std::string cipher = rt::Crypt(every, key);
    EXPECT_EQ(cipher.size(), every.size());
    EXPECT_NE(cipher, every);
    EXPECT_EQ(rt::Crypt(cipher, key), every);
    EXPECT_NE(rt::Crypt(cipher, "!" + key), every) << "another key gives another text";
  }
  // The key repeats along the text.
  EXPECT_EQ(rt::Crypt("AAAA", "\x01\x02"), "@C@C");
  EXPECT_EQ(rt::Crypt("Text", ""), "Text");
}
