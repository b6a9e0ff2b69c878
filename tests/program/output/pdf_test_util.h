#pragma once
// Helpers of the PDF writer's tests: a writer with its state in reach, a
// fixture with scripted boxes, a recording launcher, a fixed clock and a
// temporary folder, and the independent checks (qpdf, poppler, the
// cross-reference table read back).

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program/output/pdf_writer.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/program/output/output_test_util.h"
#include "tests/support/run_command.h"

namespace pdftest {

// The writer with its state (State()) and the table printing steps
// reachable from the tests.
class TestPdf : public quorvell::QVPDF {
 public:
  using QVPDF::QVPDF;
  // The writer's state, for the tests to read and set.
  quorvell::PdfWriterState& State() { return *this; }
  const quorvell::PdfWriterState& State() const { return *this; }
  using QVPDF::PrintBrowseHeader_;
  using QVPDF::PrintBrowseRecord_;
  using QVPDF::CloseBrowseTable_;
  using QVPDF::CurrentWidths_;
  using QVPDF::FitsOneLine_;

  // Hooks a test may fill; they count how often they ran.
  std::function<void(TestPdf&)> onHeader;
  std::function<void(TestPdf&)> onFooter;
  int headers = 0;
  int footers = 0;
  bool footerSawFlag = false;

  void HEADER() override {
    ++headers;
    if (onHeader) onHeader(*this);
  }
  void FOOTER() override {
    ++footers;
    footerSawFlag = LINFOOTER_;
    if (onFooter) onFooter(*this);
  }
};

// Boxes answer from a script, documents open nowhere, the date is
// 15.03.2024 and the tick count 4711; the temporary folder lies in the
// test's own folder.
class PdfFixture : public outtest::OutputTest {
 protected:
  PdfFixture() : OutputTest({platform::runtime::Date::FromYmd(2024, 3, 15), 9, 30, 0, 0}) {}
};

// The folder of the width tables the build generates, as a Windows path
// with its closing backslash.
inline std::string BuiltFontFolder() { return ostest::Win(std::string(QV_BINARY_DIR) + "/data/system") + "\\"; }

// Runs a checking tool; its exit code and everything it printed, its
// warnings and errors included (they explain a failure).
using qvtest::CommandResult;
inline CommandResult RunTool(const std::string& command) { return qvtest::RunCommand(command + " 2>&1"); }

inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// qpdf --check on a file: true when it finds no error and no warning.
inline ::testing::AssertionResult QpdfChecks(const std::string& nativePath) {
  CommandResult r = RunTool("qpdf --check " + Quoted(nativePath));
  if (r.exitCode == 0 && r.output.find("No syntax or stream encoding errors found") != std::string::npos &&
      r.output.find("WARNING") == std::string::npos)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "qpdf --check (exit " << r.exitCode << "):\n" << r.output;
}

// Every entry of the cross-reference table points at the line "<n> 0 obj"
// of its object, and startxref at the line "xref".
inline ::testing::AssertionResult XrefPointsAtObjects(const std::string& pdf) {
  const std::size_t sx = pdf.rfind("startxref\n");
  if (sx == std::string::npos) return ::testing::AssertionFailure() << "no startxref";
  const std::size_t xref = std::stoull(pdf.substr(sx + 10));
  if (pdf.compare(xref, 5, "xref\n") != 0) return ::testing::AssertionFailure() << "startxref misses the table";
  std::size_t pos = xref + 5;
  const std::size_t eol = pdf.find('\n', pos);
  const std::string header = pdf.substr(pos, eol - pos);
  const int count = std::stoi(header.substr(2));
  pos = eol + 1;
  if (pdf.compare(pos, 20, "0000000000 65535 f \n") != 0) return ::testing::AssertionFailure() << "free entry";
  for (int i = 1; i < count; ++i) {
    const std::string entry = pdf.substr(pos + 20 * static_cast<std::size_t>(i), 20);
    if (entry.size() != 20 || entry.substr(10) != " 00000 n \n")
      return ::testing::AssertionFailure() << "entry " << i << " is not 20 bytes: " << entry;
    const std::size_t offset = std::stoull(entry.substr(0, 10));
    const std::string expected = std::to_string(i) + " 0 obj\n";
    if (pdf.compare(offset, expected.size(), expected) != 0)
      return ::testing::AssertionFailure() << "object " << i << " is not at " << offset;
  }
  return ::testing::AssertionSuccess();
}

// The lines of a text, split at line feeds.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The content of page p's stream: the bytes between "stream\n" and
// "endstream" of the object numbered 3p.
inline std::string PageContent(const std::string& pdf, int page) {
  const std::string head = std::to_string(3 * page) + " 0 obj\n";
  std::size_t at = pdf.find("\n" + head);
  if (at == std::string::npos) return {};
  at = pdf.find("stream\n", at) + 7;
  const std::size_t end = pdf.find("endstream\n", at);
  return pdf.substr(at, end - at);
}

}  // namespace pdftest
