/*
 * Gives an order without an index its default answers, walks a table in record-number order, and
 * keeps an area's list of orders with the 1-based position of the controlling one (0 for none).
 * Every operation over several orders goes through RunOnEach, which gives each order its turn and
 * then rethrows the first failure. ForEachByFile visits the orders sorted by the file's own name.
 */
#include "platform/dbf/order.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/table_file.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace platform::dbf {

namespace rt = platform::runtime;

Order::SeekResult Order::Seek(TableFile& table, const runtime::Value&, bool) {
  ThrowEngineError("Suchen nach einem Schlüssel braucht einen Index: "_a + table.Path());
}

bool Order::KeyMatches(TableFile&, const runtime::Value&) { return false; }

// Checks a record number read from an index against the table. Past the known count, shared use
// refreshes the count once before calling the index damaged; e.g. record 11 with 10 records known
// passes only if the refresh finds at least 11.
std::uint32_t CountedEntry(TableFile& table, bool shared, std::uint32_t recno, std::string_view indexPath,
                           std::string_view tag) {
  if (recno > table.RecordCount() && (!shared || recno > table.RefreshRecordCount())) {
    std::string detail = "Schlüssel für Datensatz "_a + std::to_string(recno);
    if (!tag.empty()) detail += " im Tag " + std::string(tag);
    ThrowDamaged(indexPath, detail + ", die Tabelle hat " + std::to_string(table.RecordCount()));
  }
  return recno;
}

std::uint32_t RecordOrder::First(TableFile& table) {
  // Another station may have added the first records meanwhile.
  if (table.RecordCount() == 0) table.RefreshRecordCount();
  return table.RecordCount() == 0 ? 0 : 1;
}

std::uint32_t RecordOrder::Last(TableFile& table) { return table.RefreshRecordCount(); }

std::uint32_t RecordOrder::Next(TableFile& table) {
  // Past the known end the table looks for records other stations added.
  if (table.IsPhantom() || table.RecNo() == 0xFFFFFFFFu) return 0;
  return table.RecNo() + 1;
}

std::uint32_t RecordOrder::Prev(TableFile& table) {
  // From the phantom position past the end, the step back goes to the last record, with the count
  // read again.
  if (table.IsPhantom()) return Last(table);
  // On record 1 this gives 0, the end of the walk.
  return table.RecNo() - 1;
}

Order* OrderList::At(std::size_t position) const {
  if (position < 1 || position > orders_.size()) return nullptr;
  return orders_[position - 1].get();
}

std::size_t OrderList::Add(std::unique_ptr<Order> order) {
  orders_.push_back(std::move(order));
  // The first order added becomes the controlling one.
  if (orders_.size() == 1) controlling_ = 1;
  return orders_.size();
}

namespace {

template <typename Orders>
void RunOnEach(const Orders& orders, const std::function<void(Order&)>& step) {
  // Only the first failure is kept; later ones are dropped once every order has had its turn.
  std::exception_ptr first;
  for (const auto& order : orders) {
    try {
      step(*order);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace

void OrderList::Clear() {
  // The orders leave the list before any is closed, so a failing Close still leaves the list
  // empty.
  const std::vector<std::unique_ptr<Order>> orders = std::exchange(orders_, {});
  controlling_ = 0;
  RunOnEach(orders, [](Order& order) { order.Close(); });
}

void OrderList::Abandon() {
  const std::vector<std::unique_ptr<Order>> orders = std::exchange(orders_, {});
  controlling_ = 0;
  RunOnEach(orders, [](Order& order) { order.Abandon(); });
}

void OrderList::RemoveIf(const std::function<bool(const Order&)>& which) {
  std::vector<std::unique_ptr<Order>> removed;
  std::vector<std::unique_ptr<Order>> kept;
  // The controlling order is found again by pointer among those kept; when it is removed, none
  // controls.
  const Order* controlling = controlling_ == 0 ? nullptr : orders_[controlling_ - 1].get();
  controlling_ = 0;
  for (auto& order : orders_) {
    if (which(*order)) {
      removed.push_back(std::move(order));
    } else {
      kept.push_back(std::move(order));
      if (kept.back().get() == controlling) controlling_ = kept.size();
    }
  }
  orders_ = std::move(kept);
  RunOnEach(removed, [](Order& order) { order.Close(); });
}

void OrderList::ForEach(const std::function<void(Order&)>& step) const { RunOnEach(orders_, step); }

void OrderList::ForEachByFile(const std::function<void(Order&)>& step) const {
  std::vector<Order*> byFile;
  for (const auto& order : orders_) byFile.push_back(order.get());
  // By the file's own name first: other stations may reach its folder by
  // another path.
  auto key = [](const Order* order) {
    const std::string path = order->BagName();
    // Ties on the name are broken by the full path; e.g. "C:\DATA\cust.ntx" and
    // "/mnt/data/CUST.NTX" both sort under "CUST.NTX".
    const auto cut = path.find_last_of("\\/:");
    return std::make_pair(rt::Upper(cut == std::string::npos ? path : path.substr(cut + 1)), path);
  };
  std::stable_sort(byFile.begin(), byFile.end(), [&](const Order* a, const Order* b) { return key(a) < key(b); });
  RunOnEach(byFile, step);
}

bool OrderList::SetControlling(std::size_t position) {
  // Position 0 is accepted and leaves no controlling order.
  if (position > orders_.size()) return false;
  controlling_ = position;
  return true;
}

}  // namespace platform::dbf
