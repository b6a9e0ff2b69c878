// Browsers with saved columns: the pixel geometry of brwStandard, the
// in-place editor of colStandard, and brwInifile's question and column
// entries when it is destroyed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>

#include "library/dialogs/brw_inifile.h"
#include "library/dialogs/brw_standard.h"
#include "library/dialogs/col_standard.h"
#include "library/dialogs/start_procedure.h"
#include "library/util/global_registry.h"
#include "library/util/ini_file.h"
#include "platform/data/db_server.h"
#include "platform/gui/box.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/drawing.h"
#include "platform/runtime/strings.h"
#include "tests/platform/data/data_test_util.h"
#include "tests/support/user_input.h"

namespace data = platform::data;
namespace gui = platform::gui;
namespace rt = platform::runtime;

namespace {

using qvtest::Pump;

// A browser whose column layout is kept in the section "Buchungen".
class BookingsBrowser : public tessaral::brwInifile {
 public:
  // The section name set here is the one Entry and WriteEntries use; 300 is passed to brwInifile
  // as it stands.
  explicit BookingsBrowser(gui::Window& owner) : brwInifile(owner, 300) { SetIniSection("Buchungen"); }
};

// Every test gets a freshly started registry and a shown QVBROWSE_WD dialog to hold its browsers.
// Its settings file is Layout.ini in the test's folder.
class BrowsersTest : public datatest::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // Clearing before starting means entries left by an earlier test cannot reach this one's
    // registry.
    tessaral::AxitGlobal();
    tessaral::Start__();
    ini = folder.win("Layout.ini");
    form = std::make_shared<gui::DialogWindow>(nullptr, gui::ResourceId::Library("QVBROWSE_WD"), false);
    form->Show();
  }
  void TearDown() override {
    {
      // Whatever a test left open closes without questions.
      gui::ScriptedBoxPresenter quiet;
      // The scripted presenter has no replies, and it stays installed through Pump so any question
      // raised by deferred destruction meets it as well.
      gui::ScopedBoxPresenter use(quiet);
      form->Destroy();
      form.reset();
      Pump();
    }
    // The registry is released before the data fixture tears down its folder.
    tessaral::AxitGlobal();
    DataTest::TearDown();
  }

  // Columns are added in list order, which fixes their numbers 1..n, and each add must succeed.
  // Pump lets the header lay the sections out before widths are read.
  template <class B>
  std::shared_ptr<B> MakeBrowser(std::initializer_list<std::pair<const char*, int>> columns) {
    auto browser = std::make_shared<B>(*form);
    for (const auto& [name, width] : columns)
      EXPECT_TRUE(browser->AddColumn(std::make_shared<tessaral::colStandard>(width, rt::Symbol(name))));
    Pump();
    return browser;
  }

  // The user drags the border of a column (from 0) to the right.
  static void DragBorder(gui::DATABROWSER& browser, int logical) {
    QHeaderView* header = browser.View()->horizontalHeader();
    QWidget* viewport = header->viewport();
    const QPoint from(header->sectionViewportPosition(logical) + header->sectionSize(logical) - 1, header->height() / 2);
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
      QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), button, held, Qt::NoModifier);
      QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int dx = 10; dx <= 30; dx += 10) send(QEvent::MouseMove, from + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + QPoint(30, 0), Qt::LeftButton, Qt::NoButton);
    Pump();
  }

  // A new IniFile on each call reads what is on disk at that moment; a missing key reads as "".
  std::string Entry(int number) const { return tessaral::IniFile(ini).GetString("Buchungen", "Spalte" + std::to_string(number)); }
  // Widths of 99 differ from every width the tests add, so any rewrite is visible. The spacing
  // differs per entry so that an untouched file can be recognised, and the third entry carries a
  // fifth part.
  void WriteEntries() {
    tessaral::IniFile file(ini);
    file.WriteString("Buchungen", "Spalte1", "ID, N, 99, 0");
    file.WriteString("Buchungen", "Spalte2", "NAME,C,99,0");
    file.WriteString("Buchungen", "Spalte3", "BETRAG, N, 99, 2, Betrag");
  }

  std::string ini;
  std::shared_ptr<gui::DialogWindow> form;
};

TEST_F(BrowsersTest, GeometryAddsUpPixelWidthsInTheOrderColumnsWereAdded) {
  // An empty browser is 0 wide, and a plain DATACOLUMN is refused, so the count stays 0.
  auto empty = MakeBrowser<tessaral::brwStandard>({});
  EXPECT_EQ(empty->GetWidth(), 0);
  EXPECT_FALSE(empty->AddColumn(std::make_shared<gui::DATACOLUMN>(10, rt::Symbol("ID"))));
  EXPECT_EQ(empty->ColumnCount(), 0);

  auto browser = MakeBrowser<tessaral::brwStandard>({{"ID", 10}, {"NAME", 5}, {"BETRAG", 8}});
  // GetWidth(n) is 1-based in pixels and equals header section n-1. Ten characters give a wider
  // column than five, and the x positions add up the widths before a column.
  const int w1 = browser->GetWidth(1), w2 = browser->GetWidth(2), w3 = browser->GetWidth(3);
  EXPECT_EQ(w1, browser->View()->horizontalHeader()->sectionSize(0));
  EXPECT_GT(w1, w2);
  EXPECT_EQ(browser->GetXPos(1), 0);
  EXPECT_EQ(browser->GetXPos(3), w1 + w2);
  EXPECT_EQ(browser->GetWidth(), w1 + w2 + w3);
  EXPECT_EQ(browser->GetColSize(3), (gui::Dimension{w3, 20}));
  // The origin of column 2 lies w1 to the right of the form's origin x, at y 0.
  EXPECT_EQ(browser->GetColOrigin(2), (gui::Point{form->Origin().x + w1, 0}));

  // Numbers stay those of adding, whatever the columns' places.
  browser->View()->horizontalHeader()->moveSection(0, 2);
  EXPECT_EQ(browser->GetXPos(2), w1);
  EXPECT_EQ(browser->send("GETWIDTH").AsInteger(), w1 + w2 + w3);
}

// In edit style, BeginEdit on column 2 of record 2 gives an editor showing the cell's text trimmed
// to "R2". It uses the registry's EDITFONT, runs in overwrite mode and shares the column's field
// spec, with neither a client edge nor a line-edit frame.
TEST_F(BrowsersTest, TheInPlaceEditorShowsTheTrimmedCellTextInTheEditFontWithoutBorder) {
  dbftest::MakeAreaTable(path, 3);
  auto server = std::make_shared<data::DBSERVER>(rt::Value(path), rt::Value(true));
  auto browser = MakeBrowser<tessaral::brwStandard>({{"ID", 6}, {"NAME", 10}});
  browser->Use(server);
  browser->SetStandardStyle(gui::GBSEDIT);
  auto font = std::dynamic_pointer_cast<gui::FONT>(tessaral::GetGlobal("EDITFONT").AsObject());
  ASSERT_TRUE(font);
  browser->SetEditFont(font);
  server->GoTo(2);

  ASSERT_TRUE(browser->BeginEdit(2));
  gui::Edit* editor = browser->Editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->TextValue(), "R2");
  EXPECT_EQ(editor->Font(), font);
  EXPECT_EQ(editor->Overwrite(), 1);
  EXPECT_EQ(editor->FieldSpec(), browser->GetColumn(2)->FieldSpec());
  EXPECT_FALSE(editor->ExStyle() & gui::WS_EX_CLIENTEDGE);
  EXPECT_FALSE(qobject_cast<QLineEdit*>(editor->Handle())->hasFrame());
  browser->EndEdit(false);
  browser->Destroy();
  server->Close();
}

// Nothing marked the layout as changed, so SaveSetting stays false, no box is shown and no entry
// is written.
TEST_F(BrowsersTest, WithoutAColumnEventDestroyingAsksNothingAndWritesNothing) {
  gui::ScriptedBoxPresenter boxes{gui::BoxReply::Yes};
  gui::ScopedBoxPresenter use(boxes);
  auto browser = MakeBrowser<BookingsBrowser>({{"ID", 6}, {"NAME", 10}});
  browser->SetIniFile(ini);
  EXPECT_FALSE(browser->SaveSetting());
  browser->Destroy();
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(Entry(1), "");
}

// Dragging NAME marks the layout for saving. Destroying asks once, naming the file in upper case
// and the section in upper case in the text; Yes rewrites all three entries in ", " form. NAME is
// stored as its Width() less 2, ID keeps the 6 it was added with, BETRAG keeps its decimals and
// fifth part, and the flag is cleared.
TEST_F(BrowsersTest, AfterTheUserResizedAColumnDestroyingAsksOnceAndYesSaves) {
  gui::ScriptedBoxPresenter boxes{gui::BoxReply::Yes};
  gui::ScopedBoxPresenter use(boxes);
  WriteEntries();
  auto browser = MakeBrowser<BookingsBrowser>({{"ID", 6}, {"NAME", 10}, {"BETRAG", 10}});
  browser->SetIniFile(ini);
  DragBorder(*browser, 1);
  ASSERT_TRUE(browser->SaveSetting());
  const int nameWidth = browser->GetColumn(2)->Width();
  EXPECT_GT(nameWidth, 12);

  browser->Destroy();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Browser in " + rt::Upper(ini));
  EXPECT_EQ(boxes.Boxes()[0].text, "Browser-Konfiguration in Sektion [BUCHUNGEN] sichern?");
  EXPECT_EQ(boxes.Boxes()[0].style, 36u);
  EXPECT_FALSE(boxes.Boxes()[0].owned);
  EXPECT_FALSE(browser->SaveSetting());
  EXPECT_EQ(Entry(1), "ID, N, 6, 0");
  EXPECT_EQ(Entry(2), "NAME, C, " + std::to_string(nameWidth - 2) + ", 0");
  EXPECT_EQ(Entry(3), "BETRAG, N, 10, 2, Betrag");
}

// A column-moved event alone also marks the layout. No writes nothing, so the entries keep their
// original spacing and the flag stays set.
TEST_F(BrowsersTest, NoLeavesTheFileAsItWas) {
  gui::ScriptedBoxPresenter boxes{gui::BoxReply::No};
  gui::ScopedBoxPresenter use(boxes);
  WriteEntries();
  auto browser = MakeBrowser<BookingsBrowser>({{"ID", 6}, {"NAME", 10}, {"BETRAG", 10}});
  browser->SetIniFile(ini);
  gui::ColumnEvent moved{{}, browser->GetColumn(1)};
  browser->ColumnMoved(moved);
  browser->Destroy();
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_TRUE(browser->SaveSetting());
  EXPECT_EQ(Entry(1), "ID, N, 99, 0");
  EXPECT_EQ(Entry(2), "NAME,C,99,0");
}

// Without SetIniFile there is no file to name, so even a changed layout raises no question.
TEST_F(BrowsersTest, WithoutAnIniFileThereIsNothingToAskAbout) {
  gui::ScriptedBoxPresenter boxes{gui::BoxReply::Yes};
  gui::ScopedBoxPresenter use(boxes);
  auto browser = MakeBrowser<BookingsBrowser>({{"ID", 6}});
  DragBorder(*browser, 0);
  ASSERT_TRUE(browser->SaveSetting());
  browser->Destroy();
  EXPECT_TRUE(boxes.Boxes().empty());
}

// SaveSettings writes straight away without asking. Each key is the column's visual place: with ID
// moved to the end, Spalte1 is NAME and Spalte4 is ID, and each entry travels with its column's
// name.
TEST_F(BrowsersTest, EachEntryMovesWithItsColumnToTheKeyOfItsPlace) {
  WriteEntries();
  auto browser = MakeBrowser<BookingsBrowser>({{"ID", 6}, {"NAME", 10}, {"BETRAG", 10}, {"DATUM", 8}});
  // The first column moved to the end.
  browser->View()->horizontalHeader()->moveSection(0, 3);
  browser->SetSaveSetting(true);
  browser->SaveSettings(ini, "Buchungen");
  EXPECT_FALSE(browser->SaveSetting());
  EXPECT_EQ(Entry(1), "NAME, C, 10, 0");
  EXPECT_EQ(Entry(2), "BETRAG, N, 10, 2, Betrag");
  // DATUM had no entry: ChangeToken of the empty text.
  EXPECT_EQ(Entry(3), ", 8");
  EXPECT_EQ(Entry(4), "ID, N, 6, 0");
}

}  // namespace
