#pragma once
// Makes the data-server classes creatable by name (runtime::ClassRegistry):
// HYPERLABEL {name, caption, description, help context}, FIELDSPEC
// {hyperlabel or name, type, length, decimals}, DATAFIELD {hyperlabel or
// name, field description}, DBFILESPEC {file name, driver}, DATASERVER {} and
// DBSERVER {file, shared, read-only, driver}. The program calls it once at
// start-up; calling it again changes nothing.

namespace platform::data {

void RegisterDataClasses();

}  // namespace platform::data
