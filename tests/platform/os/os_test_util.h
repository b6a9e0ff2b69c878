#pragma once
// Small helpers for the tests of the operating-system layer.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/support/native_files.h"

namespace ostest {

using qvtest::ReadNative;
using qvtest::Win;
using qvtest::WriteNative;

inline bool NativeExists(const std::string& native) {
  struct stat st {};
  return lstat(native.c_str(), &st) == 0;
}

// The permission bits of a native file or folder (a failure when it is not there).
inline unsigned ModeOf(const std::string& native) {
  struct stat st {};
  EXPECT_EQ(stat(native.c_str(), &st), 0) << native;
  return st.st_mode & 07777;
}

}  // namespace ostest
