// The library's tree view: whole subtrees expanded and collapsed, and the
// debug listings with their pauses.

#include <algorithm>

#include <QTreeWidget>

#include "platform/gui/box.h"
#include "platform/os/debug.h"
#include "tests/library/dialogs/views_fixture.h"

using namespace qvtest_dialogs;

namespace {

class TreeViewStandard : public testing::Test {
 protected:
  void SetUp() override {
    form = ShownViews<ViewsForm>();
    tree = form->tree.get();
  }
  void TearDown() override {
    form->Destroy();
    Pump();
  }

  void Add(const char* parent, const char* name, rt::Value value = {}) {
    ASSERT_TRUE(tree->AddItem(parent, std::make_shared<gui::TreeViewItem>(name, name, std::move(value))));
  }
  // A (A1 (A1A), A2), B (B1), C; A1A and A2 carry values.
  void Folders() {
    Add("ROOT", "A");
    Add("A", "A1");
    Add("A1", "A1A", rt::Value(1));
    Add("A", "A2", rt::Value(2));
    Add("ROOT", "B");
    Add("B", "B1");
    Add("ROOT", "C");
  }
  // The names of the expanded items, in tree order.
  std::vector<std::string> Expanded() const {
    std::vector<std::string> names;
    for (const char* name : {"A", "A1", "A1A", "A2", "B", "B1", "C"})
      if (tree->GetItem(name)->Expanded()) names.push_back(name);
    return names;
  }

  std::shared_ptr<ViewsForm> form;
  tessaral::trvStandard* tree = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(TreeViewStandard, WithNothingSelectedTheFirstTopLevelSubtreeOnly) {
  Folders();
  tree->ExpandCollapseAll(true);
  EXPECT_EQ(Expanded(), (Names{"A", "A1", "A1A", "A2"}));
  auto* view = qobject_cast<QTreeWidget*>(tree->Handle());
  EXPECT_TRUE(view->topLevelItem(0)->child(0)->isExpanded());
  tree->ExpandAll();
  EXPECT_EQ(Expanded(), (Names{"A", "A1", "A1A", "A2", "B", "B1", "C"}));
  EXPECT_TRUE(view->topLevelItem(1)->isExpanded());
  EXPECT_TRUE(view->updatesEnabled());
  tree->CollapseAll();
  EXPECT_EQ(Expanded(), Names{});
  EXPECT_FALSE(view->topLevelItem(0)->isExpanded());
  EXPECT_TRUE(view->updatesEnabled());
}

TEST_F(TreeViewStandard, ASelectedItemWithAValueStartsAtItsParent) {
  Folders();
  struct Case {
    const char* selected;
    Names stillExpanded;
  };
  const Case cases[] = {
      {"A1A", {"A", "A2", "B", "B1", "C"}},  // a leaf with a value: its parent's subtree
      {"A1", {"A", "A2", "B", "B1", "C"}},   // no value: its own subtree
      {"A2", {"B", "B1", "C"}},              // a value: the parent A with all below it
      {"B1", {"A", "A1", "A1A", "A2", "B", "C"}},
  };
  for (const Case& c : cases) {
    tree->ExpandAll();
    ASSERT_TRUE(tree->SelectItem(c.selected));
    tree->ExpandCollapseAll(false);
    EXPECT_EQ(Expanded(), c.stillExpanded) << c.selected;
  }
  // A given item goes first.
  tree->CollapseAll();
  tree->send("EXPANDCOLLAPSEALL", {rt::Value(true), rt::Value(tree->GetItem("B"))});
  EXPECT_EQ(Expanded(), (Names{"B", "B1"}));
}

TEST_F(TreeViewStandard, AnEmptyTreeExpandsNothing) {
  tree->ExpandCollapseAll(true);
  tree->ExpandAll();
  tree->CollapseAll();
  EXPECT_EQ(tree->GetRootItem(), nullptr);
  platform::os::RecordingDebugSink sink;
  platform::os::ScopedDebugSink scoped(sink);
  tree->OutputTreeViewItems__();
  tree->OutputTreeViewVisible__();
  EXPECT_EQ(sink.text, "\noTVI:nameSym, oTVI:textValue, oTVI:value\noTVI:nameSym, oTVI:textValue, oTVI:value");
}

// Answers every box and notes how many lines the console held by then.
class PauseCounter : public gui::BoxPresenter {
 public:
  explicit PauseCounter(const std::string& console) : console_(console) {}
  gui::BoxReply Show(const gui::BoxRequest& request) override {
    linesAtPause.push_back(std::count(console_.begin(), console_.end(), '\n'));
    empty = empty && request.caption.empty() && request.text.empty();
    return gui::BoxReply::Ok;
  }
  bool Beep(unsigned) override { return true; }

  std::vector<long> linesAtPause;
  bool empty = true;

 private:
  const std::string& console_;
};

TEST_F(TreeViewStandard, ListingsPauseAfterEvery21Items) {
  // Ten folders of four files: fifty items.
  for (int folder = 0; folder < 10; ++folder) {
    const std::string name = "F" + std::to_string(folder);
    Add("ROOT", name.c_str());
    for (int file = 0; file < 4; ++file)
      Add(name.c_str(), (name + "D" + std::to_string(file)).c_str(), rt::Value(file));
  }
  platform::os::RecordingDebugSink sink;
  platform::os::ScopedDebugSink scoped(sink);
  PauseCounter pauses(sink.text);
  gui::ScopedBoxPresenter presenter(pauses);

  tree->send("__OUTPUTTREEVIEWITEMS");
  // The header and 21 items, a pause, 21 more, a pause, the last 8.
  EXPECT_EQ(pauses.linesAtPause, (std::vector<long>{22, 43}));
  EXPECT_TRUE(pauses.empty);
  EXPECT_EQ(std::count(sink.text.begin(), sink.text.end(), '\n'), 51);
  // Depth-first: name, text, value.
  const std::string first =
      "\noTVI:nameSym, oTVI:textValue, oTVI:value\nF0 F0 NIL\nF0D0 F0D0 0\nF0D1 F0D1 1\nF0D2 F0D2 2\nF0D3 F0D3 3\nF1 F1 NIL\n";
  EXPECT_EQ(sink.text.substr(0, first.size()), first);

  // Only the folders show while none is expanded; one expanded shows its
  // files after it.
  sink.text.clear();
  pauses.linesAtPause.clear();
  tree->Expand("F9");
  tree->send("__OUTPUTTREEVIEWVISIBLE");
  EXPECT_TRUE(pauses.linesAtPause.empty());
  EXPECT_EQ(sink.text,
            "\noTVI:nameSym, oTVI:textValue, oTVI:value\nF0 F0 NIL\nF1 F1 NIL\nF2 F2 NIL\nF3 F3 NIL\nF4 F4 NIL"
            "\nF5 F5 NIL\nF6 F6 NIL\nF7 F7 NIL\nF8 F8 NIL\nF9 F9 NIL\nF9D0 F9D0 0\nF9D1 F9D1 1\nF9D2 F9D2 2"
            "\nF9D3 F9D3 3");
}

}  // namespace
