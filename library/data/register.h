#pragma once
// Makes the library's table servers creatable by name
// (runtime::ClassRegistry): DBDYNAMIC and DBBUFSERVER {file, shared,
// read-only, driver}, DBSHELLSERVER {} as a closed server for a subclass to
// declare and open, ARRAYSERVER {structure, rows}, and the job windows
// PROGRESSBARWINDOW, SUB_PROGRESS and LOCK_PROGRESS {owner}.
// The program calls it once at start-up; calling it again changes nothing.

namespace tessaral {

void RegisterTableServerClasses();

}  // namespace tessaral
