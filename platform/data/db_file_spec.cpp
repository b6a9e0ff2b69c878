/*
 * Creates a table file from a structure array through the engine's DbCreate, then points this file
 * name object at the new file and keeps the driver that was given. StaticClass registers the class
 * as DBFILESPEC under FILESPEC, with RddName as RDDNAME and Create as CREATE.
 */
#include "platform/data/db_file_spec.h"

#include "platform/dbf/work_areas.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::data {
namespace rt = platform::runtime;

DbFileSpec::DbFileSpec(std::string_view fileName, std::string driver)
    : os::FileSpec(fileName), driver_(std::move(driver)) {}

bool DbFileSpec::Create(const rt::Value& file, const rt::Value& structure, const rt::Value& driver,
                        const rt::Value& open) {
  // Opening is refused before anything is created, so a true `open` leaves no new file behind.
  if (open.IsLogical() && open.AsLogical())
    throw rt::RuntimeError("DbFileSpec:Create öffnet die neue Tabelle nicht"_a);
  std::string name = file.IsString() ? rt::AllTrim(file.AsString()) : FullPath();
  if (name.empty()) throw rt::RuntimeError("DbFileSpec:Create ohne Dateinamen");
  // A name without extension gets one. Example: "sales" becomes "sales.DBF", while "sales.dat"
  // stays as it is.
  if (os::FileSpec(name).Extension().empty()) name += ".DBF";
  // A blank driver text counts as none, so the driver given at construction is used.
  const std::string rdd = driver.IsString() && !rt::AllTrim(driver.AsString()).empty() ? driver.AsString() : driver_;
  dbf::DbCreate(name, structure, rdd);
  // The path changes only after DbCreate has returned, so a creation that throws leaves the object
  // naming its old file.
  SetFullPath(name);
  if (driver.IsString()) driver_ = driver.AsString();
  return true;
}

rt::ClassInfo& DbFileSpec::StaticClass() {
  using D = DbFileSpec;
  static rt::ClassInfo info = rt::ClassTable("DBFILESPEC", &os::FileSpec::StaticClass())
                                  .Prop<&D::RddName>("RDDNAME")
                                  .Def<&D::Create>("CREATE");
  return info;
}

}  // namespace platform::data
