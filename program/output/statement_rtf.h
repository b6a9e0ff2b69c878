#pragma once
// The statement of claim as an RTF document.

#include <string>

#include "platform/runtime/date.h"

namespace quorvell {

// Writes the statement of claim from the work area "Tm_Fggen" and the
// results of the last calculation run into "<tick count>.RTF" in the
// temporary folder, A4 landscape with 35 table rows a page, and opens it
// (toFile false: the writer keeps the document in its memory). The
// arguments and the rules for the lines they add are those of GETAUSGHTM
// (statement_html.h). Texts from outside the program (the reference, the
// table's fields, the closing notice and akv.txt) are escaped for RTF; the
// line ends of akv.txt become paragraph breaks. A writer error is shown in
// the writer's box and ends the document; the function returns all the
// same. Without a usable temporary folder nothing is written or opened and
// the error is shown.
void GETAUSGRTF(bool toFile, bool details, int methodCode, const std::string& methodText, int orderCode,
                const std::string& orderText, const std::string& reference, platform::runtime::Date date);

}  // namespace quorvell
