// URL escaping and a work area written as an HTML table.
#include "library/util/url_coding.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/gui/box.h"
#include "platform/os/debug.h"
#include "platform/os/launcher.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "tests/library/util/text_test_util.h"
#include "tests/support/env.h"
#include "tests/support/native_files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace dbf = platform::dbf;
namespace gui = platform::gui;
namespace os = platform::os;
namespace rt = platform::runtime;
namespace tl = tessaral;
using rt::Value;

using utiltest::Byte;

// Only the first character is read, so c7 gives 12. Any non-hex character and the empty text give
// 0.
TEST(UrlCodingTest, ToDigitReadsOneHexadecimalDigit) {
  const std::pair<std::string, int> cases[] = {{"0", 0},  {"9", 9},  {"A", 10}, {"F", 15}, {"a", 10},
                                               {"f", 15}, {"g", 0},  {"G", 0},  {"", 0},   {" ", 0},
                                               {"%", 0},  {"c7", 12}};
  for (const auto& [text, value] : cases) EXPECT_EQ(tl::ToDigit_(text), value) << text;
}

// A blank becomes +. The characters , + = / ~ % ? and each byte from 128 up become % and two
// upper-case hex digits, while 127 passes unchanged.
TEST(UrlCodingTest, EscapeCodesBlanksTheReservedSetAndUpperCodes) {
  const std::pair<std::string, std::string> cases[] = {
      {"a b,ä"_a, "a+b%2C%E4"},
      {"Abc123xyz", "Abc123xyz"},
      {"+=/~%?", "%2B%3D%2F%7E%25%3F"},
      // Everything else passes unchanged, control characters included.
      {"&#:;<>\"'\t\r\n!*()@", "&#:;<>\"'\t\r\n!*()@"},
      {Byte(127) + Byte(128) + Byte(255), Byte(127) + "%80%FF"},
      {"", ""},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(tl::Escape(text), escaped) << text;
}

TEST(UrlCodingTest, UnEscapeTurnsPlusIntoBlankBeforeDecoding) {
  // Every + turns into a blank before decoding, so only %2B yields a plus. After %, the next two
  // characters are read as hex digits, and anything else or a missing character counts 0. So %4 is
  // 4*16+0=64, and %%41 reads % and 4 as 0 and 4, giving code 4 followed by 1.
  const std::pair<std::string, std::string> cases[] = {
      {"%2B", "+"},
      {"+", " "},
      {"%e4", "ä"_a},
      {"a+b%2C%E4", "a b,ä"_a},
      // The two characters after "%" are taken whatever they are.
      {"%zz!", Byte(0) + "!"},
      {"%4", Byte(64)},
      {"ab%", "ab" + Byte(0)},
      {"%%41", Byte(4) + "1"},  // the second "%" is a digit of the first
      {"%+1", Byte(1)},  // the plus became a blank before decoding, and a blank counts 0
      {"", ""},
  };
  for (const auto& [text, plain] : cases) EXPECT_EQ(tl::UnEscape(text), plain) << text;
  // Escaping and unescaping give every byte back.
  std::string all;
  for (int c = 0; c < 256; ++c) all += Byte(c);
  // All 256 byte values in order must survive Escape followed by UnEscape.
  EXPECT_EQ(tl::UnEscape(tl::Escape(all)), all);
}

// A table "Kunden" of two records in area 1 and another table, current,
// in area 2; documents go to the test's own temporary folder at tick 4711.
class HtmlTableTest : public testing::Test {
 protected:
  // Builds both tables and appends the two Kunden records, then unlocks Kunden and moves it to
  // record 2. Andere is opened last so that it is the current area, the state ExpectRestored
  // checks after each call. The tmp folder under the cache home is created because documents are
  // written into it.
  HtmlTableTest() {
    dbf::CreateTable(Win("kunden.dbf"), {{"ID", 'N', 4, 0},
                                         {"NAME", 'C', 12, 0},
                                         {"BETRAG", 'N', 10, 2},
                                         {"DATUM", 'D', 8, 0},
                                         {"AKTIV", 'L', 1, 0},
                                         {"NOTIZ", 'M', 10, 0}});
    dbf::CreateTable(Win("andere.dbf"), {{"X", 'C', 1, 0}});
    kunden_ = Open("kunden.dbf", "Kunden");
    // The name holds an umlaut and an ampersand, and the memo holds a CR LF pair, so the document
    // must show an entity, an escape and a <BR>.
    Append(1, "Müller & Co"_a, 12.5, rt::Date::FromYmd(2024, 3, 5), true, "Zeile 1\r\nZeile 2");
    // The second record has markup in its name and an empty date.
    Append(2, "<b>fett</b>", 0, rt::Date(), false, "");
    kunden_->Unlock();
    kunden_->GoTo(2);
    andere_ = Open("andere.dbf", "Andere");
    std::filesystem::create_directories(dir_.path() + "/cache/quorvell/tmp");
  }
  // The destructor body runs before the members are destroyed, so the areas are closed while dir_
  // still exists.
  ~HtmlTableTest() override { dbf::Areas().CloseAll(); }

  std::string Win(const std::string& name) const { return qvtest::Win(dir_.path() + "/" + name); }
  // The launcher target is compared with this name, built through qvtest::Win like the table
  // paths.
  std::string DocumentName() const { return qvtest::Win(dir_.path() + "/cache/quorvell/tmp") + "\\4711.HTM"; }
  std::string Document() const { return qvtest::ReadNative(dir_.path() + "/cache/quorvell/tmp/4711.HTM"); }
  bool DocumentExists() const { return std::filesystem::exists(dir_.path() + "/cache/quorvell/tmp/4711.HTM"); }

  dbf::WorkArea* Open(const std::string& file, const std::string& alias) {
    dbf::UseOptions options;
    options.alias = alias;
    options.newArea = true;
    EXPECT_TRUE(dbf::Areas().Use(Win(file), options));
    return &dbf::Areas().CurrentArea();
  }

  void Append(int id, const std::string& name, double amount, rt::Date date, bool active, const std::string& note) {
    ASSERT_TRUE(kunden_->Append());
    kunden_->FieldPut("ID", id);
    kunden_->FieldPut("NAME", name);
    kunden_->FieldPut("BETRAG", amount);
    kunden_->FieldPut("DATUM", date);
    kunden_->FieldPut("AKTIV", active);
    kunden_->FieldPut("NOTIZ", note);
  }

  // The selection must be back on Andere and Kunden must still stand on record 2, whatever the
  // call moved in between.
  void ExpectRestored() {
    EXPECT_EQ(dbf::Areas().Current(), andere_->Number());
    EXPECT_EQ(kunden_->RecNo(), 2u);
  }

  // The fixed page start of every document; the title goes both into TITLE and into the centred
  // paragraph.
  static std::string Head(const std::string& title) {
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">\r\n"
           "<HTML>\r\n\r\n<HEAD>\r\n"
           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;CHARSET=iso-8859-1\">\r\n"
           "<META NAME=\"GENERATOR\" Content=\"QV-Dalmerin\">\r\n"
           "<META NAME=\"Author\" Content=\"\">\r\n"
           "<TITLE>" + title + "</TITLE>\r\n</HEAD>\r\n\r\n<BODY>\r\n"
           "<P ALIGN=\"CENTER\"><FONT SIZE=\"6\">" + title + "</FONT></P>\r\n"
           "<TABLE BORDER=\"1\">\r\n";
  }
  // One header row: each column name in bold inside a cell of that column's width, with each line
  // indented by a tab and ended by CR LF.
  static std::string Header(const std::vector<std::pair<std::string, int>>& columns) {
    std::string row = "\t<TR>\r\n";
    for (const auto& [name, width] : columns)
      row += "\t<TD WIDTH=\"" + std::to_string(width) + "\"><B><FONT FACE=\"Arial\">" + name +
             "</FONT></B></TD>\r\n";
    return row + "\t</TR>\r\n";
  }
  static std::string Row(const std::vector<std::pair<std::string, int>>& cells) {
    std::string row = "\t<TR>\r\n";
    for (const auto& [text, width] : cells)
      row += "\t<TD WIDTH=\"" + std::to_string(width) + "\"><FONT FACE=\"Arial\">" + text + "</FONT></TD>\r\n";
    return row + "\t</TR>\r\n";
  }
  static constexpr std::string_view kTail = "</TABLE>\r\n\r\n</BODY>\r\n</HTML>\r\n";

  qvtest::TempDir dir_;
  // Members initialise in declaration order, so dir_ must come before cache_, which points
  // XDG_CACHE_HOME at a folder inside it.
  qvtest::ScopedEnv cache_{"XDG_CACHE_HOME", dir_.path() + "/cache"};
  rt::ScopedSettings settings_;
  // The tick count 4711 of the manual clock gives the document its name, 4711.HTM.
  rt::ManualClock clock_{{rt::Date::FromYmd(2024, 3, 5), 10, 0, 0, 0}, 4711};
  rt::ScopedClock useClock_{clock_};
  os::RecordingLauncher launcher_;
  os::ScopedLauncher useLauncher_{launcher_};
  gui::ScriptedBoxPresenter boxes_;
  gui::ScopedBoxPresenter useBoxes_{boxes_};
  os::RecordingDebugSink debug_;
  os::ScopedDebugSink useDebug_{debug_};
  dbf::WorkArea* kunden_ = nullptr;
  dbf::WorkArea* andere_ = nullptr;
};

TEST_F(HtmlTableTest, EveryFieldOfEveryRecordAndTheFileIsOpened) {
  // The alias is matched regardless of case and trailing blanks. In the title only the umlaut
  // becomes an entity; the ampersand and the tags stay raw.
  ASSERT_TRUE(tl::HTMLBrowFile("kunden  ", {}, "Kunden & Umsätze <i>2024</i>"_a));
  const std::string title = "Kunden & Ums&auml;tze <i>2024</i>";
  // Widths come from the field lengths but never fall below the length of the name, so AKTIV, one
  // character wide, gets 5. Cells show the amount with a decimal comma, an empty date as blanks
  // and dots, logicals as .T. and .F., and the memo with <BR> for CR LF.
  const std::string expected =
      Head(title) +
      Header({{"ID", 4}, {"NAME", 12}, {"BETRAG", 10}, {"DATUM", 8}, {"AKTIV", 5}, {"NOTIZ", 10}}) +
      Row({{"1", 4},
           {"M&uuml;ller &amp; Co", 12},
           {"12,50", 10},
           {"05.03.2024", 8},
           {".T.", 5},
           {"Zeile 1<BR>Zeile 2", 10}}) +
      Row({{"2", 4}, {"&lt;b&gt;fett&lt;/b&gt;", 12}, {"0,00", 10}, {"  .  .    ", 8}, {".F.", 5}, {"", 10}}) +
      std::string(kTail);
  EXPECT_EQ(Document(), expected);
  // By default the document is shown: there is one open request in normal window mode, and no
  // message box.
  ASSERT_EQ(launcher_.opened.size(), 1u);
  EXPECT_EQ(launcher_.opened[0].verb, "open");
  EXPECT_EQ(launcher_.opened[0].target, DocumentName());
  EXPECT_EQ(launcher_.opened[0].showMode, os::kShowNormal);
  EXPECT_TRUE(boxes_.Boxes().empty());
  ExpectRestored();
}

TEST_F(HtmlTableTest, GivenColumnsTheirWidthsAndAScale) {
  const Value columns(rt::Array{Value(rt::Array{"NOTIZ", "M", 30}), Value(rt::Array{"ID", "N", 2})});
  // Columns come from a list of name, type and width entries. A nil title gives an empty title,
  // and false writes the file without opening it.
  ASSERT_TRUE(tl::HTMLBrowFile("KUNDEN", columns, Value(), Value(), Value(), false));
  // Each column at least as wide as its name; no title.
  EXPECT_EQ(Document(), Head("") + Header({{"NOTIZ", 30}, {"ID", 2}}) +
                            Row({{"Zeile 1<BR>Zeile 2", 30}, {"1", 2}}) + Row({{"", 30}, {"2", 2}}) +
                            std::string(kTail));
  EXPECT_TRUE(launcher_.opened.empty());  // not shown

  // A scale spreads itself over the columns in proportion to their widths;
  // a scale of another kind, 0 or below leaves them as they are.
  const Value scaled(rt::Array{Value(rt::Array{"NAME", "C", 3}), Value(rt::Array{"ID", "N", 12})});
  // Scale 600 over the widths 4 and 12: NAME's 3 is first raised to its name length 4, then
  // 4/16*600=150 and 12/16*600=450.
  ASSERT_TRUE(tl::HTMLBrowFile("KUNDEN", scaled, "", 600, Value(), false));
  EXPECT_NE(Document().find(Header({{"NAME", 150}, {"ID", 450}})), std::string::npos);
  // A zero, a negative or a text scale leaves the widths unscaled.
  for (const Value& scale : {Value(0), Value(-50), Value("600")}) {
    ASSERT_TRUE(tl::HTMLBrowFile("KUNDEN", scaled, "", scale, Value(), false));
    EXPECT_NE(Document().find(Header({{"NAME", 4}, {"ID", 12}})), std::string::npos);
  }
  EXPECT_TRUE(launcher_.opened.empty());
  ExpectRestored();
}

TEST_F(HtmlTableTest, AnEmptyTableGivesTheHeaderRowAlone) {
  dbf::CreateTable(Win("leer.dbf"), {{"NR", 'N', 3, 0}});
  // Opening Leer makes it current, so Andere is selected again to give the selection that the call
  // must restore.
  dbf::WorkArea* leer = Open("leer.dbf", "Leer");
  dbf::Areas().Select(andere_->Number());
  // With no records only the header row is written, and the empty table's record pointer stays at
  // 1.
  ASSERT_TRUE(tl::HTMLBrowFile("leer", {}, "", {}, {}, false));
  EXPECT_EQ(Document(), Head("") + Header({{"NR", 3}}) + std::string(kTail));
  EXPECT_EQ(dbf::Areas().Current(), andere_->Number());
  EXPECT_EQ(leer->RecNo(), 1u);
}

TEST_F(HtmlTableTest, NoAliasOrNoOpenTableWritesNothing) {
  // A number, nil and the name of no open table all fail without writing a file, and all leave the
  // selection as it was.
  for (const Value& alias : {Value(1), Value(), Value("Fehlt")}) {
    SCOPED_TRACE(rt::Value(alias).IsString() ? "Fehlt" : "no text");
    EXPECT_FALSE(tl::HTMLBrowFile(alias));
    EXPECT_FALSE(DocumentExists());
    ExpectRestored();
  }
  EXPECT_EQ(debug_.text, "FEHLER\r\n");  // only for the alias that is no open table
  EXPECT_TRUE(launcher_.opened.empty());
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(HtmlTableTest, AFileThatCannotBeCreatedIsReportedAndNothingOpened) {
  // A directory with the document's name makes the file impossible to create.
  std::filesystem::create_directory(dir_.path() + "/cache/quorvell/tmp/4711.HTM");
  EXPECT_FALSE(tl::HTMLBrowFile("KUNDEN"));
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  // The failure shows one Information box naming the full path, and nothing is opened.
  EXPECT_EQ(boxes_.Boxes()[0].caption, "Information");
  EXPECT_EQ(boxes_.Boxes()[0].text, "couldn´t create file "_a + DocumentName() + "!");
  EXPECT_TRUE(launcher_.opened.empty());
  ExpectRestored();
}

TEST_F(HtmlTableTest, AFieldThatDoesNotExistRaisesAndPutsTheSelectionBack) {
  const Value columns(rt::Array{Value(rt::Array{"ID", "N", 4}), Value(rt::Array{"KEINFELD", "C", 5})});
  // An unknown field in the column list raises a runtime error before any file exists, and the
  // selection is still put back.
  EXPECT_THROW(tl::HTMLBrowFile("KUNDEN", columns), rt::RuntimeError);
  EXPECT_FALSE(DocumentExists());
  ExpectRestored();
}

TEST_F(HtmlTableTest, AnotherDocumentAtTheSameTickReplacesTheFirstAndTheAuthorLineIsAnAttribute) {
  // Both documents are written at the same tick, so they share 4711.HTM and the second overwrites
  // the first.
  ASSERT_TRUE(tl::HTMLBrowFile("KUNDEN", {}, "erste", {}, {}, false));
  // The author line goes into the content attribute of a META tag, so its double quotes and
  // ampersand are escaped while ö stays as it is.
  tl::SetHtmlAuthorLine("Kanzlei \"Recht & Billig\" Köln"_a);
  ASSERT_TRUE(tl::HTMLBrowFile("ANDERE", {}, "zweite", {}, {}, false));
  // Cleared again so that the line set here does not reach documents written later.
  tl::SetHtmlAuthorLine("");
  const std::string document = Document();
  EXPECT_EQ(document.find("erste"), std::string::npos);
  EXPECT_NE(document.find("<META NAME=\"Author\" Content=\"Kanzlei &quot;Recht &amp; Billig&quot; Köln\">\r\n"_a),
            std::string::npos);
}

TEST_F(HtmlTableTest, HtmlDataFileGivesTheNamedFieldsOfTheCurrentRecord) {
  // HTMLDataFile reads the current record of the current area, so Kunden is selected and put on
  // record 1.
  dbf::Areas().Select(kunden_->Number());
  kunden_->GoTo(1);
  // A column spec may hold the field name alone, and names match regardless of case; each value
  // keeps the type of its field.
  const Value values = tl::HTMLDataFile(
      Value(rt::Array{Value(rt::Array{"BETRAG"}), Value(rt::Array{"name", "C", 12}), Value(rt::Array{"DATUM"})}));
  ASSERT_TRUE(values.IsArray());
  ASSERT_EQ(values.AsArray()->size(), 3u);
  EXPECT_DOUBLE_EQ((*values.AsArray())[0].AsNumber(), 12.5);
  // Character fields keep their padding, so 11 characters in a 12-wide field end with one blank.
  EXPECT_EQ((*values.AsArray())[1].AsString(), "Müller & Co "_a);
  EXPECT_EQ((*values.AsArray())[2].AsDate(), rt::Date::FromYmd(2024, 3, 5));
  // An empty list gives an empty array, and an unknown field raises a runtime error.
  EXPECT_TRUE(tl::HTMLDataFile(Value(rt::Array{})).AsArray()->empty());
  EXPECT_THROW(tl::HTMLDataFile(Value(rt::Array{Value(rt::Array{"KEINFELD"})})), rt::RuntimeError);
}

}  // namespace
