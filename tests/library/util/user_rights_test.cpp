/*
 * Checks tessaral::UserRights, which holds a user's access text of braced tags and a 100-character
 * string of rights flags, taken from constructor arguments or, when those are absent, from the
 * process-wide application object. A small UserApp exposes both values as named properties, and
 * the fixture installs it with SetMyAppObject and clears it after each test. The tests cover the
 * defaults, how the first tag picks the user type, single flags and tags, and calls made by method
 * name.
 */
#include "library/util/user_rights.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"

namespace {

namespace rt = platform::runtime;
using rt::Value;
using tessaral::UserRights;

// Expected rights text when no flag is granted: each of the 100 positions holds the character '0'.
const std::string kNoRights(100, '0');

// An application object that knows its user, as a program other than
// Quorvell may have it.
class UserApp : public rt::MinimalAppObject {
 public:
  static rt::ClassInfo& StaticClass() {
    // The class derives from MinimalAppObject's class and adds the two properties as USERACCESS
    // and USERRIGHTS, where a UserRights built without arguments finds them in the tests below.
    static rt::ClassInfo info = rt::ClassTable("USERAPP", &rt::MinimalAppObject::StaticClass())
                                    .Prop<&UserApp::access>("USERACCESS")
                                    .Prop<&UserApp::rights>("USERRIGHTS");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }

  Value access;
  Value rights;
};

class UserRightsTest : public testing::Test {
 protected:
  // The application object is process-wide, so clearing it keeps one test's user from reaching the
  // next.
  ~UserRightsTest() override { rt::SetMyAppObject(nullptr); }

  std::shared_ptr<UserApp> InstallUserApp(Value access, Value rights) {
    auto app = std::make_shared<UserApp>();
    app->access = std::move(access);
    app->rights = std::move(rights);
    rt::SetMyAppObject(app);
    return app;
  }
};

TEST_F(UserRightsTest, TheProgramsApplicationObjectLacksTheUserSoDefaultsServe) {
  // A bare MinimalAppObject has neither property, so the access text falls back to {R} and the
  // rights to all zeros.
  rt::SetMyAppObject(std::make_shared<rt::MinimalAppObject>());
  const UserRights rights;
  EXPECT_EQ(rights.GetAccessString(), "{R}");
  EXPECT_EQ(rights.GetRightsString(), kNoRights);
  EXPECT_TRUE(rights.IsReadOnly());
  EXPECT_FALSE(rights.IsReadWrite());
  EXPECT_EQ(rights.GetTypeOfUser(true), "Read Only");
}

TEST_F(UserRightsTest, AbsentArgumentsAreReadFromTheApplicationObject) {
  InstallUserApp("{S}{X}", "1101");
  const UserRights fromApp;
  EXPECT_EQ(fromApp.GetAccessString(), "{S}{X}");
  // A shorter rights text is padded with '0' to 100 flags: "1101" plus 96 zeros.
  EXPECT_EQ(fromApp.GetRightsString(), "1101" + std::string(96, '0'));

  // Given arguments win; an empty or wrong-kind argument is not looked up.
  const UserRights given("{D}", "1");
  EXPECT_EQ(given.GetAccessString(), "{D}");
  EXPECT_EQ(given.GetRightsString(), "1" + std::string(99, '0'));
  // An empty access string and an integer for the rights are not looked up in the installed app,
  // which holds "{S}{X}" and "1101"; both take the defaults instead.
  const UserRights empty("", 5);
  EXPECT_EQ(empty.GetAccessString(), "{R}");
  EXPECT_EQ(empty.GetRightsString(), kNoRights);

  // Empty or no text in the application object: the defaults.
  InstallUserApp("", 17);
  const UserRights blank;
  EXPECT_EQ(blank.GetAccessString(), "{R}");
  EXPECT_EQ(blank.GetRightsString(), kNoRights);
}

TEST_F(UserRightsTest, TheFirstTagIsTheUserType) {
  struct Case {
    std::string access;
    std::string tag;
    std::string text;
  };
  // Only the first tag counts, so "{D}{S}" is data entry; an empty text reads as {R}, while a
  // lowercase "s" is no tag and reads as {W}.
  const Case cases[] = {
      {"{S}{X}", "{S}", "Supervisor"},   {"{M}", "{M}", "Maintenance"}, {"{D}{S}", "{D}", "Data Entry"},
      {"{C}", "{C}", "Contributor"},     {"{A}", "{A}", "Abonnent"},    {"{P}", "{P}", "Premium"},
      {"{B}", "{B}", "Blocked"},         {"{W}", "{W}", "Read and Write"},
      {"{R}{S}", "{R}", "Read Only"},    {"", "{R}", "Read Only"},
      // Any other first tag reads as read and write.
      {"{Q}", "{W}", "Read and Write"},  {"{X}{S}", "{W}", "Read and Write"}, {"s", "{W}", "Read and Write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.access);
    const UserRights rights(c.access);
    EXPECT_EQ(rights.GetTypeOfUser(), c.tag);
    EXPECT_EQ(rights.GetTypeOfUser(true), c.text);
    // Exactly one of the two holds, and read-only only for the {R} type.
    EXPECT_EQ(rights.IsReadWrite(), c.tag != "{R}");
    EXPECT_EQ(rights.IsReadOnly(), c.tag == "{R}");
  }
  const UserRights supervisor("{S}{X}");
  EXPECT_TRUE(supervisor.IsSupervisor());
  EXPECT_FALSE(supervisor.IsMaintenance() || supervisor.IsDataEntry() || supervisor.IsContributor() ||
               supervisor.IsAbonnent() || supervisor.IsPremium() || supervisor.IsBlocked());
  EXPECT_TRUE(UserRights("{B}").IsBlocked());
  EXPECT_TRUE(UserRights("{P}").IsPremium());
  EXPECT_TRUE(UserRights("{A}").IsAbonnent());
  EXPECT_TRUE(UserRights("{C}").IsContributor());
  EXPECT_TRUE(UserRights("{M}").IsMaintenance());
  EXPECT_TRUE(UserRights("{D}").IsDataEntry());
}

TEST_F(UserRightsTest, RightsAreFlagsAtPositionsOneToAHundred) {
  UserRights rights("{W}", "1101");
  EXPECT_TRUE(rights.GetRight(1));
  EXPECT_TRUE(rights.GetRight(2));
  EXPECT_FALSE(rights.GetRight(3));
  EXPECT_TRUE(rights.GetRight(4));
  EXPECT_FALSE(rights.GetRight(5));
  // Positions outside 1 to 100, zero and negatives included, read as not granted.
  EXPECT_FALSE(rights.GetRight(0));
  EXPECT_FALSE(rights.GetRight(101));
  EXPECT_FALSE(rights.GetRight(-1));

  EXPECT_TRUE(rights.SetRight(5, true).AsLogical());
  EXPECT_TRUE(rights.GetRight(5));
  EXPECT_EQ(rights.SetRight(5, 1).AsInteger(), 1);  // no logical: nothing changes
  EXPECT_TRUE(rights.GetRight(5));
  rights.SetRight(1, false);
  EXPECT_FALSE(rights.GetRight(1));
  rights.SetRight(100, true);
  EXPECT_TRUE(rights.GetRight(100));
  // Outside the hundred nothing is written.
  rights.SetRight(0, true);
  rights.SetRight(101, true);
  // Trace: "1101" padded, setting 5 gives "11011", clearing 1 gives "01011", and setting 100 puts
  // a '1' last; ten characters, 89 zeros and that flag make 100.
  EXPECT_EQ(rights.GetRightsString(), "0101100000" + std::string(89, '0') + "1");

  // A flag other than "1" is not granted.
  EXPECT_FALSE(UserRights("{W}", "x").GetRight(1));
}

TEST_F(UserRightsTest, AccessAndRightsStringsAreReplacedWithTheirDefaults) {
  UserRights rights("{S}", "1");
  EXPECT_EQ(rights.SetAccessString("{M}{Y}"), "{M}{Y}");
  // Empty and nil texts store and answer the {R} default; any other text, spaces included, is
  // stored and answered as given.
  EXPECT_EQ(rights.SetAccessString(""), "{R}");
  EXPECT_EQ(rights.SetAccessString(Value()), "{R}");
  EXPECT_EQ(rights.SetAccessString(" {W} "), " {W} ");

  const std::string long120 = std::string(100, '1') + std::string(20, '0');
  // A 120-character text is cut to its first 100 flags.
  EXPECT_EQ(rights.SetRightsString(long120), std::string(100, '1'));
  EXPECT_EQ(rights.SetRightsString("01"), "01" + std::string(98, '0'));
  // A non-string value resets the rights to all zeros, and that is what is kept.
  EXPECT_EQ(rights.SetRightsString(Value(7)), kNoRights);
  EXPECT_EQ(rights.GetRightsString(), kNoRights);
}

TEST_F(UserRightsTest, AccessTagsAreAddedOnceAndRemovedEverywhere) {
  UserRights rights(" {W}  ");
  EXPECT_EQ(rights.SetAccess("{X}"), "{X}");
  EXPECT_EQ(rights.GetAccessString(), "{W}{X}");  // trimmed before the tag is added
  // Adding a tag already present leaves the text unchanged.
  rights.SetAccess("{X}");
  EXPECT_EQ(rights.GetAccessString(), "{W}{X}");
  EXPECT_TRUE(rights.GetAccess("{X}"));
  // Substring tests: across two tags too; the empty tag never matches.
  EXPECT_TRUE(rights.GetAccess("}{"));
  EXPECT_FALSE(rights.GetAccess(""));
  rights.SetAccess("");
  EXPECT_EQ(rights.GetAccessString(), "{W}{X}");

  EXPECT_EQ(rights.RemoveAccess("{X}"), "{X}");
  EXPECT_EQ(rights.GetAccessString(), "{W}");
  EXPECT_FALSE(rights.GetAccess("{X}"));

  UserRights twice("{D}{Y}{Z}{Y}");
  // Every occurrence of the tag is removed, here both "{Y}".
  twice.RemoveAccess("{Y}");
  EXPECT_EQ(twice.GetAccessString(), "{D}{Z}");
  // Removing the type tag lets the next tag stand first.
  twice.RemoveAccess("{D}");
  EXPECT_EQ(twice.GetAccessString(), "{Z}");
  twice.RemoveAccess("{Z}");
  EXPECT_EQ(twice.GetAccessString(), "");
  // The access text stays empty after every tag is removed, and without an {R} type tag the user
  // counts as read and write; only the constructor and SetAccessString put {R} in for empty text.
  EXPECT_TRUE(twice.IsReadWrite());
}

TEST_F(UserRightsTest, SetTypeOfUserReplacesOnlyTheTypeTagAndOnlyByATypeTag) {
  UserRights rights("{R}{X}{Y}");
  // The argument is trimmed and upper-cased to "{M}", a known type tag, which replaces the leading
  // "{R}" and keeps the tags after it.
  EXPECT_EQ(rights.SetTypeOfUser("  {m}  ").AsString(), "{M}");
  EXPECT_EQ(rights.GetAccessString(), "{M}{X}{Y}");
  EXPECT_TRUE(rights.IsMaintenance());

  // Unknown tags and pieces of tags change nothing; the normalised text is
  // answered all the same.
  for (const char* type : {"{Q}", "}{M", "{M", "M}{", "S}{", "", "   "}) {
    SCOPED_TRACE(type);
    rights.SetTypeOfUser(type);
    EXPECT_EQ(rights.GetAccessString(), "{M}{X}{Y}");
  }
  EXPECT_EQ(rights.SetTypeOfUser("{q}").AsString(), "{Q}");
  // Only the first tag of the argument is used, so "{s}{x}" gives "{S}" and the stored "{X}{Y}"
  // remain.
  EXPECT_EQ(rights.SetTypeOfUser("{s}{x}").AsString(), "{S}");
  EXPECT_EQ(rights.GetAccessString(), "{S}{X}{Y}");
  EXPECT_EQ(rights.SetTypeOfUser(Value(3)).AsInteger(), 3);
  EXPECT_EQ(rights.GetAccessString(), "{S}{X}{Y}");

  // A short access text keeps nothing behind the new tag.
  UserRights shortAccess("{R}");
  shortAccess.SetTypeOfUser("{W}");
  EXPECT_EQ(shortAccess.GetAccessString(), "{W}");
}

TEST(UserRights, MenusAskTheRightsByName) {
  // No fixture and no app object are needed, as both values are given; the calls go through send
  // with upper-case method names.
  auto rights = std::make_shared<UserRights>(Value("{D}{X}"), Value("0101"));
  EXPECT_EQ(rights->ClassName(), platform::runtime::Symbol("USERRIGHTS"));
  EXPECT_TRUE(rights->send("ISDATAENTRY").AsLogical());
  EXPECT_TRUE(rights->send("GETRIGHT", {Value(2)}).AsLogical());
  EXPECT_FALSE(rights->send("GETRIGHT", {Value(3)}).AsLogical());
  rights->send("SETACCESS", {Value("{Z}")});
  EXPECT_TRUE(rights->send("GETACCESS", {Value("{Z}")}).AsLogical());
  EXPECT_EQ(rights->send("GETTYPEOFUSER", {Value(true)}).AsString(), "Data Entry");
}

}  // namespace
