// Tables checked against an independent reader and writer (python3-dbf):
// it reads every field of tables the engine writes, and the engine reads
// tables it writes, with and without memo file, in both code pages. Both
// python3-dbf and python3-dbfread read the engine's tables without being
// told the code page.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dbf/table_file.h"
#include "platform/dbf/table_ops.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/support/run_command.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;
using dbftest::OpenTable;
using qvtest::CommandResult;
using qvtest::RunCommand;

namespace {

// SetUp skips every test when this interpreter is absent, so the checks run only where it is
// installed.
constexpr const char* kPython = "/usr/bin/python3";
// The script takes a command word first (read, write or values, as used below) followed by its
// arguments.
const std::string kScript = std::string(QV_SOURCE_DIR) + "/tests/platform/dbf/dbf_crosscheck.py";

// Each test runs once per entry, switching the process's ansi setting before it creates or reads
// any table, and hands the script the name in `python`.
struct CodePage {
  const char* python;
  bool ansi;
};
const CodePage kCodePages[] = {{"cp850", false}, {"cp1252", true}};

class PythonDbf : public ::testing::Test {
 protected:
  // Both checks run the interpreter: a missing binary skips first, then a failing `import dbf`
  // skips, with its error output thrown away.
  void SetUp() override {
    if (!std::filesystem::exists(kPython)) GTEST_SKIP() << "no " << kPython;
    if (RunCommand(std::string(kPython) + " -c 'import dbf' 2>/dev/null").exitCode != 0)
      GTEST_SKIP() << "python3-dbf is not installed";
  }

  // Interpreter, script and arguments are joined with single spaces into one command line, and
  // each path is pasted in as it stands.
  CommandResult Script(const std::string& args) {
    return RunCommand(std::string(kPython) + " " + kScript + " " + args);
  }

  // Declared before the folder, so it is constructed first and destroyed last.
  rt::ScopedSettings settings;
  dbftest::Folder folder;
};

}  // namespace

TEST_F(PythonDbf, ReadsEveryFieldOfTablesWeWrite) {
  // The memo holds CR LF, a tab and letters outside ASCII, padded with 1200 bytes; the expected
  // output below shows the reader printing CR, LF and tab as backslash escapes.
  const std::string longMemo = "Zeile 1\r\nZeile 2\tÄÖÜäöüß§"_a + std::string(1200, 'm');
  for (const CodePage& cp : kCodePages) {
    rt::ProcessSettings().ansi = cp.ansi;
    // The system names its tables .qvd; the reader takes only .dbf names,
    // so it reads a copy.
    dbf::CreateTable(folder.win("CROSS.QVD"), {{"NAME", 'C', 10, 0}, {"BETRAG", 'N', 10, 2}, {"HNR", 'N', 5, 0},
                                              {"DATUM", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"NOTIZ", 'M', 10, 0}});
    // PLAIN has no memo field, so only its table file is copied below.
    dbf::CreateTable(folder.win("PLAIN.QVD"), {{"TEXT", 'C', 3, 0}, {"TAG", 'D', 8, 0}});
    {
      dbf::TableFile t = OpenTable(folder.win("CROSS.QVD"), dbftest::Exclusive());
      t.AppendBlank();
      t.PutField("NAME", "Größe"_a);
      t.PutField("BETRAG", 1234.5);
      t.PutField("HNR", 42);
      t.PutField("DATUM", rt::Date::FromYmd(2024, 2, 29));
      t.PutField("OK", true);
      t.PutField("NOTIZ", longMemo);
      // The second record stays blank, which the reader prints as spaces, 0.00, 0, an empty date,
      // F and an empty memo.
      t.AppendBlank();  // left blank
      t.AppendBlank();
      t.PutField("NAME", "weg");
      // With two decimals in a width of 10, -99.999 is expected to come back as -100.00.
      t.PutField("BETRAG", -99.999);
      t.PutField("HNR", -1234);
      t.PutField("NOTIZ", "kurz");
      // The reader marks this deleted record with `*` in its first column, where live records show
      // `-`.
      t.SetDeleted(true);
      t.Close();
      dbf::TableFile p = OpenTable(folder.win("PLAIN.QVD"), dbftest::Exclusive());
      p.AppendBlank();
      p.PutField("TEXT", "Ätsch"_a);
      p.PutField("TAG", rt::Date::FromYmd(1950, 1, 1));
      p.Close();
    }
    // The copies overwrite existing files because the loop writes the same names again in its
    // second pass.
    std::filesystem::copy_file(folder.native("CROSS.QVD"), folder.native("cross.dbf"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(folder.native("CROSS.DBT"), folder.native("cross.dbt"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(folder.native("PLAIN.QVD"), folder.native("plain.dbf"),
                               std::filesystem::copy_options::overwrite_existing);

    CommandResult out = Script("read " + folder.native("cross.dbf") + " " + cp.python);
    ASSERT_EQ(out.exitCode, 0) << cp.python;
    // The reader's output is in the table's code page, as our strings are.
    std::string text = cp.ansi ? out.output : rt::Cp850ToCp1252(out.output);
    EXPECT_EQ(text,
              "NAME C 10 0\nBETRAG N 10 2\nHNR N 5 0\nDATUM D 8 0\nOK L 1 0\nNOTIZ M 10 0\n--\n"
              "-\tGröße     \t1234.50\t42\t20240229\tT\tZeile 1\\r\\nZeile 2\\tÄÖÜäöüß§"_a + std::string(1200, 'm') +
                  "\n"
                  "-\t          \t0.00\t0\t\tF\t\n"
                  "*\tweg       \t-100.00\t-1234\t\tF\tkurz\n")
        << cp.python;

    out = Script("read " + folder.native("plain.dbf") + " " + cp.python);
    ASSERT_EQ(out.exitCode, 0);
    text = cp.ansi ? out.output : rt::Cp850ToCp1252(out.output);
    // TEXT is three characters wide, so the five-letter value is cut to its first three.
    EXPECT_EQ(text, "TEXT C 3 0\nTAG D 8 0\n--\n-\tÄts\t19500101\n"_a) << cp.python;
  }
}

TEST_F(PythonDbf, WeReadTablesItWrites) {
  for (const CodePage& cp : kCodePages) {
    rt::ProcessSettings().ansi = cp.ansi;
    // The code page name is part of each file name, so the two passes write separate tables.
    const std::string memoPath = folder.native(std::string("memo_") + cp.python + ".dbf");
    const std::string plainPath = folder.native(std::string("plain_") + cp.python + ".dbf");
    ASSERT_EQ(Script("write " + memoPath + " " + cp.python + " memo").exitCode, 0);
    ASSERT_EQ(Script("write " + plainPath + " " + cp.python + " plain").exitCode, 0);

    dbf::TableFile t = OpenTable(dbftest::Win(memoPath), {true, false});
    EXPECT_EQ(t.GetStructure(), (dbf::Structure{{"NAME", 'C', 10, 0}, {"BETRAG", 'N', 10, 2}, {"DATUM", 'D', 8, 0},
                                                {"OK", 'L', 1, 0}, {"NOTIZ", 'M', 10, 0}}));
    // The script's memo table has three records, read here in order: a filled one, a blank one
    // with BETRAG -0.5, and a deleted one with a memo longer than 1500 bytes.
    ASSERT_EQ(t.RecordCount(), 3u);
    EXPECT_EQ(t.GetField("NAME").AsString(), "Ärger     "_a);
    EXPECT_EQ(t.GetField("BETRAG").AsNumber(), 1234.5);
    EXPECT_EQ(t.GetField("DATUM").AsDate(), rt::Date::FromYmd(2024, 5, 17));
    EXPECT_TRUE(t.GetField("OK").AsLogical());
    EXPECT_EQ(t.GetField("NOTIZ").AsString(), "Zeile 1\r\nZeile 2 öäüß"_a);
    EXPECT_FALSE(t.IsDeleted());
    t.GoTo(2);
    EXPECT_EQ(t.GetField("NAME").AsString(), std::string(10, ' '));
    EXPECT_EQ(t.GetField("BETRAG").AsNumber(), -0.5);
    EXPECT_TRUE(t.GetField("DATUM").AsDate().IsEmpty());
    EXPECT_FALSE(t.GetField("OK").AsLogical());
    EXPECT_EQ(t.GetField("NOTIZ").AsString(), "");
    t.GoTo(3);
    EXPECT_TRUE(t.IsDeleted());
    EXPECT_EQ(t.GetField("NAME").AsString(), "xxxxxxxxxx");
    EXPECT_EQ(t.GetField("DATUM").AsDate(), rt::Date::FromYmd(1999, 12, 31));
    EXPECT_EQ(t.GetField("NOTIZ").AsString(), "§§§"_a + std::string(1500, 'm'));

    dbf::TableFile p = OpenTable(dbftest::Win(plainPath), {true, false});
    EXPECT_FALSE(p.HasMemoFile());
    ASSERT_EQ(p.RecordCount(), 2u);
    // The plain table has other fields than the memo table; HNR must come back with no decimals.
    EXPECT_EQ(p.GetField("HNR").AsNumber(), 42.0);
    EXPECT_EQ(p.GetField("HNR").Decimals(), 0);
    EXPECT_EQ(p.GetField("NAME").AsString(), "Straße      "_a);
    EXPECT_EQ(p.GetField("DATUM").AsDate(), rt::Date::FromYmd(2000, 2, 29));
    p.GoTo(2);
    EXPECT_EQ(p.GetField("HNR").AsNumber(), -7.0);
    EXPECT_TRUE(p.GetField("OK").AsLogical());
    EXPECT_TRUE(p.IsDeleted());

    // And what we write into its table it reads back.
    t.Close();
    // `t` is closed before this exclusive open of the same table.
    dbf::TableFile w = OpenTable(dbftest::Win(memoPath), dbftest::Exclusive());
    w.GoTo(2);
    w.PutField("NOTIZ", "nachgetragen");
    w.Close();
    CommandResult out = Script("read " + memoPath + " " + cp.python);
    ASSERT_EQ(out.exitCode, 0);
    // Record 2's OK is false and its memo is the last column, so the new text follows `\tF\t`; on
    // failure only the first 300 characters are shown.
    EXPECT_NE(out.output.find("\tF\tnachgetragen\n"), std::string::npos) << out.output.substr(0, 300);
  }
}

// Other programs take the code page from the table's mark and look for the
// memo file in the letter case of the table's extension: neither reader is
// told the code page, for tables named in capitals and in small letters,
// written in either of the process's modes.
TEST_F(PythonDbf, BothReadersTakeTheCodePageFromTheTable) {
  // dbfread is checked only here, so the other tests still run without it.
  if (RunCommand(std::string(kPython) + " -c 'import dbfread' 2>/dev/null").exitCode != 0)
    GTEST_SKIP() << "python3-dbfread is not installed";
  const std::string text = "Müller § 13 Gebühr"_a;
  for (const CodePage& cp : kCodePages) {
    rt::ProcessSettings().ansi = cp.ansi;
    for (const char* name : {"AKTE.DBF", "akte.dbf"}) {
      SCOPED_TRACE(std::string(name) + " " + cp.python);
      // Each name gets a fresh table, because its table file is removed at the end of the
      // iteration.
      dbf::CreateTable(folder.win(name), {{"BTEXT", 'C', 30, 0}, {"TFELD", 'M', 10, 0}});
      {
        dbf::TableFile t = OpenTable(folder.win(name), dbftest::Exclusive());
        t.AppendBlank();
        t.PutField("BTEXT", text);
        t.PutField("TFELD", text);
        t.Close();
      }
      for (const char* reader : {"dbf", "dbfread"}) {
        CommandResult out = Script(std::string("values ") + reader + " " + folder.native(name) + " BTEXT TFELD");
        ASSERT_EQ(out.exitCode, 0) << reader << ": " << out.output;
        // Both readers print UTF-8, and the expected line converts the same text in both passes,
        // so whichever mode wrote the table, the readers must decode it the same way.
        EXPECT_EQ(out.output, rt::Cp1252ToUtf8(text + "\t" + text + "\n")) << reader;
      }
      std::filesystem::remove(folder.native(name));
    }
  }
}
