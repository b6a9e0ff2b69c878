#pragma once
// The program's table classes over the system folder (PATHSYS):
//  - DBBASISZINS, the base-rate table bzins.qvd with its index BZVON.ntx on
//    the valid-from date. The calculation builds and opens the same file
//    (the path resolver makes "bzvon.ntx" and "BZVON.ntx" one file); where
//    it is missing, the server builds it itself, so that every writer of
//    the base rates keeps the index current. The table itself ships with
//    the program and is never created.
//  - DBFORDERUNG, the older 24-field structure declared for the claim
//    template fggen.qvd, with an index on BDATUM. Nothing creates it, and
//    it never creates or replaces the template: its structure is kept for
//    reading only, since a template made from it could not be calculated.
// Both open the table with the base class's defaults (sharing by the
// process setting, read and write, the default driver).

#include "library/data/db_shell_server.h"

namespace quorvell {

class DBBASISZINS : public tessaral::dbShellServer {
 public:
  static platform::runtime::ClassInfo& StaticClass();  // "DBBASISZINS", derived from "DBSHELLSERVER"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  DBBASISZINS();

 private:
  void BuildMissingIndex();
};

class DBFORDERUNG : public tessaral::dbShellServer {
 public:
  static platform::runtime::ClassInfo& StaticClass();  // "DBFORDERUNG", derived from "DBSHELLSERVER"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  DBFORDERUNG();
};

// Makes both creatable by their class symbol without arguments (the shell's
// server registry); calling it again changes nothing.
void RegisterCalcTableServers();

}  // namespace quorvell
