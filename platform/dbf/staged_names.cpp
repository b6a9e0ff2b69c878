#include "platform/dbf/staged_names.h"

#include <regex>

namespace platform::dbf {

namespace {

constexpr char kStagingMark = '~';

// Where the name of the file at a Windows path begins.
std::size_t TableNameStart(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

}  // namespace

std::string StagedPath(std::string_view path) { return std::string(path) + kStagingMark; }

std::string PlacedPath(std::string_view path) { return std::string(path) + kStagingMark + kStagingMark; }

std::string FollowerPath(std::string_view tablePath, std::string_view name, bool goes) {
  const std::string copy = StagedPath(StagedPath(tablePath) + std::string(name));
  return goes ? StagedPath(copy) : copy;
}

std::string TableStagedNamesPattern(std::string_view tableName) { return StagedPath(tableName) + "*"; }

std::string_view StagedNamesPattern() { return "*~"; }

bool IsStagedName(std::string_view name) { return !name.empty() && name.back() == kStagingMark; }

std::optional<StagedName> ParseStagedName(std::string_view name) {
  if (!IsStagedName(name)) return std::nullopt;
  name.remove_suffix(1);
  const bool twice = IsStagedName(name);
  if (twice) name.remove_suffix(1);
  StagedName parsed;
  const std::size_t inner = name.find(kStagingMark);
  if (inner == std::string_view::npos) {
    parsed.kind = twice ? StagedName::Kind::kPlaced : StagedName::Kind::kStaged;
    parsed.file = std::string(name);
  } else {
    parsed.kind = twice ? StagedName::Kind::kFollowerGoes : StagedName::Kind::kFollower;
    parsed.file = std::string(name.substr(0, inner));
    parsed.follower = std::string(name.substr(inner + 1));
    if (parsed.follower.empty() || parsed.follower.find(kStagingMark) != std::string::npos) return std::nullopt;
  }
  if (parsed.file.empty() || IsStagedName(parsed.file)) return std::nullopt;
  return parsed;
}

std::string WithNamesAsPlaced(std::string_view text, std::string_view tablePath) {
  std::string table;
  for (const char c : tablePath.substr(TableNameStart(tablePath))) {
    if (std::string_view(R"(\^$.|?*+()[]{})").find(c) != std::string_view::npos) table += '\\';
    table += c;
  }
  // A follower's staged name is its own name; a staged or placed table,
  // memo file or index loses its marks.
  const std::regex following(table + R"(~([^\\/~]+)~~?)", std::regex::icase);
  static const std::regex staged(R"((\.(dbf|dbt|ini|ntx|cdx))~~?)", std::regex::icase);
  return std::regex_replace(std::regex_replace(std::string(text), following, "$1"), staged, "$1");
}

}  // namespace platform::dbf
