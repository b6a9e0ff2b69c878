#pragma once
// A file name object: a Windows file name split into drive, folder path,
// name and extension, which together make up its full path. Nothing here
// touches the file system.
//
//   "C:\Daten\App.INI"  drive "C:", path "\Daten\", name "App", extension ".INI"
//   "sub\App"           drive "",   path "sub\",    name "App", extension ""
//
// The extension begins at the last "." of the last name; a "." in a folder
// name belongs to the path.

#include <string>
#include <string_view>

#include "platform/runtime/object.h"

namespace platform::os {

class FileSpec : public runtime::Object {
 public:
  static runtime::ClassInfo& StaticClass();
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  FileSpec() = default;
  explicit FileSpec(std::string_view fileName) { SetFullPath(fileName); }

  const std::string& Drive() const { return drive_; }
  const std::string& Path() const { return path_; }
  const std::string& FileName() const { return fileName_; }
  const std::string& Extension() const { return extension_; }
  std::string FullPath() const { return drive_ + path_ + fileName_ + extension_; }
  // Splits the name anew.
  void SetFullPath(std::string_view fileName);

 private:
  std::string drive_, path_, fileName_, extension_;
};

}  // namespace platform::os
