#include "library/data/order_queries.h"

#include <algorithm>

#include "platform/dbf/work_areas.h"

namespace tessaral {

namespace dbf = platform::dbf;

namespace {

// The current area, when it is in use with a driver that keeps orders we
// count; nullptr otherwise.
dbf::WorkArea* CountedArea() {
  dbf::WorkArea& area = dbf::Areas().CurrentArea();
  if (!area.Used() || area.RddName() == dbf::kDriverNtxAx) return nullptr;
  return &area;
}

}  // namespace

bool sy_dbsetorder(std::size_t order) {
  dbf::WorkArea& area = dbf::Areas().CurrentArea();
  if (!area.Used()) return false;
  (void)area.SetOrder(order);
  return area.OrderNumber() == order;
}

std::size_t sy_FileOrder() {
  dbf::WorkArea* area = CountedArea();
  return area == nullptr ? 0 : area->OrderNumber();
}

std::size_t sy_NtxCount() {
  dbf::WorkArea* area = CountedArea();
  if (area == nullptr) return 0;
  // The orders from the controlling one on; with the record order
  // controlling, from order 1 on.
  const std::size_t first = std::max<std::size_t>(area->OrderNumber(), 1);
  for (std::size_t n = 0; n <= kOrderCountLimit; ++n)
    if (area->OrderKey(first + n).empty()) return n;
  return 0;
}

}  // namespace tessaral
