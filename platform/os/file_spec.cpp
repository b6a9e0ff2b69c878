/*
 * Registers FileSpec with the runtime class table and splits a full path into four parts, which
 * FullPath joins again unchanged.
 */
#include "platform/os/file_spec.h"
#include "platform/runtime/binding.h"

namespace platform::os {

namespace rt = platform::runtime;

rt::ClassInfo& FileSpec::StaticClass() {
  // Built once, on the first call; FULLPATH alone is given a setter as well as a getter.
  static rt::ClassInfo info = rt::ClassTable("FILESPEC", &Object::StaticClass())
                                  .Prop<&FileSpec::Drive>("DRIVE")
                                  .Prop<&FileSpec::Path>("PATH")
                                  .Prop<&FileSpec::FileName>("FILENAME")
                                  .Prop<&FileSpec::Extension>("EXTENSION")
                                  .Prop<&FileSpec::FullPath, &FileSpec::SetFullPath>("FULLPATH");
  return info;
}

void FileSpec::SetFullPath(std::string_view fileName) {
  std::string_view rest = fileName;
  drive_.clear();
  // A drive is taken only for an ASCII letter followed by ":"; "1:x" or a lone "C" stays in the
  // rest.
  const bool letter = !rest.empty() && ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
  if (rest.size() >= 2 && letter && rest[1] == ':') {
    drive_ = std::string(rest.substr(0, 2));
    rest.remove_prefix(2);
  }
  // Either slash ends the folder path: in "C:\Daten\App.INI" the rest "\Daten\App.INI" gives path
  // "\Daten\" and name "App.INI".
  const std::size_t slash = rest.find_last_of("\\/");
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  path_ = std::string(rest.substr(0, nameStart));
  const std::string_view name = rest.substr(nameStart);
  const std::size_t dot = name.rfind('.');
  fileName_ = std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
  extension_ = dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

}  // namespace platform::os
