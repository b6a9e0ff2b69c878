/*
 * Tests the value conversions behind data entry. CONVVAR converts a value to the type of a sample,
 * and with a nonzero code it applies that code's range rule to text input, setting the error flag
 * and a message on failure. VALIDVAR answers the same check as a boolean. ReadEnteredNumber reads
 * a typed number with either separator, and EMPTYVAR gives the empty value of a value's type. The
 * cases are table-driven: each result is compared by type first, then by number or by identity.
 */
#include "program/calc/conv_var.h"

#include "platform/runtime/convert.h"
#include "platform/runtime/text.h"
#include "tests/program/calc/calc_fixture.h"

namespace {

using namespace calctest;
using quorvell::CONVVAR;
using quorvell::EMPTYVAR;
using quorvell::ReadEnteredNumber;
using quorvell::VALIDVAR;
using rt::Date;
using rt::Value;

// Every range failure begins with this line, followed by the minimum and maximum as the rule
// prints them.
const std::string kRange = "Der Wert liegt außerhalb des Bereichs:\r\n"_a;

// The message of a failed date shows the text as typed and the date it was read as; a day that
// does not exist reads as a blank date.
std::string DateMessage(const std::string& input, const std::string& result) {
  return "Kein zulässiges Datum.\r\nEingabe lautet: "_a + input + "\r\nPrüfungsergebnis: "_a + result;
}

class ConvVar : public CalcTest {};

// Text input with a text sample, as every data-entry window passes it.
TEST_F(ConvVar, RangeCodesOfTextInput) {
  struct Case {
    std::string text;
    int code;
    Value expected;  // compared by type and content
    std::string message;  // empty: no error
  };
  // Codes 201 and 202 share the upper bound and differ only in the lower one; code 300 is bounded
  // by nine digits on either side.
  const std::string window81 = kRange + "Minimum: 06.05.1981\r\nMaximum: 06.05.2063";
  const std::string window00 = kRange + "Minimum: 01.05.2000\r\nMaximum: 06.05.2063";
  const std::string nine = kRange + "Minimum: -999999999\r\nMaximum: 999999999";
  // Under code 200, the short form 1.1.2024 still fails, although its message shows that it was
  // read as 01.01.2024; 31.02.2024 shows a blank date. Under code 201 both get the window message
  // instead.
  const Case cases[] = {
      // Dates: exactly ten characters naming a real day.
      {"1.1.2024", 200, Value(Date()), DateMessage("1.1.2024", "01.01.2024")},
      {"31.02.2024", 200, Value(Date()), DateMessage("31.02.2024", "  .  .    ")},
      {"29.02.2024", 200, Value(D(29, 2, 2024)), ""},
      {"29.02.2023", 200, Value(Date()), DateMessage("29.02.2023", "  .  .    ")},
      {"", 200, Value(Date()), DateMessage("", "  .  .    ")},
      {"05.05.1981", 201, Value(Date()), window81},
      {"06.05.1981", 201, Value(D(6, 5, 1981)), ""},
      {"06.05.2063", 201, Value(D(6, 5, 2063)), ""},
      {"07.05.2063", 201, Value(Date()), window81},
      {"31.02.2024", 201, Value(Date()), window81},  // an impossible date gets the window message
      {"1.1.2024", 201, Value(Date()), window81},
      {"30.04.2000", 202, Value(Date()), window00},
      {"01.05.2000", 202, Value(D(1, 5, 2000)), ""},
      {"06.05.1981", 202, Value(Date()), window00},
      // Amounts up to nine digits.
      {"1.234,56", 300, Value(1234.56), ""},
      {"-1.234,5", 300, Value(-1234.5), ""},
      {"999999999", 300, Value(999999999.0), ""},
      {"999.999.999,99", 300, Value(0.0), nine},      // above the maximum
      {"-999999999,99", 300, Value(0.0), nine},       // below the minimum
      {"1234567890123", 300, Value(0.0), nine},       // no separator, no length check; the value is too big
      {"123456789012,00", 300, Value(0.0), nine},     // whole part of 12 characters
      {"12,50", 300, Value(12.5), ""},
      // Numbers within 100.
      {"100", 510, Value(100.0), ""},
      {"-100", 510, Value(-100.0), ""},
      {"101", 510, Value(0.0), kRange + "Minimum: -100\r\nMaximum: 100"},
      {"12345,5", 510, Value(0.0), kRange + "Minimum: -100\r\nMaximum: 100"},
      {"5,25", 510, Value(5.25), ""},
      // Whole numbers.
      {"2147483647", 1, Value(2147483647), ""},
      {"-2147483648", 1, Value(-2147483648LL), ""},
      {"2147483648", 1, Value(), kRange + "Minimum: -2147483648\r\nMaximum: 2147483647"},
      {"4294967295", 14, Value(4294967295LL), ""},
      {"-1", 14, Value(0), kRange + "Minimum: 0\r\nMaximum: 4294967295"},
      {"4294967296", 14, Value(0), kRange + "Minimum: 0\r\nMaximum: 4294967295"},
      // A code without a rule.
      {"01.01.2024", 999, Value(), "PROGRAMMEHLER:\r\nDer neue Konvertierungstyp kann nicht zugeordnet werden!"},
  };
  // The message starts as vorher, so each passing case proves that CONVVAR leaves the message
  // untouched; the flag must be set exactly when a message is expected.
  for (const Case& c : cases) {
    bool error = false;
    std::string message = "vorher";
    const Value result = CONVVAR(Value(c.text), Value("C"), c.code, error, message);
    const std::string label = c.text + " / " + std::to_string(c.code);
    EXPECT_EQ(error, !c.message.empty()) << label;
    EXPECT_EQ(message, c.message.empty() ? "vorher" : c.message) << label;
    // The type is compared first: a failed amount must come back as a zero number, and a failed
    // whole number as nil under code 1 but as zero under code 14.
    EXPECT_EQ(rt::ValType(result), rt::ValType(c.expected)) << label;
    // Numbers go through EXPECT_DOUBLE_EQ, which allows a few units in the last place; other
    // values must be Identical.
    if (c.expected.IsNumeric())
      EXPECT_DOUBLE_EQ(result.AsNumber(), c.expected.AsNumber()) << label;
    else
      EXPECT_TRUE(result.Identical(c.expected)) << label << ": " << rt::AsText(result);
  }
}

// Each element of the array is converted in place and the same array is answered. The flag stays
// set once any element fails, and the message holds the last failure, here the third element's.
TEST_F(ConvVar, AnArrayIsConvertedInPlaceAndReportsItsLastFailure) {
  const Value texts(rt::Array{Value("01.01.2024"), Value("31.02.2024"), Value("1.1.2024")});
  bool error = false;
  std::string message;
  const Value result = CONVVAR(texts, Value("C"), 200, error, message);
  EXPECT_TRUE(result.Identical(texts)) << "the same array";
  const rt::Array& converted = *texts.AsArray();
  EXPECT_EQ(converted[0].AsDate(), D(1, 1, 2024));
  EXPECT_TRUE(converted[1].IsDate() && converted[1].AsDate().IsEmpty());
  EXPECT_TRUE(converted[2].IsDate() && converted[2].AsDate().IsEmpty());
  EXPECT_TRUE(error);
  EXPECT_EQ(message, DateMessage("1.1.2024", "01.01.2024"));
}

// The flag is passed in and never cleared, so after one failure every later call answers false,
// even for a valid date; the message still holds the failure's text.
TEST_F(ConvVar, ValidVarKeepsAnEarlierFailure) {
  bool error = false;
  std::string message;
  EXPECT_TRUE(VALIDVAR(Value("29.02.2024"), Value("C"), 200, error, message));
  EXPECT_FALSE(VALIDVAR(Value("29.02.2023"), Value("C"), 200, error, message));
  EXPECT_FALSE(VALIDVAR(Value("29.02.2024"), Value("C"), 200, error, message)) << "the flag is not reset";
  EXPECT_EQ(message, DateMessage("29.02.2023", "  .  .    "));
}

// Conversions by the types of value and sample.
TEST_F(ConvVar, ConversionsBetweenTypes) {
  struct Case {
    const char* what;
    Value value, sample, expected;
  };
  // 1960 is a leap year, so 366 days after 1.1.1960 is 1.1.1961: the number-to-date and
  // date-to-number cases are each other's round trip.
  const Date epoch = D(1, 1, 1960);
  // With code 0, text becomes a number by its leading digits, so 12abc gives 12 and abc gives 0;
  // pairs without a rule, such as number to number, answer nil.
  const Case cases[] = {
      {"text to number", Value("1.234,56"), Value(0), Value::Float(1234.56, 2)},
      {"text to number, no checks", Value("12abc"), Value(0), Value(12)},
      {"text to number, no digits", Value("abc"), Value(0), Value(0)},
      {"eight digits to date", Value("20240305"), Value(epoch), Value(D(5, 3, 2024))},
      {"longer text without / to date", Value("2024-03-05"), Value(epoch), Value(Date())},
      {"text with / to date", Value("05/03/2024"), Value(epoch), Value(D(5, 3, 2024))},
      {"yes to logical", Value("yes"), Value(false), Value(true)},
      {"true to logical", Value("t"), Value(false), Value(true)},
      {"nein to logical", Value("nein"), Value(true), Value(false)},
      {"number to text", Value(12.5), Value("C"), Value("12,50")},
      {"integer to text", Value(42), Value("C"), Value("42")},
      {"number to logical", Value(3), Value(false), Value(true)},
      {"zero to logical", Value(0), Value(false), Value(false)},
      {"number to date", Value(366), Value(epoch), Value(D(1, 1, 1961))},
      {"number to number", Value(5), Value(0), Value()},
      {"logical to text", Value(true), Value("C"), Value("T")},
      {"logical to number", Value(false), Value(0), Value(0)},
      {"logical to date", Value(true), Value(epoch), Value()},
      {"date to text", Value(D(5, 3, 2024)), Value("C"), Value("05.03.2024")},
      {"date to number", Value(D(1, 1, 1961)), Value(0), Value(366)},
      {"date to logical", Value(D(1, 1, 1961)), Value(false), Value()},
      {"symbol to text", Value(rt::Symbol("Basis")), Value("C"), Value("BASIS")},
      {"symbol to number", Value(rt::Symbol("Basis")), Value(0), Value(rt::Symbol())},
      {"nil", Value(), Value("C"), Value()},
  };
  // No pair here sets the error flag, not even those that answer nil.
  for (const Case& c : cases) {
    bool error = false;
    std::string message;
    const Value result = CONVVAR(c.value, c.sample, 0, error, message);
    EXPECT_FALSE(error) << c.what;
    EXPECT_EQ(rt::ValType(result), rt::ValType(c.expected)) << c.what;
    if (c.expected.IsNumeric())
      EXPECT_DOUBLE_EQ(result.AsNumber(), c.expected.AsNumber()) << c.what;
    else
      EXPECT_TRUE(result.Identical(c.expected)) << c.what << ": " << rt::AsText(result);
  }
}

// A code block value is called and its result comes back as it is, without a date check under code
// 200; a code block sample is called with the value, doubling 21 to 42.
TEST_F(ConvVar, CodeBlocks) {
  bool error = false;
  std::string message;
  const Value block(rt::CodeBlock([](rt::Args) { return Value("aus dem Block"); }));
  EXPECT_EQ(CONVVAR(block, Value("C"), 200, error, message).AsString(), "aus dem Block");
  const Value twice(rt::CodeBlock([](rt::Args a) { return Value(rt::Arg(a, 0).AsInteger() * 2); }));
  EXPECT_EQ(CONVVAR(Value(21), twice, 0, error, message).AsInteger(), 42);
  EXPECT_FALSE(error);
}

// The last separator, comma or period, is read as the decimal point: 1.234.567 gives 1234.567 with
// three decimals, and 12.50 gives 12.5. Text with no separator becomes an integer, empty text and
// a lone minus give 0, and 3, gives 3 with zero decimals.
TEST_F(ConvVar, EnteredNumbers) {
  struct Case {
    const char* text;
    double value;
    int decimals;  // -1: read as a whole number
  };
  const Case cases[] = {
      {"1.234,56", 1234.56, 2}, {"1234,5", 1234.5, 1},   {"-0,5", -0.5, 1},   {"+7", 7, -1},
      {"12.50", 12.5, 2},       {"1.234.567", 1234.567, 3}, {"", 0, -1},     {"  42", 42, -1},
      {"-", 0, -1},             {"3,", 3, 0},
  };
  for (const Case& c : cases) {
    const Value v = ReadEnteredNumber(c.text);
    EXPECT_DOUBLE_EQ(v.AsNumber(), c.value) << c.text;
    if (c.decimals < 0)
      EXPECT_EQ(v.type(), rt::Type::Integer) << c.text;
    else
      EXPECT_EQ(v.Decimals(), c.decimals) << c.text;
  }
}

// Each empty value keeps its type, and a float keeps its decimals: 2.5 with two decimals empties
// to 0 with two. An array empties to an empty array, and nil stays nil.
TEST_F(ConvVar, EmptyValueOfEachType) {
  EXPECT_TRUE(EMPTYVAR(Value("abc")).Identical(Value("")));
  EXPECT_TRUE(EMPTYVAR(Value(5)).Identical(Value(0)));
  EXPECT_EQ(EMPTYVAR(Value::Float(2.5, 2)).AsNumber(), 0.0);
  EXPECT_EQ(EMPTYVAR(Value::Float(2.5, 2)).Decimals(), 2);
  EXPECT_TRUE(EMPTYVAR(Value(D(1, 1, 2024))).Identical(Value(Date())));
  EXPECT_TRUE(EMPTYVAR(Value(true)).Identical(Value(false)));
  EXPECT_TRUE(EMPTYVAR(Value(rt::Symbol("X"))).Identical(Value(rt::Symbol())));
  const Value emptyArray = EMPTYVAR(Value(rt::Array{Value(1)}));
  ASSERT_TRUE(emptyArray.IsArray());
  EXPECT_TRUE(emptyArray.AsArray()->empty());
  EXPECT_TRUE(EMPTYVAR(Value()).IsNil());
}

}  // namespace
