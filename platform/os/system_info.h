#pragma once
// What the run time tells about the machine it runs on: its memory figures
// and the station's network name. The figures come from /proc through the
// installed source, which tests replace with fixed values.
//
// Memory figures by the codes the library asks for:
//   0    free memory in bytes (what the system can give without swapping:
//        MemAvailable of /proc/meminfo)
//   2    the dynamic memory of this process in KB (its data segment, VmData
//        of /proc/self/status)
//   100  free memory in percent of the whole (MemAvailable / MemTotal)
// Any other code, and a figure the system does not give, is 0.

#include <map>
#include <string>

namespace platform::os {

class SystemInfoSource {
 public:
  virtual ~SystemInfoSource() = default;
  virtual long long Memory(int code) = 0;
  virtual std::string StationName() = 0;
};

// The installed source; the system's unless a test put another in place.
SystemInfoSource& GetSystemInfo();

// Installs a source for the lifetime of this object.
class ScopedSystemInfo {
 public:
  explicit ScopedSystemInfo(SystemInfoSource& source);
  ~ScopedSystemInfo();
  ScopedSystemInfo(const ScopedSystemInfo&) = delete;
  ScopedSystemInfo& operator=(const ScopedSystemInfo&) = delete;

 private:
  SystemInfoSource* previous_;
};

// Answers with the figures it was given (0 for the others).
class FixedSystemInfo : public SystemInfoSource {
 public:
  long long Memory(int code) override {
    const auto it = memory.find(code);
    return it == memory.end() ? 0 : it->second;
  }
  std::string StationName() override { return station; }

  std::map<int, long long> memory;
  std::string station;
};

// The figures as the system gives them.
long long MemoryFigure(int code);
std::string StationName();

// The run time's version text ("Tessaral-Laufzeit 0.1 (Linux 6.1.0)").
std::string RuntimeVersion();

// The number of a "Key:   1234 kB" line of a /proc file's text; 0 when the
// key is missing.
long long ProcKilobytes(const std::string& text, const std::string& key);

}  // namespace platform::os
