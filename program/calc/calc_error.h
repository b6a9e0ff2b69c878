#pragma once
// How the calculation reports a failure: the text goes to the application
// object's ERRORMSG, which shows it, sets the error flag and leaves the run
// for its recovery point. Should an application object answer ERRORMSG and
// return, the calculation still leaves by Break: none of its functions goes
// on after an error.

#include <string>

namespace quorvell {

[[noreturn]] void CalcError(const std::string& text);

}  // namespace quorvell
