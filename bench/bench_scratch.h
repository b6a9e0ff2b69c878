#pragma once
// A folder of scratch files for one benchmark, and the Windows paths by
// which the program's file layer reaches them.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace qvbench {

// The Windows path of a Linux path on drive Z:.
inline std::string WindowsPath(std::string native) {
  for (char& c : native)
    if (c == '/') c = '\\';
  return "Z:" + native;
}

// A new folder made from the mkdtemp pattern (ending in "XXXXXX"); it is
// removed, with all it holds, when the benchmark is done.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string pattern) {
    if (!mkdtemp(pattern.data())) abort();
    native_ = std::move(pattern);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(native_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder's Linux path.
  const std::string& path() const { return native_; }
  // A file in the folder: its Linux and its Windows path.
  std::string Native(const std::string& name) const { return native_ + "/" + name; }
  std::string Win(const std::string& name) const { return WindowsPath(Native(name)); }

 private:
  std::string native_;
};

}  // namespace qvbench
