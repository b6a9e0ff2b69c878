// The default system data the build generates (build folder data/system):
// the claim-file template and the base-rate table, read by an independent
// reader (python3-dbf) and by our engine, and the two texts in Windows-1252
// with CR LF. The generator itself refuses faulty sources.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "library/data/dictionary_layout.h"
#include "platform/dbf/table_file.h"
#include "platform/os/path.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/date.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "program/calc/claim_layout.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace dbf = platform::dbf;
namespace rt = platform::runtime;
using qvtest::CommandResult;
using qvtest::RunCommand;

const fs::path kSystem = fs::path(QV_BINARY_DIR) / "data" / "system";
const fs::path kSources = fs::path(QV_SOURCE_DIR) / "data" / "system";
const std::string kGenerator = std::string(QV_BINARY_DIR) + "/tools/make_system_data";
const std::string kCrossCheck = std::string(QV_SOURCE_DIR) + "/tests/platform/dbf/dbf_crosscheck.py";
constexpr const char* kPython = "/usr/bin/python3";

// The base rate as the Deutsche Bundesbank published it, one row per change.
struct Rate {
  const char* validFrom;  // YYYYMMDD
  const char* rate;       // as the reader prints it
};
constexpr Rate kRates[] = {
    {"19990101", "2.50"},  {"19990501", "1.95"},  {"20000101", "2.68"},  {"20000501", "3.42"},
    {"20000901", "4.26"},  {"20010901", "3.62"},  {"20020101", "2.57"},  {"20020701", "2.47"},
    {"20030101", "1.97"},  {"20030701", "1.22"},  {"20040101", "1.14"},  {"20040701", "1.13"},
    {"20050101", "1.21"},  {"20050701", "1.17"},  {"20060101", "1.37"},  {"20060701", "1.95"},
    {"20070101", "2.70"},  {"20070701", "3.19"},  {"20080101", "3.32"},  {"20080701", "3.19"},
    {"20090101", "1.62"},  {"20090701", "0.12"},  {"20110701", "0.37"},  {"20120101", "0.12"},
    {"20130101", "-0.13"}, {"20130701", "-0.38"}, {"20140101", "-0.63"}, {"20140701", "-0.73"},
    {"20150101", "-0.83"}, {"20160701", "-0.88"}, {"20230101", "1.62"},  {"20230701", "3.12"},
    {"20240101", "3.62"},  {"20240701", "3.37"},  {"20250101", "2.27"},  {"20250701", "1.27"},
};

std::string Quote(const std::string& s) { return "'" + s + "'"; }

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Windows(const fs::path& native) {
  auto path = platform::os::WindowsPathOf(native.string());
  if (!path) throw std::runtime_error("no Windows path for " + native.string());
  return path.value();
}

dbf::TableFile OpenReadOnly(const fs::path& native) {
  auto table = dbf::TableFile::Open(Windows(native), {.readOnly = true});
  if (!table) throw std::runtime_error(table.status().message());
  return std::move(table).value();
}

class SystemData : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"FGGEN.QVD", "bzins.qvd", "bzins.dbt", "sy_dbf.qvd", "akv.txt", "AGB.TXT"})
      ASSERT_TRUE(fs::exists(kSystem / name)) << name << " was not generated in " << kSystem;
  }

  rt::ScopedSettings settings;  // table text in the OEM code page, as the program keeps it
  qvtest::TempDir dir;
};

TEST_F(SystemData, AnIndependentReaderReadsEveryFieldOfBothTables) {
  if (!fs::exists(kPython) || RunCommand(std::string(kPython) + " -c 'import dbf' 2>/dev/null").exitCode != 0)
    GTEST_SKIP() << "python3-dbf is not installed";
  // The reader opens only names ending in .dbf; the memo file goes along.
  const fs::path folder(dir.path());
  fs::copy_file(kSystem / "bzins.qvd", folder / "bzins.dbf");
  fs::copy_file(kSystem / "bzins.dbt", folder / "bzins.dbt");
  fs::copy_file(kSystem / "FGGEN.QVD", folder / "fggen.dbf");
  auto read = [&](const char* name) {
    return RunCommand(std::string(kPython) + " " + Quote(kCrossCheck) + " read " + Quote((folder / name).string()) +
                      " cp850 2>&1");
  };

  std::string expected = "BZVON D 8 0\nBZSATZ N 6 2\nTFELD M 10 0\n--\n";
  for (const Rate& r : kRates) {
    // The rates until 2001 followed the transition law, later ones the Civil
    // Code; the notes are in CP850 (\xF5 is "§", \x9A is "Ü").
    const bool civilCode = std::string(r.validFrom) >= "2002";
    expected += std::string("-\t") + r.validFrom + "\t" + r.rate + "\t" +
                (civilCode ? "Basiszinssatz nach \xF5 247 BGB" : "Basiszinssatz nach D\x9AG") + "\n";
  }
  CommandResult rates = read("bzins.dbf");
  EXPECT_EQ(rates.exitCode, 0) << rates.output;
  EXPECT_EQ(rates.output, expected);

  expected.clear();
  for (const auto& f : quorvell::kClaimFields)
    expected += std::string(f.name) + " " + f.type + " " + std::to_string(f.length) + " " +
                std::to_string(f.decimals) + "\n";
  expected += "--\n";
  CommandResult claim = read("fggen.dbf");
  EXPECT_EQ(claim.exitCode, 0) << claim.output;
  EXPECT_EQ(claim.output, expected);
}

TEST_F(SystemData, OurEngineReadsTheBaseRatesInAscendingOrder) {
  dbf::TableFile table = OpenReadOnly(kSystem / "bzins.qvd");
  EXPECT_EQ(table.GetStructure(), quorvell::BaseRateStructure());
  ASSERT_EQ(table.RecordCount(), std::size(kRates));
  rt::Date previous;
  for (std::uint32_t recno = 1; recno <= table.RecordCount(); ++recno) {
    SCOPED_TRACE(recno);
    const Rate& want = kRates[recno - 1];
    table.GoTo(recno);
    const rt::Date validFrom = table.GetField("BZVON").AsDate();
    EXPECT_EQ(rt::DToS(validFrom), want.validFrom);
    EXPECT_GT(validFrom, previous);
    previous = validFrom;
    EXPECT_DOUBLE_EQ(table.GetField("BZSATZ").AsNumber(), std::stod(want.rate));
    EXPECT_TRUE(table.GetField("TFELD").AsString().starts_with("Basiszinssatz nach "));
  }
  // A negative rate and the two rows of 2025, read by position.
  table.GoTo(30);
  EXPECT_EQ(rt::DToS(table.GetField("BZVON").AsDate()), "20160701");
  EXPECT_DOUBLE_EQ(table.GetField("BZSATZ").AsNumber(), -0.88);
  table.GoTo(35);
  EXPECT_DOUBLE_EQ(table.GetField("BZSATZ").AsNumber(), 2.27);
  table.GoTo(36);
  EXPECT_EQ(table.GetField("BZVON").AsDate(), rt::Date::FromYmd(2025, 7, 1));
  EXPECT_DOUBLE_EQ(table.GetField("BZSATZ").AsNumber(), 1.27);
  EXPECT_EQ(table.GetField("TFELD").AsString(), "Basiszinssatz nach § 247 BGB"_a);
}

// The template holds every field of the claim-file layout and no record; a
// claim file copied from it takes the largest amount the entry check lets
// through, which the older N 10.2 fields could not hold.
TEST_F(SystemData, TheClaimTemplateHasEveryFieldAndNoRecords) {
  {
    dbf::TableFile table = OpenReadOnly(kSystem / "FGGEN.QVD");
    EXPECT_EQ(table.GetStructure(), quorvell::ClaimFileStructure());
    EXPECT_EQ(table.RecordCount(), 0u);
    EXPECT_FALSE(table.HasMemoFile());
  }
  EXPECT_FALSE(fs::exists(kSystem / "FGGEN.DBT") || fs::exists(kSystem / "FGGEN.dbt"));

  const fs::path claim = fs::path(dir.path()) / "AKTE.QVD";
  fs::copy_file(kSystem / "FGGEN.QVD", claim);
  {
    auto opened = dbf::TableFile::Open(Windows(claim), {.readOnly = false, .exclusive = true});
    ASSERT_TRUE(opened) << opened.status().message();
    dbf::TableFile table = std::move(opened).value();
    table.AppendBlank();
    table.PutField("BBETRAG", 999999999.99);
    table.PutField("ZSATZ", -0.88);
    table.Close();
  }
  dbf::TableFile table = OpenReadOnly(claim);
  table.GoTo(1);
  EXPECT_DOUBLE_EQ(table.GetField("BBETRAG").AsNumber(), 999999999.99);
  EXPECT_DOUBLE_EQ(table.GetField("ZSATZ").AsNumber(), -0.88);
}

// The library's table dictionary comes with every field the library reads
// and no rows: every alias then opens from the data folder.
TEST_F(SystemData, TheTableDictionaryHasItsLayoutAndNoRows) {
  dbf::TableFile table = OpenReadOnly(kSystem / "sy_dbf.qvd");
  EXPECT_EQ(table.GetStructure(), tessaral::kDictionaryStructure);
  EXPECT_EQ(table.RecordCount(), 0u);
  EXPECT_FALSE(table.HasMemoFile());
}

// The texts are the UTF-8 sources in Windows-1252, every line ended by CR LF.
TEST_F(SystemData, TheTextsAreWindows1252WithCrLf) {
  struct Case {
    const char* name;
    const char* mustHold;  // Windows-1252 bytes the text holds
  };
  const Case cases[] = {
      {"akv.txt", "Zahlungen, die nach dem Berechnungstag eingehen, sind nicht ber\xFC" "cksichtigt."},
      {"AGB.TXT", "\x84Ich akzeptiere die Vereinbarung\x93"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = ReadBytes(kSystem / c.name);
    ASSERT_FALSE(bytes.empty());
    EXPECT_NE(bytes.find(c.mustHold), std::string::npos);
    EXPECT_TRUE(bytes.ends_with("\r\n"));
    std::size_t lines = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') {
        ++lines;
        EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
      }
      if (bytes[i] == '\r') {
        EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at " << i;
      }
    }
    EXPECT_GE(lines, 3u);
    // Read back as Windows-1252 with LF line ends, it is the source.
    std::string back = rt::Cp1252ToUtf8(bytes);
    std::string unix;
    for (char ch : back)
      if (ch != '\r') unix += ch;
    EXPECT_EQ(unix, ReadBytes(kSources / c.name));
  }
}

// A faulty source stops the generator with a message naming its line, and
// nothing is written.
TEST_F(SystemData, TheGeneratorRefusesFaultySources) {
  ASSERT_TRUE(fs::exists(kGenerator));
  const std::string goodRates = "# Kopf\n01.01.2024;3,62;x\n01.07.2024;3,37\n";
  struct Case {
    const char* what;
    std::string rates;
    std::string closing;
    const char* message;
  };
  const Case cases[] = {
      {"dates out of order", goodRates + "01.01.2024;2,00;\n", "Ende\n", "bzins.txt:4: dates must ascend"},
      {"the same date twice", goodRates + "01.07.2024;2,00\n", "Ende\n", "bzins.txt:4: dates must ascend"},
      {"a rate with a point", "01.01.2024;3.62\n", "Ende\n", "bzins.txt:1: no valid rate"},
      {"no such day", "31.02.2024;3,62\n", "Ende\n", "bzins.txt:1: no valid date"},
      {"two-digit year", "01.01.24;3,62\n", "Ende\n", "bzins.txt:1: no valid date"},
      {"a rate too wide for its field", "01.01.2024;-100,00\n", "Ende\n", "bzins.txt:1: rate too wide"},
      {"no rate at all", "# nur Kopf\n\n", "Ende\n", "holds no rate"},
      {"a character Windows-1252 lacks", goodRates, "Ende\n\xE2\x86\x92 Pfeil\n", "akv.txt:2: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path root = fs::path(dir.path()) / c.what;
    const fs::path sources = root / "src", out = root / "out";
    fs::create_directories(sources);
    WriteBytes(sources / "bzins.txt", c.rates);
    WriteBytes(sources / "akv.txt", c.closing);
    WriteBytes(sources / "AGB.TXT", "Bedingungen\n");
    CommandResult run = RunCommand(Quote(kGenerator) + " " + Quote(sources.string()) + " " + Quote(out.string()) + " 2>&1");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(out)) << "the generator wrote files";
  }

  // The same folder with sound sources gives the five files.
  const fs::path sources = fs::path(dir.path()) / "good" / "src", out = fs::path(dir.path()) / "good" / "out";
  fs::create_directories(sources);
  WriteBytes(sources / "bzins.txt", goodRates);
  WriteBytes(sources / "akv.txt", "Ende\n");
  WriteBytes(sources / "AGB.TXT", "Bedingungen\n");
  CommandResult run = RunCommand(Quote(kGenerator) + " " + Quote(sources.string()) + " " + Quote(out.string()) + " 2>&1");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  dbf::TableFile table = OpenReadOnly(out / "bzins.qvd");
  ASSERT_EQ(table.RecordCount(), 2u);
  table.GoTo(2);
  EXPECT_EQ(table.GetField("TFELD").AsString(), "");
  EXPECT_EQ(ReadBytes(out / "akv.txt"), "Ende\r\n");
}

}  // namespace
