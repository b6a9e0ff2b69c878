#pragma once
// The shell's table classes:
//  - DBAPPDB, the application table Appdb.qvd in the system folder
//    (thirteen text fields FELD1 ... FELD13, a memo, two logicals), with
//    four indexes on the upper-cased FELD1 ... FELD4 (APPDB1 ... APPDB4);
//    created with its indexes when missing. The program keeps it open for
//    the whole run and reads none of its fields.
//  - DBDATABLANC, the server of an open claim file: opens an existing file
//    unchanged and never creates one.

#include "library/data/db_shell_server.h"

namespace quorvell {

class DBAPPDB : public tessaral::dbShellServer {
 public:
  DBAPPDB();
  static platform::runtime::ClassInfo& StaticClass();  // "DBAPPDB", derived from "DBSHELLSERVER"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

class DBDATABLANC : public tessaral::dbShellServer {
 public:
  // By name DBDATABLANC{file, x}: the class factory accepts a second
  // argument, for callers that pass one, and ignores it.
  explicit DBDATABLANC(const platform::runtime::Value& file);
  static platform::runtime::ClassInfo& StaticClass();  // "DBDATABLANC", derived from "DBSHELLSERVER"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

// The field rows {name, type, length, decimals} of Appdb.qvd.
platform::runtime::Value AppDbFieldRows();

// Makes DBAPPDB (no arguments) and DBDATABLANC {file, ignored} creatable by
// name; calling it again changes nothing.
void RegisterAppTables();

}  // namespace quorvell
