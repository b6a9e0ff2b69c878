#pragma once
// A fresh folder for one test, removed with everything in it at the end.

#include <string>

namespace qvtest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The Linux path, without a closing "/".
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace qvtest
