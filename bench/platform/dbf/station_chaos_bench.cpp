// Stations sharing one table while one of them after another is killed
// and started again: 4 or 8 station processes append records, change two
// records in one unit (record locks on both), seek and walk the orders and
// read records, on a table with a memo field and two NTX files or a bag of
// two tags. Now and then a station takes the table alone (the others close
// it and wait) to pack it, to sort its records or to build its orders
// anew. Every 0.2 to 1 seconds one station is killed (SIGKILL) at whatever
// it is doing, also inside such a whole-file operation, and a new one
// takes its place. What counts is what the surviving stations meet: every
// error a call raises is counted by its text, and no call may fail because
// another station was killed. At the end every order must hold one key for
// each record, and every record whose append returned must be there, once.
//
// Beside them, on a second table R.DBF (with a memo field), two stations
// replace it whole again and again (a copy of a source table onto it, an
// empty DbCreate, a move of a copy of the source onto it) while two others
// open it and read every record; they are killed now and then as the others
// are. Every open must read a whole table (all records of one source, or
// none) with each record's own memo text; refusals (the table held by a
// replacing station, a placing waited for) are counted apart, any other
// error is counted by its text.
//
// The run lasts QV_CHAOS_SECONDS seconds (30 when unset) for each case.
// With QV_CHAOS_LOG set, each error is logged with its station's process
// id and the log's beginning is shown, to follow one station's errors.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_scratch.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/value.h"

namespace dbf = platform::dbf;
namespace rt = platform::runtime;

namespace {

constexpr int kMaxStations = 8;

// What the stations and the runner share (a mapping made before the
// stations are forked).
struct Shared {
  std::atomic<bool> stop;
  std::atomic<std::uint64_t> operations[kMaxStations];
  std::atomic<std::uint64_t> refusals[kMaxStations];
  // The station (slot + 1) that takes the table alone; 0: none. Counted
  // up each time such a station begins its operation.
  std::atomic<int> alone;
  std::atomic<std::uint64_t> aloneWork;
  std::atomic<std::uint64_t> wholeFile[kMaxStations];
  std::atomic<long> nextId;
  // The second table: whole replacements made, opens that read it whole,
  // refusals of either.
  std::atomic<std::uint64_t> replaced;
  std::atomic<std::uint64_t> secondReads;
  std::atomic<std::uint64_t> secondRefusals;
};

// Stations on the second table: two that replace it, two that read it.
constexpr int kSecondStations = 4;

struct Setup {
  std::string table;
  std::string folder;  // Windows path of the scratch folder, with its "\\"
  std::vector<std::string> ntx;  // empty: the structural bag
  std::string errors;            // native path of the error log
  std::string stored;            // native path of the ids whose append returned
};

bool Open(dbf::WorkAreas& areas, const Setup& setup, bool shared = true) {
  dbf::UseOptions options;
  options.shared = shared;
  options.driver = setup.ntx.empty() ? "DBFCDX" : "DBFNTX";
  if (!areas.Use(setup.table, options)) return false;
  for (const std::string& index : setup.ntx)
    if (!areas.CurrentArea().OrderListAdd(index)) return false;
  return true;
}

const char* const kKeys[] = {"ID", "NAME"};

// Builds every order of the table anew.
void Reindex(dbf::WorkArea& area, const Setup& setup) {
  for (std::size_t i = 0; i < 2; ++i) {
    dbf::OrderCreation creation;
    if (setup.ntx.empty()) {
      creation.tag = kKeys[i];
    } else {
      creation.bag = setup.ntx[i];
    }
    creation.keyExpression = kKeys[i];
    if (!area.OrderCreate(creation)) throw std::runtime_error("OrderCreate refused");
  }
}

void Make(const Setup& setup) {
  dbf::CreateTable(setup.table, {{"ID", 'N', 10, 0}, {"NAME", 'C', 12, 0}, {"NOTIZ", 'M', 10, 0}});
  dbf::WorkAreas areas;
  dbf::UseOptions options;
  options.shared = false;
  options.driver = setup.ntx.empty() ? "DBFCDX" : "DBFNTX";
  if (!areas.Use(setup.table, options)) abort();
  dbf::WorkArea& area = areas.CurrentArea();
  for (int i = 1; i <= 50; ++i) {
    area.Append();
    area.FieldPut("ID", i);
    area.FieldPut("NAME", "N" + std::to_string(i));
    area.FieldPut("NOTIZ", "Notiz " + std::to_string(i));
  }
  Reindex(area, setup);
  areas.CloseAll();
}

// Appends a line to a log file in one write (lines of stations beside each
// other never mix).
void AppendLine(const std::string& path, const std::string& line) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

void LogError(const Setup& setup, const std::string& text) {
  AppendLine(setup.errors, (std::getenv("QV_CHAOS_LOG") ? std::to_string(getpid()) + " " : "") + text + "\n");
}

// A whole-file operation (1: Pack, 2: SortRecords, 3: reindex) on the
// table held alone: the other stations close it and wait meanwhile. False
// when another station takes the table alone already.
bool AloneWith(dbf::WorkAreas& areas, const Setup& setup, Shared& shared, int slot, std::uint32_t which) {
  int none = 0;
  if (!shared.alone.compare_exchange_strong(none, slot + 1)) return false;
  const char* name = which == 1 ? "pack: " : which == 2 ? "sort records: " : "reindex: ";
  try {
    areas.CloseAll();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool granted = false;
    while (!(granted = Open(areas, setup, false)) && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!granted) {
      LogError(setup, std::string(name) + "the table was never held alone");
    } else {
      dbf::WorkArea& area = areas.CurrentArea();
      shared.aloneWork++;
      if (which == 1) {
        area.Pack();
      } else if (which == 2) {
        area.SortRecords("NAME");
      } else {
        Reindex(area, setup);
      }
      areas.CloseAll();
      shared.wholeFile[slot]++;
    }
  } catch (const std::exception& error) {
    LogError(setup, std::string(name) + error.what());
    try {
      areas.CloseAll();
    } catch (const std::exception& closing) {
      LogError(setup, std::string("close: ") + closing.what());
    }
  }
  shared.alone.store(0);
  return true;
}

// Opens the table shared once no station holds it alone.
void OpenWhenShared(dbf::WorkAreas& areas, const Setup& setup, Shared& shared, int slot) {
  for (;;) {
    while (shared.alone.load() != 0 && shared.alone.load() != slot + 1)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (Open(areas, setup)) return;
    shared.refusals[slot]++;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// One station: opens the table and works until told to stop.
[[noreturn]] void Station(const Setup& setup, Shared& shared, int slot) {
  std::mt19937 random(static_cast<unsigned>(getpid()));
  auto pick = [&](std::uint32_t high) { return static_cast<std::uint32_t>(random() % high) + 1; };
  dbf::WorkAreas areas;
  auto open = [&] {
    try {
      OpenWhenShared(areas, setup, shared, slot);
    } catch (const std::exception& error) {
      LogError(setup, std::string("open: ") + error.what());
      _exit(1);
    }
  };
  open();
  while (!shared.stop.load()) {
    // Another station takes the table alone: close it and wait.
    if (const int alone = shared.alone.load(); alone != 0 && alone != slot + 1) {
      try {
        areas.CloseAll();
      } catch (const std::exception& error) {
        LogError(setup, std::string("close: ") + error.what());
      }
      open();
      continue;
    }
    dbf::WorkArea& area = areas.CurrentArea();
    const std::uint32_t kind = pick(100);
    // A few times a second among all stations: a whole-file operation.
    if (pick(500) == 1) {
      if (AloneWith(areas, setup, shared, slot, pick(3))) open();
      continue;
    }
    try {
      if (kind <= 35) {
        if (area.Append()) {
          const long id = shared.nextId.fetch_add(1) + 1;
          area.FieldPut("ID", static_cast<double>(id));
          area.FieldPut("NAME", "S" + std::to_string(id % 100000));
          area.FieldPut("NOTIZ", "Station " + std::to_string(id));
          area.Unlock();
          AppendLine(setup.stored, std::to_string(id) + "\n");
        } else {
          shared.refusals[slot]++;
        }
      } else if (kind <= 60) {
        const std::uint32_t count = area.LastRec();
        const std::uint32_t first = pick(count);
        const std::uint32_t second = pick(count);
        if (area.RLock(first) && area.RLock(second, true)) {
          area.GoTo(first);
          area.FieldPut("NAME", "U" + std::to_string(pick(1000)));
          area.GoTo(second);
          area.FieldPut("NAME", "V" + std::to_string(pick(1000)));
        } else {
          shared.refusals[slot]++;
        }
        area.Unlock();
      } else if (kind <= 85) {
        const std::size_t order = pick(2);
        area.SetOrder(order);
        area.Seek(order == 1 ? rt::Value(static_cast<double>(pick(60))) : rt::Value(std::string("N") + std::to_string(pick(60))));
        for (int i = 0; i < 20 && !area.Eof(); ++i) area.Skip();
      } else {
        area.GoTo(pick(area.LastRec()));
        (void)area.FieldGet("NOTIZ");
      }
      shared.operations[slot]++;
    } catch (const std::exception& error) {
      LogError(setup, std::string(kind <= 35 ? "append: " : kind <= 60 ? "unit: " : kind <= 85 ? "seek: " : "read: ") +
                          error.what());
    }
  }
  try {
    areas.CloseAll();
  } catch (const std::exception& error) {
    LogError(setup, std::string("close: ") + error.what());
  }
  _exit(0);
}

// The second table and its two sources: RA.DBF with 23 records, RB.DBF with
// 17, record i named "<letter><i>" with the memo text "Notiz <letter><i>".
std::string SecondTable(const Setup& setup) { return setup.folder + "R.DBF"; }
std::string SecondSource(const Setup& setup, char letter) { return setup.folder + "R" + letter + ".DBF"; }
std::uint32_t SecondCount(char letter) { return letter == 'A' ? 23 : 17; }

void MakeSecond(const Setup& setup) {
  const dbf::Structure layout = {{"NAME", 'C', 12, 0}, {"NOTIZ", 'M', 10, 0}};
  for (const char letter : {'A', 'B'}) {
    dbf::CreateTable(SecondSource(setup, letter), layout);
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = false;
    options.driver = "DBFNTX";
    if (!areas.Use(SecondSource(setup, letter), options)) abort();
    dbf::WorkArea& area = areas.CurrentArea();
    for (std::uint32_t i = 1; i <= SecondCount(letter); ++i) {
      area.Append();
      const std::string name = std::string(1, letter) + std::to_string(i);
      area.FieldPut("NAME", name);
      area.FieldPut("NOTIZ", "Notiz " + name);
    }
    areas.CloseAll();
  }
  dbf::TableFile source = dbf::TableFile::Open(SecondSource(setup, 'A'), {}).value();
  dbf::CopyTable(source, SecondTable(setup));
}

// Whether an error of a replacing or reading station is a refusal: the
// table, or its staged name, held by another station, or a placing waited
// for beyond the limit.
bool SecondRefusal(const std::exception& error) {
  if (dynamic_cast<const dbf::RefusedError*>(&error)) return true;
  const auto* coded = dynamic_cast<const dbf::CodedError*>(&error);
  return coded && (coded->code() == platform::os::ErrorCode::kSharingViolation ||
                   coded->code() == platform::os::ErrorCode::kLockViolation);
}

// One replacement of the second table by station `which` (0 or 1, with its
// own source): a copy, a DbCreate or a move of a copy.
void ReplaceSecond(const Setup& setup, Shared& shared, int which, std::uint32_t kind) {
  const char letter = which == 0 ? 'A' : 'B';
  const char* name = kind == 1 ? "second table, copy: " : kind == 2 ? "second table, DbCreate: " : "second table, move: ";
  try {
    if (kind == 1) {
      dbf::TableFile source = dbf::TableFile::Open(SecondSource(setup, letter), {}).value();
      dbf::CopyTable(source, SecondTable(setup));
    } else if (kind == 2) {
      dbf::CreateTable(SecondTable(setup), {{"NAME", 'C', 12, 0}, {"NOTIZ", 'M', 10, 0}});
    } else {
      const std::string moving = setup.folder + "RM" + letter + ".DBF";
      {
        dbf::TableFile source = dbf::TableFile::Open(SecondSource(setup, letter), {}).value();
        dbf::CopyTable(source, moving);
      }
      const platform::os::Status moved = dbf::MoveTable(moving, SecondTable(setup));
      if (!moved) {
        if (moved.code() == platform::os::ErrorCode::kSharingViolation ||
            moved.code() == platform::os::ErrorCode::kLockViolation) {
          shared.secondRefusals++;
        } else {
          LogError(setup, name + moved.message());
        }
        return;
      }
    }
    shared.replaced++;
  } catch (const std::exception& error) {
    if (SecondRefusal(error)) {
      shared.secondRefusals++;
    } else {
      LogError(setup, name + std::string(error.what()));
    }
  }
}

// Opens the second table and reads it: "" when it was whole (or the open
// refused), else what was wrong.
std::string ReadSecond(const Setup& setup, Shared* shared) {
  rt::ScopedSettings settings;
  rt::ProcessSettings().deletedHidden = false;
  dbf::WorkAreas areas;
  dbf::UseOptions options;
  options.shared = true;
  options.driver = "DBFNTX";
  try {
    if (!areas.Use(SecondTable(setup), options)) {
      if (shared) shared->secondRefusals++;
      return "";
    }
    dbf::WorkArea& area = areas.CurrentArea();
    const std::uint32_t count = area.LastRec();
    char letter = 0;
    std::uint32_t seen = 0;
    for (area.GoTop(); !area.Eof(); area.Skip()) {
      std::string name = area.FieldGet("NAME").AsString();
      name.erase(name.find_last_not_of(' ') + 1);
      if (name.empty() || area.FieldGet("NOTIZ").AsString() != "Notiz " + name)
        return "a record with another record's memo text or none";
      if (letter == 0) letter = name[0];
      if (name[0] != letter) return "records of two tables";
      ++seen;
    }
    if (seen != count || (count != 0 && count != SecondCount(letter))) return "a table not whole";
    areas.CloseAll();
    if (shared) shared->secondReads++;
  } catch (const std::exception& error) {
    if (SecondRefusal(error)) {
      if (shared) shared->secondRefusals++;
      return "";
    }
    return error.what();
  }
  return "";
}

// A station of the second table: `role` 0 and 1 replace it, 2 and 3 read it.
[[noreturn]] void SecondStation(const Setup& setup, Shared& shared, int role) {
  std::mt19937 random(static_cast<unsigned>(getpid()));
  while (!shared.stop.load()) {
    if (role < 2) {
      ReplaceSecond(setup, shared, role, static_cast<std::uint32_t>(random() % 3) + 1);
    } else if (const std::string error = ReadSecond(setup, &shared); !error.empty()) {
      LogError(setup, "second table, read: " + error);
    }
  }
  _exit(0);
}

// A new station process; aborts the run when none can be made (a pid of
// -1 must never reach kill()).
pid_t StartStation(const Setup& setup, Shared& shared, int slot) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (slot >= kMaxStations) SecondStation(setup, shared, slot - kMaxStations);
      Station(setup, shared, slot);
    }
    if (pid > 0) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::perror("fork");
  abort();
}

// The records each order walks past against the records the table counts;
// every id whose append returned there once, none twice.
std::string CheckOrders(const Setup& setup) {
  rt::ScopedSettings settings;
  rt::ProcessSettings().deletedHidden = false;
  dbf::WorkAreas areas;
  try {
    if (!Open(areas, setup)) return "final open refused";
    dbf::WorkArea& area = areas.CurrentArea();
    std::string out;
    for (std::size_t order = 1; order <= 2; ++order) {
      area.SetOrder(order);
      std::uint32_t walked = 0;
      for (area.GoTop(); !area.Eof(); area.Skip()) ++walked;
      if (walked != area.LastRec())
        out += "order " + std::to_string(order) + ": " + std::to_string(walked) + " of " +
               std::to_string(area.LastRec()) + " records; ";
    }
    std::map<long, int> ids;
    area.SetOrder(std::size_t{0});
    for (area.GoTop(); !area.Eof(); area.Skip()) ++ids[static_cast<long>(area.FieldGet("ID").AsNumber())];
    areas.CloseAll();
    // Blank records a dropped append left carry no id.
    int twice = 0;
    std::string twiceIds;
    for (const auto& [id, count] : ids)
      if (id != 0 && count > 1 && ++twice <= 5) twiceIds += " " + std::to_string(id);
    int stored = 0;
    std::vector<long> lost;
    std::ifstream log(setup.stored);
    for (long id = 0; log >> id; ++stored)
      if (!ids.count(id)) lost.push_back(id);
    if (!lost.empty() || twice > 0) {
      out += std::to_string(lost.size()) + " of " + std::to_string(stored) + " stored appends lost (";
      for (std::size_t i = 0; i < lost.size() && i < 5; ++i) out += (i ? " " : "") + std::to_string(lost[i]);
      out += "), " + std::to_string(twice) + " twice (" + twiceIds + " ); ";
    }
    return out.empty() ? "every order holds every record, none of " + std::to_string(stored) +
                             " stored appends lost or twice"
                       : out;
  } catch (const std::exception& error) {
    return std::string("final check: ") + error.what();
  }
}

void BM_StationChaos(benchmark::State& state) {
  const int stations = static_cast<int>(state.range(0));
  const bool bag = state.range(1) != 0;
  const char* seconds = std::getenv("QV_CHAOS_SECONDS");
  const int duration = seconds ? std::atoi(seconds) : 30;
  for (auto _ : state) {
    qvbench::ScratchFolder scratch("/tmp/qv-chaos-bench-XXXXXX");
    const std::string second = scratch.Win("R.DBF");
    Setup setup{scratch.Win("T.DBF"), second.substr(0, second.size() - 5), {}, scratch.Native("errors.log"),
                scratch.Native("stored.log")};
    if (!bag) setup.ntx = {scratch.Win("BYID.NTX"), scratch.Win("BYNAME.NTX")};
    Make(setup);
    MakeSecond(setup);
    void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) abort();
    Shared& shared = *new (memory) Shared{};
    shared.nextId.store(1000);
    // Slots 0 .. stations - 1 work on the first table; the last
    // kSecondStations on the second (started as kMaxStations + role).
    std::vector<pid_t> pids(static_cast<std::size_t>(stations + kSecondStations));
    auto start = [&](std::size_t slot) {
      const int at = static_cast<int>(slot);
      pids[slot] = StartStation(setup, shared, at < stations ? at : kMaxStations + at - stations);
    };
    for (std::size_t i = 0; i < pids.size(); ++i) start(i);
    int secondKills = 0;
    std::mt19937 random(4711);
    int kills = 0;
    int killedAlone = 0;  // kills of a station that held the table alone
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(duration);
    std::uint64_t seenWork = 0;
    while (std::chrono::steady_clock::now() < end) {
      // The next kill: in 0.2 to 1 seconds a station picked at random, or,
      // for one in three whole-file operations, the station doing it, a
      // few milliseconds into it.
      auto slot = static_cast<std::size_t>(random() % static_cast<unsigned>(stations + kSecondStations));
      const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(200 + random() % 801);
      while (std::chrono::steady_clock::now() < next) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::uint64_t work = shared.aloneWork.load();
        const int holder = shared.alone.load();
        if (work == seenWork || holder == 0) continue;
        seenWork = work;
        if (random() % 3 != 0) continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
        slot = static_cast<std::size_t>(holder - 1);
        break;
      }
      kill(pids[slot], SIGKILL);
      waitpid(pids[slot], nullptr, 0);
      ++kills;
      if (slot >= static_cast<std::size_t>(stations)) ++secondKills;
      // A station killed while it held the table alone holds it no more.
      int holder = static_cast<int>(slot) + 1;
      if (shared.alone.compare_exchange_strong(holder, 0)) ++killedAlone;
      start(slot);
    }
    shared.stop.store(true);
    int unfinished = 0;
    for (pid_t pid : pids) {
      int status = 0;
      for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
        if (waited == 6000) {
          kill(pid, SIGKILL);
          waitpid(pid, &status, 0);
          ++unfinished;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    std::uint64_t operations = 0;
    std::uint64_t refusals = 0;
    std::uint64_t wholeFile = 0;
    for (int i = 0; i < stations; ++i) {
      operations += shared.operations[i].load();
      refusals += shared.refusals[i].load();
      wholeFile += shared.wholeFile[i].load();
    }
    std::map<std::string, int> errors;
    std::ifstream log(setup.errors);
    int errorCount = 0;
    for (std::string line; std::getline(log, line); ++errorCount) ++errors[line];
    const std::string check = CheckOrders(setup);
    const std::string secondCheck = ReadSecond(setup, nullptr);
    std::printf("\n%d stations, %s, %d s: %llu operations, %llu packs, record sorts and reindexes, %d kills (%d "
                "of a station holding the table alone), %llu refused locks, %d errors, %d stations did not stop; "
                "%s\n",
                stations, bag ? "CDX" : "NTX", duration, static_cast<unsigned long long>(operations),
                static_cast<unsigned long long>(wholeFile), kills, killedAlone,
                static_cast<unsigned long long>(refusals), errorCount, unfinished, check.c_str());
    std::printf("  second table: %llu whole replacements, %llu whole reads, %llu refusals, %d of the kills; "
                "final read: %s\n",
                static_cast<unsigned long long>(shared.replaced.load()),
                static_cast<unsigned long long>(shared.secondReads.load()),
                static_cast<unsigned long long>(shared.secondRefusals.load()), secondKills,
                secondCheck.empty() ? "whole" : secondCheck.c_str());
    for (const auto& [text, count] : errors) std::printf("  %6d  %s\n", count, text.c_str());
    if (std::getenv("QV_CHAOS_LOG")) std::system(("head -c 3000 " + setup.errors).c_str());
    state.counters["operations"] = static_cast<double>(operations);
    state.counters["kills"] = kills;
    state.counters["errors"] = errorCount;
    state.counters["whole_file"] = static_cast<double>(wholeFile);
    state.counters["replaced"] = static_cast<double>(shared.replaced.load());
    state.counters["second_reads"] = static_cast<double>(shared.secondReads.load());
    munmap(memory, sizeof(Shared));
  }
}

BENCHMARK(BM_StationChaos)
    ->ArgsProduct({{4, 8}, {0, 1}})
    ->ArgNames({"stations", "bag"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
