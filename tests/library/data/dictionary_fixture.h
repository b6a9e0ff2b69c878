#pragma once
// A system, a data and a report folder with a table dictionary in the
// system folder, written row by row as the tests need it. The dictionary's
// index is not made: the functions under test build it.

#include <filesystem>
#include <string>
#include <vector>

#include "library/data/dictionary_layout.h"
#include "tests/library/data/data_fixture.h"

namespace datatest {

// One dictionary row.
struct Entry {
  std::string alias;
  std::string order;
  std::string name;
  std::string type;
  std::string indexName;
  std::string indexKey;
  std::string indexTag;
  bool readOnly = false;
};

class DictionaryTest : public DataAccessTest {
 protected:
  DictionaryTest() {
    for (const char* folder : {"sys", "dbf", "rep"}) std::filesystem::create_directory(native(folder));
    app_->pathSys = win("sys") + "\\";
    app_->pathDbf = win("dbf") + "\\";
    app_->pathRep = win("rep") + "\\";
  }

  // Writes the dictionary with the rows in the order given, without an
  // index; without the field DB_READONL when asked.
  void MakeDictionary(const std::vector<Entry>& rows, bool withReadOnlyField = true) {
    dbf::Structure layout;
    for (const dbf::FieldDef& field : tessaral::kDictionaryStructure)
      if (withReadOnlyField || field.name != "DB_READONL") layout.push_back(field);
    const std::string path = win("sys/sy_dbf.qvd");
    std::filesystem::remove(native("sys/sy_dbf.ntx"));  // it would not fit the new rows
    dbf::CreateTable(path, layout);
    dbf::WorkAreas areas;
    dbf::UseOptions options;
    options.shared = false;
    ASSERT_TRUE(areas.Use(path, options));
    dbf::WorkArea& area = areas.CurrentArea();
    for (const Entry& row : rows) {
      ASSERT_TRUE(area.Append());
      area.FieldPut("DB_ALIAS", row.alias);
      area.FieldPut("DB_NTXORDR", row.order);
      area.FieldPut("DB_NAME", row.name);
      area.FieldPut("DB_TYPE", row.type);
      area.FieldPut("DB_NTXNAME", row.indexName);
      area.FieldPut("DB_NTXKEY", row.indexKey);
      area.FieldPut("DB_NTXTAG", row.indexTag);
      if (withReadOnlyField) area.FieldPut("DB_READONL", row.readOnly);
    }
    areas.CloseAll();
  }

  // The key expressions of the orders of an area, in list order.
  static std::vector<std::string> Keys(dbf::WorkArea& area) {
    std::vector<std::string> keys;
    for (std::size_t i = 1; i <= area.OrderCount(); ++i) keys.push_back(area.OrderKey(i));
    return keys;
  }

  // The key expression of an index file (path without extension) over a
  // table; empty when the file does not open as an index of it.
  std::string KeyOf(const std::string& winTable, const std::string& winIndex) {
    dbf::WorkAreas areas;
    EXPECT_TRUE(areas.Use(winTable));
    try {
      if (!areas.CurrentArea().OrderListAdd(winIndex)) return {};
    } catch (const std::exception&) {
      return {};
    }
    return areas.CurrentArea().OrderKey(1);
  }
};

}  // namespace datatest
