/*
 * Defines the two table server classes and makes them creatable by name. DBAPPDB builds its field
 * and index descriptions in the constructor before Init opens Appdb.qvd in PATHSYS. DBDATABLANC
 * only passes the given file to Init.
 */
#include "program/app/app_tables.h"

#include <string>

#include "platform/runtime/app_object.h"
#include "platform/runtime/strings.h"

namespace quorvell {

namespace rt = platform::runtime;

namespace {

rt::Value FieldRow(const std::string& name, const char* type, int length) {
  // The fourth element is the number of decimals, always 0 here.
  return rt::Value(rt::Array{rt::Value(name), rt::Value(type), rt::Value(length), rt::Value(0)});
}

// {caption, index file, key text, key block giving the field upper-cased}.
rt::Value UpperIndexRow(int n) {
  const std::string field = "FELD" + std::to_string(n);
  // The block receives the server as its first argument. With no server object, or none that
  // offers FIELDGET, it answers nil; values that are not strings pass through unchanged.
  rt::Value block(rt::CodeBlock([field](rt::Args args) -> rt::Value {
    const std::shared_ptr<rt::Object> server = rt::Arg(args, 0).AsObject();
    if (!server || !server->hasMethod("FIELDGET")) return {};
    const rt::Value value = server->send("FIELDGET", {rt::Value(field)});
    return value.IsString() ? rt::Value(rt::Upper(value.AsString())) : value;
  }));
  rt::Array row{rt::Value("Feld " + std::to_string(n)), rt::Value("APPDB" + std::to_string(n)),
                rt::Value("Upper (" + field + ")"), block};
  // The first row is marked unique, as the table always was.
  if (n == 1) row.push_back(rt::Value(true));
  return rt::Value(std::move(row));
}

}  // namespace

rt::Value AppDbFieldRows() {
  rt::Array rows;
  // Thirteen text fields of 54 characters each.
  for (int n = 1; n <= 13; ++n) rows.push_back(FieldRow("FELD" + std::to_string(n), "C", 54));
  rows.push_back(FieldRow("TFELD", "M", 10));
  rows.push_back(FieldRow("SELECT", "L", 1));
  rows.push_back(FieldRow("CRYPTED", "L", 1));
  return rt::Value(std::move(rows));
}

DBAPPDB::DBAPPDB() {
  SetFieldArray(AppDbFieldRows());
  rt::Array indexes;
  for (int n = 1; n <= 4; ++n) indexes.push_back(UpperIndexRow(n));
  SetIndexArray(rt::Value(std::move(indexes)));
  // PATHSYS ends in "\", so the name joins directly.
  Init(rt::Value(rt::AppText("PATHSYS") + "Appdb.qvd"));
}

DBDATABLANC::DBDATABLANC(const rt::Value& file) { Init(file); }

rt::ClassInfo& DBAPPDB::StaticClass() {
  static rt::ClassInfo info("DBAPPDB", &dbShellServer::StaticClass());
  return info;
}

rt::ClassInfo& DBDATABLANC::StaticClass() {
  static rt::ClassInfo info("DBDATABLANC", &dbShellServer::StaticClass());
  return info;
}

void RegisterAppTables() {
  // Each factory ignores any arguments beyond those it reads.
  rt::ClassRegistry::Register("DBAPPDB", [](rt::Args) { return std::make_shared<DBAPPDB>(); });
  rt::ClassRegistry::Register("DBDATABLANC",
                              [](rt::Args a) { return std::make_shared<DBDATABLANC>(rt::Arg(a, 0)); });
}

}  // namespace quorvell
