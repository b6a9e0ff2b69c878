#include "tests/support/read_only_folder.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace qvtest {
namespace {

// The rights that let a process write where the mode forbids it.
constexpr std::uint32_t kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool Rights(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, data) == 0;
}

bool SetRights(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

ReadOnlyFolder::ReadOnlyFolder(std::string path) : path_(std::move(path)) {
  struct stat st {};
  if (::stat(path_.c_str(), &st) == 0) modeBefore_ = st.st_mode & 07777;
  ::chmod(path_.c_str(), 0555);
  __user_cap_data_struct data[2]{};
  if (Rights(data) && (data[0].effective & kOverrides) != 0) {
    effectiveBefore_ = data[0].effective;
    data[0].effective &= ~kOverrides;
    if (!SetRights(data)) effectiveBefore_ = 0;
  }
}

ReadOnlyFolder::~ReadOnlyFolder() {
  if (effectiveBefore_ != 0) {
    __user_cap_data_struct data[2]{};
    if (Rights(data)) {
      data[0].effective = effectiveBefore_;
      SetRights(data);
    }
  }
  ::chmod(path_.c_str(), modeBefore_ != 0 ? modeBefore_ : 0755);
}

}  // namespace qvtest
