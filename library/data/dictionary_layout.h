#pragma once
// The layout of the table dictionary sy_dbf.qvd as the installation ships
// it. The library reads every field by name and relies only on their types
// (DB_READONL may be missing); the widths are the installation's. The
// generator of the system folder writes the dictionary from this layout, so
// this header needs nothing but the table structure.

#include "platform/dbf/dbf_structure.h"

namespace tessaral {

inline const platform::dbf::Structure kDictionaryStructure = {
    {"DB_ALIAS", 'C', 10, 0},   {"DB_NTXORDR", 'C', 2, 0}, {"DB_NAME", 'C', 12, 0},
    {"DB_TYPE", 'C', 1, 0},     {"DB_READONL", 'L', 1, 0}, {"DB_NTXNAME", 'C', 12, 0},
    {"DB_NTXKEY", 'C', 120, 0}, {"DB_NTXTAG", 'C', 10, 0}};

}  // namespace tessaral
