// Field descriptions: validation of values for a field, and the text
// form through the picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/data/data_server.h"
#include "platform/data/field_spec.h"
#include "platform/data/register.h"
#include "platform/runtime/date.h"
#include "platform/runtime/settings.h"

namespace data = platform::data;
namespace rt = platform::runtime;

namespace {

// A field's type, length and decimals, a value, and the status name it should fail with.
struct ValidationCase {
  const char* type;
  int length;
  int decimals;
  rt::Value value;
  const char* failure;  // the status name, nullptr for a pass
};

data::FIELDSPEC MakeFieldSpec(const char* type, int length, int decimals) {
  // The label is named FELD and captioned "Betrag", so every failure message starts with "Betrag:
  // ".
  return data::FIELDSPEC(std::make_shared<data::HyperLabel>(rt::Symbol("FELD"), "Betrag"), type, length, decimals);
}

}  // namespace

TEST(FieldSpecTest, AValueMustMatchTheTypeAndFitTheField) {
  // For N 5,2 the width covers the sign and the point: 99.99 and -9.99 fit in five characters,
  // while 100.00 and -10.00 need six. For N 3,0, -99 fits and -100 does not. A memo is not held to
  // its length, values of another type fail with FIELDTYPE, and NIL passes.
  const ValidationCase cases[] = {
      {"C", 10, 0, rt::Value("zehn Zeich"), nullptr},
      {"C", 10, 0, rt::Value("elf Zeichen"), "FIELDLENGTH"},
      {"C", 10, 0, rt::Value(5), "FIELDTYPE"},
      {"M", 10, 0, rt::Value(std::string(500, 'x')), nullptr},
      {"N", 5, 2, rt::Value(99.99), nullptr},
      {"N", 5, 2, rt::Value(-9.99), nullptr},
      {"N", 5, 2, rt::Value(100.0), "FIELDWIDTH"},
      {"N", 5, 2, rt::Value(-10.0), "FIELDWIDTH"},
      {"N", 5, 2, rt::Value(99.994), nullptr},   // rounds to 99.99
      {"N", 5, 2, rt::Value(99.995), "FIELDWIDTH"},  // rounds to 100.00
      {"N", 3, 0, rt::Value(999), nullptr},
      {"N", 3, 0, rt::Value(1000), "FIELDWIDTH"},
      {"N", 3, 0, rt::Value(-99), nullptr},
      {"N", 3, 0, rt::Value(-100), "FIELDWIDTH"},
      {"N", 3, 0, rt::Value("12"), "FIELDTYPE"},
      {"D", 8, 0, rt::Value(rt::Date::FromYmd(2024, 2, 29)), nullptr},
      {"D", 8, 0, rt::Value("29.02.2024"), "FIELDTYPE"},
      {"L", 1, 0, rt::Value(false), nullptr},
      {"L", 1, 0, rt::Value(0), "FIELDTYPE"},
      {"N", 3, 0, rt::Value(), nullptr},
  };
  for (const ValidationCase& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.length) + "." + std::to_string(c.decimals));
    data::FIELDSPEC fieldSpec = MakeFieldSpec(c.type, c.length, c.decimals);
    // PerformValidations returns false exactly when a status is set.
    EXPECT_EQ(fieldSpec.PerformValidations(c.value), c.failure == nullptr);
    if (c.failure == nullptr) {
      EXPECT_EQ(fieldSpec.Status(), nullptr);
    } else {
      ASSERT_NE(fieldSpec.Status(), nullptr);
      EXPECT_EQ(fieldSpec.Status()->NameSym(), rt::Symbol(c.failure));
      // The message names the field by its caption.
      EXPECT_EQ(fieldSpec.Status()->Description().rfind("Betrag: ", 0), 0u) << fieldSpec.Status()->Description();
    }
  }
}

TEST(FieldSpecTest, TheTextFormFollowsThePicture) {
  // With the settings in force here, numbers print with a decimal comma and dates as
  // day.month.year.
  rt::ScopedSettings settings;
  data::FIELDSPEC amount = MakeFieldSpec("n", 10, 2);
  // The type given in lower case is kept in upper case.
  EXPECT_EQ(amount.ValType(), "N");
  // The number is padded to the field's length of 10 and shown with its two decimals.
  EXPECT_EQ(amount.Transform(rt::Value(1234.5)), "   1234,50");
  amount.SetPicture("9999999.99");
  EXPECT_EQ(amount.Transform(rt::Value(1234.5)), "   1234,50");
  data::FIELDSPEC date = MakeFieldSpec("D", 8, 0);
  date.SetPicture("");
  EXPECT_EQ(date.Transform(rt::Value(rt::Date::FromYmd(2024, 5, 17))), "17.05.2024");
}

TEST(FieldSpecTest, AHyperLabelWithoutCaptionTakesItsName) {
  data::HyperLabel label(rt::Symbol("bdatum"));
  // The name is stored in upper case, and a label without a caption uses its name as the caption.
  EXPECT_EQ(label.Name(), "BDATUM");
  EXPECT_EQ(label.Caption(), "BDATUM");
  data::RegisterDataClasses();
  // The arguments are the name, caption, description and help context, in that order.
  auto made = rt::ClassRegistry::Create(
      "HYPERLABEL", std::vector<rt::Value>{rt::Value(rt::Symbol("ZART")), rt::Value("Zinsart"),
                                           rt::Value("Art der Zinsen"), rt::Value("IDH_ZART")});
  EXPECT_EQ(made->get("CAPTION")->AsString(), "Zinsart");
  EXPECT_EQ(made->get("HELPCONTEXT")->AsString(), "IDH_ZART");
  auto fieldSpec = rt::ClassRegistry::Create("FIELDSPEC", std::vector<rt::Value>{rt::Value(made), rt::Value("C"),
                                                                           rt::Value(5), rt::Value(0)});
  // "sechs!" has six characters, too many for a field of length 5.
  EXPECT_FALSE(fieldSpec->send("PERFORMVALIDATIONS", {rt::Value("sechs!")}).AsLogical());
  // The failure status carries the caption of the field's hyperlabel.
  EXPECT_EQ(fieldSpec->get("STATUS")->AsObject()->get("CAPTION")->AsString(), "Zinsart");
  // The fieldspec holds the very label it was given, not another one.
  EXPECT_EQ(fieldSpec->get("HYPERLABEL")->AsObject().get(), made.get());
}

// Controls and menu items hold a hyperlabel by value: a copy is an object of
// its own with the same texts, and changing it leaves the original alone.
TEST(FieldSpecTest, AHyperLabelCopiesAsAValue) {
  const data::HyperLabel empty;
  // A default label has an empty name and an empty caption.
  EXPECT_TRUE(empty.NameSym().IsEmpty());
  EXPECT_EQ(empty.Caption(), "");
  auto shared = std::make_shared<data::HyperLabel>(rt::Symbol("ZART"), "Zinsart", "Art der Zinsen", "IDH_ZART");
  data::HyperLabel copy = *shared;
  EXPECT_EQ(copy, *shared);
  EXPECT_EQ(copy.get("HELPCONTEXT")->AsString(), "IDH_ZART");
  EXPECT_TRUE(copy.Self().IsNil());  // no shared pointer owns the copy
  // Changes to the copy leave the shared original unchanged, as the checks that follow show.
  copy.SetCaption("Art");
  copy.SetDescription("");
  copy.SetHelpContext("IDH_ART");
  EXPECT_FALSE(copy == *shared);
  EXPECT_EQ(shared->Caption(), "Zinsart");
  EXPECT_EQ(shared->Description(), "Art der Zinsen");
  EXPECT_EQ(std::make_shared<data::HyperLabel>(copy)->get("CAPTION")->AsString(), "Art");
  data::HyperLabel assigned(rt::Symbol("X"), "x");
  // Assignment replaces the name as well as the texts.
  assigned = *shared;
  EXPECT_EQ(assigned, *shared);
  EXPECT_EQ(assigned.NameSym(), rt::Symbol("ZART"));
}

namespace {

// A server without a table: its fields come from a structure array.
class ListServer : public data::DATASERVER {
 public:
  // With no table behind it, the server takes its fields from a structure array.
  explicit ListServer(const rt::Value& structure) { SetDataFields(data::DataFieldsFromStructure(structure)); }
};

rt::Value Structure() {
  return rt::Value(rt::Array{rt::Value(rt::Array{rt::Value("NAME"), rt::Value("C"), rt::Value(4), rt::Value(0)}),
                             rt::Value(rt::Array{rt::Value("WERT"), rt::Value("N"), rt::Value(6), rt::Value(2)})});
}

}  // namespace

TEST(DataServerTest, AServerWithoutATableKeepsItsFieldsAndValidatesByThem) {
  ListServer server(Structure());
  EXPECT_EQ(server.FCount(), 2);
  EXPECT_EQ(server.FieldPos(rt::Value(rt::Symbol("wert"))), 2);
  EXPECT_EQ(server.FieldPos("Wert"), 2);
  // A position beyond the two fields gives 0.
  EXPECT_EQ(server.FieldPos(rt::Value(3)), 0);
  EXPECT_EQ(server.FieldName(1), "NAME");
  EXPECT_TRUE(server.FieldValidate("WERT", rt::Value(999.99)));
  // WERT is N 6,2. 999.99 takes six characters, while 1000.00 would need seven, so it fails with
  // FIELDWIDTH.
  EXPECT_FALSE(server.FieldValidate("WERT", rt::Value(1000.0)));
  EXPECT_EQ(server.Status()->NameSym(), rt::Symbol("FIELDWIDTH"));
  // An unknown field fails with NOFIELD instead of throwing.
  EXPECT_FALSE(server.FieldValidate("FEHLT", rt::Value(1)));
  EXPECT_EQ(server.Status()->NameSym(), rt::Symbol("NOFIELD"));
  // An empty server: no records to move over.
  EXPECT_TRUE(server.EoF());
  EXPECT_TRUE(server.BoF());
  EXPECT_FALSE(server.GoTop());

  // A data field must belong to the field it replaces; the fieldSpec it brings
  // is the one the server validates with from then on.
  auto fieldSpec = std::make_shared<data::FIELDSPEC>(std::make_shared<data::HyperLabel>(rt::Symbol("NAME")), "C", 2, 0);
  // Position 2 holds WERT, so a data field named NAME is refused there with FIELDNAME.
  EXPECT_FALSE(server.SetDataField(2, std::make_shared<data::DataField>(rt::Symbol("NAME"), fieldSpec)));
  EXPECT_EQ(server.Status()->NameSym(), rt::Symbol("FIELDNAME"));
  EXPECT_TRUE(server.SetDataField(1, std::make_shared<data::DataField>(rt::Symbol("NAME"), fieldSpec)));
  EXPECT_EQ(server.FieldSpec("NAME"), fieldSpec);
  // From now on the new spec of length 2 applies, so "abc" no longer fits.
  EXPECT_FALSE(server.FieldValidate("NAME", rt::Value("abc")));
}
