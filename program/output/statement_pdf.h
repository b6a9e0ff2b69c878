#pragma once
// The statement of claim as a PDF document: FOPDF_, the writer whose pages
// carry the document title as their header and the page number as their
// footer, and GETAUSGPDF, which writes the statement with it.

#include <string>
#include <string_view>

#include "platform/runtime/date.h"
#include "program/output/pdf_writer.h"

namespace quorvell {

class FOPDF_ : public QVPDF {
 public:
  // The writer's own construction, unchanged.
  using QVPDF::QVPDF;

  // The title (SETTITLE) in Arial bold 20 points at the top of the page,
  // then two lines down.
  void HEADER() override;
  // "Seite n" centred in Arial italic 8 points, 15 units above the bottom
  // edge.
  void FOOTER() override;
};

// Writes the statement of claim from the work area "Tm_Fggen" and the
// results of the last calculation run into "<tick count>.PDF" in the
// temporary folder, A4 landscape in millimetres, Arial 8 points, and opens
// it (toFile false: the writer keeps the document in its memory and shows
// it through a temporary file). The font-width tables are read from the
// system folder (PATHSYS). The arguments and the rules for the lines they
// add are those of GETAUSGHTM (statement_html.h). A writer error is shown
// in the writer's box and ends the document, which is then not opened; the
// writer is destroyed in every case (a partly written file is closed and
// stays) and the function returns all the same. Without a usable temporary
// folder nothing is written or opened and the error is shown.
void GETAUSGPDF(bool toFile, bool details, int methodCode, const std::string& methodText, int orderCode,
                const std::string& orderText, const std::string& reference, platform::runtime::Date date);

}  // namespace quorvell
