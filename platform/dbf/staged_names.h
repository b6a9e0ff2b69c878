#pragma once
// The names of the files a placing writes beside a table (staged_file.h):
// made here, and read back here out of a folder listing, nowhere else. For
// a placing onto the table T.DBF with its memo file T.DBT:
//
//   T.DBF~         the new table, staged until it takes its place
//   T.DBT~         the new memo file, staged likewise
//   T.DBT~~        the last staged file (the memo file; the table T.DBF~~
//                  for one without memo file) once the placing step made
//                  the new files count as placed
//   T.DBF~KLAGE.INI~   a copy that takes the place of KLAGE.INI beside the
//                  table: a file that follows the table through its placing
//   T.DBF~KLAGE.NTX~~  the mark that KLAGE.NTX goes with the earlier table
//
// A name that ends in "~" is no table's own; the staged name of a file
// that ends in "~" is never made.

#include <optional>
#include <string>
#include <string_view>

namespace platform::dbf {

// The name the file at `path` is staged under: "~" added.
std::string StagedPath(std::string_view path);

// The name the last staged file of a placing onto `path` takes at the step
// from which the new files count as placed: "~~" added.
std::string PlacedPath(std::string_view path);

// The staged name of the file `name` (without folder, beside the table)
// that follows a placing onto the table at `tablePath`: a copy that takes
// its place, or with `goes` the mark that it goes.
std::string FollowerPath(std::string_view tablePath, std::string_view name, bool goes);

// The folder listing pattern of the staged names above made for placings
// onto the table named `tableName` (without folder).
std::string TableStagedNamesPattern(std::string_view tableName);

// The folder listing pattern of every staged name.
std::string_view StagedNamesPattern();

// Whether a file name (without folder) is a staged name.
bool IsStagedName(std::string_view name);

// A staged name read back (ParseStagedName).
struct StagedName {
  enum class Kind {
    kStaged,        // `file` staged (a table or a memo file)
    kPlaced,        // `file` placed, its placing's last step left
    kFollower,      // `follower` taking its place with the table `file`
    kFollowerGoes,  // `follower` going with the earlier table `file`
  };
  Kind kind = Kind::kStaged;
  std::string file;
  std::string follower;
};

// What the file name `name` (without folder) stands for, where it is a
// staged name.
std::optional<StagedName> ParseStagedName(std::string_view name);

// A text (an error's) with each staged name of a placing onto the table at
// `tablePath` written as the name of the file it takes the place of, as a
// person who knows only those names reads it.
std::string WithNamesAsPlaced(std::string_view text, std::string_view tablePath);

}  // namespace platform::dbf
