#include "platform/dbf/staged_names.h"

#include <regex>

#include "platform/dbf/dbf_error.h"
#include "platform/runtime/strings.h"

namespace platform::dbf {

namespace {

constexpr std::string_view kStagedMark = ".qvs";
constexpr std::string_view kPlacedMark = ".qvq";
constexpr std::string_view kFollowerMark = ".qvf";
constexpr std::string_view kFollowerGoesMark = ".qvg";
constexpr char kFollowerSeparator = '~';

// Where the name of the file at a Windows path begins.
std::size_t TableNameStart(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

}  // namespace

std::string StagedPath(std::string_view path) { return std::string(path) + std::string(kStagedMark); }

std::string PlacedPath(std::string_view path) { return std::string(path) + std::string(kPlacedMark); }

std::string FollowerPath(std::string_view tablePath, std::string_view name, bool goes) {
  return std::string(tablePath) + kFollowerSeparator + std::string(name) +
         std::string(goes ? kFollowerGoesMark : kFollowerMark);
}

bool IsStagedName(std::string_view name) {
  if (name.size() <= kStagedMark.size()) return false;
  const std::string mark = runtime::Upper(name.substr(name.size() - kStagedMark.size()));
  for (const std::string_view own : {kStagedMark, kPlacedMark, kFollowerMark, kFollowerGoesMark})
    if (mark == runtime::Upper(own)) return true;
  return false;
}

std::string WithNamesAsPlaced(const os::Status& failure, std::string_view tablePath) {
  const std::string& text = failure.message();
  if (IsForeignFileRefusal(failure)) return text;
  std::string table;
  for (const char c : tablePath.substr(TableNameStart(tablePath))) {
    if (std::string_view(R"(\^$.|?*+()[]{})").find(c) != std::string_view::npos) table += '\\';
    table += c;
  }
  // A follower's staged name is its own name; a staged or placed table,
  // memo file or index, and the record of a placing (placing_record.h),
  // lose their marks.
  const std::regex following(table + R"(~([^\\/]+)\.qv[fg]\b)", std::regex::icase);
  static const std::regex staged(R"((\.(dbf|dbt|ini|ntx|cdx))\.qv[sqp]\b)", std::regex::icase);
  return std::regex_replace(std::regex_replace(text, following, "$1"), staged, "$1");
}

}  // namespace platform::dbf
