#pragma once
// Index maintenance driven by the table dictionary: sy_indx rebuilds the
// index files of the tables the dictionary lists, sy_sort sorts those
// tables physically. Both first make sure the dictionary's own index
// exists, then walk the dictionary table by table (all tables, or the rows
// of one alias). A table's files are found by DB_TYPE: "S" PATHSYS + name +
// ".qvd", "R" PATHSYS + name + ".dbf" (report tables are maintained in the
// system folder), any other PATHDBF + name + ".dbf"; its index files lie
// beside it.
//
// A table is handled when forced, or when one of its index files is missing
// or, for a table that is not a system table, smaller than
// kSmallIndexBytes. A table that another station holds, or whose file does
// not exist, is passed over without a message. Errors of the table engine
// are not caught here.

#include <cstdint>
#include <string_view>

#include "platform/gui/window.h"

namespace tessaral {

// Index files below this size are rebuilt (not those of system tables).
inline constexpr std::uint64_t kSmallIndexBytes = 2048;

// Rebuilds the indexes of the listed tables through statusPack (with the
// parent window, packing when asked). `alias` empty: every table of
// the dictionary; else only the rows of that alias (trimmed, upper-cased).
// When forced, the dictionary's own index is rebuilt first as well.
void sy_indx(platform::gui::Window* parent, bool force = false, std::string_view alias = {}, bool pack = false);

// The same walk with statusSort, whose sort builds the index files first
// and places them with the sorted table, so that they fit it. No index
// file is erased before its new one stands.
void sy_sort(platform::gui::Window* parent, bool force = false, std::string_view alias = {}, bool pack = false);

}  // namespace tessaral
