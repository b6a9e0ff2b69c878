// The HTML table built as objects: the exact markup of a small table, the
// write rules of the attributes, heading rows and cells, rows from arrays,
// and the file the table writes.

#include "program/output/html_table_model.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/runtime/convert.h"
#include "platform/runtime/date.h"
#include "tests/support/native_files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace rt = platform::runtime;
using quorvell::HTMLCELL;
using quorvell::HTMLROW;
using quorvell::HTMLTABLE;

// Builds a row with one text cell per given string, in order; ADDCELL and ADDROW take shared
// pointers.
std::shared_ptr<HTMLROW> RowOf(std::initializer_list<const char*> contents) {
  auto row = std::make_shared<HTMLROW>();
  for (const char* text : contents) row->ADDCELL(std::make_shared<HTMLCELL>(rt::Value(text)));
  return row;
}

TEST(HtmlTableModel, ANewTableWithOneCell) {
  HTMLTABLE table;
  // A table without rows shows nothing at all, not even empty table tags.
  EXPECT_EQ(table.SHOW(), "") << "no rows, no table";
  table.ADDROW(RowOf({"Anna"}));
  // A null row is accepted without error and adds nothing, as the next expectation shows a single
  // row.
  table.ADDROW(nullptr);
  // The defaults show as border 1, padding 5 and spacing 0, and every cell and row ends in CR LF.
  EXPECT_EQ(table.SHOW(), "<table border=1 cellpadding=5 cellspacing=0><tr><td>Anna</td>\r\n</tr>\r\n</table>\r\n");
  // No border drops the attribute; padding 0 is still written.
  table.Set("BORDER", rt::Value(std::int64_t{0}));
  table.Set("CELLPADDING", rt::Value(std::int64_t{0}));
  EXPECT_EQ(table.SHOW(), "<table cellpadding=0 cellspacing=0><tr><td>Anna</td>\r\n</tr>\r\n</table>\r\n");
}

TEST(HtmlTableModel, WriteRulesKeepTheOldValueForWhatTheyRefuse) {
  struct Case {
    const char* attribute;
    rt::Value written;
    rt::Value stored;
  };
  // Each case writes one value into the same cell and expects both Set's answer and a later Get to
  // give the stored value. A refused value, such as "justify" or a date as width, leaves the value
  // of the case before, so the cases depend on their order. Alignment words are stored in upper
  // case and a numeric width as text.
  const Case cases[] = {
      {"ALIGNMENT", rt::Value("center"), rt::Value("CENTER")},
      {"ALIGNMENT", rt::Value("justify"), rt::Value("CENTER")},
      {"VALIGN", rt::Value("Bottom"), rt::Value("BOTTOM")},
      {"WIDTH", rt::Value(std::int64_t{50}), rt::Value("50")},
      {"WIDTH", rt::Value(rt::Date::FromYmd(2024, 1, 1)), rt::Value("50")},
      {"WIDTH", rt::Value("80%"), rt::Value("80%")},
      {"BGCOLOR", rt::Value("#ff0000"), rt::Value("#ff0000")},
      {"COLSPAN", rt::Value(std::int64_t{2}), rt::Value(std::int64_t{2})},
  };
  HTMLCELL cell(rt::Value("x"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.attribute) + " := " + rt::AsText(c.written));
    EXPECT_TRUE(cell.Set(c.attribute, c.written).Identical(c.stored));
    EXPECT_TRUE(cell.Get(c.attribute).Identical(c.stored));
  }
  // Only attributes that were set appear, in a fixed order of their own rather than the order they
  // were set in.
  EXPECT_EQ(cell.SHOW(false),
            "<td align=CENTER valign=BOTTOM width=80% colspan=2 bgcolor=#ff0000>x</td>\r\n");
  // Frame words are stored in lower case; through the class table as well.
  HTMLTABLE table;
  // The lower-case set and get go through the class table, and get answers with a pointer.
  table.set("FRAME", rt::Value("HSides"));
  EXPECT_EQ(table.get("FRAME")->AsString(), "hsides");
  table.set("FRAME", rt::Value("round"));
  EXPECT_EQ(table.get("FRAME")->AsString(), "hsides");
}

TEST(HtmlTableModel, CellAttributesInTheirOrderAndTheQuotedStyle) {
  // SHOW(true) writes a th heading cell. A row span of 0 is left out, a true NOWRAP is written as
  // a bare word and only the style value is quoted; here the attributes come out in the reverse of
  // the order they were set.
  HTMLCELL cell(rt::Value(std::int64_t{7}));
  cell.Set("STYLE", rt::Value("color: red"));
  cell.Set("NOWRAP", rt::Value(true));
  cell.Set("BORDERCOLORDARK", rt::Value("d"));
  cell.Set("BORDERCOLORLIGHT", rt::Value("l"));
  cell.Set("ROWSPAN", rt::Value(std::int64_t{0}));
  EXPECT_EQ(cell.SHOW(true), "<th bordercolorlight=l bordercolordark=d nowrap style=\"color: red\">7</th>\r\n");
}

TEST(HtmlTableModel, HeadingRowsCaptionAndRowsFromArrays) {
  HTMLTABLE table;
  table.Set("CAPTION", rt::Value("Liste"));
  // The HEADING array becomes a heading row of th cells, shown first and not counted in Rows().
  // ADDARRAY makes one row per element, with a nested array becoming a row of several cells, which
  // gives three rows.
  table.Set("HEADING", rt::Value(rt::Array{rt::Value("Name"), rt::Value(std::int64_t{2})}));
  table.ADDARRAY({rt::Value(std::int64_t{1}), rt::Value(rt::Array{rt::Value("a"), rt::Value("b")}),
                  rt::Value(rt::Date::FromYmd(2024, 3, 5))});
  ASSERT_EQ(table.Rows().size(), 3u);
  EXPECT_EQ(table.Rows()[1]->Cells().size(), 2u);
  auto heading = RowOf({"H"});
  heading->Set("HEADING", rt::Value(true));
  // A row whose own HEADING is true also shows its cells as th, wherever it stands.
  table.ADDROW(heading);
  EXPECT_EQ(table.SHOW(),
            "<table border=1 cellpadding=5 cellspacing=0> <caption  align=Left valign=Top>Liste</caption>"
            "<tr><th>Name</th>\r\n<th>2</th>\r\n</tr>\r\n"
            "<tr><td>1</td>\r\n</tr>\r\n"
            "<tr><td>a</td>\r\n<td>b</td>\r\n</tr>\r\n"
            "<tr><td>05.03.2024</td>\r\n</tr>\r\n"
            "<tr><th>H</th>\r\n</tr>\r\n"
            "</table>\r\n");
}

TEST(HtmlTableModel, ShowWritesTheTableToAFileOnlyWhenItHasRows) {
  qvtest::TempDir dir;
  const std::string path = qvtest::Win(dir.path() + "/t.htm");
  HTMLTABLE table;
  // With no rows, SHOW returns empty text and the file is not even created.
  EXPECT_EQ(table.SHOW(path), "");
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/t.htm"));
  // A longer file is written first to show that the table replaces its content whole instead of
  // overwriting only its start.
  qvtest::WriteNative(dir.path() + "/t.htm", std::string(500, 'x'));
  table.ADDROW(RowOf({"a"}));
  const std::string html = table.SHOW(path);
  EXPECT_EQ(qvtest::ReadNative(dir.path() + "/t.htm"), html) << "the old content is replaced";
  // A folder that does not exist: the text all the same, nothing reported.
  EXPECT_EQ(table.SHOW(qvtest::Win(dir.path() + "/fehlt/t.htm")), html);
}

}  // namespace
