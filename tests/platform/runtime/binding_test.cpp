#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/binding.h"

namespace rt = platform::runtime;
using rt::Value;

namespace {

class Other : public rt::Object {};

// Records what each typed member received, for the table's conversions.
class Probe : public rt::Object {
 public:
  static rt::ClassInfo& StaticClass();
  rt::ClassInfo& Class() const override { return StaticClass(); }

  void TakeInt(int v) { got = Value(v); }
  void TakeInt64(std::int64_t v) { got = Value(static_cast<long long>(v)); }
  void TakeDouble(double v) { got = Value(v); }
  void TakeString(const std::string& v) { got = Value(v); }
  void TakeSymbol(rt::Symbol v) { got = Value(v); }
  void TakeBool(bool v) { got = Value(v); }
  void TakeDate(rt::Date v) { got = Value(v); }
  void TakeArray(rt::ArrayRef v) { got = v ? Value(v) : Value("no array"); }
  void TakeShared(std::shared_ptr<Other> v) { got = v ? Value(v) : Value("no object"); }
  void TakePointer(Other* v) { got = v ? v->Self() : Value("no object"); }
  void TakeSpare(std::optional<rt::Symbol> v) { got = v ? Value(*v) : Value("none"); }
  void TakeValue(const Value& v) { got = v.IsNil() ? Value("nil") : v; }

  int Skip(int n) { return n * 10; }
  Value Search(const Value& from) { return from.IsNil() ? Value("nil") : from; }
  std::string Join(const std::string& a, int b, bool c) { return a + std::to_string(b) + (c ? "T" : "F"); }

  std::size_t Count() const { return 7; }
  std::shared_ptr<Other> Nobody() const { return nullptr; }
  Probe* Me() { return this; }
  std::optional<int> Maybe(bool some) const { return some ? std::optional<int>(3) : std::nullopt; }
  void Close() { closed = true; }

  bool Flag() const { return flag; }
  void SetFlag(bool on) { flag = on; }
  bool Toggle() { return flag = !flag; }
  int Width() const { return width; }
  void SetWidth(int w) { width = w; }

  Value got;
  int width = 0;
  bool flag = false;
  bool closed = false;
  std::string caption = "start";
  double amount = 0.0;
};

// A by-name form that differs from the member: the argument is a pair.
int SumOfPair(Probe&, rt::ArrayRef pair) {
  if (!pair || pair->size() < 2) return -1;
  return static_cast<int>((*pair)[0].AsInteger() + (*pair)[1].AsInteger());
}

rt::ClassInfo& Probe::StaticClass() {
  using P = Probe;
  static rt::ClassInfo info = rt::ClassTable("PROBE", &Object::StaticClass())
                                  .Def<&P::TakeInt>("INT")
                                  .Def<&P::TakeInt64>("INT64")
                                  .Def<&P::TakeDouble>("DOUBLE")
                                  .Def<&P::TakeString>("STRING")
                                  .Def<&P::TakeSymbol>("SYMBOL")
                                  .Def<&P::TakeBool>("BOOL")
                                  .Def<&P::TakeDate>("DATE")
                                  .Def<&P::TakeArray>("ARRAY")
                                  .Def<&P::TakeShared>("SHARED")
                                  .Def<&P::TakePointer>("POINTER")
                                  .Def<&P::TakeSpare>("SPARE")
                                  .Def<&P::TakeValue>("VALUE")
                                  .Def<&P::Skip>("SKIP", 1)
                                  .Def<&P::Search>("SEARCH", rt::Symbol("FIRST"))
                                  .Def<&P::Join>("JOIN", 5, true)
                                  .Def<&P::Count>("COUNT")
                                  .Def<&P::Nobody>("NOBODY")
                                  .Def<&P::Me>("ME")
                                  .Def<&P::Maybe>("MAYBE")
                                  .Def<&P::Close>("CLOSE")
                                  .Def<rt::AnswersNil<&P::Close>>("QUIETCLOSE")
                                  .Def<&SumOfPair>("SUM")
                                  .Def<rt::AnswersSelf<&P::Toggle>>("TOGGLE")
                                  .Prop<&P::Flag, rt::OnlyOfKind<&P::SetFlag>>("FLAG")
                                  .Prop<&P::Width, &P::SetWidth>("WIDTH")
                                  .Prop<&P::Count>("SIZE")
                                  .Prop<&P::width>("RAWWIDTH")
                                  .Prop<&P::caption, &P::caption>("CAPTION")
                                  .Prop<&P::amount, &P::amount>("AMOUNT");
  return info;
}

struct ConversionCase {
  const char* method;
  Value argument;
  Value expected;
};

Value Float(double v) { return Value(v); }

class BindingConversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(BindingConversion, ReadsTheArgumentAsTheParameterType) {
  const ConversionCase& c = GetParam();
  auto probe = std::make_shared<Probe>();
  probe->send(c.method, {c.argument});
  EXPECT_TRUE(probe->got.Identical(c.expected))
      << c.method << " got type " << static_cast<int>(probe->got.type()) << " \"" << probe->got.AsString() << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BindingConversion,
    testing::Values(
        // Integers truncate a number; every other kind reads as 0.
        ConversionCase{"INT", Value(42), Value(42)}, ConversionCase{"INT", Float(2.9), Value(2)},
        ConversionCase{"INT", Float(-2.9), Value(-2)}, ConversionCase{"INT", Value("5"), Value(0)},
        ConversionCase{"INT", Value(), Value(0)}, ConversionCase{"INT64", Float(1e12), Value(1000000000000LL)},
        // Floating point keeps the fraction; an integer widens.
        ConversionCase{"DOUBLE", Float(2.5), Float(2.5)}, ConversionCase{"DOUBLE", Value(3), Float(3.0)},
        ConversionCase{"DOUBLE", Value(true), Float(0.0)},
        // Strings and symbols are kept apart.
        ConversionCase{"STRING", Value("Akte"), Value("Akte")},
        ConversionCase{"STRING", Value(rt::Symbol("AKTE")), Value("")},
        ConversionCase{"SYMBOL", Value(rt::Symbol("AKTE")), Value(rt::Symbol("AKTE"))},
        ConversionCase{"SYMBOL", Value("AKTE"), Value(rt::Symbol())},
        // Logic only from a logical value.
        ConversionCase{"BOOL", Value(true), Value(true)}, ConversionCase{"BOOL", Value(1), Value(false)},
        ConversionCase{"DATE", Value(rt::Date(738945)), Value(rt::Date(738945))},
        ConversionCase{"DATE", Value("29.02.2024"), Value(rt::Date())},
        ConversionCase{"ARRAY", Value(3), Value("no array")},
        // Objects of another class read as none.
        ConversionCase{"SHARED", Value(std::make_shared<Probe>()), Value("no object")},
        ConversionCase{"POINTER", Value(std::make_shared<Probe>()), Value("no object")},
        ConversionCase{"SHARED", Value(), Value("no object")},
        // An optional parameter holds only a value of its kind.
        ConversionCase{"SPARE", Value(rt::Symbol("P1")), Value(rt::Symbol("P1"))},
        ConversionCase{"SPARE", Value("P1"), Value("none")}, ConversionCase{"SPARE", Value(), Value("none")},
        // A Value parameter takes what comes.
        ConversionCase{"VALUE", Value(rt::Symbol("X")), Value(rt::Symbol("X"))},
        ConversionCase{"VALUE", Value(), Value("nil")}));

TEST(Binding, ObjectsOfTheParameterClassPassAsSharedAndPlainPointers) {
  auto probe = std::make_shared<Probe>();
  auto other = std::make_shared<Other>();
  probe->send("SHARED", {Value(other)});
  EXPECT_EQ(probe->got.AsObject(), other);
  probe->send("POINTER", {Value(other)});
  EXPECT_EQ(probe->got.AsObject(), other);
  // A weak reference to a living object reads as the object.
  probe->send("SHARED", {Value::Weak(other)});
  EXPECT_EQ(probe->got.AsObject(), other);
}

TEST(Binding, DefaultsStandForMissingArgumentsAndArgumentsOfAnotherKind) {
  auto probe = std::make_shared<Probe>();
  EXPECT_EQ(probe->send("SKIP").AsInteger(), 10);
  EXPECT_EQ(probe->send("SKIP", {Value()}).AsInteger(), 10);
  EXPECT_EQ(probe->send("SKIP", {Value("3")}).AsInteger(), 10);
  EXPECT_EQ(probe->send("SKIP", {Value(3)}).AsInteger(), 30);
  EXPECT_EQ(probe->send("SKIP", {Value(-2)}).AsInteger(), -20);

  // Defaults fill the last parameters; the first keeps its reader.
  EXPECT_EQ(probe->send("JOIN").AsString(), "5T");
  EXPECT_EQ(probe->send("JOIN", {Value("a")}).AsString(), "a5T");
  EXPECT_EQ(probe->send("JOIN", {Value("a"), Value(2)}).AsString(), "a2T");
  EXPECT_EQ(probe->send("JOIN", {Value("a"), Value(2), Value(false)}).AsString(), "a2F");
  EXPECT_EQ(probe->send("JOIN", {Value(1), Value(), Value(0)}).AsString(), "5T");
}

TEST(Binding, AValueParameterTakesItsDefaultOnlyWhenTheArgumentIsMissing) {
  auto probe = std::make_shared<Probe>();
  EXPECT_TRUE(probe->send("SEARCH").Identical(Value(rt::Symbol("FIRST"))));
  EXPECT_EQ(probe->send("SEARCH", {Value()}).AsString(), "nil");
  EXPECT_EQ(probe->send("SEARCH", {Value(2)}).AsInteger(), 2);
}

TEST(Binding, ResultsAreConvertedBack) {
  auto probe = std::make_shared<Probe>();
  const Value count = probe->send("COUNT");
  EXPECT_EQ(count.type(), rt::Type::Integer);
  EXPECT_EQ(count.AsInteger(), 7);
  EXPECT_TRUE(probe->send("NOBODY").IsNil());
  EXPECT_EQ(probe->send("ME").AsObject(), probe);
  EXPECT_EQ(probe->send("MAYBE", {Value(true)}).AsInteger(), 3);
  EXPECT_TRUE(probe->send("MAYBE", {Value(false)}).IsNil());
  EXPECT_EQ(probe->send("SUM", {Value(rt::Array{Value(2), Value(5)})}).AsInteger(), 7);
  EXPECT_EQ(probe->send("SUM", {Value(4)}).AsInteger(), -1);
}

TEST(Binding, AMemberWithoutResultAnswersItsObject) {
  auto probe = std::make_shared<Probe>();
  EXPECT_EQ(probe->send("CLOSE").AsObject(), probe);
  EXPECT_TRUE(probe->closed);

  auto quiet = std::make_shared<Probe>();
  EXPECT_TRUE(quiet->send("QUIETCLOSE").IsNil());
  EXPECT_TRUE(quiet->closed);

  // No shared pointer owns an object on the stack: it answers nil.
  Probe unowned;
  EXPECT_TRUE(unowned.send("CLOSE").IsNil());
  EXPECT_TRUE(unowned.closed);
}

TEST(Binding, AnswersSelfDropsTheMembersResult) {
  auto probe = std::make_shared<Probe>();
  EXPECT_EQ(probe->send("TOGGLE").AsObject(), probe);
  EXPECT_TRUE(probe->flag);
}

TEST(Binding, ASetterOnlyOfItsKindIgnoresOtherValues) {
  auto probe = std::make_shared<Probe>();
  EXPECT_TRUE(probe->set("FLAG", Value(true)));
  EXPECT_TRUE(probe->flag);
  EXPECT_TRUE(probe->set("FLAG", Value(0)));
  EXPECT_TRUE(probe->flag);
  EXPECT_TRUE(probe->set("FLAG", Value()));
  EXPECT_TRUE(probe->flag);
  EXPECT_TRUE(probe->set("FLAG", Value(false)));
  EXPECT_FALSE(probe->flag);
}

TEST(Binding, PropertiesReadAndAssignThroughTheirMembers) {
  auto probe = std::make_shared<Probe>();
  EXPECT_TRUE(probe->set("WIDTH", Value(Float(12.7))));
  EXPECT_EQ(probe->width, 12);
  EXPECT_EQ(probe->get("WIDTH")->AsInteger(), 12);

  // A getter alone makes a property that cannot be assigned.
  EXPECT_EQ(probe->get("SIZE")->AsInteger(), 7);
  EXPECT_FALSE(probe->set("SIZE", Value(1)));

  // A data member alone is read only.
  EXPECT_EQ(probe->get("RAWWIDTH")->AsInteger(), 12);
  EXPECT_FALSE(probe->set("RAWWIDTH", Value(3)));
  EXPECT_EQ(probe->width, 12);

  // Data members are read and written, each as its type.
  EXPECT_EQ(probe->get("CAPTION")->AsString(), "start");
  EXPECT_TRUE(probe->set("CAPTION", Value("Akte 12")));
  EXPECT_EQ(probe->caption, "Akte 12");
  EXPECT_TRUE(probe->set("CAPTION", Value(rt::Symbol("X"))));
  EXPECT_EQ(probe->caption, "");
  EXPECT_TRUE(probe->set("AMOUNT", Value(Float(99.5))));
  EXPECT_DOUBLE_EQ(probe->amount, 99.5);
  EXPECT_EQ(probe->get("AMOUNT")->type(), rt::Type::Float);
}

}  // namespace
