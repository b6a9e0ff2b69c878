#pragma once
// Starting programs. A program is started directly, with its arguments as
// they are given: no shell reads the command line, so no character in it can
// change what runs. The child inherits no descriptor of ours except the
// standard input, output and error.
//
// StartProcess goes through the launcher seam (launcher.h): tests install a
// recording launcher, and nothing is started.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace platform::os {

enum class Wait { kNo, kUntilEnd };

// Starts argv[0] with the arguments argv[1..] (Windows-1252 text; UTF-8 is
// what the program receives). A program name with a drive letter or a
// backslash is a Windows path; any other name is looked up along PATH.
// With kUntilEnd the call returns when the program has ended. Fails when the
// program cannot be started (2 when it is not found).
Status StartProcess(const std::vector<std::string>& argv, Wait wait);

// Runs argv[0] with the arguments argv[1..] as StartProcess does (no shell,
// Windows-1252 arguments, a Windows path or a name looked up along PATH)
// and returns what it wrote to its standard output, byte for byte as the
// program wrote it. The program reads nothing (its input is empty), its
// error output is dropped, and it runs with LC_ALL=C, so that messages meant
// to be read by code come untranslated. Fails when the program cannot be
// started, ends with a status other than 0, writes more than kOutputLimit
// bytes, or has not ended within the time limit (it is then killed): a
// program that hangs never holds its caller for longer than that.
inline constexpr std::size_t kOutputLimit = std::size_t{1} << 20;
Result<std::string> ProgramOutput(const std::vector<std::string>& argv, int timeLimitMs);

// Splits a Windows command line into its arguments the way Windows programs
// do: blanks and tabs separate, double quotes group, a backslash escapes a
// quote only (2n backslashes and a quote give n backslashes and a grouping
// quote; 2n + 1 give n backslashes and a literal quote).
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The reverse: one command line that SplitCommandLine splits back into the
// same arguments. An argument that is empty or holds a blank, a tab or a
// double quote is quoted, its quotes and the backslashes before them (or
// before the closing quote) escaped; the program name, which knows no
// escapes, is quoted when it holds a blank or a tab and loses its quotes.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

// This process's command line as Windows hands it to a program: the program
// and its arguments as the process was started with them (Windows-1252),
// joined by JoinCommandLine.
std::string CommandLine();

}  // namespace platform::os
