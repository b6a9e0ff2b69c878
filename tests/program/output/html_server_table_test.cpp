// Any table as an HTML table through a data server: the exact lines, the
// field selection, the proportional widths, index and filter, escaping.

#include <gtest/gtest.h>

#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"
#include "program/output/html_writer.h"
#include "tests/program/output/html_test_util.h"
#include "tests/support/native_files.h"

namespace {

namespace dbf = platform::dbf;
namespace rt = platform::runtime;
using quorvell::QVHTM;

// Each test gets a table with three character fields of lengths 8, 10 and 30, three records with
// NOTIZ left empty, and an index on NAME in its own bag. The third record holds markup characters,
// so it shows the escaping and gives the filter something to hide.
class HtmlServerTableTest : public htmltest::HtmlTest {
 protected:
  HtmlServerTableTest() {
    dbf::CreateTable(Table(), {{"NAME", 'C', 8, 0}, {"ORT", 'C', 10, 0}, {"NOTIZ", 'C', 30, 0}});
    dbf::WorkAreas areas;
    // Use must succeed, or the appends below would have no work area to act on.
    EXPECT_TRUE(areas.Use(Table()));
    const std::vector<std::pair<std::string, std::string>> rows = {{"Otto", "Bonn"}, {"Anna", "Köln"_a}, {"<b>", "A&B"}};
    for (const auto& [name, ort] : rows) {
      EXPECT_TRUE(areas.CurrentArea().Append());
      areas.CurrentArea().FieldPut("NAME", name);
      areas.CurrentArea().FieldPut("ORT", ort);
    }
    dbf::OrderCreation byName;
    byName.bag = qvtest::Win(Native("adr_name"));
    byName.keyExpression = "NAME";
    EXPECT_TRUE(areas.CurrentArea().OrderCreate(byName));
  }

  // The table's path in the Windows form that the table functions and BROWSEVIEW2 take.
  std::string Table() const { return qvtest::Win(Native("adr.dbf")); }

  // Browse only names Emitted for these tests: the output of one call on a cleared buffer.
  static std::string Browse(const std::function<void(QVHTM&)>& call) { return Emitted(call); }
};

// Character values keep their trailing blanks up to the field length, so "Otto" shows as eight
// characters and the empty NOTIZ as thirty spaces. "<b>" and "A&B" are escaped as text, and the
// caption closes on a line of its own.
TEST_F(HtmlServerTableTest, EveryFieldInFieldOrderWithWidthsScaledToTheTotal) {
  const std::string html =
      Browse([this](QVHTM& w) { w.BROWSEVIEW2(Table(), "", {}, "Adressen", 500); });
  // Lengths 8, 10 and 30: 9, 11 and 31 of 51, each one more, times 500.
  EXPECT_EQ(html,
            "<P>\r\n<TABLE  BORDER=\"1\">\r\n<TR>\r\n"
            "<TH WIDTH=98><CENTER><B><FONT FACE=\"Arial\">NAME</FONT></B></CENTER></TH>\r\n"
            "<TH WIDTH=118><CENTER><B><FONT FACE=\"Arial\">ORT</FONT></B></CENTER></TH>\r\n"
            "<TH WIDTH=314><CENTER><B><FONT FACE=\"Arial\">NOTIZ</FONT></B></CENTER></TH>\r\n"
            "</TR>\r\n"
            "<TR>\r\n"
            "<TD WIDTH=98><FONT FACE=\"Arial\">Otto    </FONT></TD>\r\n"
            "<TD WIDTH=118><FONT FACE=\"Arial\">Bonn      </FONT></TD>\r\n"
            "<TD WIDTH=314><FONT FACE=\"Arial\">" + std::string(30, ' ') + "</FONT></TD>\r\n"
            "</TR>\r\n"
            "<TR>\r\n"
            "<TD WIDTH=98><FONT FACE=\"Arial\">Anna    </FONT></TD>\r\n"
            "<TD WIDTH=118><FONT FACE=\"Arial\">" + "Köln      "_a + "</FONT></TD>\r\n"
            "<TD WIDTH=314><FONT FACE=\"Arial\">" + std::string(30, ' ') + "</FONT></TD>\r\n"
            "</TR>\r\n"
            "<TR>\r\n"
            "<TD WIDTH=98><FONT FACE=\"Arial\">&lt;b&gt;     </FONT></TD>\r\n"
            "<TD WIDTH=118><FONT FACE=\"Arial\">A&amp;B       </FONT></TD>\r\n"
            "<TD WIDTH=314><FONT FACE=\"Arial\">" + std::string(30, ' ') + "</FONT></TD>\r\n"
            "</TR>\r\n"
            "<CAPTION ALIGN=\"BOTTOM\"><FONT SIZE=1 FACE=\"Arial\">Adressen</FONT>\r\n"
            "</CAPTION>\r\n</TABLE>\r\n<P>\r\n");
}

TEST_F(HtmlServerTableTest, SelectedFieldsInTheIndexOrderUnderTheFilter) {
  const std::string html = Browse([this](QVHTM& w) {
    // The second argument names the index bag, the third the fields wanted, and the last is a
    // filter expression in the engine's syntax that leaves out the markup record.
    w.BROWSEVIEW2(Table(), qvtest::Win(Native("adr_name")), {"ORT", "NAME"}, "", 100, "NAME <> \"<b>\"");
  });
  // Field order, not the order of the selection; 9 and 11 of 20.
  EXPECT_NE(html.find("<TH WIDTH=50><CENTER><B><FONT FACE=\"Arial\">NAME</FONT>"), std::string::npos) << html;
  EXPECT_NE(html.find("<TH WIDTH=60><CENTER><B><FONT FACE=\"Arial\">ORT</FONT>"), std::string::npos) << html;
  EXPECT_EQ(html.find("NOTIZ"), std::string::npos);
  EXPECT_EQ(html.find("&lt;b&gt;"), std::string::npos) << "the filter hides it";
  EXPECT_LT(html.find("Anna"), html.find("Otto")) << "in the order of the index";
}

TEST_F(HtmlServerTableTest, ALowerCaseSelectionMatchesNoField) {
  // Field names are matched with their case, so "name" selects nothing; the header row and one row
  // per record are still written, each empty.
  const std::string html = Browse([this](QVHTM& w) { w.BROWSEVIEW2(Table(), "", {"name"}, "x", 100); });
  EXPECT_EQ(html,
            "<P>\r\n<TABLE  BORDER=\"1\">\r\n<TR>\r\n</TR>\r\n"
            "<TR>\r\n</TR>\r\n<TR>\r\n</TR>\r\n<TR>\r\n</TR>\r\n"
            "<CAPTION ALIGN=\"BOTTOM\"><FONT SIZE=1 FACE=\"Arial\">x</FONT>\r\n</CAPTION>\r\n</TABLE>\r\n<P>\r\n");
}

TEST_F(HtmlServerTableTest, AMissingTableIsTheEnginesError) {
  // The missing file surfaces as the engine's RuntimeError, thrown out through BROWSEVIEW2.
  EXPECT_THROW(Browse([this](QVHTM& w) { w.BROWSEVIEW2(qvtest::Win(Native("fehlt.dbf")), "", {}, "", 100); }),
               rt::RuntimeError);
}

}  // namespace
