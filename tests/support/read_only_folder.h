#pragma once
// A folder this process may read but not write, for the tests: while a
// ReadOnlyFolder lives, the folder has the mode r-x for everyone, and a
// process running as root (whose right to override file modes would let it
// write there all the same) does without that right on this thread, so the
// code under test meets "access denied" as a clerk's account would. The
// mode and the right are given back at the end.

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace qvtest {

class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::string path);
  ~ReadOnlyFolder();
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

 private:
  std::string path_;
  mode_t modeBefore_ = 0;
  std::uint32_t effectiveBefore_ = 0;  // the thread's effective rights (the low word), 0: unchanged
};

}  // namespace qvtest
