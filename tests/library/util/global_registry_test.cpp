/*
 * Tests the global registry functions against Resource objects whose DESTROY appends their name to
 * a shared log, so each test can see which values were released and in what order. ClassOf builds
 * and caches one ClassInfo per class name, and Make creates a resource of that class, deriving
 * MYBRUSH from BRUSH. The fixture empties the registry with AxitGlobal and clears the log before
 * each test, and empties the registry again afterwards, so no test sees another's entries. The
 * expected results have Kill and Axit destroy FONT, BRUSH, DRAWOBJECT and HELPDISPLAY values, but
 * not MYBRUSH, PEN, numbers or texts.
 */
#include "library/util/global_registry.h"

#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "platform/runtime/binding.h"
#include "platform/runtime/object.h"

namespace rt = platform::runtime;
using rt::Value;
using tessaral::AddGlobal;
using tessaral::AxitGlobal;
using tessaral::GetGlobal;
using tessaral::KillGlobal;
using tessaral::SetGlobal;

namespace {

// Stand-ins for the platform's resource classes: DESTROY writes the object's
// name into a log.
std::vector<std::string>& DestroyLog() {
  // A function-local static, so the log lives across tests; each test clears it before checking
  // it.
  static std::vector<std::string> log;
  return log;
}

class Resource : public rt::Object {
 public:
  // Only a reference to the class is kept; the ClassInfo belongs to the map in ClassOf or to a
  // static, so it outlives every resource.
  Resource(rt::ClassInfo& info, std::string name) : info_(info), name(std::move(name)) {}
  rt::ClassInfo& Class() const override { return info_; }
  void DESTROY() { DestroyLog().push_back(name); }

 private:
  rt::ClassInfo& info_;

 public:
  std::string name;
};

// The base is used only on the first call for a name; later calls return the cached class and
// ignore it, so MYBRUSH must first be built through Make.
rt::ClassInfo& ClassOf(const char* name, rt::ClassInfo* base = nullptr) {
  static std::map<std::string, std::unique_ptr<rt::ClassInfo>> classes;
  auto& slot = classes[name];
  if (!slot) {
    const rt::ClassInfo table = rt::ClassTable(name, base ? base : &rt::Object::StaticClass())
                                    .Def<rt::AnswersNil<&Resource::DESTROY>>("DESTROY");
    slot = std::make_unique<rt::ClassInfo>(table);
  }
  return *slot;
}

// Only MYBRUSH gets a base: ClassOf("BRUSH") is built first, so MYBRUSH counts as a BRUSH
// subclass, not as BRUSH itself.
Value Make(const char* className, const char* name) {
  rt::ClassInfo* base = nullptr;
  if (std::string(className) == "MYBRUSH") base = &ClassOf("BRUSH");
  return Value(std::make_shared<Resource>(ClassOf(className, base), name));
}

class GlobalRegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    AxitGlobal();
    // The log is cleared after AxitGlobal, because destroying leftover values would write their
    // names into it.
    DestroyLog().clear();
  }
  void TearDown() override { AxitGlobal(); }
};

TEST_F(GlobalRegistryTest, MissingKeyReadsNilAndNewKeyAnswersTheNewValue) {
  EXPECT_TRUE(GetGlobal("NEVERSET").IsNil());
  const Value font = Make("FONT", "edit");
  EXPECT_TRUE(AddGlobal("EDITFONT", font).Identical(font));
  EXPECT_TRUE(GetGlobal("editfont").Identical(font));  // symbols ignore case
  EXPECT_EQ(SetGlobal("COUNT", Value(7)).AsInteger(), 7);
}

TEST_F(GlobalRegistryTest, SetAndAddReplaceWithoutDestroyingAndAnswerTheOldValue) {
  const Value first = Make("BRUSH", "first");
  const Value second = Make("BRUSH", "second");
  const Value third = Make("FONT", "third");
  AddGlobal("BRUSHFOCUS", first);
  // Each writer answers the value it replaced, here first and then second, and destroys neither.
  EXPECT_TRUE(SetGlobal("BRUSHFOCUS", second).Identical(first));
  EXPECT_TRUE(AddGlobal("BRUSHFOCUS", third).Identical(second));
  EXPECT_TRUE(GetGlobal("BRUSHFOCUS").Identical(third));
  EXPECT_TRUE(DestroyLog().empty());
}

TEST_F(GlobalRegistryTest, KillDestroysOnlyValuesOfAnExactPlatformClass) {
  struct Case {
    const char* className;
    bool destroyed;
  };
  const Case cases[] = {{"FONT", true},      {"BRUSH", true},   {"DRAWOBJECT", true},
                        {"HELPDISPLAY", true}, {"MYBRUSH", false}, {"PEN", false}};
  for (const Case& c : cases) {
    DestroyLog().clear();
    const Value value = Make(c.className, c.className);
    AddGlobal("KEY", value);
    // Kill answers the removed value even when it has just been destroyed.
    EXPECT_TRUE(KillGlobal("KEY").Identical(value)) << c.className;
    EXPECT_TRUE(GetGlobal("KEY").IsNil()) << c.className;
    EXPECT_EQ(DestroyLog().size(), c.destroyed ? 1u : 0u) << c.className;
  }
  AddGlobal("NUMBER", Value(5));
  AddGlobal("TEXT", Value("x"));
  EXPECT_EQ(KillGlobal("NUMBER").AsInteger(), 5);
  EXPECT_EQ(KillGlobal("TEXT").AsString(), "x");
  // A second Kill of the same key finds nothing and answers nil.
  EXPECT_TRUE(KillGlobal("TEXT").IsNil());
  EXPECT_TRUE(DestroyLog().empty());
}

TEST_F(GlobalRegistryTest, AxitDestroysInEntryOrderDropsEverythingAndMayRunTwice) {
  AddGlobal("A", Make("FONT", "a"));
  AddGlobal("B", Make("BRUSH", "b"));
  AddGlobal("C", Make("MYBRUSH", "c"));
  AddGlobal("D", Value(3));
  AddGlobal("E", Make("DRAWOBJECT", "e"));
  AddGlobal("F", Make("HELPDISPLAY", "f"));
  KillGlobal("A");  // the entries behind it move up
  EXPECT_EQ(DestroyLog(), std::vector<std::string>{"a"});
  // After A was killed the order is B C D E F, so the new A comes last and is destroyed last by
  // Axit.
  AddGlobal("A", Make("FONT", "a2"));  // appended at the end

  // The destroy log skips C (MYBRUSH) and D (a number) but still drops them from the registry.
  EXPECT_TRUE(AxitGlobal().IsNil());
  EXPECT_EQ(DestroyLog(), (std::vector<std::string>{"a", "b", "e", "f", "a2"}));
  for (const char* key : {"A", "B", "C", "D", "E", "F"}) EXPECT_TRUE(GetGlobal(key).IsNil()) << key;

  DestroyLog().clear();
  AxitGlobal();
  AxitGlobal();
  EXPECT_TRUE(DestroyLog().empty());
  AddGlobal("G", Value(1));  // a new registry starts
  EXPECT_EQ(GetGlobal("G").AsInteger(), 1);
}

TEST_F(GlobalRegistryTest, UnknownActionsReadLikeGet) {
  AddGlobal("K", Value(1));
  EXPECT_EQ(tessaral::FunGlobal("K", Value(2), "FROB").AsInteger(), 1);
  EXPECT_TRUE(tessaral::FunGlobal("NEW", Value(2), "FROB").IsNil());
  EXPECT_EQ(GetGlobal("K").AsInteger(), 1);
  EXPECT_TRUE(GetGlobal("NEW").IsNil());
}

TEST_F(GlobalRegistryTest, ADestroyThatReachesBackIntoTheRegistryStillReleasesEachValueOnce) {
  // A resource whose DESTROY drops another entry.
  class ReachingResource : public Resource {
   public:
    using Resource::Resource;
    void DESTROY() {
      Resource::DESTROY();
      KillGlobal("OTHER");
    }
  };
  // A class named FONT with its own DESTROY, kept apart from the cached FONT class of ClassOf.
  static rt::ClassInfo info = rt::ClassTable("FONT", &rt::Object::StaticClass())
                                  .Def<rt::AnswersNil<&ReachingResource::DESTROY>>("DESTROY");
  AddGlobal("OTHER", Make("FONT", "other"));
  AddGlobal("SELF", Value(std::make_shared<ReachingResource>(info, "self")));
  AddGlobal("LAST", Make("BRUSH", "last"));
  AxitGlobal();
  // OTHER is destroyed first; the Kill inside SELF's DESTROY then finds it gone, so nothing is
  // logged twice and LAST is still released.
  EXPECT_EQ(DestroyLog(), (std::vector<std::string>{"other", "self", "last"}));
  EXPECT_TRUE(GetGlobal("LAST").IsNil());
  EXPECT_TRUE(GetGlobal("OTHER").IsNil());
}

TEST(IsInstanceInListTest, MatchesTheOwnClassOnly) {
  const Value brush = Make("MYBRUSH", "b");
  // Only the value's own class is compared with the symbols: the parent BRUSH does not match, and
  // a text instead of an array matches nothing.
  EXPECT_TRUE(tessaral::IsInstanceInList(brush, Value(rt::Array{Value(rt::Symbol("FONT")), Value(rt::Symbol("MYBRUSH"))})));
  EXPECT_FALSE(tessaral::IsInstanceInList(brush, Value(rt::Array{Value(rt::Symbol("BRUSH"))})));
  EXPECT_FALSE(tessaral::IsInstanceInList(brush, Value(rt::Array{})));
  EXPECT_FALSE(tessaral::IsInstanceInList(brush, Value("MYBRUSH")));
}

}  // namespace
