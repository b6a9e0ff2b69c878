/*
 * Tests the posting record BUCHG: its empty state and the INIT reset, how booking and interest
 * codes are classified, the texts built from amounts, dates and claim items, and moving its fields
 * to and from a row keyed by field name. Each test sets only the codes or fields it needs and
 * checks a table of cases against every related predicate, so one code is traced through all of
 * them at once. Field transfer is checked through FromMap, ToMap, WriteFields, ReadFields,
 * SetField and GetField; a value that does not fit raises FieldValueError naming its field. The
 * CalcTest fixture installs the application object and scoped settings that these calls run under.
 */
#include "program/calc/buchg.h"

#include "platform/runtime/text.h"
#include "tests/program/calc/calc_fixture.h"

namespace {

using namespace calctest;
using quorvell::BUCHG;
using quorvell::FieldValueError;
using rt::Date;
using rt::Value;

// A posting of the booking code and the interest code.
BUCHG CodedPosting(const std::string& bart, const std::string& zart = "") {
  // All other fields keep the default values checked in StartsEmpty, so every predicate called on
  // the result depends only on these two codes.
  BUCHG b;
  b.CBART_ = bart;
  b.CZART_ = zart;
  return b;
}

// Adds nothing to CalcTest, so each test runs with its recorded application object and its scoped
// settings.
class Buchg : public CalcTest {};

TEST_F(Buchg, StartsEmpty) {
  BUCHG b;
  EXPECT_FALSE(b.LERROR_);
  EXPECT_EQ(b.CMSG_, "");
  EXPECT_EQ(b.NBNR_, 0u);
  EXPECT_EQ(b.NHNR_, 0);
  EXPECT_EQ(b.NBBETRAG_, 0.0);
  EXPECT_TRUE(b.DBDATUM_.IsEmpty());
  // An empty date still yields the dd.mm.yyyy mask, with blanks in place of the digits.
  EXPECT_EQ(b.GETCBDATUM(), "  .  .    ");
  EXPECT_EQ(b.CBTEXT_, "");
  EXPECT_FALSE(b.LCHK_);
  // Fields changed after construction must all be undone by INIT, which the comparison with a
  // freshly built record proves.
  b.CBART_ = "HF";
  b.NBBETRAG_ = 5;
  b.INIT();
  EXPECT_EQ(b, BUCHG());
}

// Every code: validity, long and short text, and its kind.
TEST_F(Buchg, TextsAndKindsOfEveryPostingType) {
  // Row covers the statement-row codes, which answer false to all five kind predicates.
  enum Kind { Principal, Cost, Payment, Credit, Waiver, Row };
  struct Case {
    std::string code, longText, shortText;
    Kind kind;
  };
  const Case cases[] = {
      {"HF", "Hauptforderung", "HF", Principal},
      {"KFB", "Kostenfestsetzungsbeschluss", "KFB", Cost},
      {"KMB", "Mahnbescheidskosten", "KMB", Cost},
      {"KVB", "Vollstreckungsbescheidskosten", "KVB", Cost},
      {"ZVA", "Zwangsvollstreckungsauftrag", "ZVA", Cost},
      {"PFUEB", "Pfändungs- und Überweisungsbeschluss"_a, "PFÜB"_a, Cost},
      {"VA", "Vermögensauskunft"_a, "VA", Cost},
      {"NN", "Nachnahmekosten", "NN", Cost},
      {"EMA", "Einwohnermeldeamtsauskunft", "EMA", Cost},
      {"PA", "Postanfragekosten", "PA", Cost},
      {"HRA", "Handelsregisterauskunft", "HRA", Cost},
      {"VPH", "Verzugspauschale Handelsgeschäft"_a, "VPH", Cost},
      {"GWA", "Gewerbeamtsauskunft", "GWA", Cost},
      {"AUSL", "Auslagen", "AUSL", Cost},
      {"PV", "Porto/Versand", "PV", Cost},
      {"GK", "Gerichtskosten", "GK", Cost},
      {"RAK", "Rechtsanwaltskosten", "RAK", Cost},
      {"VRAK", "vorger. Rechtsanwaltskosten", "VRAK", Cost},
      {"MK", "Mahnkosten", "MK", Cost},
      {"IK", "Inkassokosten", "IK", Cost},
      {"SKOST", "Sonstige Kosten", "SK", Cost},
      {"ZS", "Zahlung Schuldner", "ZS", Payment},
      {"ZDS", "Zahlung Drittschuldner", "ZDS", Payment},
      {"GUTS", "Gutschrift", "Gutschrift", Credit},
      {"ERLA", "Erlass", "Erlass", Waiver},
      {"SALDO", "Saldo", "Saldo", Row},
      {"VERRE", "Verrechnung", "Verrechnung", Row},
      {"NEUS", "neuer Saldo", "neuer Saldo", Row},
      {"ENDS", "Endsaldo", "Endsaldo", Row},
      {"GUTHA", "Guthaben", "Guthaben", Row},
      {"BZINS", "BAZ:", "BAZ:", Row},
      {"ZINS", "Zins", "Zins", Row},
  };
  // Counting the cost cases makes sure the table lists exactly the twenty codes that ISKOSTEN
  // accepts.
  int costs = 0;
  for (const Case& c : cases) {
    // Blanks around the code do not matter.
    for (const std::string& stored : {c.code, " " + c.code + "  "}) {
      const BUCHG b = CodedPosting(stored);
      EXPECT_TRUE(b.VALIDBUCHG()) << stored;
      EXPECT_EQ(b.GETBTEXT(true), c.longText) << stored;
      EXPECT_EQ(b.GETBTEXT(false), c.shortText) << stored;
      // With no argument GETBTEXT gives the short text, as with false; for most codes it equals
      // the code, but PFUEB gives "PFÜB" and SKOST gives "SK".
      EXPECT_EQ(b.GETBTEXT(), c.shortText) << stored;
      EXPECT_EQ(b.ISHF(), c.kind == Principal) << stored;
      EXPECT_EQ(b.ISKOSTEN(), c.kind == Cost) << stored;
      EXPECT_EQ(b.ISZAHLUNG(), c.kind == Payment) << stored;
      EXPECT_EQ(b.ISGUTS(), c.kind == Credit) << stored;
      EXPECT_EQ(b.ISERLASS(), c.kind == Waiver) << stored;
    }
    costs += c.kind == Cost;
  }
  EXPECT_EQ(costs, 20);
}

TEST_F(Buchg, CodesAreComparedExactly) {
  // Only surrounding blanks are ignored, so lower case, an inner blank, a longer or prefixed code,
  // or an interest code such as "SRF" is not a booking code and gets the prompt text.
  for (const std::string code : {"", "   ", "hf", "Hf", "ZHFT", "HFX", "H F", "SRF", "zs"}) {
    const BUCHG b = CodedPosting(code);
    EXPECT_FALSE(b.VALIDBUCHG()) << code;
    EXPECT_EQ(b.GETBTEXT(true), "Bitte Buchungsart eingeben!") << code;
    EXPECT_EQ(b.GETBTEXT(false), "Bitte Buchungsart eingeben!") << code;
    EXPECT_FALSE(b.ISHF() || b.ISKOSTEN() || b.ISZAHLUNG() || b.ISGUTS() || b.ISERLASS()) << code;
  }
  // A trailing blank is still accepted, unlike the inner blank of "H F".
  EXPECT_TRUE(CodedPosting("HF ").ISHF());
}

// ISSYSALALL covers ENDS, NEUS and SALDO, while ISSYSAL leaves NEUS out; HF matches none of these.
TEST_F(Buchg, StatementRowPredicates) {
  struct Case {
    std::string code;
    bool ends, gutha, neus, saldo, salall, sal, verre, zins;
  };
  const Case cases[] = {
      {"ENDS", true, false, false, false, true, true, false, false},
      {"GUTHA", false, true, false, false, false, false, false, false},
      {"NEUS", false, false, true, false, true, false, false, false},
      {"SALDO", false, false, false, true, true, true, false, false},
      {"VERRE", false, false, false, false, false, false, true, false},
      {"ZINS", false, false, false, false, false, false, false, true},
      {"HF", false, false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    const BUCHG b = CodedPosting(c.code);
    EXPECT_EQ(b.ISSYENDS(), c.ends) << c.code;
    EXPECT_EQ(b.ISSYGUTHA(), c.gutha) << c.code;
    EXPECT_EQ(b.ISSYNEUS(), c.neus) << c.code;
    EXPECT_EQ(b.ISSYSALDO(), c.saldo) << c.code;
    EXPECT_EQ(b.ISSYSALALL(), c.salall) << c.code;
    EXPECT_EQ(b.ISSYSAL(), c.sal) << c.code;
    EXPECT_EQ(b.ISSYVERRE(), c.verre) << c.code;
    EXPECT_EQ(b.ISSYZINS(), c.zins) << c.code;
  }
  EXPECT_TRUE(CodedPosting("SKOST").ISSKOST());
  EXPECT_TRUE(CodedPosting("ZVA").ISZVA());
  EXPECT_TRUE(CodedPosting("KFB").ISKFB());
  EXPECT_TRUE(CodedPosting("KMB").ISKMB());
  EXPECT_TRUE(CodedPosting("KVB").ISKVB());
  // Each of the cost checks matches its own code only: KVB is not KMB.
  EXPECT_FALSE(CodedPosting("KVB").ISKMB());
}

// The empty and blank interest codes both mean no interest; "SRF" is neither none nor valid but
// has its own predicate, and a lower-case "fest" matches nothing, whereas a leading blank as in "
// FEST" is accepted.
TEST_F(Buchg, InterestKinds) {
  struct Case {
    std::string zart;
    bool none, valid, basis, fest, srf;
    std::string longText, shortText;
  };
  const Case cases[] = {
      {"", true, false, false, false, false, "KEINER", "KEINER"},
      {"    ", true, false, false, false, false, "KEINER", "KEINER"},
      {"BASIS", false, true, true, false, false, "über Basiszinssatz"_a, "über BAZ"_a},
      {" FEST", false, true, false, true, false, "Festzins", "FZ"},
      {"SRF", false, false, false, false, true, "KEINER", "KEINER"},
      {"fest", false, false, false, false, false, "KEINER", "KEINER"},
  };
  for (const Case& c : cases) {
    const BUCHG b = CodedPosting("HF", c.zart);
    EXPECT_EQ(b.KEINEZINSEN(), c.none) << c.zart;
    EXPECT_EQ(b.VALIDZINS(), c.valid) << c.zart;
    EXPECT_EQ(b.BASISZINS(), c.basis) << c.zart;
    EXPECT_EQ(b.ISBASISZINS(), c.basis) << c.zart;
    EXPECT_EQ(b.ZZGLBZINS(), c.basis) << c.zart;
    EXPECT_EQ(b.FESTZINS(), c.fest) << c.zart;
    EXPECT_EQ(b.ISFESTZINS(), c.fest) << c.zart;
    EXPECT_EQ(b.SRFZINS(), c.srf) << c.zart;
    EXPECT_EQ(b.GETZATEXT(true), c.longText) << c.zart;
    EXPECT_EQ(b.GETZATEXT(false), c.shortText) << c.zart;
    EXPECT_EQ(b.GETZATEXT(), c.shortText) << c.zart;
    // A numeric flag counts as false, so the short text comes back.
    EXPECT_EQ(b.GETZATEXT(Value(1)), c.shortText) << "a flag that is no logical counts as false";
    // No interest code in the table answers true to WECHSELZINS.
    EXPECT_FALSE(b.WECHSELZINS());
  }
}

TEST_F(Buchg, MethodsAndOrders) {
  BUCHG b;
  // Both readers turn a stored 0 into 1 and return 1 to 255 as stored; 256 and -1 do not fit a
  // byte and throw rt::RuntimeError.
  const std::pair<int, int> narrowed[] = {{0, 1}, {1, 1}, {3, 3}, {4, 4}, {255, 255}};
  for (auto [stored, read] : narrowed) {
    b.NZMETH_ = stored;
    b.NVART_ = stored;
    EXPECT_EQ(b.GETZINSMETH(), read);
    EXPECT_EQ(b.GETVERREART(), read);
  }
  b.NZMETH_ = 256;
  EXPECT_THROW(b.GETZINSMETH(), rt::RuntimeError);
  b.NVART_ = -1;
  EXPECT_THROW(b.GETVERREART(), rt::RuntimeError);

  const std::pair<int, std::string> methods[] = {
      {0, ""}, {1, "30/360"}, {2, "Echt/360"}, {3, "Echt/365"}, {4, "Echt/Echt"}, {5, ""}};
  // Only methods 1 to 4 have a name; 0 and any code above them give the empty text.
  for (const auto& [code, text] : methods) EXPECT_EQ(BUCHG::GETZMTEXT(static_cast<std::uint8_t>(code)), text);
  // Only orders 1 and 2 name a legal rule; every other code gives the empty text.
  const std::pair<int, std::string> orders[] = {{0, ""}, {1, "§ 367 BGB"_a}, {2, "§ 497 BGB"_a}, {3, ""}, {100, ""}};
  for (const auto& [code, text] : orders) EXPECT_EQ(BUCHG::GETVATEXT(static_cast<std::uint8_t>(code)), text);
}

// GETBTEXTZI joins the short booking text, "zzgl.", the rate with two decimals and a decimal
// comma, the short interest text and "ab" with the start date: rate 5 and BASIS give "5,00 % über
// BAZ".
TEST_F(Buchg, OneLineTextOfAClaimItem) {
  BUCHG b = CodedPosting("HF", "BASIS");
  b.NZSATZ_ = 5;
  b.DZVON_ = D(1, 3, 2023);
  EXPECT_EQ(b.GETBTEXTZI(), "HF zzgl. 5,00 % über BAZ ab 01.03.2023"_a);
  b.CZART_ = "FEST";
  b.NZSATZ_ = 8.5;
  EXPECT_EQ(b.GETBTEXTZI(), "HF zzgl. 8,50 % FZ ab 01.03.2023");
  b = CodedPosting("PFUEB", "BASIS");
  b.NZSATZ_ = 10;
  b.DZVON_ = D(1, 3, 2023);
  EXPECT_EQ(b.GETBTEXTZI(), "PFÜB zzgl. 10,00 % über BAZ ab 01.03.2023"_a);
  EXPECT_EQ(b.GETBTEXTZI().size(), 41u);
  // Without interest: the long text.
  EXPECT_EQ(CodedPosting("MK").GETBTEXTZI(), "Mahnkosten");
  EXPECT_EQ(CodedPosting("MK", "SRF").GETBTEXTZI(), "Mahnkosten");
}

// GETBTEXTZID returns the trimmed own text and writes the rate and period into the two
// continuation lines.
TEST_F(Buchg, DetailTextsOfAClaimItem) {
  BUCHG b = CodedPosting("HF", "FEST");
  b.CBTEXT_ = "  Rechnung 4711   ";
  b.NZSATZ_ = 8;
  b.DZVON_ = D(1, 1, 2024);
  EXPECT_EQ(b.GETBTEXTZID(), "Rechnung 4711");
  EXPECT_EQ(b.CBTEXT2_, "zzgl. 8,00 % Festzins");
  EXPECT_EQ(b.CBTEXT3_, "ab 01.01.2024");
  EXPECT_EQ(b.CBTEXT_, "  Rechnung 4711   ") << "the posting's own text stays";

  // A set end date adds " bis" and that date to the third line; BASIS words the rate as percentage
  // points rather than the "%" of FEST.
  b.DZBIS_ = D(30, 6, 2024);
  b.CZART_ = "BASIS";
  b.NZSATZ_ = 5;
  // Only the continuation lines are checked here, so the returned text is not used.
  b.GETBTEXTZID();
  EXPECT_EQ(b.CBTEXT2_, "zzgl. 5,00 Prozentpunkte über BAZ"_a);
  EXPECT_EQ(b.CBTEXT3_, "ab 01.01.2024 bis 30.06.2024");

  // Without interest the continuation lines keep their values.
  BUCHG plain = CodedPosting("MK");
  plain.CBTEXT_ = "Mahnung";
  plain.CBTEXT2_ = "alt 2";
  plain.CBTEXT3_ = "alt 3";
  EXPECT_EQ(plain.GETBTEXTZID(), "Mahnung");
  EXPECT_EQ(plain.CBTEXT2_, "alt 2");
  EXPECT_EQ(plain.CBTEXT3_, "alt 3");
}

TEST_F(Buchg, AmountTextsByRowKind) {
  // Every amount is set on each row, so the cases show which ones each code displays and which
  // come back empty.
  auto row = [](const std::string& code) {
    BUCHG b = CodedPosting(code);
    b.NHBETRAG_ = 1234.5;
    b.NHZINSEN_ = 10.125;
    b.NKZINSEN_ = -2;
    b.NRBETRAG_ = 77;
    b.NKOSTENVZ_ = 30;
    b.NKOSTENUZ_ = 40;
    b.NTZSATZ_ = 7.12;
    return b;
  };
  struct Case {
    std::string code, chf, chzinsen, ckzinsen, ckostvz, ckostuz;
  };
  // Statement rows show NRBETRAG in both cost columns, while cost and interest rows show NKOSTENVZ
  // and NKOSTENUZ; the 10.125 of the interest is rounded to "10,13".
  const Case cases[] = {
      {"HF", "1234,50", "", "", "", ""},
      {"ZS", "1234,50", "", "", "", ""},
      {"ZDS", "1234,50", "", "", "", ""},
      {"GUTHA", "1234,50", "", "", "", ""},
      {"SALDO", "1234,50", "10,13", "-2,00", "77,00", "77,00"},
      {"NEUS", "1234,50", "10,13", "-2,00", "77,00", "77,00"},
      {"ENDS", "1234,50", "10,13", "-2,00", "77,00", "77,00"},
      {"VERRE", "1234,50", "10,13", "-2,00", "77,00", "77,00"},
      {"MK", "", "", "", "30,00", "40,00"},
      {"ZINS", "", "", "", "30,00", "40,00"},
  };
  for (const Case& c : cases) {
    const BUCHG b = row(c.code);
    EXPECT_EQ(b.GETCHF(), c.chf) << c.code;
    EXPECT_EQ(b.GETCHZINSEN(), c.chzinsen) << c.code;
    EXPECT_EQ(b.GETCKZINSEN(), c.ckzinsen) << c.code;
    EXPECT_EQ(b.GETCKOSTVZ(), c.ckostvz) << c.code;
    EXPECT_EQ(b.GETCKOSTUZ(), c.ckostuz) << c.code;
    EXPECT_EQ(b.GETCTZSATZ(), "7,12") << c.code;
  }
  BUCHG dated;
  dated.DBDATUM_ = D(24, 12, 2024);
  dated.DZVON_ = D(1, 1, 2025);
  EXPECT_EQ(dated.GETCBDATUM(), "24.12.2024");
  EXPECT_EQ(dated.GETCZVON(), "01.01.2025");
}

// A full row as a table would give it.
std::map<std::string, Value, std::less<>> FullRow() {
  // Every known field is first set to a blank Value, because FromMap throws when any field is
  // missing.
  std::map<std::string, Value, std::less<>> row;
  for (const quorvell::ClaimField& f : quorvell::kClaimFields) row[std::string(f.name)] = Value();
  // 4000000000 does not fit a signed 32-bit integer but does fit the unsigned BNR.
  row["BNR"] = Value(4000000000LL);
  row["VONBNR"] = Value(2);
  // A float with no decimals is accepted into a whole-number field and reads as 3.
  row["NACHBNR"] = Value::Float(3, 0);
  row["HNR"] = Value(-7);
  row["ZHNR"] = Value(12);
  row["GBETRAG"] = Value::Float(1500.25, 2);
  row["BDATUM"] = Value(D(15, 3, 2024));
  row["BART"] = Value("HF   ");
  row["BTEXT"] = Value("Rechnung vom 01.03.2024                 ");
  row["VART"] = Value(2);
  row["BBETRAG"] = Value(999999999.99);
  row["ZART"] = Value("BASIS");
  row["ZMETH"] = Value(4);
  row["ZSATZ"] = Value(-0.88);
  row["ZVON"] = Value(D(16, 3, 2024));
  row["TAGE"] = Value(365);
  row["CHK"] = Value(true);
  return row;
}

TEST_F(Buchg, FilledFromAndWrittenToARowByFieldName) {
  const BUCHG b = BUCHG::FromMap(FullRow());
  EXPECT_EQ(b.NBNR_, 4000000000u);
  EXPECT_EQ(b.NNACHBNR_, 3u);
  EXPECT_EQ(b.NHNR_, -7);
  EXPECT_EQ(b.NGBETRAG_, 1500.25);
  EXPECT_EQ(b.DBDATUM_, D(15, 3, 2024));
  // The filled record keeps the stored blanks of each text, while the predicates still trim them.
  EXPECT_EQ(b.CBART_, "HF   ") << "texts keep their trailing blanks";
  EXPECT_TRUE(b.ISHF());
  EXPECT_EQ(b.NBBETRAG_, 999999999.99);
  EXPECT_EQ(b.NZSATZ_, -0.88);
  EXPECT_EQ(b.GETZINSMETH(), 4);
  EXPECT_TRUE(b.LCHK_);
  EXPECT_FALSE(b.LERL_) << "a blank logical reads false";
  EXPECT_EQ(b.CBTEXT2_, "") << "a blank text reads empty";
  EXPECT_TRUE(b.DZBIS_.IsEmpty());

  // Written back: the 39 fields, in the record's order, with their values.
  std::vector<std::string> order;
  std::map<std::string, Value, std::less<>> written;
  b.WriteFields([&](std::string_view name, const Value& v) {
    order.emplace_back(name);
    written[std::string(name)] = v;
  });
  // The written names must follow kClaimFields position by position, not merely contain the same
  // set.
  ASSERT_EQ(order.size(), quorvell::kClaimFields.size());
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], quorvell::kClaimFields[i].name);
  EXPECT_EQ(written["BNR"].AsInteger(), 4000000000LL);
  EXPECT_EQ(written["HNR"].AsInteger(), -7);
  EXPECT_TRUE(written["BBETRAG"].IsNumeric());
  EXPECT_TRUE(written["ZVON"].IsDate());
  EXPECT_TRUE(written["ERL"].IsLogical());
  EXPECT_EQ(written["BTEXT"].AsString(), "Rechnung vom 01.03.2024                 ");
  // ToMap followed by FromMap must give back an equal record.
  EXPECT_EQ(BUCHG::FromMap(b.ToMap()), b);
}

TEST_F(Buchg, ValuesThatDoNotFitARecordFieldAreErrors) {
  struct Case {
    std::string field;
    Value value;
  };
  // Each case changes a single field of an otherwise valid row, so the error raised must name
  // exactly that field.
  const Case cases[] = {
      {"BNR", Value(-1)},                // negative into an unsigned field
      {"TAGE", Value::Float(-3, 0)},
      {"VONBNR", Value(4294967296LL)},   // beyond 32 bits
      {"HNR", Value(2147483648LL)},
      {"NACHBNR", Value(1.5)},           // a fraction into a whole number
      {"BBETRAG", Value("12")},          // a text into a number
      {"BDATUM", Value("01.01.2024")},   // a text into a date
      {"CHK", Value(1)},
      {"BART", Value(1)},
  };
  for (const Case& c : cases) {
    auto row = FullRow();
    row[c.field] = c.value;
    try {
      BUCHG::FromMap(row);
      ADD_FAILURE() << c.field << " accepted";
    } catch (const FieldValueError& e) {
      EXPECT_EQ(e.fieldName(), c.field);
      EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
    }
  }
  // A row that lacks a field is refused just as a wrong value is.
  auto missing = FullRow();
  missing.erase("ERL");
  EXPECT_THROW(BUCHG::FromMap(missing), FieldValueError);
  BUCHG b;
  // SetField refuses a name that is not one of the record's fields.
  EXPECT_THROW(b.SetField("ZDATUM", Value(D(1, 1, 2024))), FieldValueError);
}

TEST_F(Buchg, FieldsCanBeLeftOut) {
  // A data server's read leaves the continuation lines out.
  BUCHG b;
  b.CBTEXT2_ = "bleibt";
  auto row = FullRow();
  row["BTEXT2"] = Value("vom Server");
  // ReadFields takes a reader and a filter; a field the filter rejects is neither read nor
  // changed.
  b.ReadFields([&](std::string_view name) { return row.at(std::string(name)); },
               [](std::string_view name) { return name != "BTEXT2" && name != "BTEXT3"; });
  EXPECT_EQ(b.CBTEXT2_, "bleibt");
  EXPECT_EQ(b.NHNR_, -7);
  b.SetField("HNR", Value(3));
  EXPECT_EQ(b.GetField("HNR").AsInteger(), 3);
}

}  // namespace
