#pragma once
// The file name object of a table, which can create the table file.

#include <string>
#include <string_view>

#include "platform/os/file_spec.h"
#include "platform/runtime/value.h"

namespace platform::data {

class DbFileSpec : public os::FileSpec {
 public:
  static runtime::ClassInfo& StaticClass();  // "DBFILESPEC", derived from "FILESPEC"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  DbFileSpec() = default;
  // A name and the driver its table is (to be) created with; an empty
  // driver means the default one.
  explicit DbFileSpec(std::string_view fileName, std::string driver = {});

  const std::string& RddName() const { return driver_; }

  // Creates the table file from a structure array (rows {name, type,
  // length, decimals}), replacing a file of that name. `file`: a name
  // (".DBF" added to one without extension), nil for this fieldSpec's name;
  // `driver`: a name, nil for this fieldSpec's. The fieldSpec then names the new
  // file. True; a structure or name the engine refuses is an engine error.
  // `open` (open the new table afterwards) must be nil or false.
  bool Create(const runtime::Value& file, const runtime::Value& structure, const runtime::Value& driver = {},
              const runtime::Value& open = {});

 private:
  std::string driver_;
};

}  // namespace platform::data
