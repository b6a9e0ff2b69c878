#pragma once
// What the sweeps over stopped, failed and power-cut writers share: the
// tables they start from (with NTX files and with a bag of two tags), and
// what they look at afterwards (a table's records as text, whether an index
// agrees with its table or carries its marks).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbf/cdx_bag.h"
#include "platform/dbf/key_expr.h"
#include "platform/dbf/ntx_index.h"
#include "platform/dbf/work_areas.h"
#include "platform/os/kill_point.h"
#include "platform/runtime/net_error.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace sweeptest {

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

// Disarms the file layer's seams whatever a test leaves them at.
struct Disarm {
  ~Disarm() {
    platform::os::FailAtFileStep(0);
    platform::os::FailAtSync(0);
    platform::os::RecordFileSteps({});
  }
};

inline const dbf::Structure kLayout = {{"ID", 'N', 6, 0}, {"NAME", 'C', 10, 0}, {"NOTIZ", 'M', 10, 0}};
// The indexes: NTX files (file name) or the tags of the bag B.CDX, each
// with its key.
inline const std::vector<std::pair<std::string, std::string>> kIndexes = {{"ID.NTX", "ID"}, {"NAME.NTX", "NAME"}};
inline const std::vector<std::pair<std::string, std::string>> kTags = {{"ID", "ID"}, {"NAME", "NAME"}};

// The two tables: T.DBF with its NTX files, B.DBF with its structural bag.
struct Kind {
  std::string table;
  std::string driver;
  std::vector<std::string> indexFiles;
};
inline const Kind kNtx{"T.DBF", "DBFNTX", {"ID.NTX", "NAME.NTX"}};
inline const Kind kBag{"B.DBF", "DBFCDX", {"B.cdx"}};
inline const Kind& KindOf(bool bag) { return bag ? kBag : kNtx; }
// The name of a test over both kinds (parameter: whether it is the bag).
inline std::string KindName(const ::testing::TestParamInfo<bool>& param) { return param.param ? "Bag" : "Ntx"; }

inline std::string In(const std::string& folder, const std::string& name) { return dbftest::Win(folder + "/" + name); }

// Opens a table of a kind with all its indexes; false when refused.
inline bool UseWithIndexes(dbf::WorkAreas& areas, const std::string& folder, const Kind& kind, bool shared) {
  dbf::UseOptions options;
  options.shared = shared;
  options.driver = kind.driver;
  if (!areas.Use(In(folder, kind.table), options)) return false;
  if (kind.driver == kBag.driver) return true;  // the structural bag opens with the table
  for (const auto& [bag, key] : kIndexes)
    if (!areas.CurrentArea().OrderListAdd(In(folder, bag))) return false;
  return true;
}

// The tables the operations start from: records 1..6 with a memo each,
// record 4 deleted, both indexes (tags); and an earlier sort target S.DBF.
inline void MakeStart(const std::string& folder) {
  rt::ScopedSettings settings;
  rt::ProcessSettings().ansi = false;
  dbf::CreateTable(In(folder, "S.DBF"), kLayout);
  for (const Kind* kind : {&kNtx, &kBag}) {
    dbf::CreateTable(In(folder, kind->table), kLayout);
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = false;
    options.driver = kind->driver;
    if (!areas.Use(In(folder, kind->table), options)) throw std::runtime_error(kind->table);
    dbf::WorkArea& area = areas.CurrentArea();
    for (int i = 1; i <= 6; ++i) {
      area.Append();
      area.FieldPut("ID", i * 10);
      area.FieldPut("NAME", "N" + std::to_string(70 - i));
      area.FieldPut("NOTIZ", "Notiz " + std::to_string(i));
      if (i == 4) area.Delete();
    }
    for (const auto& [name, key] : kind == &kBag ? kTags : kIndexes) {
      dbf::OrderCreation creation;
      if (kind == &kBag) {
        creation.tag = name;
      } else {
        creation.bag = In(folder, name);
      }
      creation.keyExpression = key;
      area.OrderCreate(creation);
    }
    areas.CloseAll();
  }
}

// The folders of a sweep fixture: "start" holds the tables every run begins
// from (MakeStart), "work" the copy a run changes (Reset makes it afresh).
// The process settings are the test's own, with OEM texts.
class SweepFolders {
 protected:
  SweepFolders() {
    rt::ProcessSettings().ansi = false;
    rt::SetNetErr(false);
    std::filesystem::create_directories(start);
    MakeStart(start);
  }

  void Reset() const {
    std::filesystem::remove_all(work);
    std::filesystem::copy(start, work);
  }

  rt::ScopedSettings settings;
  dbftest::Folder root;
  std::string start = root.native("start");
  std::string work = root.native("work");
};

// What an index holds against what its table says it should hold: empty
// when they agree, else a description.
inline std::string IndexAgainstTable(const std::string& table, const std::string& bag) {
  dbf::TableFile t = dbftest::OpenTable(table);
  dbf::NtxIndex index = dbf::NtxIndex::Open(bag, true);
  const dbf::Expression key = dbf::Expression::Compile(index.keyExpression(), t.GetStructure());
  const dbf::KeyShape shape{key.Shape().type, index.keyLength(), index.keyDecimals()};
  std::vector<std::pair<std::string, std::uint32_t>> wanted;
  for (std::uint32_t recno = 1; recno <= t.RecordCount(); ++recno) {
    t.GoTo(recno);
    wanted.emplace_back(dbf::KeyBytes(key.Evaluate(dbf::TableRecord(t)), shape), recno);
  }
  std::sort(wanted.begin(), wanted.end());
  std::vector<std::pair<std::string, std::uint32_t>> held;
  for (bool on = index.First(); on; on = index.Next()) held.emplace_back(index.currentKey(), index.currentRecno());
  const dbf::NtxCheck check = index.Check();
  if (!check.problems.empty()) return check.problems.front();
  if (held == wanted) return {};
  return std::to_string(held.size()) + " Schlüssel für "_a + std::to_string(wanted.size()) + " Datensätze"_a;
}

// The same for every tag of a bag.
inline std::string BagAgainstTable(const std::string& table, const std::string& path) {
  dbf::TableFile t = dbftest::OpenTable(table);
  dbf::CdxBag bag = dbf::CdxBag::Open(path, t.GetStructure(), true);
  if (const dbf::CdxCheck check = bag.CheckDirectory(); !check.problems.empty()) return check.problems.front();
  std::string out;
  for (std::size_t i = 0; i < bag.tagCount(); ++i) {
    dbf::CdxTag& tag = bag.tag(i);
    std::vector<std::pair<std::string, std::uint32_t>> wanted;
    for (std::uint32_t recno = 1; recno <= t.RecordCount(); ++recno) {
      t.GoTo(recno);
      if (auto key = tag.KeyOf(dbf::TableRecord(t))) wanted.emplace_back(*key, recno);
    }
    std::vector<std::pair<std::string, std::uint32_t>> held;
    for (bool on = tag.First(); on; on = tag.Next()) held.emplace_back(tag.currentKey(), tag.currentRecno());
    std::sort(wanted.begin(), wanted.end());
    std::sort(held.begin(), held.end());
    if (const dbf::CdxCheck check = tag.Check(); !check.problems.empty()) {
      out += tag.name() + ": " + check.problems.front() + "\n";
    } else if (held != wanted) {
      out += tag.name() + ": " + std::to_string(held.size()) + " Schlüssel für "_a + std::to_string(wanted.size()) +
             " Datensätze\n"_a;
    }
  }
  return out;
}

inline bool IsBag(const std::string& path) { return path.size() > 4 && rt::Upper(path.substr(path.size() - 4)) == ".CDX"; }

// Whether an index file carries its change mark (or, with `orSync`, its
// sync mark); the table gives the bag its structure.
inline bool ChangeMarked(const std::string& path, const std::string& table = {}, bool orSync = false) {
  if (!IsBag(path)) {
    const dbf::NtxIndex index = dbf::NtxIndex::Open(path, true);
    return index.changeMarked() || (orSync && index.syncMarked());
  }
  dbf::TableFile t = dbftest::OpenTable(table);
  const dbf::CdxBag bag = dbf::CdxBag::Open(path, t.GetStructure(), true);
  return bag.changeMarked() || (orSync && bag.syncMarked());
}

inline std::string AgainstTable(const std::string& table, const std::string& path) {
  return IsBag(path) ? BagAgainstTable(table, path) : IndexAgainstTable(table, path);
}

// A table's records as text (deletion mark, fields, memo text), or what
// keeps it from being read. Opened exclusively by default, as the next open
// that finds what a killed writer left; read-only, as the disk holds it
// while its areas are still open.
inline std::string Snapshot(const std::string& table, dbf::OpenMode mode = dbftest::Exclusive()) {
  std::string out;
  try {
    dbf::TableFile t = dbftest::OpenTable(table, mode);
    for (std::uint32_t recno = 1; recno <= t.RecordCount(); ++recno) {
      t.GoTo(recno);
      out += (t.IsDeleted() ? "*" : " ") + std::to_string(static_cast<long long>(t.GetField("ID").AsNumber())) + "|" + t.GetField("NAME").AsString() + "|" +
             t.GetField("NOTIZ").AsString() + "\n";
    }
  } catch (const std::exception& error) {
    out = std::string("nicht lesbar: ") + error.what();
  }
  return out;
}

inline void Require(bool granted) {
  if (!granted) throw std::runtime_error("refused");
}

// Fills the current record; with `unlock` its lock is released then.
inline std::function<void(dbf::WorkArea&)> Fill(int id, const std::string& name, const std::string& memo,
                                                 bool unlock) {
  return [=](dbf::WorkArea& area) {
    area.FieldPut("ID", id);
    area.FieldPut("NAME", name);
    area.FieldPut("NOTIZ", memo);
    if (unlock) area.Unlock();
  };
}

// One unit of work on the start tables: what changes the records
// (`prepare`), and the calls that store it (`store`).
struct UnitOfWork {
  std::function<void(dbf::WorkArea&)> prepare;
  std::function<void(dbf::WorkArea&)> store;
};

// "batch": under the file lock, two older records changed (one of them
// twice, around the appends), four records appended with memo texts; then
// Commit and Unlock. "unit": two older records changed (one with its memo
// text) and three appends with memo texts, the locks kept; then Commit.
// "bigbatch": a batch under the file lock larger than the memory for
// waiting changes; then Commit and Unlock. "appends": three appends with
// memo texts and nothing else, the locks kept; then Commit (in shared use
// it fills in only records of its own appends: no journal).
inline UnitOfWork UnitNamed(const std::string& op) {
  if (op == "batch") {
    return {[](dbf::WorkArea& area) {
              Require(area.FLock());
              area.GoTo(2);
              area.FieldPut("NAME", "B2");
              area.GoTo(5);
              area.FieldPut("NAME", "B5");
              area.FieldPut("NOTIZ", "Stapel 5");
              for (int id : {150, 160, 170, 180}) {
                Require(area.Append(false));
                Fill(id, "S" + std::to_string(id), "Stapel " + std::to_string(id), false)(area);
              }
              area.GoTo(2);
              area.FieldPut("NAME", "B2b");
            },
            [](dbf::WorkArea& area) {
              area.Commit();
              area.Unlock();
            }};
  }
  if (op == "bigbatch") {
    // A batch larger than the memory for waiting changes (here three
    // records): it goes to the table as it goes, journaled part by part.
    return {[](dbf::WorkArea& area) {
              Require(area.FLock());
              area.Table().LimitWaiting(3 * area.Table().Header().recordLength);
              for (std::uint32_t recno = 1; recno <= 6; ++recno) {
                area.GoTo(recno);
                area.FieldPut("NAME", "G" + std::to_string(recno));
              }
              for (int id : {220, 230}) {
                Require(area.Append(false));
                Fill(id, "G" + std::to_string(id), "Groß "_a + std::to_string(id), false)(area);
              }
              area.GoTo(2);
              area.FieldPut("NAME", "G2b");
              area.FieldPut("NOTIZ", "Groß 2"_a);
              area.GoTo(1);
            },
            [](dbf::WorkArea& area) {
              area.Commit();
              area.Unlock();
            }};
  }
  if (op == "unit") {
    return {[](dbf::WorkArea& area) {
              area.GoTo(3);
              Require(area.RLock());
              Fill(33, "U3", "Neu 3", false)(area);
              Require(area.RLock(6, true));
              area.GoTo(6);
              area.FieldPut("NAME", "U6");
              for (int id : {190, 200, 210}) {
                Require(area.Append(false));
                Fill(id, "E" + std::to_string(id), "Einheit " + std::to_string(id), false)(area);
              }
            },
            [](dbf::WorkArea& area) { area.Commit(); }};
  }
  if (op == "appends") {
    return {[](dbf::WorkArea& area) {
              for (int id : {240, 250, 260}) {
                Require(area.Append(false));
                Fill(id, "F" + std::to_string(id), "Angefügt "_a + std::to_string(id), false)(area);
              }
            },
            [](dbf::WorkArea& area) { area.Commit(); }};
  }
  throw std::runtime_error("unknown unit " + op);
}

// The records of appends stopped before their unit was stored: in shared
// use an appended record stands on the disk as a deleted blank record until
// its unit is stored, so such an append is gone. The state without them is
// the state before the appends.
inline std::string WithoutStoppedAppends(std::string state) {
  const std::string stopped = "*0|          |\n";
  while (state.size() >= stopped.size() && state.compare(state.size() - stopped.size(), stopped.size(), stopped) == 0 &&
         (state.size() == stopped.size() || state[state.size() - stopped.size() - 1] == '\n'))
    state.resize(state.size() - stopped.size());
  return state;
}

// The blank records a shared unit's appends leave at once: other stations
// may see them before the unit is stored, so they are an allowed "before";
// a dropped unit leaves them deleted.
inline std::string WithoutTrailingBlanks(std::string state) {
  for (bool more = true; more;) {
    more = false;
    for (const std::string blank : {" 0|          |\n", "*0|          |\n"}) {
      if (state.size() >= blank.size() && state.compare(state.size() - blank.size(), blank.size(), blank) == 0) {
        state.resize(state.size() - blank.size());
        more = true;
      }
    }
  }
  return state;
}

}  // namespace sweeptest
