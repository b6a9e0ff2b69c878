// An index over the records of a real table, the way the work areas use the
// pieces: the key expression compiled for the table's structure, keys of the
// current record through TableRecord, the index built and then kept current
// when a field changes.

#include <gtest/gtest.h>

#include "platform/dbf/key_expr.h"
#include "platform/dbf/ntx_index.h"
#include "platform/dbf/table_file.h"
#include "platform/dbf/table_ops.h"
#include "platform/runtime/date.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/ntx_test_util.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

TEST(NtxTableTest, IndexOfATableFollowsItsRecords) {
  dbftest::Folder folder;
  dbf::CreateTable(folder.win("APPDB.QVD"), {{"FELD1", 'C', 20, 0}, {"BDATUM", 'D', 8, 0}});
  auto table = dbftest::OpenTable(folder.win("APPDB.QVD"), dbftest::Exclusive());
  const char* names[] = {"Weber", "adler", "Zander", "Adler", "Bode"};
  for (int i = 0; i < 5; ++i) {
    table.AppendBlank();
    table.PutField("FELD1", rt::Value(names[i]));
    table.PutField("BDATUM", rt::Value(rt::Date::FromYmd(2024, 3, 10 - i)));
  }
  table.Commit();

  auto key = dbf::Expression::Compile("Upper (FELD1)", table.GetStructure());
  const dbf::KeyShape shape = key.Shape();
  EXPECT_EQ(shape, (dbf::KeyShape{'C', 20, 0}));
  dbf::TableRecord record(table);
  dbf::NtxBuilder builder({key.text(), shape.length, shape.decimals, false});
  for (std::uint32_t r = 1; r <= table.RecordCount(); ++r) {
    table.GoTo(r);
    builder.Add(dbf::KeyBytes(key.Evaluate(record), shape), r);
  }
  auto index = std::move(*builder.Finish(folder.win("APPDB1.NTX")));
  std::vector<std::uint32_t> order;
  for (bool on = index.First(); on; on = index.Next()) order.push_back(index.currentRecno());
  EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 4, 5, 1, 3}));  // ADLER (2, 4), BODE, WEBER, ZANDER

  // A changed field: the old key leaves, the new one comes in.
  table.GoTo(3);
  const std::string before = dbf::KeyBytes(key.Evaluate(record), shape);
  table.PutField("FELD1", rt::Value("Becker"));
  ASSERT_TRUE(index.Remove(before, 3));
  ASSERT_TRUE(index.Insert(dbf::KeyBytes(key.Evaluate(record), shape), 3));
  EXPECT_TRUE(index.Seek(dbf::SeekBytes(rt::Value("BE"), shape), false));
  EXPECT_EQ(index.currentRecno(), 3u);
  EXPECT_TRUE(index.Next());
  EXPECT_EQ(index.currentRecno(), 5u);  // BODE

  // The header keeps the expression, so a later opener compiles the same key.
  auto reopened = dbf::NtxIndex::Open(folder.win("APPDB1.NTX"), true);
  auto again = dbf::Expression::Compile(reopened.keyExpression(), table.GetStructure());
  EXPECT_EQ(again.Shape().length, reopened.keyLength());
}

}  // namespace
