// What a save of a posting stores, and what it stores not: the amount edit
// takes no more places than its field, a run-time error inside a save leaves
// the claim file as before the save, and two stations on one claim file (the
// other one a process of its own on the same file): a save or a delete that
// meets the other station's lock, a posting the other station changed or
// deleted while it was being edited. Every outcome is read back from the
// file.

#include <QApplication>
#include <QTest>

#include <string>

#include "bookings_fixture.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/recovery.h"
#include "tests/support/other_station.h"

namespace qvtest_app {
namespace {

namespace dbf = platform::dbf;
using gui::BoxReply;

const std::string kInUse =
    "Die Buchung wird gerade an einem anderen Arbeitsplatz bearbeitet.\r\n"
    "Versuchen Sie es bitte zu einem späteren Zeitpunkt erneut."_a;
const std::string kChanged = "Die Buchung wurde inzwischen an einem anderen Arbeitsplatz geändert. Trotzdem speichern?"_a;
const std::string kDeleted =
    "Die Buchung wurde inzwischen an einem anderen Arbeitsplatz gelöscht. Als neue Buchung speichern?"_a;

// A record as the file holds it.
struct Stored {
  double amount = 0.0;
  std::string text;
  bool deleted = false;
};

class PostingSavesTest : public BookingsWindowTest {
 protected:
  // The claim file "AKTE.DBF": a payment of 1.100,00 (record 1) and a main
  // claim of 5.000,00 (record 2), opened in the window, which stands on the
  // payment.
  DTATABAUTOR& OpenClaimFile() {
    MakeClaimFile(file_, {{rt::Date::FromYmd(2024, 1, 10), "ZS", "Zahlung"},
                          {rt::Date::FromYmd(2024, 2, 1), "HF", "Kaufpreis"}});
    Put(1, "BBETRAG", rt::Value::Float(1100.0, 2));
    Put(2, "BBETRAG", rt::Value::Float(5000.0, 2));
    DTATABAUTOR* window = Open(file_);
    EXPECT_NE(window, nullptr) << LastBox();
    // The pages join the server in the next round of the event loop.
    Pump();
    EXPECT_EQ(window->Server()->RecNo(), 1u);
    return *window;
  }
  // Writes a field of a record as another program would (no station of the
  // test has the file open).
  void Put(std::uint32_t recno, const char* field, const rt::Value& value) {
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = false;
    ASSERT_TRUE(areas.Use(Path(), options));
    areas.CurrentArea().GoTo(recno);
    areas.CurrentArea().FieldPut(field, value);
    areas.CurrentArea().Close();
  }
  std::string Path() const { return Folder() + "\\" + file_; }

  // The record as the file holds it, read by an engine of its own.
  Stored Read(std::uint32_t recno) const {
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = true;
    EXPECT_TRUE(areas.Use(Path(), options));
    dbf::WorkArea& area = areas.CurrentArea();
    area.GoTo(recno);
    return {area.FieldGet("BBETRAG").AsNumber(), rt::RTrim(area.FieldGet("BTEXT").AsString()), area.Deleted()};
  }
  std::uint32_t Records() const {
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = true;
    EXPECT_TRUE(areas.Use(Path(), options));
    return areas.CurrentArea().LastRec();
  }

  // The other station, a process of its own: changes a record of the file
  // as its save does (the record locked, written, committed, released).
  static bool OtherStationWrites(const std::string& path, std::uint32_t recno,
                                 const std::function<void(dbf::WorkArea&)>& change) {
    return qvtest::OtherStationChanges(path, recno, change);
  }

  void TypeAmount(DTATABAUTOR& window, const char* amount) { Type(*window.oTABAUTORFORM->oDCBBETRAG, amount); }
  std::string AmountShown(DTATABAUTOR& window) const { return window.oTABAUTORFORM->oDCBBETRAG->TextValue(); }

  // The claim file's name; a test of several cases gives each its own.
  std::string file_ = "AKTE.DBF";
};

// ------------------------------------------------------------ the amount

// Typed key by key, the amount edit keeps every character typed, also
// places before the decimal separator beyond the nine the range of an
// amount allows (the field BBETRAG, N 13,2, would hold ten): nothing is cut
// to fit. Such a number is refused by the save with the edit's hint, which
// counts the places as the save's range does; one of nine places beyond
// the range gets the range check's hint; never a run-time error.
TEST_F(PostingSavesTest, TheAmountEditKeepsEveryPlaceTypedAndTheSaveRefusesANumberTooWide) {
  const std::string cases[] = {"12345678901,00", "1.234.567.890,00", "-12345678901", "999,99"};
  DTATABAUTOR& window = OpenClaimFile();
  window.PSHEDIT();
  ASSERT_FALSE(window.ReadOnly());
  tessaral::sleStandard& amount = *window.oTABAUTORFORM->oDCBBETRAG;
  for (const std::string& typed : cases) {
    SCOPED_TRACE(typed);
    amount.SetTextValue("");
    QTest::keyClicks(amount.Handle(), QString::fromStdString(typed));
    EXPECT_EQ(amount.TextValue(), typed);
  }
  // Wider than the field: the save refuses it with the hint, the text kept.
  amount.SetTextValue("");
  QTest::keyClicks(amount.Handle(), "12345678901,00");
  boxes.Clear();
  window.PSHEDIT();
  EXPECT_FALSE(window.ReadOnly());
  EXPECT_EQ(LastBox().rfind("Keine zulässige Zahl: 12345678901,00\r\nDie Zahl hat höchstens 9 Stellen vor dem Komma."_a, 0),
            0u)
      << LastBox();
  EXPECT_EQ(amount.TextValue(), "12345678901,00");
  // Ten places fit the field but not the range: the same hint, as the
  // places the save allows are the places the edit allows.
  amount.SetTextValue("");
  QTest::keyClicks(amount.Handle(), "1234567890,00");
  boxes.Clear();
  window.PSHEDIT();
  EXPECT_FALSE(window.ReadOnly());
  EXPECT_EQ(LastBox().rfind("Keine zulässige Zahl: 1234567890,00\r\nDie Zahl hat höchstens 9 Stellen vor dem Komma."_a, 0),
            0u)
      << LastBox();
  // Nine places beyond the range of an amount: the save's check.
  amount.SetTextValue("");
  QTest::keyClicks(amount.Handle(), "999999999,50");
  boxes.Clear();
  window.PSHEDIT();
  EXPECT_FALSE(window.ReadOnly());
  EXPECT_EQ(LastBox().substr(0, 64),
            "HINWEIS ZUM BUCHUNGSBETRAG:\r\nDer Wert liegt außerhalb des Bereichs:"_a.substr(0, 64));
}

// Typed amounts, as a clerk types them into the posting's amount over the
// one stored, then Tab, then "S&peichern" by its key: what each stores, read
// back from the file, or the hint it gets both on leaving the edit and at
// the save, the text kept and the file unchanged. A dot before one or two
// final digits is the decimal comma (the keypad's decimal key). A letter
// or a stray sign ("1o00" with the letter o for a zero) stays in the edit
// as typed and is refused like any text that is no well-formed number.
TEST_F(PostingSavesTest, ATypedAmountIsStoredAsTypedOrRefusedWithAHint) {
  struct Case {
    const char* typed;
    double stored;       // what the file holds after the save
    std::string reason;  // or the hint's reason; the file keeps its amount
  };
  const std::string decimals = "Die Zahl hat höchstens 2 Stellen nach dem Komma."_a;
  const std::string stray = "Eine Zahl besteht nur aus Ziffern, Punkten, einem Komma und einem Vorzeichen am Anfang.";
  const Case cases[] = {
      {"1000.50", 1000.50, ""},
      {"1000.5", 1000.50, ""},
      {"1.000,50", 1000.50, ""},
      {"1.000.50", 1000.50, ""},
      {"1000,5", 1000.50, ""},
      {"1.000", 1000.00, ""},
      {"250", 250.00, ""},
      {"12,345", 0, decimals},
      {"12.345,678", 0, decimals},
      {"12-5", 0, "Ein Vorzeichen steht nur vor der ersten Ziffer."},
      {"1.00.0", 0, "Punkte stehen nur zwischen Gruppen von drei Ziffern."},
      {"1,000.50", 0, "Nach dem Komma stehen nur Ziffern."},
      {"1,2,3", 0, "Eine Zahl hat nur ein Komma."},
      // Letters and stray signs stay as typed and are refused.
      {"1o00", 0, stray},
      {"1e3", 0, stray},
      {"1O,50", 0, stray},
      {"12,5o", 0, stray},
      {"EUR 12", 0, stray},
      {"12%", 0, stray},
      {"12/5", 0, stray},
      {"1'000", 0, stray},
      {"12+5", 0, "Ein Vorzeichen steht nur vor der ersten Ziffer."},
      {"+-5", 0, "Ein Vorzeichen steht nur vor der ersten Ziffer."},
  };
  shell->Show();
  Pump();
  DTATABAUTOR& window = OpenClaimFile();
  window.Show();
  Pump();
  tessaral::sleStandard& amount = *window.oTABAUTORFORM->oDCBBETRAG;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const double before = Read(1).amount;
    window.Server()->GoTo(1);
    window.PSHEDIT();
    ASSERT_FALSE(window.ReadOnly());
    Pump();
    QWidget* line = amount.Handle();
    line->setFocus();
    Pump();
    ASSERT_EQ(QApplication::focusWidget(), line);
    amount.SetTextValue("");
    QTest::keyClicks(line, c.typed);
    ASSERT_EQ(amount.TextValue(), c.typed);
    boxes.Clear();
    QTest::keyClick(line, Qt::Key_Tab);
    Pump();
    const std::string hint =
        c.reason.empty() ? "" : "Keine zulässige Zahl: "_a + c.typed + "\r\n" + c.reason + "\r\nBeispiel: 1.234,56";
    if (c.reason.empty()) {
      EXPECT_TRUE(boxes.Boxes().empty()) << LastBox();
      EXPECT_NE(QApplication::focusWidget(), line);
    } else {
      // Refused on leaving: the box, the focus kept, the text as typed.
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].text, hint);
      EXPECT_EQ(QApplication::focusWidget(), line);
      EXPECT_EQ(amount.TextValue(), c.typed);
    }
    boxes.Clear();
    window.PSHEDIT();
    Pump();
    if (c.reason.empty()) {
      EXPECT_TRUE(window.ReadOnly()) << LastBox();
      EXPECT_DOUBLE_EQ(Read(1).amount, c.stored);
    } else {
      // The save refuses it the same way and stores nothing.
      EXPECT_FALSE(window.ReadOnly());
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].text, hint);
      EXPECT_EQ(amount.TextValue(), c.typed);
      EXPECT_DOUBLE_EQ(Read(1).amount, before);
      // Mended, the posting saves.
      amount.SetTextValue("");
      QTest::keyClicks(line, "99,90");
      window.PSHEDIT();
      Pump();
      EXPECT_TRUE(window.ReadOnly()) << LastBox();
      EXPECT_DOUBLE_EQ(Read(1).amount, 99.90);
    }
  }
}

// ------------------------------------------- a run-time error in a save

// A value its field cannot take, put into a field the form has no edit for
// (as by a paste of code; the save's checks do not look at it), fails
// inside the save: the error goes to the error handler. A changed posting's claim file holds byte for byte
// what it held before the save; for a new posting the record the save
// appended stays counted, blank and marked deleted, so that no statement
// and no list shows it. The edit goes on with what was typed; mended, it
// saves.
TEST_F(PostingSavesTest, ARunTimeErrorInsideASaveLeavesTheFileAsBefore) {
  for (const bool newPosting : {true, false}) {
    SCOPED_TRACE(newPosting ? "new posting" : "changed posting");
    file_ = newPosting ? "NEU.DBF" : "ALT.DBF";
    DTATABAUTOR& window = OpenClaimFile();
    if (newPosting) {
      NewPosting(window, "ZS", "01.05.2024", "12,00");
    } else {
      window.PSHEDIT();
      Type(*window.oTABAUTORFORM->oDCBDATUM, "01.05.2024");
      TypeAmount(window, "12,00");
    }
    window.oTABAUTORFORM->HoldField(rt::Value(rt::Symbol("HBETRAG")), rt::Value(12345678901.0));
    ASSERT_FALSE(window.ReadOnly());
    const std::string before = ReadFile(file_);
    const std::uint32_t records = Records();

    std::vector<std::string> errors;
    const bool completed = RunIgnoringErrors([&window] { window.send("PSHEDIT"); }, errors);
    EXPECT_FALSE(completed);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("HBETRAG"), std::string::npos) << errors[0];
    if (newPosting) {
      ASSERT_EQ(Records(), records + 1);
      const Stored appended = Read(records + 1);
      EXPECT_TRUE(appended.deleted);
      EXPECT_EQ(appended.amount, 0.0);
      EXPECT_EQ(appended.text, "");
      EXPECT_EQ(Read(1).amount, 1100.0);
      EXPECT_EQ(Read(2).amount, 5000.0);
    } else {
      EXPECT_TRUE(ReadFile(file_) == before) << "the claim file changed";
    }
    EXPECT_FALSE(window.ReadOnly());
    EXPECT_EQ(AmountShown(window), "12,00");
    EXPECT_EQ(window.oTABAUTORFORM->oDCBDATUM->TextValue(), "01.05.2024");

    window.oTABAUTORFORM->HoldField(rt::Value(rt::Symbol("HBETRAG")), rt::Value(5.0));
    window.PSHEDIT();
    EXPECT_TRUE(window.ReadOnly()) << LastBox();
    const std::uint32_t saved = newPosting ? Records() : 1;
    EXPECT_EQ(Read(saved).amount, 12.0);
    EXPECT_FALSE(Read(saved).deleted);
    window.Destroy();
    Pump();
    app->file.clear();
  }
}

// ------------------------------------------ a failing file step

// A full disk at each file step, and an I/O error at each sync, of a
// posting's save (a changed one, a new one) and of its delete, one after
// the other until the operation goes through without an error. Each time it is stored whole and the
// window says so, or the error reaches the error handler and the claim
// file holds what it held before (a record a new posting's save appended
// stays counted, marked deleted), the posting is free for another station,
// a save keeps its edit as typed, and nothing of the failed operation is
// stored later by a reload, a move, an unlock or the window's close.
TEST_F(PostingSavesTest, AFailingFileStepInASaveOrDeleteStoresNothingAndFreesThePosting) {
  enum class Kind { kChanged, kNew, kDelete };
  // A full disk at the n-th file step, or an I/O error at the n-th sync.
  for (const bool diskFull : {true, false})
  for (const Kind kind : {Kind::kChanged, Kind::kNew, Kind::kDelete}) {
    const char* name = kind == Kind::kChanged ? "changed" : kind == Kind::kNew ? "new" : "delete";
    SCOPED_TRACE(std::string(name) + (diskFull ? ", disk full" : ", I/O error at a sync"));
    const auto arm = [diskFull](std::uint64_t n) {
      if (diskFull) {
        platform::os::FailAtFileStep(n);
      } else {
        platform::os::FailAtSync(n);
      }
    };
    std::uint64_t failed = 0;
    for (std::uint64_t n = 1; n < 100; ++n) {
      SCOPED_TRACE((diskFull ? "file step " : "sync ") + std::to_string(n));
      file_ = std::string(name) + (diskFull ? "F" : "S") + std::to_string(n) + ".DBF";
      DTATABAUTOR& window = OpenClaimFile();
      if (kind == Kind::kChanged) {
        window.PSHEDIT();
        TypeAmount(window, "777,00");
      } else if (kind == Kind::kNew) {
        NewPosting(window, "ZS", "01.05.2024", "777,00");
      }
      const std::string before = ReadFile(file_);
      const std::uint32_t records = Records();

      std::vector<std::string> errors;
      if (kind == Kind::kDelete) boxes.Answer(BoxReply::Yes);
      arm(n);
      RunIgnoringErrors([&window, kind] { window.send(kind == Kind::kDelete ? "PSHDELETE" : "PSHEDIT"); }, errors);
      arm(0);

      // Stored whole, the window says so: the operation went through, and
      // an error can only have come after it (the list read anew).
      const bool stored = kind == Kind::kDelete ? Read(1).deleted : window.ReadOnly();
      if (stored) {
        if (kind != Kind::kDelete) {
          EXPECT_EQ(Read(kind == Kind::kNew ? Records() : 1).amount, 777.0);
        }
        window.Destroy();
        Pump();
        app->file.clear();
        if (errors.empty()) break;
        continue;
      }
      ++failed;
      ASSERT_EQ(errors.size(), 1u);
      // The file as before, and the posting free.
      const auto expectAsBefore = [&] {
        if (kind == Kind::kNew) {
          ASSERT_GE(Records(), records);
          ASSERT_LE(Records(), records + 1);
          if (Records() > records) {
            EXPECT_TRUE(Read(records + 1).deleted);
            EXPECT_EQ(Read(records + 1).amount, 0.0);
          }
          EXPECT_EQ(Read(1).amount, 1100.0);
          EXPECT_EQ(Read(2).amount, 5000.0);
        } else {
          EXPECT_TRUE(ReadFile(file_) == before) << "the claim file changed: " << errors[0];
        }
      };
      expectAsBefore();
      {
        qvtest::RecordHolder other(Path(), kind == Kind::kNew ? Records() : 1);
        EXPECT_TRUE(other.holding());
      }
      if (kind != Kind::kDelete) {
        EXPECT_FALSE(window.ReadOnly());
        EXPECT_EQ(AmountShown(window), "777,00");
      }
      // Nothing of it comes later.
      auto* server = dynamic_cast<platform::data::DBSERVER*>(window.Server().get());
      ASSERT_NE(server, nullptr);
      server->Refresh();
      server->GoTop();
      server->Unlock();
      window.Destroy();
      Pump();
      app->file.clear();
      expectAsBefore();
    }
    // The operation's steps were all tried; each has a sync.
    EXPECT_GE(failed, diskFull ? 2u : 1u);
  }
}

// ------------------------------------------------ another station's lock

// A save that meets the other station's lock on the posting waits in the
// lock window, then says so; the edit goes on with what was typed and the
// file is unchanged. Once the lock is gone the same save stores it. A
// delete waits and is refused the same way.
TEST_F(PostingSavesTest, ASaveOrDeleteAgainstAHeldLockWaitsThenSaysSoAndKeepsTheEdit) {
  DTATABAUTOR& window = OpenClaimFile();
  window.PSHEDIT();
  TypeAmount(window, "5.100,00");
  {
    qvtest::RecordHolder other(Path(), 1);
    ASSERT_TRUE(other.holding());
    boxes.Clear();
    const std::uint64_t slept = clock_.TotalSlept();
    window.PSHEDIT();
    // 25 attempts, three seconds apart.
    EXPECT_GE(clock_.TotalSlept() - slept, 75000u);
    EXPECT_EQ(LastBox(), kInUse);
    EXPECT_EQ(Status(), kInUse);
    EXPECT_FALSE(window.ReadOnly());
    EXPECT_EQ(window.Caption(), "Datensatz in Bearbeitung...");
    EXPECT_EQ(AmountShown(window), "5.100,00");
    EXPECT_EQ(Read(1).amount, 1100.0);
  }
  window.PSHEDIT();
  EXPECT_TRUE(window.ReadOnly()) << LastBox();
  EXPECT_EQ(Read(1).amount, 5100.0);

  qvtest::RecordHolder other(Path(), 1);
  ASSERT_TRUE(other.holding());
  boxes.Clear();
  boxes.Answer(BoxReply::Yes);
  window.PSHDELETE();
  EXPECT_EQ(LastBox(), kInUse);
  EXPECT_FALSE(Read(1).deleted);
  EXPECT_EQ(Records(), 2u);
}

// --------------------------------------- changed or deleted meanwhile

// The other station saved the posting (its amount, or its text) while this
// one edited it. "Speichern" asks; Nein keeps the edit and the other
// station's record; Ja stores what was typed over it, keeps what the other
// station changed in fields not typed here, and the form shows the record
// as stored.
TEST_F(PostingSavesTest, APostingChangedMeanwhileIsNotOverwrittenWithoutAQuestion) {
  DTATABAUTOR& window = OpenClaimFile();
  window.PSHEDIT();
  TypeAmount(window, "5.100,00");
  ASSERT_TRUE(OtherStationWrites(Path(), 1, [](dbf::WorkArea& area) {
    area.FieldPut("BBETRAG", rt::Value::Float(5200.0, 2));
    area.FieldPut("BTEXT", rt::Value("Zahlung von B"));
  }));

  boxes.Clear();
  boxes.Answer(BoxReply::No);
  window.PSHEDIT();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, kChanged);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Quorvell");
  EXPECT_FALSE(window.ReadOnly());
  EXPECT_EQ(AmountShown(window), "5.100,00");
  EXPECT_EQ(Read(1).amount, 5200.0);

  // Asked again at the next "Speichern".
  boxes.Clear();
  boxes.Answer(BoxReply::Yes);
  window.PSHEDIT();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, kChanged);
  EXPECT_TRUE(window.ReadOnly()) << LastBox();
  const Stored stored = Read(1);
  EXPECT_EQ(stored.amount, 5100.0);
  EXPECT_EQ(stored.text, "Zahlung von B");
  EXPECT_EQ(AmountShown(window), "5100,00");
  EXPECT_EQ(window.oTABAUTORFORM->oDCBTEXT->TextValue(), "Zahlung von B");

  // A posting nobody else touched is saved without a question, also after
  // the edit wrote a field of its own (a picker) on the way.
  window.PSHEDIT();
  Pick(window, "BART", rt::Value("ZDS"));
  TypeAmount(window, "5.300,00");
  boxes.Clear();
  window.PSHEDIT();
  EXPECT_TRUE(window.ReadOnly()) << LastBox();
  EXPECT_TRUE(boxes.Boxes().empty()) << LastBox();
  EXPECT_EQ(Read(1).amount, 5300.0);
}

// The other station deleted the posting while this one edited it: nothing
// is written into the deleted record. Nein drops the edit; Ja stores the
// posting as a new record.
TEST_F(PostingSavesTest, APostingDeletedMeanwhileIsNeverWrittenIntoTheDeletedRecord) {
  for (const BoxReply answer : {BoxReply::No, BoxReply::Yes}) {
    SCOPED_TRACE(answer == BoxReply::Yes ? "Ja" : "Nein");
    file_ = answer == BoxReply::Yes ? "JA.DBF" : "NEIN.DBF";
    DTATABAUTOR& window = OpenClaimFile();
    window.PSHEDIT();
    TypeAmount(window, "1.200,00");
    ASSERT_TRUE(OtherStationWrites(Path(), 1, [](dbf::WorkArea& area) { area.Delete(); }));

    boxes.Clear();
    boxes.Answer(answer);
    window.PSHEDIT();
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes()[0].text, kDeleted);
    EXPECT_TRUE(window.ReadOnly()) << LastBox();
    const Stored deleted = Read(1);
    EXPECT_TRUE(deleted.deleted);
    EXPECT_EQ(deleted.amount, 1100.0);
    if (answer == BoxReply::No) {
      EXPECT_EQ(Records(), 2u);
    } else {
      ASSERT_EQ(Records(), 3u);
      const Stored added = Read(3);
      EXPECT_FALSE(added.deleted);
      EXPECT_EQ(added.amount, 1200.0);
      EXPECT_EQ(added.text, "Zahlung");
      EXPECT_EQ(AmountShown(window), "1200,00");
    }
    window.Destroy();
    Pump();
    app->file.clear();
  }
}

}  // namespace
}  // namespace qvtest_app
