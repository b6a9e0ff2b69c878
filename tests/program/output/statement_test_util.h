#pragma once
// Helpers of the statement tests: a statement table "Tm_Fggen" made with
// the claim layout and filled by the test, an application object with fixed
// results and a system folder holding akv.txt, scripted boxes, a recording
// launcher, a fixed clock (15.03.2024, tick 4711) and the temporary folder
// inside the test's own folder.

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbf/work_areas.h"
#include "platform/os/error.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/date.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "program/calc/claim_layout.h"
#include "program/output/document_output.h"
#include "program/output/output_settings.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/program/output/output_test_util.h"

namespace stmttest {

namespace dbf = platform::dbf;
namespace gui = platform::gui;
namespace os = platform::os;
namespace rt = platform::runtime;

// Lowers the largest size a file of this process may grow to, so that a
// document being written breaks off in the middle; the signal that would
// end the process is ignored meanwhile.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
};

// One record: field names and values; fields left out stay blank.
using Row = std::vector<std::pair<std::string, rt::Value>>;

inline rt::Date D(int day, int month, int year) { return rt::Date::FromYmd(year, month, day); }

// The signature of the statement functions GETAUSGHTM, GETAUSGPDF and
// GETAUSGRTF.
using StatementFunction = void (*)(bool toFile, bool details, int methodCode, const std::string& methodText,
                                   int orderCode, const std::string& orderText, const std::string& reference,
                                   rt::Date date);

// The closing text the fixture's akv.txt holds: two lines with CR LF.
inline const std::string kAkv = "Zinsen laufen bis zur Zahlung weiter.\r\nBitte das Aktenzeichen angeben: M\xFCller & Co.\r\n";

class StatementTest : public outtest::OutputTest {
 protected:
  StatementTest() : OutputTest({D(15, 3, 2024), 9, 5, 42, 0}), app(std::make_shared<rt::MinimalAppObject>()) {
    std::filesystem::create_directories(dir.path() + "/sys");
    ostest::WriteNative(dir.path() + "/sys/akv.txt", kAkv);
    app->pathSys = ostest::Win(dir.path() + "/sys") + "\\";
    app->gBetrag = 5234.56;
    app->tZinsen = 0.87;
    app->uBetrag = 0;
    app->calcComplete = true;
    rt::SetMyAppObject(app);
  }
  ~StatementTest() override {
    dbf::Areas().CloseAll();
    dbf::Areas().Select(1);
    rt::SetMyAppObject(nullptr);
  }

  // Creates a table of the claim layout in the test folder, opens it in a
  // new work area under the alias and appends the rows; the area is left
  // current, on its first record.
  dbf::WorkArea& MakeTable(const std::string& alias, const std::vector<Row>& rows,
                           const std::string& file = "statement.qvd") {
    const std::string path = ostest::Win(dir.path() + "/" + file);
    dbf::DbCreate(path, quorvell::ClaimFileStructureRows());
    dbf::UseOptions options;
    options.alias = alias;
    options.newArea = true;
    EXPECT_TRUE(dbf::Areas().Use(path, options));
    dbf::WorkArea& area = dbf::Areas().CurrentArea();
    for (const Row& row : rows) {
      EXPECT_TRUE(area.Append());
      for (const auto& [field, value] : row) area.FieldPut(field, value);
    }
    area.Unlock();
    area.GoTop();
    return area;
  }
  dbf::WorkArea& MakeStatementTable(const std::vector<Row>& rows) { return MakeTable("Tm_Fggen", rows); }

  // Runs the statement function with details, the day-count method 3
  // "Echt/365", the allocation order 1 "§ 367 BGB", the reference "Akte" and
  // the date 15.03.2024.
  static void Run(StatementFunction run, bool toFile = true) {
    run(toFile, true, 3, "Echt/365", 1, "\xA7 367 BGB", "Akte", D(15, 3, 2024));
  }
  // Runs it into a file with these arguments (the method and order texts as
  // above) and reads back the document of that name in the temporary
  // folder; empty when none was written.
  std::string WriteDocument(StatementFunction run, const std::string& document, const std::string& reference,
                            int method, int order, rt::Date date = D(15, 3, 2024)) const {
    run(true, true, method, "Echt/365", order, "\xA7 367 BGB", reference, date);
    return ostest::ReadNative(TempNative(document));
  }

  // The document of that name in the temporary folder was opened once with
  // the shell verb "open" in a normal window, no box was shown, and the
  // file is no longer held open.
  void ExpectOpenedThroughTheShell(const std::string& document) const {
    ASSERT_NO_FATAL_FAILURE(ExpectOpenedOnce(TempWindows(document)));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(HeldOpen(TempNative(document)));
  }
  // The writer's box text of the error 310 on a full disk, which names the
  // full disk and the document (its Linux path).
  static std::string DiskFullText(const std::string& native) {
    return "Das Dokument konnte nicht geschrieben werden: Fehler 310: Schreibfehler in Ausgabedatei!\r\n\r\n" +
           platform::os::ErrorText(platform::os::ErrorCode::kDiskFull) + ": " + native;
  }
  // Exactly one box was shown, with the caption and the text.
  void ExpectOneBox(const std::string& caption, const std::string& text) const {
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, caption);
    EXPECT_EQ(boxes.Boxes()[0].text, text);
  }

  // The document of that name is made empty in the temporary folder, with a
  // second name for the same file in the test folder: what a run writes into
  // the document stays readable there after the run has removed the
  // document's own name. Answers the second name's Linux path.
  std::string WitnessOf(const std::string& document) const {
    const std::string witness = Native(document + ".seen");
    std::filesystem::create_directories(dir.path() + "/quorvell/tmp");
    std::filesystem::remove(TempNative(document));
    std::filesystem::remove(witness);
    ostest::WriteNative(TempNative(document), "");
    std::filesystem::create_hard_link(TempNative(document), witness);
    return witness;
  }

  // A write error at each of the writer's writes to its file. The document
  // is written whole first, then again with the disk full within its
  // second block, and within the rest written as the file is closed. Each
  // time exactly the writer's box (its caption, "Das Dokument konnte nicht
  // geschrieben werden: " and the error 310), nothing opened, and the
  // document closed and removed after it had received its bytes up to where
  // the disk filled.
  void ExpectEveryWriteErrorReported(StatementFunction run, const std::string& document, const std::string& caption) {
    Run(run);
    ASSERT_TRUE(boxes.Boxes().empty());
    const std::string whole = ostest::ReadNative(TempNative(document));
    const std::size_t block = quorvell::DocumentFile::kBlockBytes;
    ASSERT_GT(whole.size(), 2 * block);
    for (const std::size_t limit : {block + 100, whole.size() - 10}) {
      SCOPED_TRACE(limit);
      boxes.Clear();
      launcher.opened.clear();
      const std::string witness = WitnessOf(document);
      {
        FileSizeLimit full(limit);
        Run(run);
      }
      ASSERT_NO_FATAL_FAILURE(ExpectOneBox(caption, DiskFullText(TempNative(document))));
      EXPECT_TRUE(launcher.opened.empty());
      EXPECT_FALSE(HeldOpen(witness));
      EXPECT_FALSE(std::filesystem::exists(TempNative(document)));
      EXPECT_EQ(ostest::ReadNative(witness), whole.substr(0, limit));
    }
  }

  rt::ScopedSettings processSettings;
  quorvell::ScopedOutputSettings output{{"Kanzlei Hahn & Partner", "Quorvell", "Zinsen, Inkasso",
                                         "Forderungen \"richtig\" berechnen", ""}};
  std::shared_ptr<rt::MinimalAppObject> app;
};

// A statement row: date, kind, text and the amounts named; every other
// amount 0.
inline Row StatementRow(rt::Date date, const std::string& kind, const std::string& text, Row amounts = {}) {
  Row row = {{"BDATUM", date}, {"BART", kind}, {"BTEXT", text}};
  for (auto& amount : amounts) row.push_back(std::move(amount));
  return row;
}

// A small statement: a principal claim, two interest rows with
// continuation texts, a cost item, a payment allocated (balance,
// allocation, new balance) and the final balance.
inline std::vector<Row> SampleStatement() {
  return {
      StatementRow(D(15, 1, 2024), "HF", "Rechnung Nr. 4711 <Lieferung>",
                   {{"HNR", 1}, {"BBETRAG", 5000.0}, {"HBETRAG", 5000.0}, {"GBETRAG", 5000.0}}),
      StatementRow(D(15, 2, 2024), "ZINS", "HF 1 Zinsen 12,12 % \xFC" "ber BAZ",
                   {{"HNR", 1}, {"TZSATZ", 12.12}, {"HZINSEN", 51.17}, {"GBETRAG", 5051.17},
                    {"BTEXT2", std::string("16.01.2024 - 15.02.2024")}, {"BTEXT3", std::string("31 Tage")}}),
      StatementRow(D(20, 2, 2024), "MK", "Mahnkosten & Porto", {{"HNR", 1}, {"BBETRAG", 15.0}, {"KOSTENUZ", 15.0},
                                                                {"GBETRAG", 5066.17}}),
      StatementRow(D(1, 3, 2024), "ZINS", "HF 1 Zinsen 12,12 % \xFC" "ber BAZ",
                   {{"HNR", 1}, {"TZSATZ", 12.12}, {"HZINSEN", 24.24}, {"GBETRAG", 5090.41},
                    {"BTEXT3", std::string("15 Tage")}}),
      StatementRow(D(1, 3, 2024), "SALDO", "Saldo vor Zahlung",
                   {{"HBETRAG", 5000.0}, {"HZINSEN", 75.41}, {"KOSTENUZ", 15.0}, {"GBETRAG", 5090.41}}),
      StatementRow(D(1, 3, 2024), "VERRE", "Verrechnung Zahlung \xA7 367 BGB",
                   {{"BBETRAG", 100.0}, {"HZINSEN", 75.41}, {"KOSTENUZ", 15.0}, {"HBETRAG", 9.59},
                    {"GBETRAG", 100.0}}),
      StatementRow(D(1, 3, 2024), "NEUS", "Neuer Saldo", {{"HBETRAG", 4990.41}, {"GBETRAG", 4990.41}}),
      StatementRow(D(15, 3, 2024), "ENDS", "Endsaldo", {{"HBETRAG", 4990.41}, {"HZINSEN", 244.15},
                                                        {"GBETRAG", 5234.56}}),
  };
}

// The rows of SampleStatement repeated until there are `count` of them.
inline std::vector<Row> RepeatedSample(int count) {
  const std::vector<Row> sample = SampleStatement();
  std::vector<Row> rows;
  for (int i = 0; i < count; ++i) rows.push_back(sample[static_cast<std::size_t>(i) % sample.size()]);
  return rows;
}

}  // namespace stmttest
