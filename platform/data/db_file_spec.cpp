#include "platform/data/db_file_spec.h"

#include "platform/dbf/work_areas.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::data {
namespace rt = platform::runtime;

DbFileSpec::DbFileSpec(std::string_view fileName, std::string driver)
    : os::FileSpec(fileName), driver_(std::move(driver)) {}

bool DbFileSpec::Create(const rt::Value& file, const rt::Value& structure, const rt::Value& driver,
                        const rt::Value& open) {
  if (open.IsLogical() && open.AsLogical())
    throw rt::RuntimeError("DbFileSpec:Create öffnet die neue Tabelle nicht"_a);
  std::string name = file.IsString() ? rt::AllTrim(file.AsString()) : FullPath();
  if (name.empty()) throw rt::RuntimeError("DbFileSpec:Create ohne Dateinamen");
  if (os::FileSpec(name).Extension().empty()) name += ".DBF";
  const std::string rdd = driver.IsString() && !rt::AllTrim(driver.AsString()).empty() ? driver.AsString() : driver_;
  dbf::DbCreate(name, structure, rdd);
  SetFullPath(name);
  if (driver.IsString()) driver_ = driver.AsString();
  return true;
}

rt::ClassInfo& DbFileSpec::StaticClass() {
  using D = DbFileSpec;
  static rt::ClassInfo info =
      rt::ClassInfo("DBFILESPEC", &os::FileSpec::StaticClass())
          .Prop<D>("RDDNAME", [](D& self) { return rt::Value(self.RddName()); })
          .Def<D>("CREATE", [](D& self, rt::Args a) {
            return rt::Value(self.Create(rt::Arg(a, 0), rt::Arg(a, 1), rt::Arg(a, 2), rt::Arg(a, 3)));
          });
  return info;
}

}  // namespace platform::data
