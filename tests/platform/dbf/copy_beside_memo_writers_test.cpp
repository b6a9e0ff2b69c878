// A table copied onto another name (CopyTableOnto, also as a save under a
// new name makes it) while other stations change the source's records and
// memo texts, another station copies it onto the same name and others read
// the copies, those killed now and then in the midst of their work: every
// record of every copy, as the copier and the readers find it, holds its
// own memo text.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/table_copy_onto.h"
#include "platform/dbf/table_file.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "tests/platform/dbf/child_process.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/support/sanitized.h"

namespace dbf = platform::dbf;
namespace os = platform::os;
namespace rt = platform::runtime;

namespace {

constexpr int kMemoWriterRecords = 24;

// The memo text of the record named `name` in its version `version`: of a
// length that changes with the version (one to four blocks), so that a
// record's new text lies elsewhere than its old one and than its
// neighbours'.
std::string TextOf(const std::string& name, long version) {
  return "Notiz " + name + " v" + std::to_string(version) + " " +
         std::string(static_cast<std::size_t>((version * 397 + name.size() * 131) % 1700), 'x');
}

// The first record of the table at `path`, opened shared, whose memo text
// is not the one its name and version give (a blank record a save of
// another station stands as until it is stored aside): "" when every
// record holds its own, "refused" when the table is not open to this
// station now.
std::string ForeignTextIn(const std::string& path, bool readOnly = true) {
  rt::ScopedSettings settings;
  rt::ProcessSettings().deletedHidden = false;
  dbf::WorkAreas areas;
  dbf::UseOptions options;
  options.shared = true;
  options.readOnly = readOnly;
  try {
    if (!areas.Use(path, options)) return "refused";
    dbf::WorkArea& area = areas.CurrentArea();
    for (area.GoTop(); !area.Eof(); area.Skip()) {
      const std::string name = rt::AllTrim(area.FieldGet("NAME").AsString());
      if (name.empty() && area.Deleted()) continue;
      const auto version = static_cast<long>(area.FieldGet("VER").AsNumber());
      const std::string text = area.FieldGet("NOTIZ").AsString();
      if (text != TextOf(name, version))
        return "record " + std::to_string(area.RecNo()) + " " + name + " v" + std::to_string(version) + ": " +
               text.substr(0, 30);
    }
    areas.CloseAll();
  } catch (const dbf::RefusedError&) {
    return "refused";
  } catch (const dbf::CodedError& error) {
    if (error.code() == os::ErrorCode::kSharingViolation || error.code() == os::ErrorCode::kLockViolation)
      return "refused";
    return error.what();
  } catch (const rt::RuntimeError& error) {
    return error.what();
  }
  return "";
}

// Milliseconds since `start`.
long long MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// memo-writer <table> <seed> <ms>: another station changes records of the
// table for `ms` milliseconds: one record with its memo text under its
// lock, two records in one unit (stored under the journal), or a new
// record appended with its text. 0 when done, 1 on an error (on the
// standard error).
int MemoWriter(const std::vector<std::string>& args) {
  if (args.size() != 3) return 100;
  rt::ProcessSettings().ansi = false;
  std::mt19937 random(static_cast<unsigned>(std::stoul(args[1])));
  const long long ms = std::stoll(args[2]);
  dbf::WorkAreas areas;
  dbf::UseOptions options;
  options.shared = true;
  if (!areas.Use(args[0], options)) return 2;
  dbf::WorkArea& area = areas.CurrentArea();
  const auto start = std::chrono::steady_clock::now();
  long version = static_cast<long>(std::stoul(args[1])) * 100000;
  const auto change = [&](std::uint32_t recno) {
    area.GoTo(recno);
    const std::string name = rt::AllTrim(area.FieldGet("NAME").AsString());
    area.FieldPut("VER", ++version);
    area.FieldPut("NOTIZ", TextOf(name, version));
  };
  try {
    while (MsSince(start) < ms) {
      const std::uint32_t count = area.LastRec();
      const auto a = static_cast<std::uint32_t>(random() % count) + 1;
      const auto b = static_cast<std::uint32_t>(random() % count) + 1;
      switch (random() % 4) {
        case 0:
        case 1:
          if (!area.RLock(a)) break;
          change(a);
          area.Unlock();
          break;
        case 2:
          if (a == b || !area.RLock(a) || !area.RLock(b, true)) {
            area.Unlock();
            break;
          }
          change(a);
          change(b);
          area.Commit();
          area.Unlock();
          break;
        default: {
          if (count > 3 * kMemoWriterRecords || !area.Append()) break;
          const std::string name = "N" + std::to_string(++version);
          area.FieldPut("NAME", name);
          area.FieldPut("VER", version);
          area.FieldPut("NOTIZ", TextOf(name, version));
          area.Unlock();
          break;
        }
      }
    }
    areas.CloseAll();
  } catch (const rt::RuntimeError& error) {
    std::fprintf(stderr, "memo-writer: %s\n", error.what());
    return 1;
  }
  return 0;
}

const dbftest::ChildRoutine memoWriter("memo-writer", MemoWriter);

// copy-reader <table> <findings> <readOnly>: another station opens the
// table again and again, for reading only or also for writing, and reads
// every record with its memo text until it is killed; a record that does
// not hold its own is added to the file `findings` (a native path) at once.
int CopyReader(const std::vector<std::string>& args) {
  if (args.size() != 3) return 100;
  rt::ProcessSettings().ansi = false;
  for (;;) {
    const std::string foreign = ForeignTextIn(args[0], args[2] == "1");
    if (foreign.empty() || foreign == "refused") continue;
    if (FILE* findings = std::fopen(args[1].c_str(), "a")) {
      std::fprintf(findings, "%s\n", foreign.c_str());
      std::fclose(findings);
    }
  }
}

const dbftest::ChildRoutine copyReader("copy-reader", CopyReader);

// copier <source> <target>: another station copies the source onto the
// target again and again until it is killed.
int Copier(const std::vector<std::string>& args) {
  if (args.size() != 2) return 100;
  rt::ProcessSettings().ansi = false;
  for (;;) (void)dbf::CopyTableOnto(args[0], args[1]);
}

const dbftest::ChildRoutine copier("copier", Copier);

TEST(CopyBesideMemoWriters, EveryCopyHoldsEachRecordWithItsOwnMemoText) {
  // Long enough for some hundred copies and kills; the sanitized build's
  // processes start and work several times slower, and run a shorter while.
  constexpr long long kRunMs = qvtest::kSanitized ? 1000 : 3000;
  rt::ScopedSettings settings;
  rt::ProcessSettings().ansi = false;
  dbftest::Folder folder;
  const std::string source = folder.win("T.DBF");
  const std::string target = folder.win("C.DBF");
  dbf::CreateTable(source, {{"NAME", 'C', 12, 0}, {"VER", 'N', 10, 0}, {"NOTIZ", 'M', 10, 0}});
  {
    dbf::TableFile t = dbftest::OpenTable(source, dbftest::Exclusive());
    for (int i = 1; i <= kMemoWriterRecords; ++i) {
      t.AppendBlank();
      t.PutField("NAME", "R" + std::to_string(i));
      t.PutField("VER", i);
      t.PutField("NOTIZ", TextOf("R" + std::to_string(i), i));
    }
    t.Close();
  }
  dbftest::WriteNative(folder.native("T.INI"), "[Akte]\r\nZaehler=1\r\n");
  ASSERT_TRUE(dbf::CopyTableOnto(source, target).ok());
  const std::string ms = std::to_string(kRunMs);
  const std::string findings = folder.native("findings.txt");
  dbftest::ChildProcess writerA("memo-writer", {source, "1", ms});
  dbftest::ChildProcess writerB("memo-writer", {source, "2", ms});
  // Stations killed now and then at whatever step they stand, each started
  // again: another copier, a reader for reading only and one that may
  // write (whose open finishes what a copier killed after its placing
  // step left).
  const std::vector<std::vector<std::string>> otherArgs = {
      {source, target}, {target, findings, "1"}, {target, findings, "0"}};
  std::vector<std::unique_ptr<dbftest::ChildProcess>> others(otherArgs.size());
  std::mt19937 random(4711);
  int copies = 0;
  int kills = 0;
  std::string foreign;
  const auto start = std::chrono::steady_clock::now();
  while (MsSince(start) < kRunMs && foreign.empty()) {
    for (std::size_t i = 0; i < others.size(); ++i) {
      if (others[i] && random() % 4 == 0) {
        others[i]->Kill();
        others[i].reset();
        ++kills;
      }
      if (!others[i])
        others[i] = std::make_unique<dbftest::ChildProcess>(i == 0 ? "copier" : "copy-reader", otherArgs[i]);
    }
    // Every other copy as a save under a new name makes it: the target's
    // index going with it, the source's ini taking the target's.
    dbf::CopyOntoFiles files;
    if (copies % 2 == 1) files = {{folder.win("C.NTX")}, {{folder.win("C.INI"), folder.win("T.INI")}}};
    const os::Status copied = dbf::CopyTableOnto(source, target, files);
    if (copied) {
      ++copies;
      foreign = ForeignTextIn(target);
      if (foreign == "refused") foreign.clear();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 5));
  }
  for (auto& other : others) other.reset();
  EXPECT_EQ(foreign, "");
  EXPECT_EQ(writerA.Wait(), 0);
  EXPECT_EQ(writerB.Wait(), 0);
  EXPECT_EQ(std::filesystem::exists(findings) ? dbftest::ReadNative(findings) : "", "");
  EXPECT_EQ(ForeignTextIn(target), "");
  EXPECT_GT(copies, 1);
  EXPECT_GT(kills, 0);
}

// Another station overwrites a record by itself (its version and a new
// memo text, one write) just as the copy reads the records: the file
// system lets that read find the record half written, its new version with
// the block of its earlier text. The copy holds the record whole, as the
// write left it.
TEST(CopyBesideMemoWriters, ARecordWrittenJustAsTheCopyReadsItIsCopiedWhole) {
  rt::ScopedSettings settings;
  rt::ProcessSettings().ansi = false;
  dbftest::Folder folder;
  const std::string source = folder.win("T.DBF");
  const std::string target = folder.win("C.DBF");
  dbf::CreateTable(source, {{"NAME", 'C', 12, 0}, {"VER", 'N', 10, 0}, {"NOTIZ", 'M', 10, 0}});
  std::size_t recordAt = 0;
  std::size_t memoAt = 0;
  std::size_t length = 0;
  {
    dbf::TableFile t = dbftest::OpenTable(source, dbftest::Exclusive());
    for (int i = 1; i <= 3; ++i) {
      t.AppendBlank();
      t.PutField("NAME", "R" + std::to_string(i));
      t.PutField("VER", i);
      t.PutField("NOTIZ", TextOf("R" + std::to_string(i), i));
    }
    length = t.Header().recordLength;
    recordAt = t.Header().headerLength + length;  // record 2
    memoAt = t.Header().fields[2].offset;
    t.Close();
  }
  const std::string before = dbftest::ReadNative(folder.native("T.DBF")).substr(recordAt, length);
  {
    dbf::WorkAreas station;
    dbf::UseOptions options;
    options.shared = true;
    ASSERT_TRUE(station.Use(source, options));
    dbf::WorkArea& area = station.CurrentArea();
    area.GoTo(2);
    ASSERT_TRUE(area.RLock());
    area.FieldPut("VER", 99);
    area.FieldPut("NOTIZ", TextOf("R2", 99));
    area.Unlock();
    station.CloseAll();
  }
  std::string table = dbftest::ReadNative(folder.native("T.DBF"));
  const std::string after = table.substr(recordAt, length);
  ASSERT_NE(after.substr(memoAt), before.substr(memoAt));
  // The write half done: the version new, the memo field as it was.
  table.replace(recordAt + memoAt, length - memoAt, before.substr(memoAt));
  dbftest::WriteNative(folder.native("T.DBF"), table);
  dbf::SetAfterEveryRecordRead([&] {
    std::string whole = dbftest::ReadNative(folder.native("T.DBF"));
    whole.replace(recordAt, length, after);
    dbftest::WriteNative(folder.native("T.DBF"), whole);
  });
  const os::Status copied = dbf::CopyTableOnto(source, target);
  dbf::SetAfterEveryRecordRead(nullptr);
  ASSERT_TRUE(copied.ok()) << copied.message();
  EXPECT_EQ(ForeignTextIn(target), "");
  dbf::WorkAreas reader;
  dbf::UseOptions options;
  options.shared = true;
  ASSERT_TRUE(reader.Use(target, options));
  reader.CurrentArea().GoTo(2);
  EXPECT_EQ(reader.CurrentArea().FieldGet("VER").AsNumber(), 99);
  EXPECT_EQ(reader.CurrentArea().FieldGet("NOTIZ").AsString(), TextOf("R2", 99));
}

}  // namespace
