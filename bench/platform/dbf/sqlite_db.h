#pragma once
// A SQLite database file for the benchmarks that measure the table engine
// against SQLite: opens the file, runs statements and prepares them; any
// failure prints SQLite's message and ends the benchmark.

#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

namespace qvbench {

class SqliteDb {
 public:
  explicit SqliteDb(const std::string& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) Fail("open");
  }
  ~SqliteDb() { sqlite3_close(db_); }
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::fprintf(stderr, "%s: %s\n", sql.c_str(), error ? error : "?");
      abort();
    }
  }
  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) Fail(sql.c_str());
    return statement;
  }
  [[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db_));
    abort();
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace qvbench
