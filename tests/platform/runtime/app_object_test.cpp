#include <gtest/gtest.h>

#include "platform/runtime/app_object.h"
#include "platform/runtime/recovery.h"

namespace rt = platform::runtime;
using rt::Value;

namespace {

struct Shown {
  std::string caption, text;
};

class AppObjectTest : public testing::Test {
 protected:
  void SetUp() override {
    app = std::make_shared<rt::MinimalAppObject>();
    app->messageSink = [this](const std::string& c, const std::string& t) { shown.push_back({c, t}); };
    rt::SetMyAppObject(app);
  }
  void TearDown() override { rt::SetMyAppObject(nullptr); }

  std::shared_ptr<rt::MinimalAppObject> app;
  std::vector<Shown> shown;
};

// Restores a value when the operation is abandoned.
struct Restore {
  int& target;
  int saved;
  ~Restore() { target = saved; }
};

}  // namespace

TEST_F(AppObjectTest, ErrorMsgBreaksOutWithFlagAndText) {
  int state = 1;
  bool after = false;
  bool caught = false;
  try {
    Restore guard{state, state};
    state = 99;
    rt::GetMyAppObject()->send("ERRORMSG", {Value("Fehler 10501: Datei ")});
    after = true;
  } catch (const rt::Break&) {
    caught = true;
  }
  EXPECT_TRUE(caught);
  EXPECT_FALSE(after);
  EXPECT_EQ(state, 1);
  EXPECT_TRUE(app->get("ERROR")->AsLogical());
  EXPECT_EQ(app->get("ERRORSTRING")->AsString(), "Fehler 10501: Datei ");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Quorvell: Fehlermeldung");
  EXPECT_EQ(shown[0].text, "Fehler 10501: Datei ");
}

TEST_F(AppObjectTest, ErrorMsgTakesNonTextAsEmpty) {
  EXPECT_THROW(rt::AppErrorMsg("x"), rt::Break);
  EXPECT_THROW(app->send("ERRORMSG", {Value(42)}), rt::Break);
  EXPECT_EQ(app->errorString, "");
}

TEST_F(AppObjectTest, AnswersTheContractAndLacksTheProbedNames) {
  for (const char* name : {"PRONAME", "CAPTION", "ICOAPP", "INIFILENAME", "LOGSHOW", "LOGTOP", "LISTVIEW",
                           "DLGLOG", "PATH", "FILE", "PATHSYS", "PATHDBF", "PATHREP", "GBETRAG", "TZINSEN",
                           "UBETRAG", "CALCCOMPLETE", "TEMPFILE"})
    EXPECT_TRUE(app->hasAccess(name)) << name;
  for (const char* name : {"ERRORMSG", "LOG"}) EXPECT_TRUE(app->hasMethod(name)) << name;
  for (const char* name : {"BRUSHWINDOWSXP", "DRIVER", "USERACCESS", "LOGINNAME"})
    EXPECT_EQ(rt::AppGet(name), std::nullopt) << name;
  // KEY is a text, empty until it is set.
  ASSERT_TRUE(rt::AppGet("KEY").has_value());
  EXPECT_TRUE(rt::AppGet("KEY")->IsString());
  EXPECT_EQ(rt::AppText("key"), "");
  EXPECT_TRUE(app->set("KEY", Value(std::string("geheim"))));
  EXPECT_EQ(rt::AppText("KEY"), "geheim");
  EXPECT_TRUE(app->IsInstanceOf("APP"));
  EXPECT_EQ(app->ClassName(), rt::Symbol("MYAPP"));
  EXPECT_EQ(rt::AppText("INIFILENAME"), "App.ini");
  EXPECT_TRUE(app->set("GBETRAG", Value(1234.5)));
  EXPECT_EQ(app->gBetrag, 1234.5);
}

namespace {
class RecordingLog : public rt::Object {
 public:
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info = rt::ClassInfo("dlgLog", &Object::StaticClass())
                                    .Def<RecordingLog>("Log", [](RecordingLog& self, rt::Args a) {
                                      self.lines.push_back(rt::Arg(a, 0).AsString() + "/" +
                                                           std::to_string(rt::Arg(a, 1).AsInteger()));
                                      return Value();
                                    });
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  std::vector<std::string> lines;
};
}  // namespace

TEST_F(AppObjectTest, LogPassesLinesOnlyWhileLogShowIsOn) {
  auto log = std::make_shared<RecordingLog>();
  app->dlgLog = log;
  rt::AppLog("eins", 1);
  app->set("LOGSHOW", Value(true));
  rt::AppLog("zwei", 2);
  EXPECT_EQ(log->lines, std::vector<std::string>{"zwei/2"});
  EXPECT_TRUE(app->send("LOG", {Value("drei")}).AsObject() == app);
}
