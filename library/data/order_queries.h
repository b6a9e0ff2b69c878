#pragma once
// The controlling order of the current work area: set it, ask for it, and
// count the open orders from it on.

#include <cstddef>

namespace tessaral {

// Makes order n controlling (0: the record order). True when the current
// area is in use and order n now controls it.
bool sy_dbsetorder(std::size_t order);

// The number of the current area's controlling order (0: none); 0 also
// with the driver "DBFNTXAX" and for an area not in use.
std::size_t sy_FileOrder();

// The number of open orders from the controlling one on (from order 1 on
// while the record order controls): with order 1 controlling, the number of
// open orders. 0 when there are more than kOrderCountLimit of them, with
// the driver "DBFNTXAX" and for an area not in use.
inline constexpr std::size_t kOrderCountLimit = 25;
std::size_t sy_NtxCount();

}  // namespace tessaral
