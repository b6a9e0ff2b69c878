/*
 * Reads single values from the ini file that the application object names, and opens the file anew
 * on each call.
 */
#include "library/data/app_ini.h"

#include "library/util/ini_file.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/convert.h"

namespace tessaral {

namespace rt = platform::runtime;

std::string AppIniText(const std::string& section, const std::string& key) {
  const std::string iniName = rt::AppText("INIFILENAME");
  return iniName.empty() ? std::string() : IniFile(iniName).GetString(section, key);
}

std::int64_t AppIniCount(const std::string& section, const std::string& key) {
  const std::int64_t n = rt::Val(AppIniText(section, key)).AsInteger();
  // Any number below 1 becomes 0, so a value of "-3" gives 0.
  return n > 0 ? n : 0;
}

}  // namespace tessaral
