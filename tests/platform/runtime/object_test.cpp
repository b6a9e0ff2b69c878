/*
 * Exercises the runtime object layer: symbols that ignore case and share one stored name, calls
 * and property access by name through a chain of ClassInfo tables, the UndeclaredGet and
 * UndeclaredSet fallbacks, methods added to a class later, creation by registered class symbol,
 * weak and shared Values, and the retry loop of RunProtected. Each test class builds its ClassInfo
 * once, as a function-local static, and Class() hands that table to name lookups made through an
 * Object pointer. Because the tables are static, AddMethod and Register change them for the rest
 * of the process.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "platform/runtime/object.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"

namespace rt = platform::runtime;
using rt::Args;
using rt::Value;

namespace {

class Counter : public rt::Object {
 public:
  // Built on the first call; the chained Def and Prop calls put Add and Count on a table whose
  // parent is Object's. This parent is why IsInstanceOf("object") holds.
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info =
        rt::ClassInfo("dbCounter", &Object::StaticClass())
            .Def<Counter>("Add", [](Counter& self, Args a) { return Value(self.count += rt::Arg(a, 0).AsInteger()); })
            .Prop<Counter>("Count", [](Counter& self) { return Value(self.count); },
                           [](Counter& self, const Value& v) { self.count = v.AsInteger(); });
    return info;
  }
  // Without this override, a call through an Object pointer would look names up in the base
  // class's table instead of this one.
  rt::ClassInfo& Class() const override { return StaticClass(); }
  long long count = 0;
};

class SubCounter : public Counter {
 public:
  static rt::ClassInfo& StaticClass() {
    // Declares nothing of its own, so Add and Count are found through Counter's table. Its own
    // Class override is what makes ClassName answer SUBCOUNTER.
    static rt::ClassInfo info("SubCounter", &Counter::StaticClass());
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
};

// Drops its owner's reference to itself, as a window does that closes itself.
class SelfCloser : public rt::Object {
 public:
  static rt::ClassInfo& StaticClass() {
    // Resets the holder's pointer first, then still writes closed and answers Self(); the test
    // checks that the object outlives this step until the returned Value is dropped.
    static rt::ClassInfo info = rt::ClassInfo("SelfCloser", &Object::StaticClass()).Def<SelfCloser>("Close", [](SelfCloser& self, Args) {
      self.owner->reset();
      self.closed = true;
      return self.Self();
    });
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  // Must point at the object's owning shared_ptr before Close is sent, since Close dereferences it
  // without a check.
  std::shared_ptr<SelfCloser>* owner = nullptr;
  bool closed = false;
};

}  // namespace

// Symbols of the same spelling in any case compare equal and share one stored name, which the
// address comparison proves.
TEST(Symbol, CaseInsensitiveAndInterned) {
  EXPECT_EQ(rt::Symbol("dbBufServer"), rt::Symbol("DBBUFSERVER"));
  EXPECT_EQ(rt::Symbol("äbc"_a).Name(), rt::Symbol("ÄBC"_a).Name());
  EXPECT_EQ(&rt::Symbol("x").Name(), &rt::Symbol("X").Name());
  EXPECT_FALSE(rt::Symbol("a") == rt::Symbol("b"));
  EXPECT_TRUE(rt::Symbol().IsEmpty());
}

TEST(Object, CallsByName) {
  auto c = std::make_shared<SubCounter>();
  EXPECT_EQ(c->ClassName(), rt::Symbol("SUBCOUNTER"));
  // IsInstanceOf walks from SubCounter through dbCounter up to Object, matching names in any case.
  EXPECT_TRUE(c->IsInstanceOf("dbcounter"));
  EXPECT_TRUE(c->IsInstanceOf("object"));
  EXPECT_FALSE(c->IsInstanceOf("window"));
  EXPECT_TRUE(c->hasMethod("ADD"));
  EXPECT_EQ(c->send("add", {Value(5)}).AsInteger(), 5);
  EXPECT_EQ(c->get("count")->AsInteger(), 5);
  // set answers true only where a setter exists, and the write goes through it to count.
  EXPECT_TRUE(c->set("COUNT", Value(2)));
  EXPECT_EQ(c->count, 2);
}

TEST(Object, AMethodThatDropsItsOwnObjectStillReturnsIt) {
  auto holder = std::make_shared<SelfCloser>();
  // The object points back at its only strong owner, so Close drops the last outside reference
  // while it is running.
  holder->owner = &holder;
  const std::weak_ptr<SelfCloser> watch = holder;
  // A raw pointer is used so that no extra shared_ptr keeps the object alive across send.
  rt::Object* object = holder.get();
  Value result = object->send("Close");
  EXPECT_EQ(holder, nullptr);
  ASSERT_TRUE(result.IsObject());
  EXPECT_TRUE(std::static_pointer_cast<SelfCloser>(result.AsObject())->closed);
  // Only dropping the result releases the last reference, so the weak pointer expires here and not
  // before.
  result = Value();
  EXPECT_TRUE(watch.expired());
}

// Missing properties answer false or nullopt, but a missing method makes send throw RuntimeError.
TEST(Object, AbsentMembersAnswerAbsent) {
  auto c = std::make_shared<Counter>();
  EXPECT_FALSE(c->hasMethod("Subtract"));
  EXPECT_FALSE(c->hasAccess("BRUSHWINDOWSXP"));
  EXPECT_EQ(c->get("BRUSHWINDOWSXP"), std::nullopt);
  EXPECT_FALSE(c->set("DRIVER", Value("DBFNTX")));
  EXPECT_THROW(c->send("Subtract"), rt::RuntimeError);
}

namespace {

// Answers the undeclared names of a small record as properties.
class Record : public Counter {
 public:
  // Holds only NAME; UndeclaredSet refuses any name not already in the map, so the map never
  // grows.
  std::map<rt::Symbol, Value> fields{{rt::Symbol("NAME"), Value("Anna")}};

 protected:
  // Consulted only for names the class does not declare; nullopt tells the caller that the name is
  // absent.
  std::optional<Value> UndeclaredGet(rt::Symbol name) override {
    auto it = fields.find(name);
    if (it == fields.end()) return std::nullopt;
    return it->second;
  }
  bool UndeclaredSet(rt::Symbol name, const Value& value) override {
    auto it = fields.find(name);
    if (it == fields.end()) return false;
    it->second = value;
    return true;
  }
};

}  // namespace

TEST(Object, UndeclaredPropertiesFallBackToTheObjectsOwnLookup) {
  auto r = std::make_shared<Record>();
  EXPECT_EQ(r->get("name")->AsString(), "Anna");
  EXPECT_TRUE(r->set("NAME", Value("Berta")));
  EXPECT_EQ(r->fields[rt::Symbol("NAME")].AsString(), "Berta");
  // Declared properties still come first; unknown names stay absent.
  EXPECT_TRUE(r->set("COUNT", Value(3)));
  EXPECT_EQ(r->get("COUNT")->AsInteger(), 3);
  EXPECT_EQ(r->get("DRIVER"), std::nullopt);
  EXPECT_FALSE(r->set("DRIVER", Value("DBFNTX")));
  // hasAccess counts only declared properties, so NAME, which the fallback answers, is not
  // reported.
  EXPECT_FALSE(r->hasAccess("NAME"));
}

TEST(Object, MethodAddedFromOutsideReachesSubclasses) {
  // Goes into Counter's static table, so SubCounter finds it through its parent, and it stays
  // there for later tests.
  Counter::StaticClass().AddMethod("Twice", [](rt::Object& self, Args) {
    auto& c = static_cast<Counter&>(self);
    return Value(c.count * 2);
  });
  auto sub = std::make_shared<SubCounter>();
  sub->count = 21;
  EXPECT_TRUE(sub->hasMethod("twice"));
  // Twice doubles count, so 21 answers 42.
  EXPECT_EQ(sub->send("TWICE").AsInteger(), 42);
}

TEST(ClassRegistry, CreatesByClassSymbolInAnyCase) {
  // The factory is stored under the symbol, so Has and Create accept any spelling of it.
  rt::ClassRegistry::Register("dbCounter", [](Args a) {
    auto c = std::make_shared<Counter>();
    c->count = rt::Arg(a, 0).AsInteger();
    return c;
  });
  EXPECT_TRUE(rt::ClassRegistry::Has("DBCOUNTER"));
  std::vector<Value> args = {Value(7)};
  // The argument 7 reaches the factory as Arg 0 and becomes count.
  auto made = rt::ClassRegistry::Create("DbCounter", args);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->get("Count")->AsInteger(), 7);
  // An unregistered name yields nullptr rather than an exception.
  EXPECT_EQ(rt::ClassRegistry::Create("NoSuchClass"), nullptr);
}

TEST(Value, WeakReferenceReadsNilOnceGone) {
  auto c = std::make_shared<Counter>();
  // A weak Value does not keep the object alive: it reads as nil only after both strong owners let
  // go.
  Value weak = Value::Weak(c);
  Value strong = c;
  EXPECT_TRUE(weak.IsObject());
  strong = Value();
  c.reset();
  EXPECT_TRUE(weak.IsNil());
  EXPECT_EQ(weak.AsObject(), nullptr);
}

TEST(Value, ArraysAreShared) {
  // Copying the Value shares the array, so the push through b shows in a. Identical is true for
  // that shared array and false for a separately built empty one.
  Value a = rt::Array{Value(1), Value("x")};
  Value b = a;
  b.AsArray()->push_back(Value(true));
  EXPECT_EQ(a.AsArray()->size(), 3u);
  EXPECT_TRUE(a.Identical(b));
  EXPECT_FALSE(a.Identical(Value(rt::Array{})));
}

TEST(Recovery, RunProtected) {
  int runs = 0;
  std::vector<std::string> seen;
  // The first error answers Retry and every later one Ignore, so the throwing body runs twice and
  // RunProtected then answers false.
  rt::SetErrorHandler([&](const rt::RuntimeError& e) {
    seen.push_back(e.what());
    return seen.size() == 1 ? rt::ErrorAction::Retry : rt::ErrorAction::Ignore;
  });
  bool quit = false;
  rt::SetQuitHandler([&] { quit = true; });
  EXPECT_FALSE(rt::RunProtected([&] {
    ++runs;
    throw rt::RuntimeError("Datei fehlt");
  }));
  EXPECT_EQ(runs, 2);  // retried once, then ignored
  EXPECT_EQ(seen.size(), 2u);
  // A Break also ends with false, while a body that runs to its end answers true.
  EXPECT_FALSE(rt::RunProtected([] { throw rt::Break(); }));
  EXPECT_TRUE(rt::RunProtected([] {}));
  // The Quit action calls the quit handler. The error handler left installed afterwards captures
  // nothing.
  rt::SetErrorHandler([](const rt::RuntimeError&) { return rt::ErrorAction::Quit; });
  rt::RunProtected([] { throw rt::RuntimeError("x"); });
  EXPECT_TRUE(quit);
}
