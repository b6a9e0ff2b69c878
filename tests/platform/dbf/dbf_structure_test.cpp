/*
 * Tests NormalizeStructure, which uppercases and trims names and types, fixes the widths of date,
 * logical and memo fields and refuses definitions no table can hold. It also tests the conversion
 * of a structure to an array of rows and back.
 */
#include <gtest/gtest.h>

#include "platform/dbf/dbf_structure.h"
#include "platform/runtime/recovery.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

TEST(Structure, NormalizesNamesTypesAndFixedWidths) {
  dbf::Structure in = {{"name", 'c', 10, 0}, {" Betrag ", 'n', 10, 2}, {"datum", 'd', 3, 1},
                       {"ok", 'L', 9, 0},    {"notiz", 'm', 4, 0}};
  dbf::Structure out = dbf::NormalizeStructure(in);
  dbf::Structure expected = {{"NAME", 'C', 10, 0}, {"BETRAG", 'N', 10, 2}, {"DATUM", 'D', 8, 0},
                             {"OK", 'L', 1, 0},    {"NOTIZ", 'M', 10, 0}};
  EXPECT_EQ(out, expected);
  // Each record adds one byte before its fields: 1 + 10 + 10 + 8 + 1 + 10 = 40.
  EXPECT_EQ(dbf::RecordLength(out), 1u + 10 + 10 + 8 + 1 + 10);
}

TEST(Structure, RefusesDefinitionsNoTableCanHold) {
  struct Case {
    const char* what;
    dbf::Structure structure;
  };
  // An 11-character name is too long. Character widths stop at 254 and numeric widths at 19, the
  // limits that the accepted definition below reaches.
  const Case cases[] = {
      {"no fields", {}},
      {"empty name", {{"", 'C', 1, 0}}},
      {"name too long", {{"ABCDEFGHIJK", 'C', 1, 0}}},
      {"name starts with a digit", {{"1A", 'C', 1, 0}}},
      {"blank inside name", {{"A B", 'C', 1, 0}}},
      {"same name twice", {{"A", 'C', 1, 0}, {"a", 'N', 3, 0}}},
      {"unknown type", {{"A", 'X', 1, 0}}},
      {"character width 0", {{"A", 'C', 0, 0}}},
      {"character width 255", {{"A", 'C', 255, 0}}},
      {"numeric width 20", {{"A", 'N', 20, 0}}},
      {"no room for point", {{"A", 'N', 3, 2}}},
      {"negative decimals", {{"A", 'N', 5, -1}}},
      {"record too long", dbf::Structure(300, dbf::FieldDef{"X", 'C', 254, 0})},
  };
  for (const Case& c : cases) {
    dbf::Structure s = c.structure;
    // Unique names for the long-record case, so that only the length fails.
    for (std::size_t i = 0; c.structure.size() == 300 && i < s.size(); ++i) s[i].name = "F" + std::to_string(i);
    EXPECT_THROW(dbf::NormalizeStructure(s), rt::RuntimeError) << c.what;
  }
  // Underscores and digits after the first letter are allowed, and so is a numeric field of width
  // 1.
  EXPECT_NO_THROW(dbf::NormalizeStructure({{"A_1", 'N', 19, 15}, {"B", 'C', 254, 0}, {"C", 'N', 1, 0}}));
}

TEST(Structure, RowsRoundTrip) {
  dbf::Structure s = {{"NAME", 'C', 10, 0}, {"BETRAG", 'N', 10, 2}, {"NOTIZ", 'M', 10, 0}};
  // Each row is an array of the name, the type as a one-letter string, and the width and decimals
  // as integers.
  rt::Value rows = dbf::StructureToRows(s);
  ASSERT_TRUE(rows.IsArray());
  ASSERT_EQ(rows.AsArray()->size(), 3u);
  const rt::Array& second = *(*rows.AsArray())[1].AsArray();
  EXPECT_EQ(second[0].AsString(), "BETRAG");
  EXPECT_EQ(second[1].AsString(), "N");
  EXPECT_EQ(second[2].type(), rt::Type::Integer);
  EXPECT_EQ(second[2].AsInteger(), 10);
  EXPECT_EQ(second[3].AsInteger(), 2);
  EXPECT_EQ(dbf::StructureFromRows(rows), s);

  // Decimals may be left out; a row of the wrong shape is an error.
  rt::Value three(rt::Array{rt::Value(rt::Array{"A", "C", 5})});
  EXPECT_EQ(dbf::StructureFromRows(three), (dbf::Structure{{"A", 'C', 5, 0}}));
  // A row needs at least a name, a type and a width. The type must be a string, and the rows must
  // be an array.
  EXPECT_THROW(dbf::StructureFromRows(rt::Value(rt::Array{rt::Value(rt::Array{"A", "C"})})), rt::RuntimeError);
  EXPECT_THROW(dbf::StructureFromRows(rt::Value(rt::Array{rt::Value(rt::Array{"A", 5, 5})})), rt::RuntimeError);
  EXPECT_THROW(dbf::StructureFromRows(rt::Value("A")), rt::RuntimeError);
}
