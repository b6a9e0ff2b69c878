// Every string literal with characters beyond ASCII must carry the _a suffix,
// which turns its UTF-8 source bytes into Windows-1252.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/literal_scan.h"

namespace {

struct ScanCase {
  const char* name;
  const char* source;
  // The 1-based lines where the scan must report an unmarked non-ASCII literal; empty when the
  // source has none.
  std::vector<int> lines;
};

// The sources spell their non-ASCII bytes as escapes, so this file itself
// holds none.
const ScanCase kCases[] = {
    {"plain ascii", "auto s = \"Datei\";", {}},
    {"marked", "auto s = \"M\xC3\xB6glich\"_a;", {}},
    {"unmarked", "auto s = \"M\xC3\xB6glich\";", {1}},
    {"unmarked on line 3", "int a;\n// \xC3\xA4 in a comment\nauto s = \"\xC3\xA4\";", {3}},
    {"block comment", "/* \"\xC3\xA4\" */ int a;", {}},
    {"other suffix", "auto s = \"\xC3\xA4\"_ab;", {1}},
    {"escaped quote inside", "auto s = \"a\\\"\xC3\xA4\";", {1}},
    {"char literal quote", "char q = '\"'; auto s = \"\xC3\xA4\"_a;", {}},
    {"raw string", "auto s = R\"x(\xC3\xA4 \" )x\";", {1}},
    {"raw string marked", "auto s = R\"(\xC3\xA4)\"_a;", {}},
    {"digit separator", "int n = 1'000; auto s = \"\xC3\xA4\";", {1}},
};

TEST(LiteralScan, FindsUnmarkedNonAsciiLiterals) {
  for (const ScanCase& c : kCases) {
    // Streaming the case name into the failure message tells which source a mismatch came from.
    EXPECT_EQ(qvtest::UnmarkedNonAsciiLiterals(c.source), c.lines) << c.name;
  }
}

TEST(LiteralScan, SourceTreeHasNoUnmarkedLiterals) {
  namespace fs = std::filesystem;
  const fs::path root = QV_SOURCE_DIR;
  int scanned = 0;
  for (const char* top : {"platform", "library", "program", "tools", "tests", "bench"}) {
    // A top-level folder that does not exist is skipped, so the list can name folders some trees
    // lack.
    if (!fs::exists(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      auto ext = entry.path().extension();
      // Only regular files ending in .cpp or .h are scanned; directories and other extensions fall
      // through.
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      // Binary mode hands the scan the stored bytes unchanged, line endings included.
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      ++scanned;
      EXPECT_EQ(qvtest::UnmarkedNonAsciiLiterals(text.str()), std::vector<int>{})
          << fs::relative(entry.path(), root);
    }
  }
  // Without this floor a wrong QV_SOURCE_DIR would scan nothing and pass; more than ten files must
  // have been read.
  EXPECT_GT(scanned, 10);
}

}  // namespace
