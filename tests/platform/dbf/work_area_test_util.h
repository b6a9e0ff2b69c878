#pragma once
// A small table for the work-area tests, filled through the file layer so
// that the areas under test find it as another station left it; the days
// its DATUM field takes, and its shared open.

#include <set>
#include <string>
#include <vector>

#include "platform/dbf/table_file.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/date.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace dbftest {

inline const platform::dbf::Structure kAreaLayout = {{"ID", 'N', 8, 0},   {"NAME", 'C', 10, 0},
                                                     {"BETRAG", 'N', 10, 2}, {"DATUM", 'D', 8, 0},
                                                     {"OK", 'L', 1, 0},   {"NOTIZ", 'M', 10, 0}};

// Creates the table with records ID 1..count named "R<id>"; the record
// numbers in `deleted` are marked deleted.
inline void MakeAreaTable(const std::string& winPath, int count, const std::set<int>& deleted = {}) {
  platform::dbf::CreateTable(winPath, kAreaLayout);
  platform::dbf::TableFile t = OpenTable(winPath, Exclusive());
  for (int i = 1; i <= count; ++i) {
    t.AppendBlank();
    t.PutField("ID", i);
    t.PutField("NAME", "R" + std::to_string(i));
    t.PutField("BETRAG", 1.5 * i);
    t.PutField("OK", true);
    t.PutField("NOTIZ", "Notiz " + std::to_string(i));
    if (deleted.count(i)) t.SetDeleted(true);
  }
  t.Close();
}

// Day d of 2024 (1 is the first of January); 0 is the empty date.
inline platform::runtime::Date Day(int d) {
  return d == 0 ? platform::runtime::Date() : platform::runtime::Date::FromYmd(2024, 1, 1) + (d - 1);
}

// Opens a table shared in the current area; an empty driver is the default
// one. False when the open is refused.
inline bool OpenShared(platform::dbf::WorkAreas& areas, const std::string& path, const std::string& driver = {}) {
  platform::dbf::UseOptions options;
  options.shared = true;
  options.driver = driver;
  return areas.Use(path, options);
}

}  // namespace dbftest
