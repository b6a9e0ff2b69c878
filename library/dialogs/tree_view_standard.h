#pragma once
// trvStandard, the library's tree view: the platform's tree view with
// - expanding and collapsing whole subtrees: ExpandAll and CollapseAll walk
//   every top-level item with everything below it, with the view's repaint
//   held until the walk is through; ExpandCollapseAll does one item and
//   everything below it, parents before their children;
// - the keys of view_keys.h;
// - three debug listings on the console (console_output.h): the whole tree
//   depth-first, and the items shown, each item as its name, its text and
//   its value; after every 21 item lines the listing waits for an empty
//   box (box.h) to be closed.

#include <memory>

#include "platform/gui/tree_view.h"

namespace tessaral {

using platform::gui::Event;
using platform::gui::TreeViewItem;

class trvStandard : public platform::gui::TreeView {
 public:
  using TreeView::TreeView;

  static platform::runtime::ClassInfo& StaticClass();  // "TRVSTANDARD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  void CollapseAll();
  void ExpandAll();
  // Expands (true) or collapses the item and, recursively, every item below
  // it. Without an item: the selected one, or its parent when it carries a
  // value; the first top-level item when none is selected. Nothing happens
  // when that leaves no item.
  void ExpandCollapseAll(bool expand, std::shared_ptr<TreeViewItem> item = nullptr);

  // The keys of view_keys.h, then the platform's handling.
  long Dispatch(Event& event) override;

  // Writes the item and everything below it, counting the lines written in
  // `counter` (the pause comes when it passes 20).
  void OutputTreeView__(const std::shared_ptr<TreeViewItem>& item, int& counter);
  // The header "oTVI:nameSym, oTVI:textValue, oTVI:value", then every item.
  void OutputTreeViewItems__();
  // The header, then the items shown, from the first top-level item down.
  void OutputTreeViewVisible__();

 private:
  void ExpandCollapseTopLevel(bool expand);
  // The pause and the line of one item.
  void OutputItem(const TreeViewItem& item, int& counter);
};

}  // namespace tessaral
