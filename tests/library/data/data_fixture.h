#pragma once
// Shared pieces of the data-access tests: a scratch folder addressed by
// Windows paths, a private temporary folder, a clock that never waits, a
// box presenter that records, an application object with the folders, and
// every work area closed at the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/gui/box.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/settings.h"
#include "tests/support/env.h"
#include "tests/support/native_files.h"
#include "tests/support/temp_dir.h"

namespace datatest {

namespace dbf = platform::dbf;
namespace gui = platform::gui;
namespace rt = platform::runtime;

using qvtest::ReadNative;
using qvtest::Win;
using qvtest::WriteNative;

// Fields of the small table the tests open.
inline const dbf::Structure kLayout = {
    {"ID", 'N', 6, 0}, {"NAME", 'C', 10, 0}, {"BETRAG", 'N', 10, 2}, {"DATUM", 'D', 8, 0}, {"NOTIZ", 'M', 10, 0}};

class DataAccessTest : public testing::Test {
 protected:
  static constexpr std::uint32_t kTick = 4711;

  DataAccessTest()
      : cache_("XDG_CACHE_HOME", dir_.path() + "/cache"),
        clock_({rt::Date::FromYmd(2024, 3, 5), 10, 0, 0, 0}, kTick),
        useClock_(clock_),
        useBoxes_(boxes_),
        app_(std::make_shared<rt::MinimalAppObject>()) {
    app_->pathSys = Win(dir_.path()) + "\\";
    app_->messageSink = [this](const std::string&, const std::string& text) { errors_.push_back(text); };
    rt::SetMyAppObject(app_);
  }
  ~DataAccessTest() override {
    dbf::Areas().CloseAll();
    rt::SetMyAppObject(nullptr);
  }

  std::string native(const std::string& name) const { return dir_.path() + "/" + name; }
  std::string win(const std::string& name) const { return Win(native(name)); }
  // The temporary folder as the library names it (ends in "\").
  std::string tempFolder() const { return Win(dir_.path() + "/cache/quorvell/tmp") + "\\"; }
  std::string tempNative(const std::string& name) const { return dir_.path() + "/cache/quorvell/tmp/" + name; }

  // A table of `count` records (ID 1.., NAME "R<id>", a memo text each).
  void MakeTable(const std::string& winPath, int count) {
    dbf::CreateTable(winPath, kLayout);
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = false;
    ASSERT_TRUE(areas.Use(winPath, options));
    dbf::WorkArea& area = areas.CurrentArea();
    for (int i = 1; i <= count; ++i) {
      ASSERT_TRUE(area.Append());
      area.FieldPut("ID", i);
      area.FieldPut("NAME", "R" + std::to_string(i));
      area.FieldPut("BETRAG", 1.5 * i);
      area.FieldPut("DATUM", rt::Date::FromYmd(2024, 1, i));
      area.FieldPut("NOTIZ", "Notiz " + std::to_string(i));
    }
    areas.CloseAll();
  }

  // An index file (path without extension) on ID for the table.
  void MakeIndex(const std::string& winTable, const std::string& winIndex) {
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = false;
    ASSERT_TRUE(areas.Use(winTable, options));
    dbf::OrderCreation creation;
    creation.bag = winIndex;
    creation.keyExpression = "ID";
    ASSERT_TRUE(areas.CurrentArea().OrderCreate(creation));
    areas.CloseAll();
  }

  qvtest::TempDir dir_;
  qvtest::ScopedEnv cache_;
  rt::ScopedSettings settings_;
  rt::ManualClock clock_;
  rt::ScopedClock useClock_;
  gui::ScriptedBoxPresenter boxes_;
  gui::ScopedBoxPresenter useBoxes_;
  std::shared_ptr<rt::MinimalAppObject> app_;
  std::vector<std::string> errors_;
};

}  // namespace datatest
