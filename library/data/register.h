#pragma once
// Makes the library's table servers creatable by name
// (runtime::ClassRegistry): DBDYNAMIC {file, shared, read-only, driver}, and
// DBSHELLSERVER {} as a closed server for a subclass to declare and open.
// The program calls it once at start-up; calling it again changes nothing.

namespace tessaral {

void RegisterTableServerClasses();

}  // namespace tessaral
