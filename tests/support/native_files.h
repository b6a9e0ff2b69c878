#pragma once
// Test helpers between Linux paths and the Windows paths the system uses,
// and whole-file reads and writes that bypass the system's own file layer.

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace qvtest {

// The Windows path of a Linux path on drive Z: (ASCII paths only).
inline std::string Win(std::string native) {
  std::replace(native.begin(), native.end(), '/', '\\');
  return "Z:" + native;
}

inline void WriteNative(const std::string& native, const std::string& content) {
  std::ofstream(native, std::ios::binary) << content;
}

inline std::string ReadNative(const std::string& native) {
  std::ifstream in(native, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace qvtest
