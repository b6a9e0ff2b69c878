#pragma once
// What the checks of the source tree share: a source's text, its code
// without comments and literals, and the build's targets with their files.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qvtest_repo {

// Whether `c` may stand in a C++ name.
bool IsWordChar(char c);

// The source with comments, the insides of string and character literals
// and preprocessor lines made blanks; line breaks stay, so that positions
// keep their line.
std::string CodeOnly(std::string_view src);

// The whole text of the file at `path`.
std::string Read(const std::filesystem::path& path);

// The targets and their .cpp files, as the build makes them: each layer
// folder (its subfolders included, its program's entry point in main/
// left out), each test folder with its *_test.cpp files and the tests'
// support library.
std::map<std::string, std::vector<std::filesystem::path>> Targets(const std::filesystem::path& root);

}  // namespace qvtest_repo
