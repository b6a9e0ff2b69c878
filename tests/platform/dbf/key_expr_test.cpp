/*
 * Tests the compiler and evaluator for index key expressions against one fixed table structure and
 * a fake record, and the conversion of values to the bytes stored in index keys. The test steps
 * mostly chain together: Expression::Compile turns text into an Expression, Evaluate reads field
 * values through a RecordAccessor, Shape gives the key's type, width and decimals, and KeyBytes or
 * SeekBytes turn a value into key bytes of that shape. Errors are caught by ErrorOf as message
 * text, with an empty string meaning none. Process settings changed by a test are restored by a
 * ScopedSettings at the end of its scope.
 */
#include "platform/dbf/key_expr.h"

#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/runtime/codepage.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;
using dbf::Expression;
using dbf::KeyShape;

namespace {

// A claim-file-like table: text, date, number and logical fields, a memo.
const std::vector<dbf::FieldDef> kClaimStructure = {
    {"FELD1", 'C', 54, 0}, {"BDATUM", 'D', 8, 0}, {"BETRAG", 'N', 12, 2}, {"DB_ALIAS", 'C', 10, 0},
    {"DB_NTXORDR", 'C', 2, 0}, {"ERLEDIGT", 'L', 1, 0}, {"NOTIZ", 'M', 10, 0}, {"ANZAHL", 'N', 5, 0},
};

// Fake record holding one value per field of kClaimStructure, in the same order, so a test changes
// a field by its position (index 1 is BDATUM). FieldValue uses at(), so a position past the last
// field throws instead of reading out of bounds.
class Record : public dbf::RecordAccessor {
 public:
  Record() {
    values = {rt::Value("Müller & Söhne"_a), rt::Value(rt::Date::FromYmd(2024, 1, 31)), rt::Value::Float(1234.5, 2),
              rt::Value("Sy_Fggen  "), rt::Value("01"), rt::Value(true), rt::Value("Notiz"), rt::Value(7)};
  }
  rt::Value FieldValue(std::size_t position) const override { return values.at(position); }
  std::vector<rt::Value> values;
};

// Default argument gives a fresh Record per call, so every expression sees the initial values
// (ANZAHL 7, ERLEDIGT true, BDATUM 2024-01-31).
rt::Value Eval(std::string_view text, const Record& record = Record()) {
  return Expression::Compile(text, kClaimStructure).Evaluate(record);
}

using dbftest::ErrorOf;

TEST(KeyExprTest, KeysOfTheSystemsIndexes) {
  Record r;
  struct Case {
    const char* text;
    KeyShape shape;
    std::string key;
  } cases[] = {
      {"BDATUM", {'D', 8, 0}, "20240131"},
      {"bdatum", {'D', 8, 0}, "20240131"},
      {"Upper (FELD1)", {'C', 54, 0}, rt::PadR("MÜLLER & SÖHNE"_a, 54)},
      {"db_alias + db_ntxordr", {'C', 12, 0}, "Sy_Fggen  01"},
      {"DB_ALIAS", {'C', 10, 0}, "Sy_Fggen  "},
      {"{|p| p:FELD1}", {'C', 54, 0}, rt::PadR("Müller & Söhne"_a, 54)},
      {"{|| Upper( FELD1 )}", {'C', 54, 0}, rt::PadR("MÜLLER & SÖHNE"_a, 54)},
      {"{|oServer| Upper(oServer:db_alias) }", {'C', 10, 0}, "SY_FGGEN  "},
  };
  // Each expression is checked for its shape and for the key bytes it yields. The expected text is
  // converted to CP850 because text keys are written in the OEM code page unless the process is
  // set to ANSI. Example: Upper(FELD1) gives the uppercased 14 characters padded with blanks to
  // the field's 54.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto e = Expression::Compile(c.text, kClaimStructure);
    EXPECT_EQ(e.Shape(), c.shape);
    EXPECT_EQ(dbf::KeyBytes(e.Evaluate(r), e.Shape()), rt::Cp1252ToCp850(c.key));
  }
  // IsBlock is true for the codeblock form {|...| ...} and false for a plain expression.
  EXPECT_TRUE(Expression::Compile("{|p| p:FELD1}", kClaimStructure).IsBlock());
  EXPECT_FALSE(Expression::Compile("FELD1", kClaimStructure).IsBlock());
}

// An empty date gives eight blanks, which compare below any digit, so records without a date come
// before every real date, even "00010101".
TEST(KeyExprTest, EmptyDateKeySortsFirst) {
  Record r;
  r.values[1] = rt::Value(rt::Date());
  auto e = Expression::Compile("BDATUM", kClaimStructure);
  std::string empty = dbf::KeyBytes(e.Evaluate(r), e.Shape());
  EXPECT_EQ(empty, "        ");
  EXPECT_LT(empty, "00010101");
}

TEST(KeyExprTest, ValuesOfOperatorsAndFunctions) {
  // The comma separator is set to show that STR still writes a point, while VAL('12,5') reads the
  // comma as decimal mark: 12.5 + 1 gives 13.5 with one decimal.
  rt::ScopedSettings settings;
  rt::ProcessSettings().decimalSeparator = ',';  // STR in an expression still writes "."
  struct Case {
    std::string text;
    rt::Value expected;
  } cases[] = {
      {"'ab' + \"cd\"", "abcd"},
      {"DTOS(BDATUM) + DB_NTXORDR", "2024013101"},
      {"'ab  ' - 'cd'", "abcd  "},
      {"ANZAHL + 3", 10},
      {"ANZAHL - 10", -3},
      {"-ANZAHL", -7},
      {"BDATUM + 1", rt::Date::FromYmd(2024, 2, 1)},
      {"BDATUM - 2024.01.01", 30},
      {"2024.12.31", rt::Date::FromYmd(2024, 12, 31)},
      {"LOWER('ÄBC')"_a, "äbc"_a},
      {"STR(BETRAG)", "     1234.50"},
      {"STR(ANZAHL, 3)", "  7"},
      {"STR(1.5, 6, 2)", "  1.50"},
      {"STR(-1.5, 4, 2)", "****"},
      {"SUBSTR(DB_ALIAS, 4, 3)", "Fgg"},
      {"SUBSTR(DB_ALIAS, 4)", "Fggen  "},
      {"LEFT(DB_ALIAS, 2) + RIGHT(DB_NTXORDR, 1)", "Sy1"},
      {"TRIM(DB_ALIAS) + '|'", "Sy_Fggen|"},
      {"RTRIM(DB_ALIAS) + LTRIM('  x')", "Sy_Fggenx"},
      {"ALLTRIM('  a b  ')", "a b"},
      {"PADR('ab', 4) + '|'", "ab  |"},
      {"PADR('ab', 4, '*')", "ab**"},
      {"VAL('12,5') + 1", rt::Value::Float(13.5, 1)},
      {"IIF(ERLEDIGT, 'ja', 'nein')", "ja"},
      {"IF(.NOT. ERLEDIGT, DTOS(FELD1), 'nein')", "nein"},  // the branch not taken is never evaluated
      {"'abc' = 'ab'", true},
      {"'ab' = 'abc'", false},
      {"'abc' == 'ab'", false},
      {"'abc' != 'abd'", true},
      {"'abc' <> 'abc'", false},
      {"'b' > 'abc'", true},
      {"'ab' $ 'xaby'", true},
      {"ANZAHL >= 7 .AND. ANZAHL <= 7", true},
      {"ANZAHL < 7 .or. .f.", false},
      {"!ERLEDIGT .OR. 1 + 1 = 2", true},  // .NOT. binds looser than =, tighter than .OR.
      {".NOT. ANZAHL = 8", true},
      {"NIL == NIL", true},
      {"(1 + 2) = 3 .AND. .T.", true},
      {"{|a, b| b == NIL}", true},
  };
  // Results are compared by type and text rather than by value equality. Worked examples: 'ab  ' -
  // 'cd' moves the trailing blanks to the end ("abcd  "). BDATUM - 2024.01.01 is 31 January minus
  // 1 January, 30 days. STR(-1.5, 4, 2) needs the five characters "-1.50", more than width 4, so
  // it gives stars.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    rt::Value v;
    // ASSERT_EQ ends the whole test at the first expression that raises an error, so later cases
    // are not run.
    std::string error = ErrorOf([&] { v = Eval(c.text); });
    ASSERT_EQ(error, "");
    EXPECT_EQ(rt::ValType(v), rt::ValType(c.expected));
    EXPECT_EQ(rt::AsText(v), rt::AsText(c.expected));
  }
}

// Each text must fail at Compile, with the common "Fehler im Ausdruck" text plus the case's
// detail, whether the fault is an unknown function, field or variable, or a syntax outside the key
// language.
TEST(KeyExprTest, EverythingOutsideTheLanguageIsAnEngineError) {
  struct Case {
    const char* text;
    std::string detail;  // part of the message
  } cases[] = {
      {"FErase('c:\\boot.ini')", "unbekannte Funktion FERASE"},
      {"Upperx(FELD1)", "unbekannte Funktion UPPERX"},
      {"FELDX", "unbekanntes Feld FELDX"},
      {"{|p| p:NOPE}", "unbekanntes Feld NOPE"},
      {"{|p| p:Close()}", "unbekannte Nachricht CLOSE"},
      {"oApp:Quit", "unbekannte Variable OAPP"},
      {"&cMacro", "unerwartetes Zeichen '&'"},
      {"FELD1 := 'x'", "Zuweisungen"},
      {"Sy_Fggen->BDATUM", "Aliasnamen"},
      {"'offen", "Anführungszeichen"_a},
      {"FELD1 * 2", "unerwartetes Zeichen '*'"},
      {"UPPER(FELD1", "erwartet wird )"},
      {"FELD1 FELD2", "überzähliger Text ab Zeichen 7"_a},
      {"SUBSTR(FELD1)", "falsche Anzahl von Argumenten"},
      {"IIF(.T., {|| 1}, 2)", "Codeblock nur als ganzer Ausdruck"},
      {"{|p| {|q| q}}", "Codeblock nur als ganzer Ausdruck"},
      {"{|p, p| 1}", "doppelt"},
      {"2024.02.30", "Datum"},
      {"", "unvollständiger Ausdruck"_a},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error = ErrorOf([&] { Expression::Compile(c.text, kClaimStructure); });
    // The error text is in CP1252, so it is converted to UTF-8 only to make a failure message
    // readable.
    EXPECT_NE(error.find(c.detail), std::string::npos) << rt::Cp1252ToUtf8(error);
    EXPECT_NE(error.find("Fehler im Ausdruck"), std::string::npos) << rt::Cp1252ToUtf8(error);
  }
  // Nesting and length are bounded before the parser recurses.
  std::string deep = std::string(500, '(') + "1" + std::string(500, ')');
  // Compile rejects 500 nested parentheses as too deep and a 5000-character text as too long.
  EXPECT_NE(ErrorOf([&] { Expression::Compile(deep, kClaimStructure); }).find("verschachtelt"), std::string::npos);
  EXPECT_NE(ErrorOf([&] { Expression::Compile(std::string(5000, 'A'), kClaimStructure); }).find("zu lang"),
            std::string::npos);
}

// These texts compile because their faults depend on value types. They must fail only when
// Evaluate runs on a record, as in adding text to a number or DTOS of a text field.
TEST(KeyExprTest, TypeFaultsAreFoundWhenEvaluating) {
  const char* texts[] = {"FELD1 + 1", "BDATUM + BDATUM", "UPPER(ANZAHL)", "DTOS(FELD1)", "ERLEDIGT .AND. 1",
                         "FELD1 < 1",  "{|p| p}",        "{|p, q| q:FELD1}", "NIL < 1", "PADR('x', 100000)"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto e = Expression::Compile(text, kClaimStructure);
    EXPECT_NE(ErrorOf([&] { e.Evaluate(Record()); }), "");
  }
  auto condition = Expression::Compile("FELD1", kClaimStructure);
  // EvaluateCondition demands a logical result, so a text field fails. A codeblock receives the
  // record as its parameter, and p:ANZAHL > 5 is 7 > 5, true.
  EXPECT_NE(ErrorOf([&] { condition.EvaluateCondition(Record()); }).find("kein logischer Wert"), std::string::npos);
  EXPECT_TRUE(Expression::Compile("{|p| p:ANZAHL > 5}", kClaimStructure).EvaluateCondition(Record()));
}

// Numbers far outside what a date or a whole number can hold give the
// engine's error, or the nearest whole number, never undefined behaviour.
TEST(KeyExprTest, OutOfRangeNumbersAndDatesAreEngineErrors) {
  // Day counts far past the calendar, in either direction and with the date on either side of the
  // plus, must give the calendar error, not wrap around.
  for (const char* text : {"BDATUM + 99999999999", "BDATUM - 99999999999", "99999999999 + BDATUM",
                           "BDATUM + 999999999999999999999999999999", "BDATUM - 999999999999999999999999999999", "BDATUM + 3000000", "BDATUM - 3000000"}) {
    SCOPED_TRACE(text);
    EXPECT_NE(ErrorOf([&] { Eval(text); }).find("Datum außerhalb des Kalenders"_a), std::string::npos);
  }
  EXPECT_EQ(Eval("BDATUM + 1").AsDate(), rt::Date::FromYmd(2024, 2, 1));
  EXPECT_EQ(Eval("BDATUM - 31").AsDate(), rt::Date::FromYmd(2023, 12, 31));
  // AsInteger clamps to the int64 limits and turns NaN into 0. 1e18 lies inside the range and
  // converts exactly.
  EXPECT_EQ(rt::Value::Float(1e300, 0).AsInteger(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(rt::Value::Float(-1e300, 0).AsInteger(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(rt::Value::Float(std::numeric_limits<double>::quiet_NaN(), 0).AsInteger(), 0);
  EXPECT_EQ(rt::Value::Float(1e18, 0).AsInteger(), 1000000000000000000);
}

// Shapes are found at compile time. SUBSTR(FELD1, 50, 10) starts at position 50 of a 54-wide
// field, so only 5 characters remain. RIGHT(DB_ALIAS, 20) is capped at the field's 10. The two IIF
// branches are one and two characters wide, and the shape takes the wider width of 2. STR(ANZAHL +
// 1) gets the default width of 10.
TEST(KeyExprTest, ShapeOfAKeyForTheTable) {
  struct Case {
    const char* text;
    KeyShape shape;
  } cases[] = {
      {"BETRAG", {'N', 12, 2}},
      {"STR(BETRAG)", {'C', 12, 0}},
      {"STR(BETRAG, 8, 2)", {'C', 8, 0}},
      {"STR(ANZAHL + 1)", {'C', 10, 0}},
      {"LEFT(FELD1, 5)", {'C', 5, 0}},
      {"SUBSTR(FELD1, 50, 10)", {'C', 5, 0}},
      {"RIGHT(DB_ALIAS, 20)", {'C', 10, 0}},
      {"TRIM(FELD1)", {'C', 54, 0}},  // a trimmed text keeps the field's width in the key
      {"PADR(TRIM(DB_ALIAS), 20)", {'C', 20, 0}},
      {"DTOS(BDATUM) + DB_NTXORDR", {'C', 10, 0}},
      {"IIF(ERLEDIGT, 'a', 'bb')", {'C', 2, 0}},
      {"ERLEDIGT", {'L', 1, 0}},
      {"VAL(DB_NTXORDR)", {'N', 10, 0}},                    // from the value for a blank record
      {"SUBSTR(FELD1, ANZAHL + 1, 3)", {'C', 3, 0}},        // likewise
      {"BDATUM + 30", {'D', 8, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Expression::Compile(c.text, kClaimStructure).Shape(), c.shape);
  }
  // Memo fields, a block giving NIL, a width of 300 and a width of 0 cannot form a key, so Shape
  // must raise an error.
  const char* unfit[] = {"NOTIZ", "{|| NIL}", "PADR(FELD1, 300)", "LEFT(FELD1, 0)", "TRIM(NOTIZ)"};
  for (const char* text : unfit) {
    SCOPED_TRACE(text);
    EXPECT_NE(ErrorOf([&] { Expression::Compile(text, kClaimStructure).Shape(); }), "");
  }
}

// Numeric keys must be fixed-width text whose byte order is the numeric order. Example: 12.5 in
// shape N 6 2 gives "012.50", and -0.001 rounds to two decimals and gives the same key as zero.
TEST(KeyExprTest, NumericKeysSortLikeTheirNumbers) {
  const KeyShape shape{'N', 6, 2};
  struct Case {
    double value;
    const char* key;
  } cases[] = {
      {12.5, "012.50"}, {0, "000.00"}, {999.99, "999.99"}, {-12.5, ",+*.',"}, {-0.001, "000.00"}, {-1, ",,+.,,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(dbf::KeyBytes(rt::Value::Float(c.value, 2), shape), c.key);
  }
  EXPECT_EQ(dbf::KeyBytes(rt::Value(42), KeyShape{'N', 5, 0}), "00042");

  // With the fixed seed, the 500 values are the same on every run. They are cents from -999.99 to
  // 999.99, all fitting width 6. Once sorted, each neighbouring pair must give equal keys for
  // equal numbers and strictly rising keys otherwise, negatives included.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> cents(-99999, 99999);
  std::vector<double> numbers;
  for (int i = 0; i < 500; ++i) numbers.push_back(cents(random) / 100.0);
  std::sort(numbers.begin(), numbers.end());
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    std::string a = dbf::KeyBytes(rt::Value::Float(numbers[i - 1], 2), shape);
    std::string b = dbf::KeyBytes(rt::Value::Float(numbers[i], 2), shape);
    if (numbers[i - 1] == numbers[i]) {
      EXPECT_EQ(a, b);
    } else {
      EXPECT_LT(a, b) << numbers[i - 1] << " " << numbers[i];
    }
  }
  // 1000 needs "1000.00", seven characters, which does not fit width 6, so KeyBytes raises the
  // "passt nicht" error.
  EXPECT_NE(ErrorOf([&] { dbf::KeyBytes(rt::Value(1000), shape); }).find("passt nicht"), std::string::npos);
}

// KeyBytes pads a short text and cuts a long one to the shape's width. SeekBytes cuts a long text
// but does not pad, so a short value seeks by prefix.
TEST(KeyExprTest, KeyAndSeekBytes) {
  const KeyShape text{'C', 6, 0};
  EXPECT_EQ(dbf::KeyBytes(rt::Value("abc"), text), "abc   ");
  EXPECT_EQ(dbf::KeyBytes(rt::Value("abcdefgh"), text), "abcdef");
  EXPECT_EQ(dbf::SeekBytes(rt::Value("abc"), text), "abc");  // a partial key stays short
  EXPECT_EQ(dbf::SeekBytes(rt::Value("abcdefgh"), text), "abcdef");
  EXPECT_EQ(dbf::KeyBytes(rt::Value(true), KeyShape{'L', 1, 0}), "T");
  EXPECT_EQ(dbf::SeekBytes(rt::Value(rt::Date::FromYmd(1999, 1, 4)), KeyShape{'D', 8, 0}), "19990104");
  // A value whose type differs from the shape's, such as a number for a text key or a text for a
  // date key, raises an error.
  EXPECT_NE(ErrorOf([&] { dbf::KeyBytes(rt::Value(5), text); }), "");
  // Text keys are in the table's code page: OEM unless the process works in ANSI.
  EXPECT_EQ(dbf::KeyBytes(rt::Value("Ä"_a), KeyShape{'C', 1, 0}), "\x8E");
  // With ANSI set, text key bytes stay in the process's code page instead of being converted to
  // OEM.
  rt::ScopedSettings settings;
  rt::ProcessSettings().ansi = true;
  EXPECT_EQ(dbf::KeyBytes(rt::Value("Ä"_a), KeyShape{'C', 1, 0}), "Ä"_a);
  EXPECT_NE(ErrorOf([&] { dbf::KeyBytes(rt::Value("20240101"), KeyShape{'D', 8, 0}); }), "");
}

}  // namespace
