#pragma once
// Small helpers for the tests of the operating-system layer.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace ostest {

// The Windows path of a Linux path on drive Z: (ASCII paths only).
inline std::string Win(std::string native) {
  std::replace(native.begin(), native.end(), '/', '\\');
  return "Z:" + native;
}

inline void WriteNative(const std::string& native, const std::string& content) {
  std::ofstream out(native, std::ios::binary);
  out << content;
}

inline std::string ReadNative(const std::string& native) {
  std::ifstream in(native, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool NativeExists(const std::string& native) {
  struct stat st {};
  return lstat(native.c_str(), &st) == 0;
}

}  // namespace ostest
