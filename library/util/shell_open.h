#pragma once
// Opening a file with the program the desktop associates with its type.

#include <string_view>

namespace tessaral {

// Performs the verb ("open") on the file with the show mode (1: a normal
// window). True when the associated program was started; otherwise the hint
// box names the failure with the file's extension, and the file where it
// lies, and the answer is false.
bool MyShExecute(std::string_view verb, std::string_view file, int showMode);

}  // namespace tessaral
