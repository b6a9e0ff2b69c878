/*
 * Tests IniFile and WinIniFile together with the truth rules Usual2Logic and TRUEOK and the block
 * splitter Psz2Array. The fixture makes a temporary folder the current one, so relative names such
 * as "App.ini" land there, and keeps the native path of that file so tests can write or read its
 * bytes directly, bypassing IniFile. The tests cover how a name becomes a full path, case-blind
 * lookup of sections and keys, the GPP readers and writers that put "system" for an empty section,
 * the 4095-character limit on values, failed writes under a file size limit, and scrambled and
 * OEM-converted values.
 */
#include "library/util/ini_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/os/path.h"
#include "platform/runtime/text.h"
#include "platform/runtime/recovery.h"
#include "tests/library/util/text_test_util.h"
#include "tests/support/env.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/native_files.h"
#include "tests/support/temp_dir.h"

namespace rt = platform::runtime;
using tessaral::IniFile;
using tessaral::TRUEOK;
using tessaral::Usual2Logic;

namespace {

using qvtest::ReadNative;
using qvtest::Win;
using qvtest::WriteNative;
using utiltest::Texts;

// Runs the test in its own folder as the current one.
class IniFileTest : public ::testing::Test {
 protected:
  // The previous folder is restored in TearDown, so later tests run where they started.
  void SetUp() override {
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    native = dir.path() + "/App.ini";
  }
  void TearDown() override { std::filesystem::current_path(previous); }

  qvtest::TempDir dir;
  std::filesystem::path previous;
  std::string native;
};

TEST_F(IniFileTest, NamesTheFileAsWindowsWould) {
  const std::string here = Win(dir.path());
  struct Case {
    const char* name;
    std::string fullPath;
  } cases[] = {
      {"App", here + "\\App.INI"},
      {"App.ini", here + "\\App.ini"},
      {"C:\\Daten\\App", "C:\\Daten\\App.INI"},
      {"C:\\Alt.Daten\\App", "C:\\Alt.Daten\\App"},
      {"sub\\App", "sub\\App.INI"},  // a relative path stays relative
  };
  // A name without a dot gets ".INI"; a dot anywhere, even in a folder part as in "Alt.Daten",
  // stops the extension being added, and only bare names get the current folder in front.
  for (const Case& c : cases) EXPECT_EQ(IniFile(c.name).FullPath(), c.fullPath) << c.name;

  // In the root folder two backslashes stand in a row, and the file is found.
  std::filesystem::current_path("/");
  // The Linux root shows as "Z:\" and a separator is still added, which gives two backslashes.
  EXPECT_EQ(IniFile("App").FullPath(), "Z:\\\\App.INI");
}

TEST_F(IniFileTest, ReadsValuesAndPaths) {
  WriteNative(native,
              "[System]\r\n"
              "PathSys = c:\\daten \r\n"
              "PathDbf=\"C:\\DBF\\\"\r\n"
              "Zahl=42\r\n"
              "Minus=-2\r\n"
              "Name=hans-peter o'neill\r\n"
              "CheckStartAus=N\r\n"
              "Agsb=yes\r\n"
              "[Leer]\r\n");
  IniFile ini("App.ini");
  // Section and key are found whatever their case, and the trailing space of the value is cut off.
  EXPECT_EQ(ini.GetString("system", "PATHSYS"), "c:\\daten");
  // GetPath upper-cases, strips the quotes seen in PathDbf and adds a final backslash; for a
  // missing key only that backslash remains.
  EXPECT_EQ(ini.GetPath("System", "PathSys"), "C:\\DATEN\\");
  EXPECT_EQ(ini.GetPath("System", "PathDbf"), "C:\\DBF\\");
  EXPECT_EQ(ini.GetPath("System", "Fehlt"), "\\");
  EXPECT_EQ(ini.GetString("System", "Fehlt"), "");
  EXPECT_EQ(IniFile("Fehlt.ini").GetString("System", "PathSys"), "");
  EXPECT_EQ(ini.GetInt("System", "Zahl"), 42u);
  // GetInt answers an unsigned value, so -2 wraps round to 2^32 - 2 = 4294967294.
  EXPECT_EQ(ini.GetInt("System", "Minus"), 4294967294u);
  EXPECT_EQ(ini.GetStringUpper("System", "Name"), "HANS-PETER O'NEILL");
  EXPECT_EQ(ini.GetStringProper("System", "Name"), "Hans-Peter O'Neill");

  // The GPP readers: "system" for an empty section, nothing for an empty key.
  EXPECT_EQ(ini.GPPS("", "Zahl"), "42");
  // An empty key reads as empty text, 0 or false in each GPP reader.
  EXPECT_EQ(ini.GPPS("System", ""), "");
  EXPECT_EQ(ini.GPPI("", "Zahl"), 42u);
  EXPECT_EQ(ini.GPPI("System", ""), 0u);
  EXPECT_FALSE(ini.GPPSLogic("System", ""));
  EXPECT_FALSE(ini.GPPT("System", ""));
  EXPECT_EQ(ini.GPPSUpper("", "Name"), "HANS-PETER O'NEILL");

  // Two truth rules: a substring test and a whole-word test.
  EXPECT_TRUE(ini.GPPT("", "CheckStartAus"));
  // "N" passes the substring test of GPPT but is not a whole yes-word for GPPSLogic.
  EXPECT_FALSE(ini.GPPSLogic("", "CheckStartAus"));
  EXPECT_TRUE(ini.GPPT("", "Agsb"));
  EXPECT_TRUE(ini.GPPSLogic("", "Agsb"));
  EXPECT_FALSE(ini.GPPT("", "Fehlt"));  // a missing switch is off

  // A missing section and one without keys both give an empty array, never null.
  EXPECT_TRUE(ini.GetSection("Fehlt")->empty());
  EXPECT_TRUE(ini.GetSection("Leer")->empty());
  // Keys come back in file order as written.
  EXPECT_EQ(Texts(ini.GPPSection("")),
            (std::vector<std::string>{"PathSys", "PathDbf", "Zahl", "Minus", "Name", "CheckStartAus", "Agsb"}));
}

TEST_F(IniFileTest, WritesAndDefaultsOfTheWriters) {
  IniFile ini("App");
  // The writers answer the IniFile, so calls can be chained.
  ini.WriteLogic("S", "An", true).WriteLogic("S", "Aus", false).WriteInt("S", "Zahl", -12);
  ini.WPPS("", "Pfad", "C:\\X\\");
  ini.WPPSLogic("", "L", true);  // the other writers keep the empty section
  ini.WPPI("", "I", 7);
  ini.WPPSUpper("S", "Gross", "straße"_a);
  // The expected file shows logic values as 1 and 0, sections in order of their first write, and
  // WPPSLogic and WPPI writing a literal "[]" section.
  EXPECT_EQ(ReadNative(dir.path() + "/App.INI"),
            "[S]\r\nAn=1\r\nAus=0\r\nZahl=-12\r\nGross=STRAßE\r\n[system]\r\nPfad=C:\\X\\\r\n[]\r\nL=1\r\nI=7\r\n"_a);

  for (const char* key : {"An", "Aus"}) {
    const bool expected = std::string(key) == "An";
    EXPECT_EQ(ini.GPPT("S", key), expected) << key;
    EXPECT_EQ(ini.GPPSLogic("S", key), expected) << key;
    EXPECT_EQ(ini.GetLogic("S", key), expected) << key;
  }

  // Deleting ignores case too; with the system section gone GPPS("", "Pfad") reads empty.
  ini.DeleteEntry("s", "aus").DeleteSection("SYSTEM");
  EXPECT_EQ(Texts(ini.GetSection("S")), (std::vector<std::string>{"An", "Zahl", "Gross"}));
  EXPECT_EQ(ini.GPPS("", "Pfad"), "");
}

TEST_F(IniFileTest, ValuesComeBackWithAtMost4095Characters) {
  IniFile ini("App.ini");
  const std::string value = std::string(4990, 'x') + "ENDE!";
  ini.WriteString("S", "Lang", value);
  // 4995 characters go in and the first 4095 come back.
  EXPECT_EQ(ini.GetString("S", "Lang"), value.substr(0, 4095));
}

TEST_F(IniFileTest, TwoObjectsOnOneFileSeeEachOthersWrites) {
  IniFile first("App.ini");
  // The second object names the same file by its full Windows path; each read sees the other's
  // last write, so neither keeps a copy of the file.
  IniFile second(Win(native));
  first.WPPS("", "Wert", "eins");
  EXPECT_EQ(second.GPPS("", "wert"), "eins");
  second.WPPS("System", "Wert", "zwei");
  EXPECT_EQ(first.GPPS("", "Wert"), "zwei");
  second.DeleteEntry("system", "wert");
  EXPECT_EQ(first.GPPS("", "Wert"), "");
}

// A write that fails (here: a full disk) leaves the file as it was and is
// raised, naming the file; a text the file cannot hold is still refused
// without a word.
TEST_F(IniFileTest, FailedWritesRaiseAndLeaveTheFileAlone) {
  const std::string content = "[System]\r\nPathSys=C:\\DATEN\\\r\n[Data]\r\nLetzte=12\r\n";
  WriteNative(native, content);
  IniFile ini("App");
  {
    // Writes are capped at the file's current size, so any write that makes it longer fails.
    qvtest::FileSizeLimit full(content.size());
    try {
      ini.WriteString("System", "PathSys", "C:\\EIN\\VIEL\\LAENGERER\\PFAD\\");
      ADD_FAILURE() << "no error raised";
    } catch (const rt::RuntimeError& error) {
      // The error text must name the file.
      EXPECT_NE(std::string(error.what()).find("App.ini"), std::string::npos) << error.what();
    }
    EXPECT_THROW(ini.WPPI("Data", "Neu", 1), rt::RuntimeError);
    // Removing an entry shrinks the file, so it succeeds under the limit; only Letzte is gone
    // afterwards.
    EXPECT_NO_THROW(ini.DeleteEntry("Data", "Letzte"));  // needs no room
  }
  EXPECT_EQ(ReadNative(native), "[System]\r\nPathSys=C:\\DATEN\\\r\n[Data]\r\n");
  // A value holding a line break is not stored and raises nothing; reading it gives empty text.
  EXPECT_NO_THROW(ini.WriteString("System", "Zeile", "a\nb"));
  EXPECT_EQ(ini.GetString("System", "Zeile"), "");
}

TEST_F(IniFileTest, ScrambledValuesSurviveTheFile) {
  IniFile ini("App.ini");
  const std::string values[] = {"Geheim/mit/Schrägstrichen"_a, "Äpfel, Öl und Übermut: ß"_a, "", "/", " a ", "\"x\""};
  for (const std::string& value : values) {
    ini.WriteStringCrypt("Zugang", "Passwort", value);
    // The stored form differs from the plain value, yet a fresh object reads it back exactly, even
    // empty text, spaces and quotes.
    EXPECT_NE(ini.GetString("Zugang", "Passwort"), value);
    EXPECT_EQ(IniFile("App.ini").GetStringCrypt("zugang", "passwort"), value);
    ini.WPPSCrypt("System", "Passwort", value);  // only WPPS supplies "system"
    EXPECT_EQ(ini.GPPSCrypt("", "Passwort"), value);
  }
}

TEST_F(IniFileTest, OemValuesAreStoredInTheOemCodePage) {
  IniFile ini("App.ini");
  ini.WriteStringOem("S", "Wort", "Größe"_a);
  // The file holds the value converted to the OEM code page, not the program's own encoding.
  EXPECT_EQ(ReadNative(native), "[S]\r\nWort=Gr\x94\xE1\x65\r\n");
  EXPECT_EQ(ini.GetStringOem("S", "Wort"), "Größe"_a);
  EXPECT_EQ(ini.GPPSOem("S", "Wort"), "Größe"_a);
  // Without conversion GetString answers the stored OEM bytes as they are.
  EXPECT_EQ(ini.GetString("S", "Wort"), "Gr\x94\xE1" "e");
}

TEST_F(IniFileTest, WinIniLivesInTheWindowsFolder) {
  qvtest::ScopedEnv env("XDG_CONFIG_HOME", dir.path() + "/conf");
  tessaral::WinIniFile win;
  // The file lies under XDG_CONFIG_HOME in quorvell/windows, and the object still counts as an
  // INIFILE.
  EXPECT_EQ(win.FullPath(), Win(dir.path() + "/conf/quorvell/windows/win.ini"));
  EXPECT_TRUE(win.IsInstanceOf("INIFILE"));
  win.WriteString("PrinterPorts", "Laser", "winspool,Ne00:").WriteString("PrinterPorts", "PDF", "winspool,Ne01:");
  // A fresh WinIniFile reads what the first one wrote, and the section name matches in any case.
  EXPECT_EQ(Texts(tessaral::WinIniFile().GetSection("printerports")), (std::vector<std::string>{"Laser", "PDF"}));
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/conf/quorvell/windows/win.ini"));
}

TEST(TruthRulesTest, Usual2LogicIsAWholeWordTest) {
  struct Case {
    rt::Value value;
    bool expected;
  } cases[] = {
      {"ja", true},    {"JA", true},     {"Yes", true},   {"true", true}, {"On", true},
      {"ein", true},   {"j", true},      {"y", true},     {"1", true},    {"on_/_ja", true},
      {"0", false},    {"nein", false},  {"no", false},   {"false", false}, {"", false},
      {" ja", false},  {"e", false},     {1, true},       {2, false},     {1.0, true},
      {true, true},    {false, false},   {rt::Value(), false},
  };
  // A text must be a yes-word as a whole, so " ja" and "e" fail; the number 1 and true count as
  // true, while 2 and nil do not.
  for (const Case& c : cases) EXPECT_EQ(Usual2Logic(c.value), c.expected) << c.value.AsString();
}

TEST(TruthRulesTest, TrueOkIsASubstringTest) {
  // Any text matching the yes-set by substring passes, including the single letters N and E.
  for (const char* yes : {"1", "JA", "ja", "yes", "Y", "J", "ES", ".T.", "TRUE", "ON", "N", "E"}) {
    EXPECT_TRUE(TRUEOK(yes)) << yes;
  }
  for (const char* no : {"", "0", "NO", "NEIN", "FALSE", " ", "2"}) EXPECT_FALSE(TRUEOK(no)) << no;
}

TEST(Psz2ArrayTest, TextsUpToTheFirstEmptyOne) {
  // The block holds NUL-ended texts; reading stops at the first empty one, so "D" never comes
  // back.
  const char block[] = "A\0Bc\0\0D\0";
  EXPECT_EQ(Texts(tessaral::Psz2Array(block)), (std::vector<std::string>{"A", "Bc"}));
  EXPECT_TRUE(tessaral::Psz2Array("")->empty());
}

}  // namespace
