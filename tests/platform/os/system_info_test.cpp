// The run time's memory figures and the station's name from /proc.
#include <gtest/gtest.h>

#include "platform/os/system_info.h"

TEST(SystemInfo, ProcLinesAndTheSystemsOwnFigures) {
  const std::string meminfo = "MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:    4000000 kB\n";
  EXPECT_EQ(platform::os::ProcKilobytes(meminfo, "MemTotal"), 16000000);
  EXPECT_EQ(platform::os::ProcKilobytes(meminfo, "MemAvailable"), 4000000);
  EXPECT_EQ(platform::os::ProcKilobytes(meminfo, "Mem"), 0);
  EXPECT_EQ(platform::os::ProcKilobytes(meminfo, "SwapTotal"), 0);
  // This machine's own figures are plausible.
  EXPECT_GT(platform::os::MemoryFigure(0), 0);
  const long long percent = platform::os::MemoryFigure(100);
  EXPECT_GE(percent, 0);
  EXPECT_LE(percent, 100);
  EXPECT_EQ(platform::os::MemoryFigure(7), 0);
  EXPECT_FALSE(platform::os::StationName().empty());
}
