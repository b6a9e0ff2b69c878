#pragma once
// A full disk for the tests: while a FileSizeLimit lives, no file of this
// process can grow beyond the given size. A write that would is refused
// as on a full file system (the signal the kernel sends for it is ignored
// meanwhile), so the code under test meets the error on exactly the write
// that reaches the limit. The limit of the process before is restored at
// the end.

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace qvtest {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit before_{};
  struct sigaction signalBefore_ {};
};

}  // namespace qvtest
