#pragma once
// Values of the application's ini file (the application object's
// INIFILENAME), as the ini-defined tables and the test-data filler read
// them. Every call reads the file anew.

#include <cstdint>
#include <string>

namespace tessaral {

// The value of [section] key; empty when the application names no ini file
// or the file has no such value.
std::string AppIniText(const std::string& section, const std::string& key);
// A count: the value's number; 0 when missing, no number or below 0.
std::int64_t AppIniCount(const std::string& section, const std::string& key);

}  // namespace tessaral
