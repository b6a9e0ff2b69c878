#pragma once
// The record of what the engine makes for a placing: the staged files of a
// whole write of a table (staged_file.h) and the build files of an index
// (build_file.h). Beside the file a placing is for (its target: T.DBF, or
// the index I.CDX) stands T.DBF.qvp, which no other program writes. It
// begins with a line of its own (kPlacingRecordMagic) and lists one entry
// per file a placing is about to make, each a line with its checksum. A
// writer lists the files of a step together, in one append handed to the
// disk (with the record's entry in its folder, the first time) before the
// first of them is made; the record's line goes with its first entries.
// An entry torn by a stop, or damaged, is passed over.
//
// This is what says which files are the engine's: a file whose name no
// valid record lists is never erased, renamed or placed, whatever its name
// (a user's backup T.DBF~, a copy of a table under a staged name), and a
// file under a record's name that does not begin with the record's line is
// a user's file: never touched, and a writer that needs the name refuses
// (an empty one is taken for a record whose maker stopped before its
// first line: nothing in it is lost).
//
// A writer holds the record (PlacingRecord::Hold) from before its first
// entry until its last step; a record goes only when nobody holds it and
// none of the files it lists stands (its writers placed or erased them, or
// the clean-up of a stopped writer did), so it never goes under a live
// writer. Its writer lets it go as it ends; what a stopped writer left is
// cleared by the next station that finds it (staged_file.h, build_file.h),
// which then erases the record too.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/file.h"

namespace platform::dbf {

// The first line of every record.
inline constexpr std::string_view kPlacingRecordMagic = "Quorvell placing record 1\n";

// One file a placing makes, by its name in the target's folder.
struct RecordedFile {
  enum class Kind : char {
    kStaged = 'S',         // a staged table or memo file
    kPlaced = 'P',         // the placed name of a table's placing
    kFollower = 'F',       // a copy that takes the place of `takes`
    kFollowerGoes = 'G',   // the mark that `takes` goes
    kBuild = 'B',          // an index build's file
  };
  Kind kind = Kind::kStaged;
  std::string name;   // the file made (without folder)
  std::string takes;  // a follower's file (without folder)
  friend bool operator==(const RecordedFile&, const RecordedFile&) = default;
};

// The record of the placings onto the file at `targetPath`.
std::string PlacingRecordPath(std::string_view targetPath);

// The folder listing pattern of every record.
std::string_view PlacingRecordsPattern();

// The target (without folder) of the record named `recordName` (without
// folder); none for a name no record has.
std::optional<std::string> RecordTarget(std::string_view recordName);

// What the record of the placings onto `targetPath` lists: empty where
// none stands, or where the file under its name is no record.
std::vector<RecordedFile> RecordedFiles(std::string_view targetPath);

// Whether `files` lists the file named `name` (without folder; the letter
// case aside).
bool ListsName(const std::vector<RecordedFile>& files, std::string_view name);

// A writer's hold on the record of the placings onto one target.
class PlacingRecord {
 public:
  PlacingRecord() = default;
  // Holds the record of the placings onto `targetPath`, made where none
  // stands. Raises the engine error when a file that is no record stands
  // under its name (it is left as it is), or on a failure.
  static PlacingRecord Hold(std::string_view targetPath);
  PlacingRecord(PlacingRecord&& other) noexcept = default;
  PlacingRecord& operator=(PlacingRecord&& other) noexcept;
  PlacingRecord(const PlacingRecord&) = delete;
  PlacingRecord& operator=(const PlacingRecord&) = delete;
  // Release.
  ~PlacingRecord();

  bool held() const { return file_.isOpen(); }
  const std::string& target() const { return target_; }
  // The folder of the target, with its closing "\\".
  std::string Folder() const;

  // What the record lists now (RecordedFiles).
  std::vector<RecordedFile> Files();
  // Adds `files` not listed yet, on the disk, before the writer makes them:
  // in one append and one sync of the record (the first Add of a writer
  // syncs the record's folder too). Raises the engine error of a failure
  // (nothing is made then).
  void Add(const std::vector<RecordedFile>& files);
  // Lets the record go: it is erased when no other writer holds it and
  // none of the files it lists stands.
  void Release();

 private:
  std::string target_;
  os::File file_;
  // Whether this writer handed the record's entry in its folder to the
  // disk (with its first entries).
  bool entrySynced_ = false;
};

// Erases the record of the placings onto `targetPath` when nobody holds it
// and none of the files it lists stands; a file that is no record stays.
void EraseRecordIfDone(std::string_view targetPath);

}  // namespace platform::dbf
