// Running a program for its output: no shell, the C locale, the failures,
// and the time limit that ends a program that hangs.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/os/process.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/env.h"
#include "tests/support/temp_dir.h"

namespace os = platform::os;

namespace {

class ProgramOutputTest : public ::testing::Test {
 protected:
  // An executable script in the test's folder, named by its Windows path.
  std::string Script(const std::string& name, const std::string& body) {
    const std::string native = dir.path() + "/" + name;
    ostest::WriteNative(native, "#!/bin/sh\n" + body);
    ::chmod(native.c_str(), 0700);
    return ostest::Win(native);
  }

  qvtest::TempDir dir;
};

TEST_F(ProgramOutputTest, ArgumentsReachTheProgramAsTheyAre) {
  // No shell: variables, separators and wildcards stay text.
  auto out = os::ProgramOutput({"echo", "$HOME;", "*", "a b"}, 5000);
  ASSERT_TRUE(out) << out.status().message();
  EXPECT_EQ(*out, "$HOME; * a b\n");
  // Its input is empty: a reader ends at once.
  auto cat = os::ProgramOutput({"cat"}, 5000);
  ASSERT_TRUE(cat);
  EXPECT_EQ(*cat, "");
}

TEST_F(ProgramOutputTest, ProgramRunsInTheCLocale) {
  qvtest::ScopedEnv german("LC_ALL", "de_DE.UTF-8");
  const std::string program = Script("locale.sh", "echo \"$LC_ALL\"\n");
  auto out = os::ProgramOutput({program}, 5000);
  ASSERT_TRUE(out) << out.status().message();
  EXPECT_EQ(*out, "C\n");
}

TEST_F(ProgramOutputTest, FailuresAreReported) {
  struct Case {
    std::vector<std::string> argv;
    const char* why;
  };
  const Case cases[] = {
      {{}, "no program"},
      {{"false"}, "status other than 0"},
      {{"kein-solches-programm-qv"}, "not found"},
      {{"Z:\\kein\\solches\\programm"}, "missing path"},
  };
  for (const Case& c : cases) {
    auto out = os::ProgramOutput(c.argv, 5000);
    EXPECT_FALSE(out) << c.why;
    if (!out) {
      EXPECT_FALSE(out.status().message().empty()) << c.why;
    }
  }
  EXPECT_EQ(os::ProgramOutput({"kein-solches-programm-qv"}, 5000).status().code(), os::ErrorCode::kFileNotFound);
}

TEST_F(ProgramOutputTest, ProgramThatHangsIsEndedAtTheTimeLimit) {
  // It writes a first line, then waits for ever.
  const std::string program = Script("hangs.sh", "echo erste\nexec sleep 600\n");
  auto out = os::ProgramOutput({program}, 100);
  ASSERT_FALSE(out);
  EXPECT_NE(out.status().message().find("nicht rechtzeitig"), std::string::npos);
}

TEST_F(ProgramOutputTest, EndlessOutputIsCutOff) {
  auto out = os::ProgramOutput({"yes"}, 10000);
  EXPECT_FALSE(out);
}

}  // namespace
