/*
 * Tests the table header codec: EncodeDbfHeader builds a header from a structure, a date and a
 * record count, and ParseDbfHeader reads it back with its field offsets and version. Byte edits to
 * an encoded header then check wide fields, extra header room and damage, and every kind of damage
 * must raise RuntimeError. The memo part checks the 512-byte DBT header and how text fills
 * 512-byte blocks.
 */
#include <gtest/gtest.h>

#include <utility>

#include "platform/dbf/dbf_header.h"
#include "platform/dbf/dbt_format.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

// The record length for this structure is 31: one leading byte per record plus 10 + 10 + 10. So
// the fields start at offsets 1, 11 and 21.
const dbf::Structure kHeaderStructure = {{"NAME", 'C', 10, 0}, {"BETRAG", 'N', 10, 2}, {"NOTIZ", 'M', 10, 0}};

}  // namespace

TEST(DbfHeader, EncodedHeaderReadsBack) {
  std::string bytes = dbf::EncodeDbfHeader(kHeaderStructure, rt::Date::FromYmd(2024, 5, 17), 70000);
  // The header is a 32-byte file header, one 32-byte descriptor per field and one terminator byte,
  // 129 bytes in all.
  ASSERT_EQ(bytes.size(), 32u + 3 * 32 + 1);
  dbf::DbfHeader h = dbf::ParseDbfHeader(bytes, "T.DBF");
  EXPECT_EQ(h.version, dbf::kVersionMemo);
  EXPECT_EQ(h.updateYear, 2024);
  EXPECT_EQ(h.updateMonth, 5);
  EXPECT_EQ(h.updateDay, 17);
  EXPECT_EQ(h.recordCount, 70000u);
  EXPECT_EQ(h.headerLength, bytes.size());
  EXPECT_EQ(h.recordLength, 31);
  EXPECT_EQ(h.ToStructure(), kHeaderStructure);
  EXPECT_EQ(h.fields[1].offset, 11u);
  EXPECT_EQ(h.fields[2].offset, 21u);
  EXPECT_TRUE(h.HasMemoFields());

  // Without memo fields the version says so.
  std::string plain = dbf::EncodeDbfHeader({{"A", 'L', 1, 0}}, rt::Date(), 0);
  EXPECT_EQ(static_cast<unsigned char>(plain[0]), dbf::kVersionPlain);
}

// Byte 29 of a new header marks the code page of the text the process
// writes; it is the only reserved byte that is not zero.
TEST(DbfHeader, ANewHeaderMarksTheCodePageOfTheProcessMode) {
  rt::ScopedSettings settings;
  const std::pair<bool, char> cases[] = {{false, '\x02'}, {true, '\x03'}};
  for (const auto& [ansi, mark] : cases) {
    rt::ProcessSettings().ansi = ansi;
    const std::string bytes = dbf::EncodeDbfHeader(kHeaderStructure, rt::Date(), 0);
    EXPECT_EQ(bytes[29], mark) << ansi;
    // Bytes 12 to 28 and 30 to 31, the reserved bytes on both sides of byte 29, must all be zero.
    EXPECT_EQ(bytes.substr(12, 17) + bytes.substr(30, 2), std::string(19, '\0')) << ansi;
  }
}

TEST(DbfHeader, HonoursALongerDeclaredHeader) {
  // Some writers leave room after the descriptors; the records start at the
  // declared header length all the same.
  std::string bytes = dbf::EncodeDbfHeader(kHeaderStructure, rt::Date(), 1);
  bytes.append(263, '\0');
  // The header length is a little-endian 16-bit value at offset 8; here it becomes 129 + 263 =
  // 392.
  dbf::WriteLe16(bytes.data() + 8, static_cast<std::uint16_t>(bytes.size()));
  dbf::DbfHeader h = dbf::ParseDbfHeader(bytes, "T.DBF");
  EXPECT_EQ(h.headerLength, bytes.size());
  EXPECT_EQ(h.fields.size(), 3u);
}

// A character field wider than 255 bytes keeps the high byte of its
// length in the decimals byte.
TEST(DbfHeader, WideCharacterFieldTakesItsLengthsHighByteFromTheDecimalsByte) {
  std::string bytes = dbf::EncodeDbfHeader({{"TEXT", 'C', 200, 0}}, rt::Date(), 0);
  bytes[32 + 16] = static_cast<char>(0x2C);  // 300 = 0x012C: low byte in the length,
  bytes[32 + 17] = static_cast<char>(0x01);  // high byte in the decimals
  // The record length at offset 10 must match the wider field: 1 + 300 = 301.
  dbf::WriteLe16(bytes.data() + 10, 301);
  EXPECT_EQ(dbf::ParseDbfHeader(bytes, "T.DBF").fields[0].def.length, 300);
}

TEST(DbfHeader, DamagedHeadersAreEngineErrors) {
  const std::string good = dbf::EncodeDbfHeader(kHeaderStructure, rt::Date(), 0);
  struct Case {
    const char* what;
    std::size_t offset;
    char byte;
  };
  // Descriptors start at 32, 64 and 96, with the width at +16 and the decimals at +17; byte 128 is
  // the terminator. Byte 8 set to 0x20 declares 32 header bytes, too few for the descriptors. Byte
  // 9 set to 0x01 adds 256, which goes past the 129 bytes present.
  const Case cases[] = {
      {"unknown version", 0, 0x30},          {"header length too small", 8, 0x20},
      {"header length beyond the bytes", 9, 0x01}, {"record length off", 10, 0x20},
      {"empty name", 32, '\0'},              {"control character in name", 33, '\x01'},
      {"unknown type", 32 + 11, 'X'},        {"memo of width 7", 32 + 32 + 32 + 16, 7},
      {"no terminator", 32 + 96, 'A'},       {"numeric decimals too many", 32 + 32 + 17, 10},
      {"character width 0", 32 + 16, 0},     {"same name twice", 32 + 32, 'N'},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    // Duplicating a name takes all 11 name bytes of the second descriptor, not just one byte.
    if (std::string_view(c.what) == "same name twice") {
      bytes.replace(32 + 32, 11, std::string("NAME\0\0\0\0\0\0\0", 11));
    } else {
      bytes[c.offset] = c.byte;
    }
    EXPECT_THROW(dbf::ParseDbfHeader(bytes, "T.DBF"), rt::RuntimeError) << c.what;
  }
  // 20 bytes cannot hold the 32-byte file header, and dropping the last byte loses the terminator.
  EXPECT_THROW(dbf::ParseDbfHeader(good.substr(0, 20), "T.DBF"), rt::RuntimeError);
  EXPECT_THROW(dbf::ParseDbfHeader(good.substr(0, good.size() - 1), "T.DBF"), rt::RuntimeError);
  try {
    // The error message must carry the path exactly as it was given.
    dbf::ParseDbfHeader(std::string(40, '\x30'), "Z:\\DATA\\KAPUTT.DBF");
    FAIL();
  } catch (const rt::RuntimeError& e) {
    EXPECT_NE(std::string(e.what()).find("Z:\\DATA\\KAPUTT.DBF"), std::string::npos) << e.what();
  }
}

TEST(DbtFormat, HeaderAndBlocks) {
  std::string header = dbf::EncodeDbtHeader(7);
  ASSERT_EQ(header.size(), 512u);
  EXPECT_EQ(header.substr(0, 4), std::string("\x07\x00\x00\x00", 4));
  EXPECT_EQ(header[16], '\x03');
  EXPECT_EQ(dbf::ParseDbtHeader(header, "T.DBT"), 7u);
  EXPECT_THROW(dbf::ParseDbtHeader(header.substr(0, 511), "T.DBT"), rt::RuntimeError);
  // A header of fewer than 512 bytes is refused, and so is one with block number 0.
  EXPECT_THROW(dbf::ParseDbtHeader(dbf::EncodeDbtHeader(0), "T.DBT"), rt::RuntimeError);

  // Text needs two terminator bytes, so one 512-byte block takes up to 510 bytes and 511 bytes
  // need a second block. Even empty text takes one block.
  EXPECT_EQ(dbf::MemoBlocksFor(0), 1u);
  EXPECT_EQ(dbf::MemoBlocksFor(510), 1u);
  EXPECT_EQ(dbf::MemoBlocksFor(511), 2u);
  std::string blocks = dbf::EncodeMemoBlocks("abc");
  ASSERT_EQ(blocks.size(), 512u);
  EXPECT_EQ(blocks.substr(0, 6), std::string("abc\x1A\x1A\0", 6));
  // After the two 0x1A bytes, the rest of the block is zero.
  EXPECT_EQ(blocks.find_first_not_of('\0', 5), std::string::npos);
}
