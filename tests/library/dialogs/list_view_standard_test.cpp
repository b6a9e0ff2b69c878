// The library's list view: sorting by a column with caption markers, the
// comparators, the item properties written to the control, the extended
// style, auto-sizing and the debug dump.

#include <QTreeWidget>

#include "platform/gui/qt_text.h"
#include "platform/os/debug.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"
#include "tests/library/dialogs/views_fixture.h"

using namespace qvtest_dialogs;
using tessaral::livStandard;
using Compared = livStandard::Compared;

namespace {

// Each test gets a freshly shown form and a plain pointer to the list it owns; the pointer stays
// valid until TearDown destroys the form and pumps the events that follow.
class ListViewStandard : public testing::Test {
 protected:
  void SetUp() override {
    form = ShownViews<ViewsForm>();
    list = form->list.get();
  }
  void TearDown() override {
    form->Destroy();
    Pump();
  }

  void Columns(std::initializer_list<std::pair<const char*, const char*>> columns) {
    // Columns are added in the order given, so the first pair is column 1 and header section 0.
    for (const auto& [name, caption] : columns) list->AddColumn(std::make_shared<gui::ListViewColumn>(name, caption));
  }
  // The name is stored as a text and the amount as a value under BETRAG, which the value
  // comparators read; the image index defaults to 0.
  void Row(const char* name, rt::Value amount, int image = 0) {
    gui::ListViewItem item;
    item.SetText("NAME", name);
    item.SetValue("BETRAG", std::move(amount));
    item.SetImageIndex(image);
    list->AddItem(item);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // Item numbers are 1-based and read in display order, so Names reflects the order after the
    // latest sort.
    for (int i = 1; i <= list->ItemCount(); ++i) names.push_back(list->GetItemAttributes(i)->GetText("NAME"));
    return names;
  }
  std::string Caption(const char* column) const { return list->GetColumn(rt::Symbol(column))->Caption(); }
  // The caption the widget shows.
  std::string Shown(int section) const {
    // It reads the Qt header item, so it checks what reached the widget and not only the column
    // object's caption.
    return gui::FromQString(qobject_cast<QTreeWidget*>(list->Handle())->headerItem()->text(section));
  }

  std::shared_ptr<ViewsForm> form;
  livStandard* list = nullptr;
};

TEST_F(ListViewStandard, EachSortFlipsTheDirectionAndMovesTheMarker) {
  Columns({{"NAME", "Name"}, {"BETRAG", "Betrag"}});
  Row("b", rt::Value(1));
  Row("c", rt::Value(3));
  Row("a", rt::Value(2));
  // Before any sort there is no sort column and SortUp is false, so the first sort flips it to
  // ascending.
  EXPECT_TRUE(list->SortColumn().IsEmpty());
  EXPECT_FALSE(list->SortUp());

  struct Step {
    const char* column;
    bool up;
    const char* nameCaption;
    const char* amountCaption;
    std::vector<std::string> names;
  };
  const Step steps[] = {
      {"NAME", true, " / Name", "Betrag", {"a", "b", "c"}},
      {"NAME", false, " \\ Name", "Betrag", {"c", "b", "a"}},
      // Another column takes the opposite of the call before.
      {"BETRAG", true, "Name", " / Betrag", {"b", "a", "c"}},
      {"NAME", false, " \\ Name", "Betrag", {"c", "b", "a"}},
  };
  for (const Step& step : steps) {
    list->SetSortColumn(rt::Symbol(step.column));
    EXPECT_EQ(list->SortUp(), step.up) << step.column;
    EXPECT_EQ(Caption("NAME"), step.nameCaption) << step.column;
    EXPECT_EQ(Caption("BETRAG"), step.amountCaption) << step.column;
    EXPECT_EQ(Names(), step.names) << step.column;
    EXPECT_EQ(list->LastSortColumn(), rt::Symbol(step.column));
  }
  // Header section 0 shows the descending marker, so the caption reached the widget too.
  EXPECT_EQ(Shown(0), " \\ Name");

  // A caller that wants a direction sets the opposite first.
  list->SetSortUp(false);
  // SortUp false is flipped to true by the sort, so NAME comes out ascending: a, b, c.
  list->SetSortColumn("NAME");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Caption("NAME"), " / Name");

  // A column the list lacks is an error.
  EXPECT_THROW(list->SetSortColumn("FEHLT"), rt::RuntimeError);
}

TEST_F(ListViewStandard, MarkerRemovalTakesEveryBlankSlashBlank) {
  // Removing the marker takes out every " / " in the caption, its own included: "Soll / Haben"
  // becomes "SollHaben" on the first sort and stays so when another column is sorted.
  Columns({{"NAME", "Soll / Haben"}, {"BETRAG", "Betrag"}});
  Row("a", rt::Value(1));
  list->SetSortColumn("NAME");
  EXPECT_EQ(Caption("NAME"), " / SollHaben");
  list->SetSortColumn("BETRAG");
  EXPECT_EQ(Caption("NAME"), "SollHaben");
}

TEST_F(ListViewStandard, SortingMethodsByNameChooseTheComparator) {
  Columns({{"NAME", "Name"}, {"BETRAG", "Betrag"}});
  Row("a", rt::Value("1.000"));
  Row("b", rt::Value("999"));
  Row("c", rt::Value("12,5"));
  // Column values: texts in byte order.
  list->SetSortColumn("BETRAG");
  // Byte order: "1.000" and "12,5" share '1', then '.' sorts before '2', and "12,5" sorts before
  // "999" since '1' < '9', so a, c, b.
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c", "b"}));
  // Numbers read from the texts.
  EXPECT_TRUE(list->set("SORTINGUPMETHOD", rt::Value(rt::Symbol("SORTINGUPVAL"))));
  EXPECT_TRUE(list->set("SORTUP", rt::Value(false)));
  list->send("SETSORTCOLUMN", {rt::Value(rt::Symbol("BETRAG"))});
  // SORTUP false flips to ascending, and read as numbers the amounts 12.5, 999 and 1000 give c, b,
  // a.
  EXPECT_EQ(Names(), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(list->get("SORTCOLUMN")->AsSymbol(), rt::Symbol("BETRAG"));
  // Assigning SORTCOLUMN by property only records the column; the order stays c, b, a.
  EXPECT_TRUE(list->set("SORTCOLUMN", rt::Value(rt::Symbol("NAME"))));
  EXPECT_EQ(list->SortColumn(), rt::Symbol("NAME"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"c", "b", "a"}));  // assigning sorts nothing
}

// Two items with the given cells; the comparator asked in both orders.
struct ComparatorCase {
  // A label printed with each failing case.
  const char* what;
  Compared compared;
  rt::Value first;
  rt::Value second;
  int up;  // the ascending comparator for (first, second); descending is its opposite
  // The image indices matter only for Compared::Images; value cases leave them at 0.
  int firstImage = 0;
  int secondImage = 0;
};

TEST_F(ListViewStandard, ComparatorsByKindInBothDirections) {
  Columns({{"SPALTE", "Spalte"}});
  // Worked cases: "12.50" reads as 1250, so it equals "1250"; "1.000,5" is 1000.5, above 1000.25;
  // the byte of "Ä" lies above 'Z'; as Values, "10" and "2" compare as texts and '1' < '2' gives
  // -1.
  const ComparatorCase cases[] = {
      {"numbers from texts: 1.000 is 1000", Compared::Numbers, rt::Value("1.000"), rt::Value("999"), 1},
      {"numbers from texts: 12.50 is 1250", Compared::Numbers, rt::Value("12.50"), rt::Value("1250"), 0},
      {"numbers from texts: decimal comma", Compared::Numbers, rt::Value("1.000,5"), rt::Value("1000,25"), 1},
      {"texts in byte order", Compared::Texts, rt::Value("abc"), rt::Value("ABC"), 1},
      {"upper-cased texts equal", Compared::UpperTexts, rt::Value("abc"), rt::Value("ABC"), 0},
      {"umlauts above ASCII", Compared::Texts, rt::Value("Ärger"_a), rt::Value("Zahl"), 1},
      {"a text that begins another", Compared::Texts, rt::Value("Schmidt"), rt::Value("Schmid"), 1},
      {"the shorter first", Compared::Texts, rt::Value("Schmid"), rt::Value("Schmidt"), -1},
      {"empty text first", Compared::Texts, rt::Value("x"), rt::Value(""), 1},
      {"values: numbers", Compared::Values, rt::Value(10), rt::Value(2), 1},
      {"values: integer and float", Compared::Values, rt::Value(2), rt::Value(2.0), 0},
      {"values: texts as texts", Compared::Values, rt::Value("10"), rt::Value("2"), -1},
      {"values: dates", Compared::Values, rt::Value(rt::Date(100)), rt::Value(rt::Date(99)), 1},
      {"images", Compared::Images, rt::Value(), rt::Value(), -1, 1, 3},
      {"images equal", Compared::Images, rt::Value(), rt::Value(), 0, 2, 2},
  };
  for (const ComparatorCase& c : cases) {
    gui::ListViewItem a, b;
    a.SetValue("SPALTE", c.first);
    b.SetValue("SPALTE", c.second);
    a.SetImageIndex(c.firstImage);
    b.SetImageIndex(c.secondImage);
    // With no sort column Compare answers 0 for every kind, since there is no cell to read.
    list->AssignSortColumn(rt::Symbol());
    EXPECT_EQ(list->Compare(a, b, c.compared, true, false), 0) << c.what << ": no sort column";
    list->AssignSortColumn("SPALTE");
    EXPECT_EQ(list->Compare(a, b, c.compared, true, false), c.up) << c.what;
    // Descending is the exact negation of ascending, so equal pairs give 0 both ways.
    EXPECT_EQ(list->Compare(a, b, c.compared, false, false), -c.up) << c.what;
  }
}

TEST_F(ListViewStandard, NamedComparatorsAnswerTheirKindAndDirection) {
  Columns({{"SPALTE", "Spalte"}});
  for (int i = 0; i < 3; ++i) list->AddItem(gui::ListViewItem());
  // The comparators read the cells of the assigned sort column, here SPALTE.
  list->AssignSortColumn("SPALTE");
  auto x = std::make_shared<gui::ListViewItem>();
  auto y = std::make_shared<gui::ListViewItem>();
  x->SetItemIndex(1);
  y->SetItemIndex(2);
  x->SetText("SPALTE", "1.000");
  y->SetText("SPALTE", "999");
  x->SetImageIndex(3);
  y->SetImageIndex(1);
  // "1.000" < "999" as texts, 1000 > 999 as numbers, image 3 > 1.
  const std::pair<const char*, int> cases[] = {
      {"SORTINGUP", -1},        {"SORTINGDOWN", 1},      {"SORTINGUPVALUE", -1},  {"SORTINGDOWNVALUE", 1},
      {"SORTINGUPTEXT", -1},    {"SORTINGDOWNTEXT", 1},  {"SORTINGUPTEXTUPPER", -1},
      {"SORTINGDOWNTEXTUPPER", 1}, {"SORTINGUPVAL", 1},  {"SORTINGDOWNVAL", -1}, {"SORTINGUPIMAGE", 1},
      {"SORTINGDOWNIMAGE", -1}, {"SORTINGUPSUM", -1},    {"SORTINGDOWNSUM", 1},   {"SORTINGUPVALSUM", -1},
      {"SORTINGDOWNVALSUM", 1}, {"SORTINGUPTEXTUPPERSUM", -1}, {"SORTINGDOWNTEXTUPPERSUM", 1},
  };
  // Each DOWN name answers the negation of its UP name; the plain, VALUE and TEXT forms answer -1
  // like a text comparison, VAL 1 like a number comparison, IMAGE 1 by image index.
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(list->send(name, {rt::Value(x), rt::Value(y)}).AsInteger(), expected) << name;
}

TEST_F(ListViewStandard, SumComparatorsRankTheTotalsRowEqualToAll) {
  Columns({{"NAME", "Name"}, {"BETRAG", "Betrag"}});
  Row("c", rt::Value(30));
  Row("a", rt::Value(10));
  Row("e", rt::Value(50));
  Row("b", rt::Value(20));
  Row("Summe", rt::Value(110));
  list->AssignSortColumn("BETRAG");
  // Item 5 is the totals row "Summe" with 110; each Sum comparator below ranks it equal to each
  // other row, in either argument order.
  const auto total = list->GetItemAttributes(5);
  for (int i = 1; i <= 4; ++i) {
    const auto item = list->GetItemAttributes(i);
    EXPECT_EQ(list->SortingUpValSum(*item, *total), 0) << i;
    EXPECT_EQ(list->SortingDownValSum(*total, *item), 0) << i;
    EXPECT_EQ(list->SortingUpSum(*total, *item), 0) << i;
    EXPECT_EQ(list->SortingDownTextUpperSum(*item, *total), 0) << i;
    // Without the Sum rule the totals row ranks by its amount.
    EXPECT_EQ(list->SortingUpValue(*item, *total), -1) << i;
  }
  // Sorted both ways, the totals row stays last.
  list->SetSortingUpMethod("SORTINGUPVALSUM");
  list->SetSortingDownMethod("SORTINGDOWNVALSUM");
  // SortUp starts false, so the first sort is ascending (10, 20, 30, 50) and the second
  // descending; the VALSUM methods keep Summe last both times.
  list->SetSortColumn("BETRAG");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c", "e", "Summe"}));
  list->SetSortColumn("BETRAG");
  EXPECT_EQ(Names(), (std::vector<std::string>{"e", "c", "b", "a", "Summe"}));
}

TEST_F(ListViewStandard, ValuesOfDifferentKindsHaveNoOrder) {
  Columns({{"NAME", "Name"}, {"BETRAG", "Betrag"}});
  Row("a", rt::Value(1));
  Row("b", rt::Value("zwei"));
  // The integer 1 and the text "zwei" cannot be ordered, so the sort throws and leaves the rows as
  // they were.
  EXPECT_THROW(list->SetSortColumn("BETRAG"), rt::RuntimeError);
  // The list stays as it was.
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(ListViewStandard, ItemPropertiesAreWrittenToTheControl) {
  Columns({{"NAME", "Name"}});
  // With the checkbox style, state image 1 reads as unchecked and 2 as checked in the checks
  // below.
  list->AddExStyle(gui::LVS_EX_CHECKBOXES);
  gui::ListViewItem item;
  item.SetText("NAME", "eins");
  item.SetStateImageIndex(1);
  list->AddItem(item);
  list->AddItem(item);
  EXPECT_FALSE(list->IsChecked(0));
  EXPECT_FALSE(list->send("ISCHECKED", {rt::Value(1)}).AsLogical());

  auto second = list->GetItemAttributes(2);
  second->SetStateImageIndex(2);
  // Each Update call writes one property of the item to the control; IsChecked counts from 0 while
  // GetItemAttributes counts from 1, so item 2 is IsChecked(1), and the out-of-range 7 answers
  // false.
  list->UpdateStateImage(*second);
  EXPECT_TRUE(list->IsChecked(1));
  EXPECT_FALSE(list->IsChecked(0));
  EXPECT_FALSE(list->IsChecked(7));

  second->SetImageIndex(3);
  second->SetOverlayImageIndex(2);
  second->SetSelected(true);
  second->SetFocused(true);
  list->UpdateImage(*second);
  list->UpdateOverlayImage(*second);
  list->UpdateSelected(*second);
  list->UpdateFocused(*second);
  const auto read = list->GetItemAttributes(2);
  EXPECT_EQ(read->ImageIndex(), 3);
  EXPECT_EQ(read->OverlayImageIndex(), 2);
  EXPECT_TRUE(read->Selected());
  EXPECT_TRUE(read->Focused());
  EXPECT_EQ(read->GetText("NAME"), "eins");
  EXPECT_FALSE(list->GetItemAttributes(1)->Selected());

  second->SetSelected(false);
  // Writing the selection back to false leaves the focus as it was.
  list->UpdateSelected(*second);
  EXPECT_FALSE(list->GetItemAttributes(2)->Selected());
  EXPECT_TRUE(list->GetItemAttributes(2)->Focused());  // the focus stays

  second->SetText("NAME", "zwei");
  // UpdateText writes the new text, which reading the item back confirms.
  list->UpdateText(*second);
  EXPECT_EQ(list->GetItemAttributes(2)->GetText("NAME"), "zwei");
}

TEST_F(ListViewStandard, ExtendedStyleBitsAddedAndKept) {
  list->AddExStyle(gui::LVS_EX_GRIDLINES | gui::LVS_EX_FULLROWSELECT);
  EXPECT_EQ(list->ExtendedStyle(), gui::LVS_EX_GRIDLINES | gui::LVS_EX_FULLROWSELECT);
  // RemoveExStyle keeps the bits passed that were set.
  list->RemoveExStyle(gui::LVS_EX_GRIDLINES | gui::LVS_EX_HEADERDRAGDROP);
  EXPECT_EQ(list->ExtendedStyle(), gui::LVS_EX_GRIDLINES);
  list->send("ADDEXSTYLE", {rt::Value(static_cast<int>(gui::LVS_EX_CHECKBOXES))});
  EXPECT_EQ(list->ExtendedStyle(), gui::LVS_EX_GRIDLINES | gui::LVS_EX_CHECKBOXES);
  // -1 has every bit set; the call throws and the style keeps both bits.
  EXPECT_THROW(list->send("REMOVEEXSTYLE", {rt::Value(-1)}), rt::RuntimeError);
  EXPECT_EQ(list->ExtendedStyle(), gui::LVS_EX_GRIDLINES | gui::LVS_EX_CHECKBOXES);
}

TEST_F(ListViewStandard, AutoSizeFitsCaptionsAndContents) {
  // Both columns start 5 wide, so only AutoSize can make them wide enough for the checks below.
  list->AddColumn(std::make_shared<gui::ListViewColumn>("KURZ", "K", 5));
  list->AddColumn(std::make_shared<gui::ListViewColumn>("LANG", "Eine recht lange Spaltenüberschrift"_a, 5));
  gui::ListViewItem item;
  item.SetText("KURZ", "ein ziemlich langer Eintrag in der Spalte");
  item.SetText("LANG", "x");
  list->AddItem(item);
  list->AutoSize();
  auto* view = qobject_cast<QTreeWidget*>(list->Handle());
  const QFontMetrics metrics(view->font());
  EXPECT_GE(list->GetColumn(1)->Width(), metrics.horizontalAdvance("ein ziemlich langer Eintrag in der Spalte"));
  // The caption check measures only its leading ASCII part, a lower bound for the width of the
  // whole caption.
  EXPECT_GE(list->GetColumn(2)->Width(), metrics.horizontalAdvance("Eine recht lange Spalten"));
}

TEST_F(ListViewStandard, DumpWritesEveryItemsTextsToTheConsole) {
  Columns({{"NAME", "Name"}, {"BETRAG", "Betrag"}});
  Row("a", rt::Value(1));
  Row("b", rt::Value(2.5));
  platform::os::RecordingDebugSink sink;
  platform::os::ScopedDebugSink scoped(sink);
  // The dump starts with a line break, then "2 Elemente mit 2 Spalten:" with none, then each
  // item's texts each followed by a blank and the row ended by a line break; the float 2.5 is
  // written with a decimal comma and two places as "2,50".
  list->send("__OUTPUTLISTVIEW");
  // The line output begins a new line; the inline output stays on it.
  EXPECT_EQ(sink.text, "\n2 Elemente mit 2 Spalten:a 1 \nb 2,50 \n");
}

}  // namespace
