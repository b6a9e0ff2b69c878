#pragma once
// Runs an outside program for a test (a checking tool, a script) and hands
// back what it printed.

#include <string>

namespace qvtest {

struct CommandResult {
  int exitCode = -1;   // -1: the command could not run, or was killed
  std::string output;  // what it wrote to its standard output
};

// Runs a command line through the shell; "2>&1" in the command adds what it
// writes to its standard error to the output.
CommandResult RunCommand(const std::string& command);

}  // namespace qvtest
