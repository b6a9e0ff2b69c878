#pragma once
// A seam for the tests of what a killed process leaves behind in its files.
//
// Every change this layer makes to a file counts as one step: a write, a
// truncation, a sync to the disk, a creation, a rename or replacement, a
// deletion. With KillAtFileStep(n) set, the n-th step from then on is not
// made: the process kills itself instead (SIGKILL, nothing cleans up), as a
// power cut, a crash or the task manager would stop it. The tests run an
// operation in a helper process for n = 1, 2, ... until it completes, and
// look at the files after each kill.
//
// Off (the default) it costs one comparison per step.

#include <cstdint>

namespace platform::os {

// Arms the kill point at the n-th step from now; 0 disarms it. The steps
// are counted from this call on.
void KillAtFileStep(std::uint64_t n);

// The steps counted since KillAtFileStep was last called.
std::uint64_t FileStepsTaken();

namespace internal {
// Called by this layer before each step.
void FileStep();
}  // namespace internal

}  // namespace platform::os
