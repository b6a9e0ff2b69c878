/*
 * Adds whole-subtree expanding and collapsing and debug listings to the platform tree view, and
 * registers them with the runtime under upper-case names. ExpandAll and CollapseAll go through
 * ExpandCollapseTopLevel, which holds repaints while ExpandCollapseAll recurses into each
 * top-level item. Both listings share OutputItem, and one line counter is passed through the whole
 * walk, so the pauses stay evenly spaced across siblings and depths.
 */
#include "library/dialogs/tree_view_standard.h"

#include <QWidget>

#include "library/dialogs/console_output.h"
#include "library/dialogs/view_keys.h"
#include "platform/gui/box.h"
#include "platform/runtime/binding.h"

namespace tessaral {
namespace {

namespace rt = platform::runtime;
using rt::Args;
using rt::ClassInfo;
using rt::Value;

constexpr const char* kHeader = "oTVI:nameSym, oTVI:textValue, oTVI:value";
constexpr int kLinesPerPause = 20;  // a pause once the count passes this

// Holds a widget's repaints while it lives and lets them go after, also
// when the walk under it breaks off.
class RepaintHold {
 public:
  // The hold is taken only when updates are on, so an inner hold on an already held widget leaves
  // them off and only the outermost hold turns them back on.
  explicit RepaintHold(QWidget* widget) : widget_(widget) {
    if (widget_ != nullptr && widget_->updatesEnabled()) {
      widget_->setUpdatesEnabled(false);
      held_ = true;
    }
  }
  ~RepaintHold() {
    if (held_ && widget_ != nullptr) widget_->setUpdatesEnabled(true);
  }
  RepaintHold(const RepaintHold&) = delete;
  RepaintHold& operator=(const RepaintHold&) = delete;

 private:
  QWidget* widget_;
  bool held_ = false;
};

}  // namespace

ClassInfo& trvStandard::StaticClass() {
  using T = trvStandard;
  // The function-local static builds the class table once, on the first call; later calls return
  // that same table, with TreeView's class as its base.
  static ClassInfo info = platform::runtime::ClassTable("TRVSTANDARD", &TreeView::StaticClass())
                              .Def<&T::CollapseAll>("COLLAPSEALL")
                              .Def<&T::ExpandAll>("EXPANDALL")
                              .Def<&T::ExpandCollapseAll>("EXPANDCOLLAPSEALL")
                              .Def<&T::OutputTreeViewItems__>("__OUTPUTTREEVIEWITEMS")
                              .Def<&T::OutputTreeViewVisible__>("__OUTPUTTREEVIEWVISIBLE");
  return info;
}

void trvStandard::ExpandCollapseTopLevel(bool expand) {
  // One hold covers every top-level subtree; calling ExpandCollapseAll directly repaints as it
  // goes.
  RepaintHold hold(Handle());
  for (auto item = GetRootItem(); item; item = item->NextSibling()) ExpandCollapseAll(expand, item);
}

void trvStandard::CollapseAll() { ExpandCollapseTopLevel(false); }

void trvStandard::ExpandAll() { ExpandCollapseTopLevel(true); }

void trvStandard::ExpandCollapseAll(bool expand, std::shared_ptr<TreeViewItem> item) {
  if (!item) {
    item = GetSelectedItem();
    if (!item) {
      item = GetRootItem();
    } else if (!item->Value().IsNil()) {
      // An item with a value is treated as a leaf, so its parent's subtree is used instead; a
      // parent not found leaves item empty and the return below ends the call.
      item = GetParentItem(item->NameSym());
    }
  }
  if (!item) return;
  if (expand) {
    item->Expand();
  } else {
    item->Collapse();
  }
  // The item's new expanded state reaches its control only through this call, before the children
  // are visited.
  if (platform::gui::TreeView* control = item->TreeViewControl()) control->SetItemAttributes(*item);
  for (auto child = item->FirstChild(); child; child = child->NextSibling()) ExpandCollapseAll(expand, child);
}

long trvStandard::Dispatch(Event& event) {
  if (ViewKeyUp(*this, event)) return 1;
  return TreeView::Dispatch(event);
}

void trvStandard::OutputItem(const TreeViewItem& item, int& counter) {
  // Trace: items 1 to 21 raise the counter from 0 to 21; item 22 finds 21 > 20, shows the box,
  // resets and counts as 1. So a pause comes after every 21 item lines, and the header is not
  // counted.
  if (counter > kLinesPerPause) {
    counter = 0;
    platform::gui::TEXTBOX().Show();
  }
  ++counter;
  ConsoleLine({Value(item.NameSym()), Value(item.TextValue()), item.Value()});
}

void trvStandard::OutputTreeView__(const std::shared_ptr<TreeViewItem>& item, int& counter) {
  if (!item) return;
  OutputItem(*item, counter);
  for (auto child = item->FirstChild(); child; child = child->NextSibling()) OutputTreeView__(child, counter);
}

void trvStandard::OutputTreeViewItems__() {
  int counter = 0;
  ConsoleLine({Value(kHeader)});
  for (auto item = GetRootItem(); item; item = item->NextSibling()) OutputTreeView__(item, counter);
}

void trvStandard::OutputTreeViewVisible__() {
  int counter = 0;
  ConsoleLine({Value(kHeader)});
  for (auto item = GetRootItem(); item; item = GetNextVisibleItem(item->NameSym())) OutputItem(*item, counter);
}

}  // namespace tessaral
