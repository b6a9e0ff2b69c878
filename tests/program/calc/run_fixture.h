#pragma once
// Shared pieces of the tests of a calculation's tables: a system folder
// with the shipped base-rate table, a data folder for claim files, a
// private temporary folder, a clock that never waits, recorded boxes, and
// every work area closed at the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/gui/box.h"
#include "platform/runtime/clock.h"
#include "program/calc/buchg.h"
#include "program/calc/claim_layout.h"
#include "tests/program/calc/calc_fixture.h"
#include "tests/support/env.h"
#include "tests/support/native_files.h"
#include "tests/support/temp_dir.h"

namespace calctest {

namespace dbf = platform::dbf;
namespace fs = std::filesystem;
namespace gui = platform::gui;

using qvtest::ReadNative;
using qvtest::Win;
using qvtest::WriteNative;

// A posting with the fields the tests look at.
inline quorvell::BUCHG Posting(const std::string& bart, rt::Date date, double amount, std::uint32_t bnr = 0) {
  quorvell::BUCHG b;
  b.CBART_ = bart;
  b.DBDATUM_ = date;
  b.NBBETRAG_ = amount;
  b.NBNR_ = bnr;
  return b;
}

// Writes postings as rows of a new claim file (the template's layout).
inline void MakeClaimFile(const std::string& winPath, const std::vector<quorvell::BUCHG>& postings) {
  dbf::CreateTable(winPath, quorvell::ClaimFileStructure());
  dbf::WorkAreas areas;
  dbf::UseOptions options;
  options.shared = false;
  if (!areas.Use(winPath, options)) throw std::runtime_error("claim file not opened: " + winPath);
  dbf::WorkArea& area = areas.CurrentArea();
  for (const quorvell::BUCHG& b : postings) {
    if (!area.Append()) throw std::runtime_error("append refused");
    b.WriteFields([&area](std::string_view name, const rt::Value& v) { area.FieldPut(name, v); });
  }
  areas.CloseAll();
}

// Replaces the base-rate table with rows {valid from, rate}.
inline void MakeBaseRates(const std::string& winPath, const std::vector<std::pair<rt::Date, double>>& rows) {
  dbf::CreateTable(winPath, quorvell::BaseRateStructure());
  dbf::WorkAreas areas;
  dbf::UseOptions options;
  options.shared = false;
  if (!areas.Use(winPath, options)) throw std::runtime_error("base rates not opened: " + winPath);
  dbf::WorkArea& area = areas.CurrentArea();
  for (const auto& [from, rate] : rows) {
    if (!area.Append()) throw std::runtime_error("append refused");
    area.FieldPut("BZVON", from);
    area.FieldPut("BZSATZ", rate);
  }
  areas.CloseAll();
}

class RunTest : public CalcTest {
 protected:
  static constexpr std::uint32_t kTick = 4711;

  RunTest()
      : cache_("XDG_CACHE_HOME", dir_.path() + "/cache"),
        clock_({D(5, 3, 2024), 10, 0, 0, 0}, kTick),
        useClock_(clock_),
        useBoxes_(boxes_) {
    fs::create_directories(sysNative(""));
    fs::create_directories(dataNative(""));
    const fs::path shipped = fs::path(QV_BINARY_DIR) / "data" / "system";
    fs::copy_file(shipped / "bzins.qvd", sysNative("bzins.qvd"));
    fs::copy_file(shipped / "bzins.dbt", sysNative("bzins.dbt"));
    app->pathSys = Win(sysNative("")) ;
    app->path = Win(dataNative(""));
  }
  ~RunTest() override { dbf::Areas().CloseAll(); }

  std::string sysNative(const std::string& name) const { return dir_.path() + "/sys/" + name; }
  std::string dataNative(const std::string& name) const { return dir_.path() + "/daten/" + name; }
  std::string tempNative(const std::string& name) const { return dir_.path() + "/cache/quorvell/tmp/" + name; }
  std::string sysWin(const std::string& name) const { return Win(sysNative(name)); }
  std::string dataWin(const std::string& name) const { return Win(dataNative(name)); }
  std::string tempWin(const std::string& name) const { return Win(tempNative(name)); }

  qvtest::TempDir dir_;
  qvtest::ScopedEnv cache_;
  rt::ManualClock clock_;
  rt::ScopedClock useClock_;
  gui::ScriptedBoxPresenter boxes_;
  gui::ScopedBoxPresenter useBoxes_;
};

}  // namespace calctest
