#pragma once
// Helpers of the RTF writer's tests: the writer with its state in reach, a
// fixture with scripted boxes, a recording launcher, a fixed clock and a
// temporary folder, and rows of a statement table held in memory.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program/output/output_settings.h"
#include "program/output/rtf_writer.h"
#include "tests/program/output/output_test_util.h"

namespace rtftest {

// The writer with its state (State()) reachable from the tests.
class TestRtf : public quorvell::QVRTF {
 public:
  using QVRTF::QVRTF;
  // The writer's state, for the tests to read and set.
  quorvell::RtfWriterState& State() { return *this; }
  const quorvell::RtfWriterState& State() const { return *this; }

  // What the writer wrote after the given number of bytes of its buffer.
  std::string Since(std::size_t mark) const { return GETCODE().substr(mark); }
};

// The statement's four table layouts.
inline std::vector<quorvell::RtfLayout> StatementLayouts() {
  return {{100}, {50, 50}, {6, 24, 4, 9, 5, 9, 8, 9, 8, 9, 9}, {25, 25, 25, 25}};
}

// Boxes answer from a script, documents open nowhere, the date is
// 15.03.2024 at 09:05 and the tick count 4711; the temporary folder lies in
// the test's own folder; the author line is "Kanzlei Muster".
class RtfFixture : public outtest::OutputTest {
 protected:
  RtfFixture() : OutputTest({platform::runtime::Date::FromYmd(2024, 3, 15), 9, 5, 42, 0}) {}

  quorvell::ScopedOutputSettings settings{quorvell::OutputSettings{"Kanzlei Muster", "", "", "", ""}};
};

// Rows of a statement table held in memory: each row maps field names to
// values; a field a row lacks reads as nil.
class MemoryRows : public quorvell::RtfRowSource {
 public:
  using Row = std::map<std::string, platform::runtime::Value>;
  explicit MemoryRows(std::vector<Row> rows) : rows_(std::move(rows)) {}

  bool AtEnd() const override { return at_ >= rows_.size(); }
  platform::runtime::Value Field(std::string_view name) const override {
    if (AtEnd()) return {};
    auto it = rows_[at_].find(std::string(name));
    return it == rows_[at_].end() ? platform::runtime::Value() : it->second;
  }
  void Skip() override { ++at_; }

 private:
  std::vector<Row> rows_;
  std::size_t at_ = 0;
};

// The eleven columns of the statement table and their headers.
inline std::vector<std::string> StatementFields() {
  return {"BDATUM", "BTEXT", "HNR", "BBETRAG", "TZSATZ", "HBETRAG", "HZINSEN", "KOSTENVZ", "KZINSEN", "KOSTENUZ",
          "GBETRAG"};
}
inline std::vector<std::string> StatementHeaders() {
  return {"Datum",
          "Buchungstext",
          "HF-|Nr.",
          "Betrag|EUR",
          "Total-|Zinssatz|%",
          "Hauptsache|EUR",
          "Zinsen aus|Hauptsache|EUR",
          "Kosten/Ausl.|verzinsl.|EUR",
          "Zinsen aus|Kosten/Ausl.|EUR",
          "Kosten/Ausl.|zinslos|EUR",
          "Gesamt-|forderung|EUR"};
}

// How often a text occurs in another.
inline int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace rtftest
