#pragma once
// Library code and the running program: the application object, the message
// pump, the run time's global settings, starting a program and waiting for
// it, and the memory clean-up.

#include <string_view>

#include "platform/runtime/app_object.h"
#include "platform/runtime/value.h"

class QWidget;

namespace tessaral {

// The running application object (never null).
using platform::runtime::GetMyAppObject;

// Handles the window events that are waiting and returns without waiting
// for more. Qt keeps one queue for all windows, so the events of every
// window are handled, whichever window is named.
void YieldMessageLoop(QWidget* window = nullptr);

// Reads one global setting of the run time by number and, given a new value
// of the setting's kind, changes it; answers the previous value. Numbers
// above 100 go to the table driver's information function. 13 answers true;
// 98 (collation) and 99 (national formats) take true for the locale's and
// false for the classic ones and answer nil; a number without a setting, or
// a setting that is no number, answers nil.
//   1 exact comparison, 2 fixed decimals, 3 decimals, 4 date format,
//   5 epoch, 6 search path, 7 default folder, 8 exclusive opens, 9 soft
//   seek, 10 unique keys, 11 deleted records hidden, 39 digits,
//   41 high-performance locking, 44 ANSI tables, 46 lock retries.
platform::runtime::Value SET2(const platform::runtime::Value& setting,
                              const platform::runtime::Value& newValue = {});

// Starts the command line (split as Windows programs split it, no shell
// involved) and waits until the program ends; true when it started.
bool RunApp(std::string_view commandLine);

// Lets the platform handle the pending window events once (there is no
// collector of dynamic memory to run first).
void Memory_();

}  // namespace tessaral
