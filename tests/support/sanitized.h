#pragma once
// Whether this test program runs under the address sanitizer (the suite's
// second, sanitized build): a test whose size is not what it tests may run
// smaller there, where every step costs several times as much.

namespace qvtest {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace qvtest
