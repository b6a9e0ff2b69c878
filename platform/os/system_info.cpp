#include "platform/os/system_info.h"

#include <unistd.h>
#include <sys/utsname.h>

#include <cctype>
#include <fstream>
#include <sstream>

namespace platform::os {
namespace {

std::string ReadFile(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ProcSystemInfo : public SystemInfoSource {
 public:
  long long Memory(int code) override {
    switch (code) {
      case 0: return ProcKilobytes(ReadFile("/proc/meminfo"), "MemAvailable") * 1024;
      case 2: return ProcKilobytes(ReadFile("/proc/self/status"), "VmData");
      case 100: {
        const std::string info = ReadFile("/proc/meminfo");
        const long long total = ProcKilobytes(info, "MemTotal");
        return total > 0 ? ProcKilobytes(info, "MemAvailable") * 100 / total : 0;
      }
      default: return 0;
    }
  }

  std::string StationName() override {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
  }
};

SystemInfoSource*& InstalledSystemInfo() {
  static ProcSystemInfo system;
  static SystemInfoSource* installed = &system;
  return installed;
}

}  // namespace

SystemInfoSource& GetSystemInfo() { return *InstalledSystemInfo(); }

ScopedSystemInfo::ScopedSystemInfo(SystemInfoSource& source) : previous_(InstalledSystemInfo()) { InstalledSystemInfo() = &source; }
ScopedSystemInfo::~ScopedSystemInfo() { InstalledSystemInfo() = previous_; }

long long MemoryFigure(int code) { return GetSystemInfo().Memory(code); }
std::string StationName() { return GetSystemInfo().StationName(); }

std::string RuntimeVersion() {
  std::string text = "Tessaral-Laufzeit 0.1";
  utsname system{};
  if (uname(&system) == 0) text += std::string(" (") + system.sysname + " " + system.release + ")";
  return text;
}

long long ProcKilobytes(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, key.size(), key) != 0 || line.size() <= key.size() || line[key.size()] != ':') continue;
    long long value = 0;
    bool digits = false;
    for (std::size_t i = key.size() + 1; i < line.size(); ++i) {
      const char c = line[i];
      if (std::isdigit(static_cast<unsigned char>(c))) {
        value = value * 10 + (c - '0');
        digits = true;
      } else if (digits) {
        break;
      }
    }
    return value;
  }
  return 0;
}

}  // namespace platform::os
