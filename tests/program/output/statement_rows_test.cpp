// The reader of the statement table's work area that every writer's table
// printer uses, and the cell texts of the statement table.

#include "program/output/statement_rows.h"

#include <cmath>
#include <optional>
#include <stdexcept>

#include "platform/dbf/dbf_field.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/recovery.h"
#include "tests/program/output/statement_test_util.h"

namespace {

using quorvell::CurrentRecordValues;
using quorvell::MissingField;
using quorvell::StatementCellText;
using quorvell::WorkAreaRows;
using stmttest::D;
using stmttest::Row;
namespace dbf = platform::dbf;
namespace rt = platform::runtime;

class StatementRowsTest : public stmttest::StatementTest {
 protected:
  // Seven rows "Posten 1" .. "Posten 7" in "Tm_Fggen", then another table
  // "ANDERE" made current; the statement table stands on its fifth record.
  void SetUp() override {
    std::vector<Row> rows;
    for (int i = 1; i <= 7; ++i) rows.push_back(stmttest::StatementRow(D(i, 1, 2024), "HF", "Posten " + std::to_string(i)));
    statement = &MakeStatementTable(rows);
    statement->GoTo(5);
    other = &MakeTable("ANDERE", {}, "andere.qvd");
    ASSERT_EQ(dbf::Areas().Current(), other->Number());
  }

  // The texts of the rows the reader yields.
  static std::vector<std::string> Texts(WorkAreaRows& rows) {
    std::vector<std::string> texts;
    for (; !rows.AtEnd(); rows.Skip()) texts.push_back(quorvell::TrimmedText(rows.Field("BTEXT")));
    return texts;
  }

  void ExpectRestored() {
    EXPECT_EQ(dbf::Areas().Current(), other->Number());
    EXPECT_EQ(statement->RecNo(), 5u);
  }

  dbf::WorkArea* statement = nullptr;
  dbf::WorkArea* other = nullptr;
};

TEST_F(StatementRowsTest, ReadsFromTheFirstRecordAndPutsSelectionAndRecordBack) {
  {
    WorkAreaRows rows(" tm_fggen  ");
    ASSERT_TRUE(rows.IsOpen());
    // While the rows are read, the printed work area is the current one.
    EXPECT_EQ(dbf::Areas().Current(), statement->Number());
    EXPECT_EQ(Texts(rows), (std::vector<std::string>{"Posten 1", "Posten 2", "Posten 3", "Posten 4", "Posten 5",
                                                     "Posten 6", "Posten 7"}));
    rows.Restore();
    ExpectRestored();
  }
  // Restoring twice (Restore, then the end of the reader) changes nothing.
  ExpectRestored();
}

TEST_F(StatementRowsTest, AnErrorWhileReadingStillPutsSelectionAndRecordBack) {
  for (const bool engineError : {false, true}) {
    SCOPED_TRACE(engineError);
    try {
      WorkAreaRows rows("Tm_Fggen");
      rows.Skip();
      rows.Skip();
      if (engineError) CurrentRecordValues({"KEINFELD"}, MissingField::kRaise);
      throw rt::Break();
    } catch (const rt::Break&) {
    } catch (const rt::RuntimeError&) {
    }
    ExpectRestored();
  }
}

TEST_F(StatementRowsTest, AnAliasThatIsNotOpenReadsNothingAndChangesNothing) {
  WorkAreaRows rows("Sy_Fggen");
  EXPECT_FALSE(rows.IsOpen());
  EXPECT_TRUE(rows.AtEnd());
  EXPECT_TRUE(rows.Field("BTEXT").IsNil());
  EXPECT_TRUE(rows.AllColumns().empty());
  ExpectRestored();
}

TEST_F(StatementRowsTest, DeletedRecordsArePassedOver) {
  statement->GoTo(2);
  ASSERT_TRUE(statement->RLock());
  ASSERT_TRUE(statement->Delete());
  statement->Unlock();
  statement->GoTo(5);
  WorkAreaRows rows("Tm_Fggen");
  const std::vector<std::string> texts = Texts(rows);
  EXPECT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[1], "Posten 3");
}

TEST_F(StatementRowsTest, FieldsByNameMissingFieldsAndAllColumns) {
  WorkAreaRows rows("Tm_Fggen");
  EXPECT_EQ(rows.Field("BDATUM").AsDate(), D(1, 1, 2024));
  EXPECT_TRUE(rows.Field("KEINFELD").IsNil());

  const std::vector<rt::Value> tolerant = CurrentRecordValues({"BTEXT", "KEINFELD", "HNR"}, MissingField::kNil);
  ASSERT_EQ(tolerant.size(), 3u);
  EXPECT_EQ(quorvell::TrimmedText(tolerant[0]), "Posten 1");
  EXPECT_TRUE(tolerant[1].IsNil());
  EXPECT_TRUE(tolerant[2].IsNumeric());
  EXPECT_THROW(CurrentRecordValues({"BTEXT", "KEINFELD"}, MissingField::kRaise), rt::RuntimeError);

  const std::vector<quorvell::TableColumn> columns = rows.AllColumns();
  ASSERT_EQ(columns.size(), quorvell::kClaimFields.size());
  EXPECT_EQ(columns[0].field, "BNR");
  EXPECT_EQ(columns[0].width, 10);
  EXPECT_EQ(columns[8].field, "BTEXT");
  EXPECT_EQ(columns[8].width, 50);
}

// The row reader finds each field once and reads it by its position: every
// row of a sample statement (balance rows with their kept zeros, texts with
// blanks around them, continuation lines) gives what reading each field by
// name and StatementCellText give; a column the table lacks reads as nil.
TEST_F(StatementRowsTest, TheRowReaderGivesTheCellTextsOfReadingByName) {
  std::vector<Row> sample = stmttest::SampleStatement();
  sample[2].push_back({"BTEXT2", std::string("  zweite Zeile  ")});
  sample[4].push_back({"BART", std::string(" SALDO")});
  MakeTable("AUSZUG", sample, "auszug.qvd");
  const std::vector<std::string> fields = {"BDATUM", " btext ", "HNR",      "BBETRAG", "TZSATZ", "HZINSEN",
                                           "KOSTENUZ", "GBETRAG", "KEINFELD", "BART"};
  WorkAreaRows rows("Auszug");
  quorvell::StatementRowReader reader(rows, fields);
  ASSERT_EQ(reader.Columns(), fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(reader.Found(i), fields[i] != "KEINFELD") << fields[i];

  std::size_t read = 0;
  std::size_t keptZeros = 0;
  for (; !rows.AtEnd(); rows.Skip(), ++read) {
    reader.Read();
    const std::string kind = quorvell::TrimmedText(rows.Field("BART"));
    EXPECT_EQ(reader.Kind(), kind);
    EXPECT_EQ(reader.Second(), quorvell::TrimmedText(rows.Field("BTEXT2")));
    EXPECT_EQ(reader.Third(), quorvell::TrimmedText(rows.Field("BTEXT3")));
    for (std::size_t i = 0; i < fields.size(); ++i) {
      SCOPED_TRACE(kind + " " + fields[i]);
      const rt::Value value = rows.Field(fields[i]);
      const quorvell::TableCell cell = StatementCellText(value, kind, fields[i]);
      EXPECT_EQ(reader.Text(i), cell.text);
      EXPECT_EQ(reader.IsNumber(i), cell.number);
      EXPECT_EQ(reader.IsText(i), value.IsString());
      if (reader.Text(i) == "0,00") ++keptZeros;
    }
  }
  EXPECT_EQ(read, sample.size());
  EXPECT_GT(keptZeros, 0u);
}

TEST(StatementCellTextTest, TextsAndZeroBlankingByRowKind) {
  rt::ScopedSettings settings;
  struct Case {
    rt::Value value;
    std::string kind;
    std::string field;
    std::string text;
    bool number;
  };
  const Case cases[] = {
      {rt::Value::Float(1234.5, 2), "HF", "BBETRAG", "1234,50", true},
      {rt::Value::Float(-12.3, 2), "HF", "HBETRAG", "-12,30", true},
      {rt::Value::Float(7, 0), "HF", "HNR", "7", true},
      {D(31, 12, 2024), "HF", "BDATUM", "31.12.2024", false},
      {std::string("  Text mit Rand   "), "HF", "BTEXT", "  Text mit Rand", false},
      {std::string("a <b> & c"), "HF", "BTEXT", "a <b> & c", false},
      {rt::Value(), "HF", "BTEXT", "", false},
      {rt::Value::Float(1234567.891, 2), "HF", "GBETRAG", "1234567,89", true},
      // Ordinary rows blank zeros in every column.
      {rt::Value::Float(0, 2), "HF", "HZINSEN", "", true},
      {rt::Value::Float(0, 0), "ZINS", "HNR", "", true},
      {std::string("0,00"), "MK", "BTEXT", "", false},
      // Balance rows blank them only in HNR, BBETRAG and TZSATZ.
      {rt::Value::Float(0, 0), "SALDO", "HNR", "", true},
      {rt::Value(0), "VERRE", "HNR", "", true},
      {rt::Value::Float(0, 2), " SALDO ", "BBETRAG", "", true},
      {rt::Value::Float(0, 2), "VERRE", "tzsatz", "", true},
      {rt::Value::Float(0, 2), "SALDO", "HZINSEN", "0,00", true},
      {rt::Value::Float(0, 2), "NEUS", "GBETRAG", "0,00", true},
      {rt::Value::Float(0, 2), "ENDS", "KOSTENUZ", "0,00", true},
      {rt::Value::Float(0, 0), "ENDS", "TAGE", "0", true},
      {rt::Value::Float(12.5, 2), "SALDO", "HBETRAG", "12,50", true},
      // A text column of a balance row keeps its zero text.
      {std::string("0,00  "), "SALDO", "BTEXT", "0,00", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " " + c.field + " " + c.text);
    const quorvell::TableCell cell = StatementCellText(c.value, c.kind, c.field);
    EXPECT_EQ(cell.text, c.text);
    EXPECT_EQ(cell.number, c.number);
  }
}

// A number's text made from its field's bytes is the text of the value the
// engine reads from them: for the hand-picked forms, and for the field texts
// the engine writes for a sweep of values, widths and decimals.
TEST(NumberFieldTextTest, TheTextOfTheValueTheBytesReadAs) {
  const auto valueText = [](std::string_view bytes, int decimals) {
    std::string text;
    rt::AppendFixed(text, dbf::ParseFieldNumber(bytes), decimals, ',');
    return text;
  };
  struct Case {
    std::string bytes;
    int decimals;
    bool made;  // from the bytes, or left to the value
  };
  const Case cases[] = {
      {"   1234.50", 2, true},  {"     -0.00", 2, true},  {"    -12.30", 2, true},   {"0000012.30", 2, true},
      {"          ", 2, true},  {"          ", 0, true},  {"         0", 0, true},   {"      -007", 0, true},
      {"        .5", 2, false}, {"    1234.5", 2, false}, {"   1234.50", 0, false},  {"      1234", 2, false},
      {"     +5.00", 2, false}, {"   12.3x  ", 2, false}, {"    12 .30", 2, false}, {std::string("\0\0  12.30", 10), 2, false},
      {"-", 0, false},        {"    -", 0, false},      {"123456789012345", 0, true}, {"1234567890123456", 0, false},
      {"1234567890123.45", 2, true}, {"12345678901234.56", 2, false}, {"00000000000000001.25", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::string out = "x";
    EXPECT_EQ(quorvell::AppendNumberFieldText(out, c.bytes, c.decimals, ','), c.made);
    EXPECT_EQ(out, c.made ? "x" + valueText(c.bytes, c.decimals) : "x");
  }

  int made = 0;
  for (int decimals = 0; decimals <= 4; ++decimals) {
    for (int width : {decimals + 2, 10, 19}) {
      for (int k = 0; k < 2000; ++k) {
        // Values of every size that fits, with all their decimals, both signs.
        const double scale = std::pow(10.0, k % (width - decimals));
        const double value = (k % 2 ? -1 : 1) * std::fmod(k * 7919.123456789 + k * k * 0.37, scale);
        const std::optional<std::string> bytes = dbf::NumberFieldText(value, width, decimals);
        if (!bytes) continue;
        SCOPED_TRACE(*bytes);
        std::string out;
        if (!quorvell::AppendNumberFieldText(out, *bytes, decimals, ',')) continue;
        ++made;
        EXPECT_EQ(out, valueText(*bytes, decimals));
      }
    }
  }
  EXPECT_GT(made, 20000);
}

TEST(FitColumnWidthsTest, ColumnsAreAtLeastAsWideAsTheirFieldNames) {
  const auto natural = quorvell::FitColumnWidths({{"HNR", 2}, {"BTEXT", 60}});
  EXPECT_EQ(natural[0].width, 3);
  EXPECT_EQ(natural[1].width, 60);
  // Scaled in proportion to fill a total width.
  const auto scaled = quorvell::FitColumnWidths({{"HNR", 2}, {"BTEXT", 60}}, 126);
  EXPECT_DOUBLE_EQ(scaled[0].width, 6);
  EXPECT_DOUBLE_EQ(scaled[1].width, 120);
}

}  // namespace
