#pragma once
// The statement of claim as an HTML document.

#include <string>

#include "platform/runtime/date.h"

namespace quorvell {

// Writes the statement of claim from the work area "Tm_Fggen" and the
// results of the last calculation run into "<tick count>.HTM" in the
// temporary folder and opens it (toFile false: the writer keeps the
// document in its memory). The day-count line is written for a method code
// above 0, the allocation line for an order code above 0, the reference
// lines for a reference that is not empty; total, one day's interest and
// credit only after a completed run. A writer error is shown in the
// writer's box and ends the document; the function returns all the same,
// so that the caller's clean-up runs. Without a usable temporary folder
// nothing is written or opened and the error is shown.
void GETAUSGHTM(bool toFile, bool details, int methodCode, const std::string& methodText, int orderCode,
                const std::string& orderText, const std::string& reference, platform::runtime::Date date);

}  // namespace quorvell
