// The data browser over a table server: rows that follow the server and
// move it, columns of fields and blocks with their widths and places, what
// the user does to columns and cells, and editing cells in place.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>

#include "platform/data/db_server.h"
#include "platform/data/notification.h"
#include "platform/gui/box.h"
#include "platform/gui/controls.h"
#include "platform/gui/data_browser.h"
#include "platform/gui/dialog.h"
#include "platform/runtime/strings.h"
#include "tests/platform/data/data_test_util.h"
#include "tests/support/user_input.h"

namespace data = platform::data;
namespace gui = platform::gui;
namespace rt = platform::runtime;

namespace {

using qvtest::Pump;

// Records what the browser reports to its own Dispatch and the column
// events, each with the server's record at that moment.
class RecordingBrowser : public gui::DATABROWSER {
 public:
  using DATABROWSER::DATABROWSER;

  long Dispatch(gui::Event& event) override {
    if (event.message == gui::WM_COMMAND && event.control == this) {
      commands.push_back(gui::HiWord(event.wParam));
      if (gui::HiWord(event.wParam) == gui::BRN_CHAR) charParam = event.lParam;
      recnoAtCommand = Server() ? Server()->RecNo() : 0;
    }
    return DATABROWSER::Dispatch(event);
  }
  void ColumnResize(gui::ColumnEvent& event) override { resized.push_back(event.column->NameSym().Name()); }
  void ColumnMoved(gui::ColumnEvent& event) override { moved.push_back(event.column->NameSym().Name()); }

  std::vector<unsigned> commands;
  std::intptr_t charParam = 0;
  std::uint32_t recnoAtCommand = 0;
  std::vector<std::string> resized, moved;
};

class DataBrowserTest : public datatest::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    dbftest::MakeAreaTable(path, 3);
    server = std::make_shared<data::DBSERVER>(rt::Value(path), rt::Value(true));
    form = std::make_shared<gui::DialogWindow>(nullptr, gui::ResourceId::Library("QVBROWSE_WD"), false);
    browser = std::make_shared<RecordingBrowser>(*form, 200);
    for (const char* name : {"ID", "NAME", "BETRAG", "DATUM"})
      browser->AddColumn(std::make_shared<gui::DATACOLUMN>(10, rt::Symbol(name)));
    form->Show();
    browser->Use(server);
    Pump();
  }
  void TearDown() override {
    browser->Destroy();
    form->Destroy();
    browser.reset();
    form.reset();
    Pump();
    server->Close();
    DataTest::TearDown();
  }

  QTableView* View() const { return browser->View(); }
  QPoint CellCenter(int row, int column) const {
    return View()->visualRect(View()->model()->index(row - 1, column - 1)).center();
  }
  static void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
                    Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  }
  void Click(int row, int column, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* viewport = View()->viewport();
    Mouse(viewport, QEvent::MouseButtonPress, CellCenter(row, column), button, button);
    Mouse(viewport, QEvent::MouseButtonRelease, CellCenter(row, column), button, Qt::NoButton);
    Pump();
  }
  void DoubleClick(int row, int column) {
    Click(row, column);
    QWidget* viewport = View()->viewport();
    Mouse(viewport, QEvent::MouseButtonDblClick, CellCenter(row, column), Qt::LeftButton, Qt::LeftButton);
    Mouse(viewport, QEvent::MouseButtonRelease, CellCenter(row, column), Qt::LeftButton, Qt::NoButton);
    Pump();
  }
  // A drag with the left button held on the caption row.
  void DragHeader(QPoint from, QPoint to) {
    QWidget* header = View()->horizontalHeader()->viewport();
    Mouse(header, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    const QPoint step = (to - from) / 4;
    for (int i = 1; i <= 4; ++i)
      Mouse(header, QEvent::MouseMove, from + step * i, Qt::NoButton, Qt::LeftButton);
    Mouse(header, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Mouse(header, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    Pump();
  }
  static void Key(QWidget* widget, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
  }
  // Replaces the editor's text as the user types it.
  void Type(const std::string& text) {
    gui::Edit* editor = browser->Editor();
    ASSERT_NE(editor, nullptr);
    editor->SelectAll();
    editor->Paste(text);
  }
  std::string Name() { return rt::RTrim(server->FieldGet("NAME").AsString()); }

  std::shared_ptr<data::DBSERVER> server;
  std::shared_ptr<gui::DialogWindow> form;
  std::shared_ptr<RecordingBrowser> browser;
};

TEST_F(DataBrowserTest, RowsFollowTheServersMovesChangesAppendsAndDeletes) {
  ASSERT_EQ(browser->RowCount(), 3);
  EXPECT_EQ(browser->RowRecNo(2), 2u);
  // The cell keeps the field's text; the view shows it without the blanks.
  EXPECT_EQ(browser->CellText(2, 2), "R2        ");
  EXPECT_EQ(View()->model()->index(1, 1).data().toString(), "R2");
  EXPECT_EQ(browser->CurrentRow(), 1);

  server->GoBottom();
  EXPECT_EQ(browser->CurrentRow(), 3);
  server->Skip(-1);
  EXPECT_EQ(browser->CurrentRow(), 2);

  server->FieldPut("NAME", "Neu");
  EXPECT_EQ(rt::RTrim(browser->CellText(2, 2)), "Neu");

  server->Append();
  EXPECT_EQ(browser->RowCount(), 4);
  EXPECT_EQ(browser->CurrentRow(), 4);

  // A deleted record is hidden: the browser has no row for the server's.
  server->GoTo(2);
  server->Delete();
  EXPECT_EQ(browser->RowCount(), 3);
  EXPECT_EQ(browser->CurrentRow(), 0);

  // Reading the rows leaves the server where it stood.
  server->GoTo(3);
  browser->Refresh();
  EXPECT_EQ(server->RecNo(), 3u);
  EXPECT_EQ(browser->CurrentRow(), 2);

  // The closing server is let go of.
  server->Close();
  EXPECT_EQ(browser->Server(), nullptr);
  EXPECT_EQ(browser->RowCount(), 0);
}

TEST_F(DataBrowserTest, TheUsersRowMovesTheServerAndARefusedMoveTakesTheRowBack) {
  auto client = std::make_shared<datatest::RecordingClient>();
  server->RegisterClient(client);

  Click(3, 2);
  EXPECT_EQ(server->RecNo(), 3u);
  EXPECT_EQ(client->Codes(), (std::vector<int>{data::kNotifyIntentToMove, data::kNotifyRecordChange}));

  client->allowMove = false;
  Click(1, 2);
  EXPECT_EQ(server->RecNo(), 3u);
  EXPECT_EQ(browser->CurrentRow(), 3);
}

TEST_F(DataBrowserTest, ColumnsShowFieldsAndBlocksInTheirWidthAndPlace) {
  const int charWidth = QFontMetrics(View()->font()).averageCharWidth();
  auto name = browser->GetColumn(rt::Symbol("NAME"));
  ASSERT_TRUE(name);
  // Ten characters of contents and a margin of one on either side.
  EXPECT_EQ(name->Width(), 12);
  EXPECT_EQ(name->PixelWidth(), 12 * charWidth);
  EXPECT_EQ(View()->horizontalHeader()->sectionSize(1), 12 * charWidth);
  EXPECT_EQ(name->Caption(), "NAME");
  name->SetWidth(20);
  EXPECT_EQ(View()->horizontalHeader()->sectionSize(1), 20 * charWidth);
  EXPECT_EQ(name->Width(), 20);

  // A block column asks its block with the block owner; a column linked by
  // name keeps the field it was linked to.
  auto block = std::make_shared<gui::DATACOLUMN>(6, data::HyperLabel(rt::Symbol(), "Satz"));
  block->SetBlock(rt::CodeBlock([](rt::Args a) {
    auto owner = std::dynamic_pointer_cast<data::DATASERVER>(rt::Arg(a, 0).AsObject());
    return rt::Value("#" + std::to_string(owner ? owner->RecNo() : 0));
  }));
  block->SetBlockOwner(rt::Value(server));
  auto linked = std::make_shared<gui::DATACOLUMN>(8, data::HyperLabel(rt::Symbol("BETRAG2"), "Betrag"));
  ASSERT_TRUE(linked->LinkDF(server, rt::Value("betrag")));
  ASSERT_TRUE(browser->AddColumn(block));
  ASSERT_TRUE(browser->AddColumn(linked));
  EXPECT_FALSE(browser->AddColumn(linked));
  EXPECT_EQ(browser->ColumnCount(), 6);
  EXPECT_EQ(browser->CellText(3, 5), "#3");
  EXPECT_EQ(rt::AllTrim(browser->CellText(3, 6)), rt::AllTrim(browser->CellText(3, 3)));
  EXPECT_FALSE(block->IsEditable());
  EXPECT_TRUE(linked->IsEditable());
  EXPECT_EQ(View()->model()->headerData(4, Qt::Horizontal).toString(), "Satz");

  // Places and widths changed by code are not the user's: nothing is
  // reported.
  View()->horizontalHeader()->moveSection(0, 3);
  EXPECT_EQ(browser->GetColumn(1)->VisualPos(), 4);
  EXPECT_EQ(browser->GetColumn(2)->VisualPos(), 1);
  EXPECT_TRUE(browser->moved.empty());
  EXPECT_TRUE(browser->resized.empty());

  // By name, as windows address their browsers.
  EXPECT_EQ(browser->send("GETCOLUMN", {rt::Value(2)}).AsObject(), name);
  EXPECT_EQ(name->get("VISUALPOS")->AsInteger(), name->VisualPos());
}

TEST_F(DataBrowserTest, TheUsersBorderDragAndColumnDragAreReportedOnce) {
  QHeaderView* header = View()->horizontalHeader();
  const int before = browser->GetColumn(2)->PixelWidth();
  const int border = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
  const int y = header->height() / 2;
  DragHeader({border, y}, {border + 40, y});
  EXPECT_EQ(browser->resized, (std::vector<std::string>{"NAME"}));
  EXPECT_GT(browser->GetColumn(2)->PixelWidth(), before);
  EXPECT_TRUE(browser->moved.empty());

  const int idMiddle = header->sectionViewportPosition(0) + header->sectionSize(0) / 2;
  const int end = header->sectionViewportPosition(3) + header->sectionSize(3) - 2;
  DragHeader({idMiddle, y}, {end, y});
  EXPECT_EQ(browser->moved, (std::vector<std::string>{"ID"}));
  EXPECT_EQ(browser->GetColumn(1)->VisualPos(), 4);
  EXPECT_EQ(browser->GetColumn(2)->VisualPos(), 1);
  EXPECT_EQ(browser->resized.size(), 1u);
}

TEST_F(DataBrowserTest, DoubleClicksKeysAndTheRightButtonAreReportedToTheBrowser) {
  browser->SetStandardStyle(gui::GBSREADONLY);
  DoubleClick(2, 2);
  EXPECT_EQ(browser->Editor(), nullptr);
  ASSERT_FALSE(browser->commands.empty());
  EXPECT_EQ(browser->commands.back(), gui::BRN_CELLDBLCLK);
  EXPECT_FALSE(browser->BeginEdit(2));

  Key(View(), Qt::Key_X, "x");
  EXPECT_EQ(browser->commands.back(), gui::BRN_CHAR);
  EXPECT_EQ(browser->LastChar(), "x");
  EXPECT_EQ(browser->charParam, 'x');
  // Typing never searches the rows (which would move the server).
  EXPECT_EQ(server->RecNo(), 2u);

  // The right button makes its row current before it is reported.
  Click(3, 1, Qt::RightButton);
  EXPECT_EQ(browser->commands.back(), gui::BRN_RBUTTONDOWN);
  EXPECT_EQ(browser->recnoAtCommand, 3u);
}

TEST_F(DataBrowserTest, ACellEditedInPlaceIsWrittenIntoTheField) {
  browser->SetStandardStyle(gui::GBSEDIT);
  // A double click opens the cell's editor instead of being reported.
  DoubleClick(2, 2);
  EXPECT_TRUE(browser->commands.empty());
  gui::Edit* editor = browser->Editor();
  ASSERT_NE(editor, nullptr);
  // The platform's editor shows a sunken border.
  EXPECT_TRUE(editor->ExStyle() & gui::WS_EX_CLIENTEDGE);
  EXPECT_TRUE(qobject_cast<QLineEdit*>(editor->Handle())->hasFrame());
  EXPECT_EQ(rt::RTrim(editor->TextValue()), "R2");

  Type("Neu");
  Key(editor->Handle(), Qt::Key_Return);
  Pump();
  EXPECT_EQ(browser->Editor(), nullptr);
  EXPECT_EQ(Name(), "Neu");
  EXPECT_EQ(rt::RTrim(browser->CellText(2, 2)), "Neu");

  // Esc drops what was typed.
  ASSERT_TRUE(browser->BeginEdit(2));
  Type("Weg");
  Key(browser->Editor()->Handle(), Qt::Key_Escape);
  Pump();
  EXPECT_EQ(browser->Editor(), nullptr);
  EXPECT_EQ(Name(), "Neu");
}

TEST_F(DataBrowserTest, ARefusedValueKeepsTheEditorOpenAndTheServerWhereItIs) {
  struct Case {
    int column;
    const char* field;
    const char* typed;
  };
  // A date that does not exist, and a number too wide for its field.
  for (const Case& c : {Case{4, "DATUM", "31.02.2024"}, Case{3, "BETRAG", "123456789"}}) {
    SCOPED_TRACE(c.field);
    gui::ScriptedBoxPresenter boxes;
    gui::ScopedBoxPresenter use(boxes);
    browser->SetStandardStyle(gui::GBSEDIT);
    server->GoTo(2);
    const rt::Value before = server->FieldGet(c.field);
    ASSERT_TRUE(browser->BeginEdit(c.column));
    Type(c.typed);
    Key(browser->Editor()->Handle(), Qt::Key_Return);
    Pump();
    ASSERT_NE(browser->Editor(), nullptr);
    EXPECT_EQ(browser->Editor()->TextValue(), c.typed);
    EXPECT_TRUE(server->FieldGet(c.field).Identical(before));
    EXPECT_FALSE(boxes.Sounds().empty());

    // The server does not leave the record while the editor holds the text.
    EXPECT_FALSE(server->Skip(1));
    EXPECT_EQ(server->RecNo(), 2u);

    Key(browser->Editor()->Handle(), Qt::Key_Escape);
    Pump();
    EXPECT_EQ(browser->Editor(), nullptr);
    EXPECT_TRUE(server->Skip(1));
  }
}

}  // namespace
