#pragma once
// The index of a claim file on the bookings window's server. Every station
// that writes a claim file keeps its index open, so that each posting it
// saves has its key there and every station's list and search find it.

#include <string>

#include "platform/data/db_server.h"

namespace quorvell {

// Attempts at an index another station holds alone for a moment (while it
// builds it anew), 100 ms apart.
inline constexpr int kClaimIndexAttempts = 21;

// Opens the index (`base`: the claim file's folder and base name; the
// driver adds the extension) as the server's controlling order.
// `anew`: built from the records, as opening a claim file does, while no
// other station holds the index; beside one that holds it, the index it
// keeps is opened instead (the engine rebuilds it at the open when it is
// marked out of step). Otherwise the existing index is opened, and built
// only when it is missing. Empty when the index is open; otherwise why it
// is not, in German for the clerk (the server then has no index). Where
// `answered` is given, it tells whether the reason is a wait for another
// station that the clerk stopped at its limit (the box there said that the
// step is left out, platform::dbf::RefusedError::answered).
std::string OpenClaimIndex(platform::data::DBSERVER& server, const std::string& base, bool anew,
                           bool* answered = nullptr);

}  // namespace quorvell
