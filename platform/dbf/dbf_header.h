#pragma once
// The header of a dBASE III table file (.dbf):
//
//   0      version: 0x03 plain table, 0x83 table with a .dbt memo file
//   1..3   date of the last update: year - 1900, month, day
//   4..7   number of records, 32-bit little-endian
//   8..9   length of the header, 16-bit little-endian (records start here)
//   10..11 length of a record including its deletion flag, 16-bit
//   12..31 reserved, zero, but for two bytes:
//          14 (the flag dBASE IV keeps for a transaction it did not
//          complete, which other xBase programs ignore) is 1 while a shared
//          writer's journaled call runs (table_journal.h);
//          29 the code page of the table's text, the mark other programs
//          read it by: 0x02 code page 850, 0x03 Windows-1252. A new table
//          gets the mark of the process's ANSI mode; a table keeps the mark
//          it has. The engine itself reads and writes text by the process's
//          mode alone, whatever the mark says.
//   then one 32-byte descriptor per field:
//     0..10  name, ASCII, padded with NUL
//     11     type letter C, N, D, L or M
//     12..15 reserved (a field address some writers fill in), zero
//     16     length
//     17     decimals
//     18..31 reserved, zero
//   then 0x0D ending the descriptors.
//
// Records follow at the header length, each a deletion flag (" " live,
// "*" deleted) and the fields side by side; 0x1A follows the last record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/dbf_structure.h"
#include "platform/runtime/date.h"

namespace platform::dbf {

inline constexpr std::uint8_t kVersionPlain = 0x03;
inline constexpr std::uint8_t kVersionMemo = 0x83;
inline constexpr std::size_t kFileHeaderSize = 32;
inline constexpr std::size_t kDescriptorSize = 32;
inline constexpr char kDescriptorEnd = 0x0D;
inline constexpr char kEndOfFile = 0x1A;
inline constexpr char kLiveFlag = ' ';
inline constexpr char kDeletedFlag = '*';

// Where the parts that change while a table lives sit in the header.
inline constexpr std::size_t kUpdateDateOffset = 1;
inline constexpr std::size_t kRecordCountOffset = 4;
inline constexpr std::size_t kUnfinishedCallOffset = 14;
inline constexpr std::size_t kCodePageMarkOffset = 29;

inline constexpr std::uint8_t kCodePageMarkOem = 0x02;   // code page 850
inline constexpr std::uint8_t kCodePageMarkAnsi = 0x03;  // Windows-1252

// The mark of the text the engine writes now: by the process's ANSI mode.
std::uint8_t CodePageMark();

// A field as a table holds it: its definition and where it sits in a record
// (the deletion flag is byte 0, so the first field starts at 1).
struct FieldLayout {
  FieldDef def;
  std::size_t offset = 0;
};

struct DbfHeader {
  std::uint8_t version = kVersionPlain;
  int updateYear = 0;  // as stored: 1900 + the year byte
  int updateMonth = 0;
  int updateDay = 0;
  std::uint32_t recordCount = 0;
  std::uint16_t headerLength = 0;
  std::uint16_t recordLength = 0;
  std::vector<FieldLayout> fields;

  bool HasMemoFields() const;
  Structure ToStructure() const;
};

// The header length that the first 32 bytes of a table declare, after
// checking that they begin a dBASE III table at all. `path` names the file
// in the error raised otherwise.
std::uint16_t DeclaredHeaderLength(std::string_view first32, std::string_view path);

// Reads a whole header (at least the declared header length of bytes) and
// checks it: known version, field descriptors within the header and ending
// in 0x0D, sound names, types and lengths, a record length that is the sum
// of the fields. Raises a "damaged file" error otherwise.
DbfHeader ParseDbfHeader(std::string_view bytes, std::string_view path);

// The header of a new table with this (normalized) structure: zeros in
// every reserved byte but the code-page mark (CodePageMark), the version by
// whether a memo field is present.
std::string EncodeDbfHeader(const Structure& structure, runtime::Date lastUpdate, std::uint32_t recordCount);

// The seven bytes from offset 1: date of the last update and record count.
std::string EncodeUpdateBytes(runtime::Date lastUpdate, std::uint32_t recordCount);

// Little-endian helpers shared by the file formats.
std::uint16_t ReadLe16(const char* p);
std::uint32_t ReadLe32(const char* p);
void WriteLe16(char* p, std::uint16_t v);
void WriteLe32(char* p, std::uint32_t v);

}  // namespace platform::dbf
