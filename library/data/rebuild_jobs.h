#pragma once
// Rebuilding the index files of one table (optionally packing it with them) and
// sorting a table physically, each behind a Sub_Progress window. The entry
// points open the table exclusively under its alias; while another station
// holds it they show the busy box and try again, twelve times in all, five
// seconds apart (a plain sleep: no window events are handled meanwhile).
// Errors of the table engine during a job are not caught here.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/data/progress_bar_window.h"
#include "platform/dbf/work_area.h"
#include "platform/gui/box.h"
#include "platform/gui/window.h"

namespace tessaral {

// One index of a table: its file (a path without extension), the key
// expression and the tag.
struct IndexRow {
  std::string file;
  std::string key;
  std::string tag;
};
using IndexRows = std::vector<IndexRow>;

class Sub_Progress : public ProgressBarWindow {
 public:
  explicit Sub_Progress(platform::runtime::Object* owner);

  static platform::runtime::ClassInfo& StaticClass();  // "SUB_PROGRESS"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Rebuilds the indexes of the table open under the alias: clears its
  // order list, then creates the order of every row with a file, in row
  // order, each built beside its file and placed whole (an earlier file
  // stays as it was until then); packs the table when asked, with every
  // index open, so that the pack places them with the table. Ends the
  // window.
  void DoIndex(std::string_view file, const IndexRows& rows, bool pack, std::string_view alias);

  // Sorts the table open under the alias on the key expression of the
  // first index row (the tag the window names): builds the indexes and
  // packs when asked, as DoIndex does; the records sorted as that index
  // walks them then replace the table's in one step, every index open and
  // built for the new order before, placed with it. A first row without
  // file sorts nothing (false). Without a first row or its key expression
  // the sort is refused with a message naming the table and nothing is
  // touched (false). Ends the window.
  bool DoSort(std::string_view file, const IndexRows& rows, bool pack, std::string_view alias);

  // Advances bar 2 by one unit; true. The order creation calls it every
  // 100 records.
  bool DoProgress();

 private:
  // The steps DoIndex and DoSort share before their work: orders
  // cleared, the subject shown, every row's index built (BuildOrders).
  void Prepare(const IndexRows& rows, std::string_view alias);
  // Packs the table with the order of every row open (OpenOrders).
  void PackWithOrders(const IndexRows& rows, std::string_view alias);
  // Opens the index file of every row with a file, each once, in row order.
  static void OpenOrders(const IndexRows& rows, platform::dbf::WorkArea& area);
  // Creates the order of every row with a file, in row order, bar 1
  // counting the rows.
  void BuildOrders(const IndexRows& rows, std::string_view alias);
  // Bar 2 for one step over the records of the current table.
  void StartRecords(std::uint32_t records);
};

// The busy box: the file is held by another station, attempt n (shown
// right-aligned in two places). The box is modal and gone once answered.
std::shared_ptr<platform::gui::INFOBOX> SY_USED(platform::gui::Window* parent, std::string_view file, int attempt);

// Opens the table file (its path with extension) exclusively under the
// alias and rebuilds its indexes (Sub_Progress::DoIndex). False when the
// file does not exist or another station kept it through twelve attempts.
// A parent that is a shell window of the data-window framework shows the
// busy pointer meanwhile. The area that was current is current again after.
bool statusPack(platform::gui::Window* parent, std::string_view file, const IndexRows& rows, bool pack,
                std::string_view alias);

// As statusPack with Sub_Progress::DoSort. The answer is the sort's.
bool statusSort(platform::gui::Window* parent, std::string_view file, const IndexRows& rows, bool pack,
                std::string_view alias);

// The seconds between two attempts at the exclusive open, and the attempts.
inline constexpr unsigned kBusyPauseSeconds = 5;
inline constexpr int kBusyAttempts = 12;

}  // namespace tessaral
