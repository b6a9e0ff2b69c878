/*
 * Checks the claim-record layout against the tables that hold it: the field template kClaimFields,
 * the record type BUCHG that mirrors the template member by member, the declared 24-field
 * structure kept beside it, and tables the engine creates from each layout. Each test makes its
 * tables in its own temporary directory, held by the fixture, and opens them through Open, so a
 * failed open stops the test. Records travel by field name: WriteFields hands each member to
 * PutField, and ReadFields pulls each member from GetField.
 */
#include "program/calc/claim_layout.h"

#include <set>

#include "platform/dbf/table_file.h"
#include "platform/dbf/table_ops.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/calc/buchg.h"
#include "tests/program/calc/calc_fixture.h"
#include "tests/support/native_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace calctest;
using qvtest::Win;
namespace dbf = platform::dbf;
using quorvell::BUCHG;
using quorvell::kClaimFields;
using rt::Value;

// Opens the table with the options {false, true} and unwraps the result; a failed status becomes a
// std::runtime_error carrying the status message, which gtest reports as a failure of the calling
// test.
dbf::TableFile Open(const std::string& path) {
  auto table = dbf::TableFile::Open(path, {false, true});
  if (!table) throw std::runtime_error(table.status().message());
  return std::move(table).value();
}

// Each test gets a fresh temporary directory, so the table files of one test never meet another's.
class ClaimLayout : public CalcTest {
 protected:
  qvtest::TempDir dir;
};

TEST_F(ClaimLayout, TheRecordHasOneMemberPerTemplateField) {
  std::set<std::string> names;
  for (const auto& f : kClaimFields) names.insert(std::string(f.name));
  // The set keeps distinct names only; comparing it with the record's members below catches both a
  // missing member and an extra one.
  EXPECT_EQ(names.size(), 39u);
  const auto record = BUCHG().ToMap();
  std::set<std::string> members;
  for (const auto& [name, value] : record) members.insert(name);
  EXPECT_EQ(members, names);
  EXPECT_EQ(quorvell::FindClaimField("ZMETH")->recordType, quorvell::RecordType::Signed32);
  // TFELD is the declared structure's last field, a memo, but has no entry in the template, so the
  // lookup answers null.
  EXPECT_EQ(quorvell::FindClaimField("TFELD"), nullptr);
}

// The declared structure's widths are kept beside the template's; the
// template widens amounts and rates to N 13.2 and BTEXT to C 50, nothing
// else.
TEST_F(ClaimLayout, DeclaredAndTemplateLayoutsAgreeButForTheWidenedFields) {
  const dbf::Structure declared = quorvell::DeclaredClaimStructure();
  ASSERT_EQ(declared.size(), 24u);
  EXPECT_EQ(declared.front().name, "BNR");
  EXPECT_EQ(declared.back(), (dbf::FieldDef{"TFELD", 'M', 10, 0}));
  int declaredInTemplate = 0;
  for (const auto& f : kClaimFields) {
    const dbf::FieldDef* d = nullptr;
    for (const auto& candidate : declared)
      if (candidate.name == f.name) d = &candidate;
    // A declaredLength of zero marks a template field with no declared counterpart, and such a
    // field must be absent from the declared structure.
    if (f.declaredLength == 0) {
      EXPECT_EQ(d, nullptr) << f.name;
      continue;
    }
    ASSERT_NE(d, nullptr) << f.name;
    ++declaredInTemplate;
    EXPECT_EQ(d->type, f.type) << f.name;
    EXPECT_EQ(d->length, f.declaredLength) << f.name;
    EXPECT_EQ(d->decimals, f.declaredDecimals) << f.name;
    EXPECT_EQ(f.decimals, f.declaredDecimals) << f.name;
    // Any N field with two declared decimals counts as a widened amount or rate: its template
    // length must be 13, while its declared width and decimals stay as declared.
    const bool widenedAmount = f.type == 'N' && f.declaredDecimals == 2;
    if (widenedAmount)
      EXPECT_EQ(f.length, 13) << f.name;
    else if (f.name == "BTEXT")
      EXPECT_EQ(f.length, 50);
    else
      EXPECT_EQ(f.length, f.declaredLength) << f.name;
  }
  // Twenty-two of the 24 declared fields appear in the template; TFELD is one of the two that do
  // not.
  EXPECT_EQ(declaredInTemplate, 22);
  // Every amount and rate of the template is N 13.2.
  for (const auto& f : kClaimFields) {
    if (f.recordType == quorvell::RecordType::Float) {
      // Length times 100 plus decimals turns N 13.2 into 1302, so one comparison checks both
      // parts.
      EXPECT_EQ(f.length * 100 + f.decimals, 1302) << f.name;
    }
  }
}

// The template layout creates a table through the engine, and a record
// travels into a row and back by field name.
TEST_F(ClaimLayout, ATableFromTheTemplateLayoutHoldsAPostingRecord) {
  const std::string path = Win(dir.path() + "/FGGEN.QVD");
  // The created table must read back with exactly the structure that ClaimFileStructure describes.
  dbf::CreateTableFromRows(path, quorvell::ClaimFileStructureRows());
  dbf::TableFile table = Open(path);
  EXPECT_EQ(table.GetStructure(), quorvell::ClaimFileStructure());

  BUCHG b;
  // The values sit at the edges of their fields: the largest unsigned 32-bit number, a negative
  // number, a negative rate and a day count of 366.
  b.NBNR_ = 4294967295u;
  b.NHNR_ = -12;
  b.DBDATUM_ = D(15, 3, 2024);
  b.CBART_ = "HF";
  b.CBTEXT_ = "PFÜB zzgl. 10,00 % über BAZ ab 01.03.2023"_a;
  b.NBBETRAG_ = 999999999.99;  // the largest amount the entry check accepts
  b.NRBETRAG_ = -999999999.99;
  b.NZSATZ_ = -0.88;
  b.CZART_ = "BASIS";
  b.NZMETH_ = 4;
  b.DZVON_ = D(16, 3, 2024);
  b.NTAGE_ = 366;
  b.LERL_ = true;
  table.AppendBlank();
  b.WriteFields([&](std::string_view name, const Value& v) { table.PutField(name, v); });
  table.Close();

  dbf::TableFile again = Open(path);
  again.GoTo(1);
  BUCHG read;
  read.ReadFields([&](std::string_view name) { return again.GetField(name); });
  EXPECT_EQ(read.NBNR_, 4294967295u);
  EXPECT_EQ(read.NHNR_, -12);
  EXPECT_EQ(read.DBDATUM_, D(15, 3, 2024));
  // A C field reads back padded with blanks to its width: two letters come back followed by three
  // blanks.
  EXPECT_EQ(read.CBART_, "HF   ");
  // BTEXT is widened to 50, so the whole statement line survives once the padding is trimmed.
  EXPECT_EQ(rt::Trim(read.CBTEXT_), b.CBTEXT_) << "a 41-character statement line fits";
  EXPECT_DOUBLE_EQ(read.NBBETRAG_, 999999999.99);
  EXPECT_DOUBLE_EQ(read.NRBETRAG_, -999999999.99);
  EXPECT_DOUBLE_EQ(read.NZSATZ_, -0.88);
  EXPECT_EQ(read.NZMETH_, 4);
  EXPECT_EQ(read.DZVON_, D(16, 3, 2024));
  // DZBIS and LCHK were never set, so they read back as an empty date and false.
  EXPECT_TRUE(read.DZBIS_.IsEmpty());
  EXPECT_EQ(read.NTAGE_, 366u);
  EXPECT_TRUE(read.LERL_);
  EXPECT_FALSE(read.LCHK_);

  // The phantom row after the last reads as an empty record, texts blank.
  again.GoTo(2);
  // Record 2 of a one-record table is the row past the end; its blank fields read into empty
  // members.
  BUCHG phantom;
  phantom.ReadFields([&](std::string_view name) { return again.GetField(name); });
  EXPECT_EQ(rt::Trim(phantom.CBART_), "");
  EXPECT_EQ(phantom.NBBETRAG_, 0.0);
  EXPECT_TRUE(phantom.DBDATUM_.IsEmpty());
}

// Why the template widens the amounts: the declared N 10.2 cannot hold what
// the entry check accepts, and the engine refuses rather than cut it.
TEST_F(ClaimLayout, TheDeclaredAmountWidthCannotHoldTheLargestEntry) {
  const std::string path = Win(dir.path() + "/DECL.QVD");
  dbf::CreateTableFromRows(path, quorvell::DeclaredClaimStructureRows());
  dbf::TableFile table = Open(path);
  table.AppendBlank();
  // 9999999.99 takes ten characters, exactly N 10.2; 999999999.99 takes twelve, so the engine
  // throws rt::RuntimeError instead of cutting the value.
  table.PutField("BBETRAG", Value(9999999.99));
  EXPECT_THROW(table.PutField("BBETRAG", Value(999999999.99)), rt::RuntimeError);
}

TEST_F(ClaimLayout, BaseRateTableAndStatementRowCodes) {
  const std::string path = Win(dir.path() + "/bzins.qvd");
  dbf::CreateTableFromRows(path, quorvell::BaseRateStructureRows());
  dbf::TableFile table = Open(path);
  table.AppendBlank();
  table.PutField("BZVON", Value(D(1, 7, 2016)));
  table.PutField("BZSATZ", Value(-0.88));
  table.PutField("TFELD", Value("Basiszinssatz nach § 247 BGB"_a));
  EXPECT_DOUBLE_EQ(table.GetField("BZSATZ").AsNumber(), -0.88);

  // The statement rows are valid codes with their one text.
  for (std::string_view code : quorvell::kStatementRowCodes) {
    // Each statement row code must pass VALIDBUCHG, and GETBTEXT must give the same text whichever
    // flag it is called with.
    BUCHG row;
    row.CBART_ = std::string(code);
    EXPECT_TRUE(row.VALIDBUCHG()) << code;
    EXPECT_EQ(row.GETBTEXT(true), row.GETBTEXT(false)) << code;
  }
}

}  // namespace
